#pragma once

#include "emulation/Color.h"

#include <array>
#include <optional>
#include <string_view>

namespace vantile {

// The accent colour preset that tints the interface; stored by its raw string.
enum class ThemePreset { green, blue, purple, amber, pink, teal, red, orange, mint, indigo };

// Every preset in its fixed order (the order the title bar cycles through).
inline constexpr std::array<ThemePreset, 10> kAllThemePresets = {
    ThemePreset::green, ThemePreset::blue, ThemePreset::purple, ThemePreset::amber, ThemePreset::pink,
    ThemePreset::teal,  ThemePreset::red,  ThemePreset::orange, ThemePreset::mint,  ThemePreset::indigo,
};

// The raw string, which is the case name.
std::string_view toString(ThemePreset preset);
// Matches the raw strings exactly (case-sensitive); none for any other text.
std::optional<ThemePreset> themePresetFromString(std::string_view text);

Color accent(ThemePreset preset);
// The name of the symbol shown for the preset.
std::string_view iconName(ThemePreset preset);
// Backgrounds of the active pane's header under the light and dark appearance.
Color lightActiveTabBg(ThemePreset preset);
Color darkActiveTabBg(ThemePreset preset);
// The light header background under the standard light appearance only;
// the dark one otherwise, also for light with increased contrast.
Color activeTabBg(ThemePreset preset);

} // namespace vantile
