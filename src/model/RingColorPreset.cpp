#include "model/RingColorPreset.h"

namespace vantile {

std::string_view toString(RingColorPreset preset)
{
    switch (preset) {
    case RingColorPreset::defaultPreset: return "default";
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

} // namespace vantile
