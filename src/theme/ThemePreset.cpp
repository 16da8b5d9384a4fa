/*
 * Answers what a preset looks like, from its name and accent to its header backgrounds, out of one
 * constant table. The enum value serves as the row number in both directions: lookups by preset go
 * through one helper that bounds the index, and the lookup by string scans the names and casts the
 * row it finds back to the enum. Nothing is cached, so the choice between light and dark header
 * follows the appearance and contrast at the moment of the call.
 */
#include "theme/ThemePreset.h"

#include "theme/AppTheme.h"
#include "platform/AccessibilityEnvironment.h"

#include <cstddef>

namespace vantile {

namespace {

struct PresetEntry {
    std::string_view name;
    Color accent;
    Color lightActiveTabBg;
    Color darkActiveTabBg;
    std::string_view iconName;
};

// Rows must stand in the order of ThemePreset: a row moved on its own would swap names and colours
// between presets without any error.
constexpr std::array<PresetEntry, 10> kPresets = {{
    {"green", Color::rgb8(52, 199, 89), Color::rgb8(232, 245, 233), Color::rgb8(26, 46, 31), "leaf.fill"},
    {"blue", Color::rgb8(87, 179, 227), Color::rgb8(227, 242, 253), Color::rgb8(26, 37, 48), "drop.fill"},
    {"purple", Color::rgb8(155, 89, 182), Color::rgb8(243, 229, 245), Color::rgb8(36, 24, 48), "sparkle"},
    {"amber", Color::rgb8(249, 208, 52), Color::rgb8(255, 248, 225), Color::rgb8(46, 42, 24), "flame.fill"},
    {"pink", Color::rgb8(255, 107, 157), Color::rgb8(252, 228, 236), Color::rgb8(46, 24, 36), "heart.fill"},
    {"teal", Color::rgb8(90, 200, 250), Color::rgb8(224, 247, 250), Color::rgb8(24, 42, 46), "triangle.fill"},
    {"red", Color::rgb8(231, 76, 60), Color::rgb8(255, 235, 238), Color::rgb8(46, 26, 26), "hand.raised.fill"},
    {"orange", Color::rgb8(243, 156, 18), Color::rgb8(255, 243, 224), Color::rgb8(46, 37, 24), "sun.max.fill"},
    {"mint", Color::rgb8(46, 204, 113), Color::rgb8(232, 245, 233), Color::rgb8(24, 46, 37), "arrow.up.heart.fill"},
    {"indigo", Color::rgb8(108, 92, 231), Color::rgb8(237, 231, 246), Color::rgb8(30, 24, 48), "moon.stars.fill"},
}};

const PresetEntry& entry(ThemePreset preset)
{
    // A value outside the enum, such as 12, is not below 10 and falls back to row 0, green; a
    // negative one turns into a huge size_t and ends there too.
    const auto index = static_cast<std::size_t>(preset);
    return kPresets[index < kPresets.size() ? index : 0];
}

} // namespace

std::string_view toString(ThemePreset preset)
{
    return entry(preset).name;
}

std::optional<ThemePreset> themePresetFromString(std::string_view text)
{
    for (std::size_t i = 0; i < kPresets.size(); ++i) {
        if (kPresets[i].name == text)
            return static_cast<ThemePreset>(i);
    }
    return std::nullopt;
}

Color accent(ThemePreset preset)
{
    return entry(preset).accent;
}

std::string_view iconName(ThemePreset preset)
{
    return entry(preset).iconName;
}

Color lightActiveTabBg(ThemePreset preset)
{
    return entry(preset).lightActiveTabBg;
}

Color darkActiveTabBg(ThemePreset preset)
{
    return entry(preset).darkActiveTabBg;
}

Color activeTabBg(ThemePreset preset)
{
    // Only the standard light appearance gets the pale header: with contrast
    // increased the pale tints wash out against the light window.
    const bool standardLight = AppTheme::isLightMode()
        && AccessibilityEnvironment::shared().colorSchemeContrast() == ColorSchemeContrast::Standard;
    return standardLight ? lightActiveTabBg(preset) : darkActiveTabBg(preset);
}

} // namespace vantile
