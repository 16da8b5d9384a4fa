#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The words of a text split at spaces and tabs, empty words left out.
std::vector<std::string_view> splitWords(std::string_view text);

// The value of one hexadecimal digit, or -1.
int hexDigitValue(char c);

} // namespace vantile
