/*
 * Supplies the names, palettes, colours and opacity of the statistics rings. What a ring shows now
 * comes from the user's override in AppTheme, asked for again on each call, with a built-in value
 * behind it. ringPalette only returns data: choosing a preset changes no ring until a caller puts
 * its values in force.
 */
#include "model/RingColorPreset.h"

#include "theme/AppTheme.h"

#include <algorithm>
#include <cmath>

namespace vantile {

std::string_view toString(RingColorPreset preset)
{
    switch (preset) {
    case RingColorPreset::Default: return "default";
    case RingColorPreset::highContrast: return "highContrast";
    case RingColorPreset::pastel: return "pastel";
    case RingColorPreset::retro: return "retro";
    case RingColorPreset::neon: return "neon";
    case RingColorPreset::ocean: return "ocean";
    case RingColorPreset::forest: return "forest";
    case RingColorPreset::sunset: return "sunset";
    }
    return "default";
}

std::optional<RingColorPreset> ringColorPresetFromString(std::string_view text)
{
    for (RingColorPreset preset : kAllRingColorPresets)
        if (toString(preset) == text)
            return preset;
    return std::nullopt;
}

RingPalette ringPalette(RingColorPreset preset)
{
    switch (preset) {
    // These are the builtInRingColor values in hex (4F, C3, F7 is 79, 195, 247), so change both
    // together. A nullopt opacity means the palette sets none.
    case RingColorPreset::Default: return {"4FC3F7", "FFB74D", "A29BFE", std::nullopt};
    case RingColorPreset::highContrast: return {"00E5FF", "FFD600", "E040FB", 1.0};
    case RingColorPreset::pastel: return {"A8D8EA", "FFD3B6", "DCD3FF", 0.75};
    case RingColorPreset::retro: return {"FF9500", "34C759", "BF5AF2", std::nullopt};
    case RingColorPreset::neon: return {"00F5FF", "39FF14", "FF00FF", std::nullopt};
    case RingColorPreset::ocean: return {"4FC3F7", "FF6B6B", "9B59B6", std::nullopt};
    case RingColorPreset::forest: return {"66BB6A", "A1887F", "8BC34A", std::nullopt};
    case RingColorPreset::sunset: return {"FF6B9D", "FFB347", "9B59B6", std::nullopt};
    }
    // Calls itself just once more, as the switch answers Default directly.
    return ringPalette(RingColorPreset::Default);
}

Color builtInRingColor(StatRingKind ring)
{
    switch (ring) {
    case StatRingKind::cpu: return Color::rgb8(79, 195, 247);
    case StatRingKind::ram: return Color::rgb8(255, 183, 77);
    case StatRingKind::disk: return Color::rgb8(162, 155, 254);
    }
    return Color::white();
}

Color effectiveRingColor(StatRingKind ring)
{
    std::optional<Color> user;
    switch (ring) {
    case StatRingKind::cpu: user = AppTheme::userCPUColorOverride(); break;
    case StatRingKind::ram: user = AppTheme::userRAMColorOverride(); break;
    case StatRingKind::disk: user = AppTheme::userDiskColorOverride(); break;
    }
    // The built-in colour steps in only when no override is set.
    return user.value_or(builtInRingColor(ring));
}

double clampedRingOpacity(double stored)
{
    return SettingsTable::ringOpacity.clamped(stored);
}

double effectiveRingOpacity()
{
    // Without an override the rings are fully opaque. An override is clamped as well: 0.05 paints
    // as 0.2.
    return clampedRingOpacity(AppTheme::userRingOpacityOverride().value_or(kMaxRingOpacity));
}

} // namespace vantile
