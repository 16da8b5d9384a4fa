#pragma once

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

} // namespace vantile
