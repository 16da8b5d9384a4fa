#pragma once

#include "emulation/AnsiPalette.h"
#include "emulation/Color.h"
#include "theme/ThemePreset.h"

#include <array>
#include <optional>
#include <string_view>

namespace vantile {

// The interface palette: fixed colours in a dark, a light and a high-contrast
// family, the 16 ANSI colours of the terminal, the accent preset and the
// user's colour overrides. Everything here may be read from any thread.
struct AppTheme {
    AppTheme() = delete;

    static constexpr Color darkBackground = Color::rgb8(17, 18, 20);
    static constexpr Color darkCardBackground = Color::rgb8(26, 27, 31);
    static constexpr Color darkTerminalBg = Color::rgb8(20, 21, 23);
    static constexpr Color darkBorder = Color::rgb8(42, 43, 46);
    static constexpr Color darkTextPrimary = Color::white();
    static constexpr Color darkTextSecondary = Color::rgb8(153, 153, 153);
    static constexpr Color darkTextMuted = Color::rgb8(102, 102, 102);

    static constexpr Color lightBackground = Color::rgb8(242, 242, 247);
    static constexpr Color lightCardBackground = Color::rgb8(255, 255, 255);
    static constexpr Color lightTerminalBg = Color::rgb8(232, 232, 237);
    static constexpr Color lightBorder = Color::rgb8(209, 209, 214);
    static constexpr Color lightTextPrimary = Color::rgb8(29, 29, 31);
    static constexpr Color lightTextSecondary = Color::rgb8(110, 110, 115);
    static constexpr Color lightTextMuted = Color::rgb8(174, 174, 178);

    // Full-screen programs are painted on black in either appearance: their
    // default text keeps the stored colour, which is light, and reversed
    // default cells must come out dark on light.
    static constexpr Color alternateScreenBackground = Color::rgb8(0, 0, 0);

    static constexpr Color highContrastLightBorder = Color::rgb8(142, 142, 147);
    static constexpr Color highContrastDarkBorder = Color::rgb8(85, 85, 88);
    static constexpr Color highContrastLightTextSec = Color::rgb8(58, 58, 60);
    static constexpr Color highContrastDarkTextSec = Color::rgb8(235, 235, 245);
    static constexpr Color highContrastLightTextMuted = Color::rgb8(99, 99, 102);
    static constexpr Color highContrastDarkTextMuted = Color::rgb8(152, 152, 158);

    // The terminal's ANSI colours under the names the interface uses.
    static constexpr Color ansiBlack = AnsiPalette::black;
    static constexpr Color ansiRed = AnsiPalette::red;
    static constexpr Color ansiGreen = AnsiPalette::green;
    static constexpr Color ansiYellow = AnsiPalette::yellow;
    static constexpr Color ansiBlue = AnsiPalette::blue;
    static constexpr Color ansiMagenta = AnsiPalette::magenta;
    static constexpr Color ansiCyan = AnsiPalette::cyan;
    static constexpr Color ansiWhite = AnsiPalette::white;
    static constexpr Color ansiBrightBlack = AnsiPalette::brightBlack;
    static constexpr Color ansiBrightRed = AnsiPalette::brightRed;
    static constexpr Color ansiBrightGreen = AnsiPalette::brightGreen;
    static constexpr Color ansiBrightYellow = AnsiPalette::brightYellow;
    static constexpr Color ansiBrightBlue = AnsiPalette::brightBlue;
    static constexpr Color ansiBrightMagenta = AnsiPalette::brightMagenta;
    static constexpr Color ansiBrightCyan = AnsiPalette::brightCyan;
    static constexpr Color ansiBrightWhite = AnsiPalette::brightWhite;
    static constexpr std::array<Color, 16> ansiPalette = AnsiPalette::colors;

    // Whether the interface uses the light family. False until the GUI side
    // reports the system appearance through setLightMode.
    static bool isLightMode();
    // Called by the GUI side whenever the system appearance is known or
    // changes. A flag rather than a callback, so that sessions rendering on
    // other threads never call into the toolkit.
    static void setLightMode(bool light);

    // Contrast-aware colours: the high-contrast member while the system's
    // contrast is increased, the light or dark member otherwise.
    static Color border();
    static Color textSecondary();
    static Color textMuted();

    // The light or dark member of a pair, by isLightMode().
    static Color windowBackground();
    static Color cardBackground();
    static Color textPrimary();

    // The user's terminal background when set, else the light or dark one;
    // evaluated afresh on every call.
    static Color terminalBackground();
    // The terminal's default text colour for the stored setting ("#RRGGBB").
    // The untouched default, white, would vanish on a light terminal
    // background, so there it gives way to the light family's primary text.
    static Color terminalTextColor(std::string_view hex);

    // Stored settings, written by the application model when a setting is
    // loaded, changed, imported or reset.
    static ThemePreset currentPreset();
    static void setCurrentPreset(ThemePreset preset);
    static std::optional<Color> userTerminalBgOverride();
    static void setUserTerminalBgOverride(std::optional<Color> color);
    static std::optional<Color> userCPUColorOverride();
    static void setUserCPUColorOverride(std::optional<Color> color);
    static std::optional<Color> userRAMColorOverride();
    static void setUserRAMColorOverride(std::optional<Color> color);
    static std::optional<Color> userDiskColorOverride();
    static void setUserDiskColorOverride(std::optional<Color> color);
    static std::optional<double> userRingOpacityOverride();
    static void setUserRingOpacityOverride(std::optional<double> opacity);
};

} // namespace vantile
