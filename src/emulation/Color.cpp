#include "emulation/Color.h"

#include "platform/TextUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vantile {

namespace {

// White space and line breaks: the separators of category Z plus the C0
// breaks and NEL.
bool isWhiteSpaceOrNewline(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The scalar of a well-formed sequence of 1 to 4 bytes, or none.
std::optional<char32_t> decodeSequence(std::string_view bytes)
{
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (bytes.size() == 1)
        return b0 < 0x80 ? std::optional<char32_t>(b0) : std::nullopt;
    int expected = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (expected != static_cast<int>(bytes.size()))
        return std::nullopt;
    char32_t c = b0 & (0x7F >> expected);
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    const int shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (shortest != expected)
        return std::nullopt; // overlong
    return c;
}

std::size_t leadingSpaceLength(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[pos]);
        const std::size_t length = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
        if (pos + length > text.size())
            break;
        const auto scalar = decodeSequence(text.substr(pos, length));
        if (!scalar || !isWhiteSpaceOrNewline(*scalar))
            break;
        pos += length;
    }
    return pos;
}

std::size_t trailingSpaceLength(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = end - 1;
        while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const auto scalar = decodeSequence(text.substr(start, end - start));
        if (!scalar || !isWhiteSpaceOrNewline(*scalar))
            break;
        end = start;
    }
    return text.size() - end;
}

// Six characters as one unsigned hexadecimal number; a leading "+" is a sign
// before five digits, and "-" is allowed only for a zero value.
std::optional<std::uint32_t> parseHexNumber(const char (&digits)[6])
{
    std::size_t first = 0;
    bool negative = false;
    if (digits[0] == '+' || digits[0] == '-') {
        negative = digits[0] == '-';
        first = 1;
    }
    std::uint32_t value = 0;
    for (std::size_t i = first; i < 6; ++i) {
        const int digit = hexDigitValue(digits[i]);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (negative && value != 0)
        return std::nullopt;
    return value;
}

} // namespace

Color Color::fromHex(std::string_view text)
{
    text.remove_prefix(leadingSpaceLength(text));
    text.remove_suffix(trailingSpaceLength(text));

    char digits[6];
    std::size_t count = 0;
    for (char c : text) {
        if (c == '#')
            continue;
        // Anything but ASCII can never be a hex digit, so the length test in
        // bytes decides the same as one in characters would.
        if (count == 6 || static_cast<unsigned char>(c) >= 0x80)
            return white();
        digits[count++] = c;
    }
    if (count != 6)
        return white();
    const auto value = parseHexNumber(digits);
    if (!value)
        return white();
    return rgb8(static_cast<int>((*value >> 16) & 0xFF), static_cast<int>((*value >> 8) & 0xFF),
                static_cast<int>(*value & 0xFF));
}

std::optional<std::string> Color::toHex() const
{
    if (!std::isfinite(red) || !std::isfinite(green) || !std::isfinite(blue))
        return std::nullopt;
    auto byte = [](float component) {
        // lround rounds halves away from zero, so 0.5 gives 128.
        const double x = std::clamp(static_cast<double>(component) * 255.0, 0.0, 255.0);
        return static_cast<unsigned>(std::lround(x));
    };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", byte(red), byte(green), byte(blue));
    return std::string(buffer, 7);
}

} // namespace vantile
