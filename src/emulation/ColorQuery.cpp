/*
 * Answers OSC 4, 10 and 11 colour queries and derives COLORFGBG from a screen's background. A
 * query passes mayBeQuery, its code picks the palette or the default colours, and the remaining
 * fields are visited in order, each answered "?" adding one reply formatted by rgbSpec. No state
 * outlives a call.
 */
#include "emulation/ColorQuery.h"

#include "emulation/SGR.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace vantile::ColorQuery {

namespace {

// A palette index or colour code: one to three digits, nothing else.
std::optional<int> smallNumber(std::string_view field)
{
    // Three digits at most keep the value within 999, so it cannot overflow; callers check the
    // narrower range.
    if (field.empty() || field.size() > 3)
        return std::nullopt;
    int value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The fields of the content after its code, split at ";".
template <typename Visit> void forEachField(std::string_view text, Visit&& visit)
{
    // Empty fields are visited too: "1;" gives "1" and then "", which keeps index and "?"
    // positions aligned.
    while (true) {
        const std::size_t semicolon = text.find(';');
        visit(text.substr(0, semicolon));
        if (semicolon == std::string_view::npos)
            return;
        text.remove_prefix(semicolon + 1);
    }
}

} // namespace

std::string rgbSpec(const Color& color)
{
    const auto component = [](float value) {
        // std::clamp lets NaN through and lround has no defined result for it, so non-finite
        // values become 0 first.
        const float clamped = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
        // Multiplying by 257 repeats the byte in both halves: 0.5 rounds to 128, or 0x80, and
        // prints as 8080.
        return static_cast<unsigned>(std::lround(clamped * 255.0f)) * 257u;
    };
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "rgb:%04x/%04x/%04x", component(color.red), component(color.green),
                  component(color.blue));
    return buffer;
}

std::string colorFgBg(const TerminalColors& colors)
{
    // Relative luminance, near enough for telling a light background.
    const Color& bg = colors.background;
    return 0.2126f * bg.red + 0.7152f * bg.green + 0.0722f * bg.blue > 0.5f ? "0;15" : "15;0";
}

std::string replies(std::string_view content, bool belTerminated, const TerminalColors& colors)
{
    if (!mayBeQuery(content))
        return {};
    const std::string_view terminator = belTerminated ? "\x07" : "\x1b\\";
    const std::size_t semicolon = content.find(';');
    // mayBeQuery has ensured a code of 4, 10 or 11 followed by ";", so both the dereference and
    // the split are valid.
    const int code = *smallNumber(content.substr(0, semicolon));
    const std::string_view rest = content.substr(semicolon + 1);
    std::string out;
    if (code == 4) {
        std::optional<int> index;
        bool expectIndex = true;
        forEachField(rest, [&](std::string_view field) {
            if (expectIndex) {
                // A malformed index leaves this empty, so its "?" gets no reply while the pairing
                // goes on: "4;x;?;1;?" answers entry 1 alone.
                index = smallNumber(field);
            } else if (field == "?" && index && *index <= 255) {
                out += "\x1b]4;" + std::to_string(*index) + ";" + rgbSpec(SGR::color256(*index));
                out += terminator;
            }
            expectIndex = !expectIndex;
        });
        return out;
    }
    int dynamic = code;
    forEachField(rest, [&](std::string_view field) {
        if (field == "?" && (dynamic == 10 || dynamic == 11)) {
            out += "\x1b]" + std::to_string(dynamic) + ";"
                + rgbSpec(dynamic == 10 ? colors.foreground : colors.background);
            out += terminator;
        }
        // Advances for fields that are not "?" as well, so "10;red;?" still answers 11.
        ++dynamic;
    });
    return out;
}

} // namespace vantile::ColorQuery
