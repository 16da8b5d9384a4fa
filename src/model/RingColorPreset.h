#pragma once

#include "emulation/Color.h"
#include "model/SettingsTable.h"

#include <array>
#include <optional>
#include <string_view>

namespace vantile {

// A named palette of the three statistics rings; stored by its raw string.
enum class RingColorPreset { Default, highContrast, pastel, retro, neon, ocean, forest, sunset };

inline constexpr std::array<RingColorPreset, 8> kAllRingColorPresets = {
    RingColorPreset::Default, RingColorPreset::highContrast, RingColorPreset::pastel, RingColorPreset::retro,
    RingColorPreset::neon,    RingColorPreset::ocean,        RingColorPreset::forest, RingColorPreset::sunset,
};

// The raw string ("default" for Default, as `default` is a keyword, else the case name).
std::string_view toString(RingColorPreset preset);
// Matches the raw strings exactly (case-sensitive); none for any other text.
std::optional<RingColorPreset> ringColorPresetFromString(std::string_view text);

// The three ring colours a palette sets (six upper-case hex digits) and the
// opacity it gives the rings, when it sets one.
struct RingPalette {
    std::string_view cpuColorHex;
    std::string_view ramColorHex;
    std::string_view diskColorHex;
    std::optional<double> ringOpacity;
};
RingPalette ringPalette(RingColorPreset preset);

// The three gauges of the statistics card.
enum class StatRingKind { cpu, ram, disk };

// A ring's colour while the user has set none: light blue, orange, lavender.
Color builtInRingColor(StatRingKind ring);
// What a ring is painted in now: the user's colour in force, else the built-in.
Color effectiveRingColor(StatRingKind ring);

// The lowest and highest ring opacity the settings offer.
inline constexpr double kMinRingOpacity = SettingsTable::ringOpacity.min;
inline constexpr double kMaxRingOpacity = SettingsTable::ringOpacity.max;
// A stored ring opacity as the rings paint it and the settings show it: held
// to 0.2 to 1.0, and 1.0 for a value that is no number. A hand-edited or
// imported file may hold anything, and the stored value stays as it is.
double clampedRingOpacity(double stored);
// The opacity the rings paint their arcs with now.
double effectiveRingOpacity();

} // namespace vantile
