#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantile {

// An sRGB colour with opacity, independent of any toolkit; views turn it into
// their own colour type. Components may lie outside 0...1 (extended range).
struct Color {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 1;

    // An opaque colour from 0-255 components.
    static constexpr Color rgb8(int r, int g, int b) { return Color{r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }
    static constexpr Color white() { return Color{1, 1, 1, 1}; }
    static constexpr Color black() { return Color{0, 0, 0, 1}; }

    // A stored user colour: "#" and six hex digits. White space and line
    // breaks at both ends and every "#" are ignored; anything else that is not
    // six hex digits gives white. Never fails.
    static Color fromHex(std::string_view text);

    // "#RRGGBB" in upper case, opacity left out; components are rounded from
    // x 255 and clamped. None for a colour without an sRGB form (a component
    // that is not a finite number).
    std::optional<std::string> toHex() const;

    // The same colour with its opacity multiplied by the factor.
    constexpr Color withOpacity(float factor) const { return Color{red, green, blue, alpha * factor}; }

    bool operator==(const Color&) const = default;
};

} // namespace vantile
