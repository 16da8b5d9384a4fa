#pragma once

#include "emulation/Color.h"

#include <array>

namespace vantile {

// The terminal's 16 ANSI colours, the first 16 entries of the 256-colour
// palette. They are data of the terminal, not of the interface: the theme
// names them for its own accents.
struct AnsiPalette {
    AnsiPalette() = delete;

    static constexpr Color black = Color::rgb8(30, 30, 30);
    static constexpr Color red = Color::rgb8(255, 107, 107);
    static constexpr Color green = Color::rgb8(52, 199, 89);
    static constexpr Color yellow = Color::rgb8(255, 214, 10);
    static constexpr Color blue = Color::rgb8(87, 179, 227);
    static constexpr Color magenta = Color::rgb8(191, 90, 242);
    static constexpr Color cyan = Color::rgb8(100, 210, 255);
    static constexpr Color white = Color::white();
    static constexpr Color brightBlack = Color::rgb8(102, 102, 102);
    static constexpr Color brightRed = Color::rgb8(255, 153, 153);
    static constexpr Color brightGreen = Color::rgb8(105, 219, 124);
    static constexpr Color brightYellow = Color::rgb8(255, 224, 102);
    static constexpr Color brightBlue = Color::rgb8(142, 200, 240);
    static constexpr Color brightMagenta = Color::rgb8(212, 138, 247);
    static constexpr Color brightCyan = Color::rgb8(154, 225, 255);
    static constexpr Color brightWhite = Color::rgb8(255, 255, 255);

    // By palette index: 0-7 normal, 8-15 bright.
    static constexpr std::array<Color, 16> colors = {
        black,      red,           green,       yellow,       blue,        magenta,     cyan,       white,
        brightBlack, brightRed,    brightGreen, brightYellow, brightBlue,  brightMagenta, brightCyan, brightWhite,
    };
};

} // namespace vantile
