#include "platform/TextUtil.h"

#include <cstring>

namespace vantile {

std::string trimmingTrailingNewlines(std::string_view text)
{
    while (!text.empty()) {
        const char last = text.back();
        if (last == '\n') {
            // "\r\n" at the end is one character and ends the trimming.
            if (text.size() >= 2 && text[text.size() - 2] == '\r')
                break;
        } else if (last != '\r') {
            break;
        }
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

namespace {

// strerror_r is either the XSI form (returns a status, fills the buffer) or
// the GNU one (returns the message, which may not be the buffer).
[[maybe_unused]] const char* errorMessage(int status, const char* buffer)
{
    return status == 0 ? buffer : nullptr;
}
[[maybe_unused]] const char* errorMessage(const char* message, const char*)
{
    return message;
}

} // namespace

std::string systemErrorText(int error)
{
    char buffer[256] = {};
    const char* message = errorMessage(::strerror_r(error, buffer, sizeof buffer), buffer);
    return message && *message ? std::string(message) : "error " + std::to_string(error);
}

} // namespace vantile
