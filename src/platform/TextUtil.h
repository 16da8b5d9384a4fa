#pragma once

#include <string>
#include <string_view>

namespace vantile {

// The text without its trailing line breaks: while the last character is a
// lone LF or a lone CR it is removed. A final CR LF is one character, neither
// lone LF nor lone CR, so it stays.
std::string trimmingTrailingNewlines(std::string_view text);

// The last component of a path ("zsh" of "/bin/zsh"), trailing slashes
// ignored; "/" stays "/".
std::string lastPathComponent(std::string_view path);

// The system's message for an errno value, e.g. "No such file or directory".
// Safe on any thread, unlike std::strerror, whose buffer is shared.
std::string systemErrorText(int error);

} // namespace vantile
