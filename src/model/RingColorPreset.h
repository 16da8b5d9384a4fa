#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vantile {

// A named palette of the three statistics rings; stored by its raw string.
enum class RingColorPreset { defaultPreset, highContrast, pastel, retro, neon, ocean, forest, sunset };

inline constexpr std::array<RingColorPreset, 8> kAllRingColorPresets = {
    RingColorPreset::defaultPreset, RingColorPreset::highContrast, RingColorPreset::pastel, RingColorPreset::retro,
    RingColorPreset::neon,          RingColorPreset::ocean,        RingColorPreset::forest, RingColorPreset::sunset,
};

// The raw string ("default" for defaultPreset, else the case name).
std::string_view toString(RingColorPreset preset);
// Matches the raw strings exactly (case-sensitive); none for any other text.
std::optional<RingColorPreset> ringColorPresetFromString(std::string_view text);

} // namespace vantile
