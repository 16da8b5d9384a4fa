/*
 * Stateless helpers that trim and split text, shorten paths, word system errors and read hex
 * digits; none calls another.
 */
#include "platform/TextUtil.h"

#include <cstring>

namespace vantile {

std::string trimmingTrailingNewlines(std::string_view text)
{
    // A run of lone breaks goes one by one: "a\r\n\n" loses its last LF, then stops at "a\r\n".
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
    // Stopping at one character keeps the root, so "//" ends as "/".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    // The root is returned whole, since cutting after its slash would leave an empty string.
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
    // The return type of strerror_r picks the errorMessage overload at compile time, so either
    // form builds and the other overload stays unused.
    const char* message = errorMessage(::strerror_r(error, buffer, sizeof buffer), buffer);
    return message && *message ? std::string(message) : "error " + std::to_string(error);
}

std::vector<std::string_view> splitWords(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos)
            break;
        std::size_t end = text.find_first_of(" \t", start);
        if (end == std::string_view::npos)
            end = text.size();
        // The views point into the caller's characters and stay valid only as long as those do.
        words.push_back(text.substr(start, end - start));
        pos = end;
    }
    return words;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Letters count on from ten: 'c' gives 2 + 10 = 12.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace vantile
