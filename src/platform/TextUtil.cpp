#include "platform/TextUtil.h"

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

} // namespace vantile
