// The accent preset of the interface and the colours of the statistics
// rings: their change handlers and the one-click operations.
#include "model/AppState.h"
#include "model/DefaultsKeys.h"

#include "theme/AppTheme.h"
#include "platform/qt/DefaultsStore.h"

#include <algorithm>

namespace vantile {

namespace {

// Preset and ring key names are plain ASCII, so the Latin-1 conversion loses nothing.
QString key(const char* name)
{
    return QString::fromLatin1(name);
}

QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

} // namespace

void AppState::accentPresetDidChange()
{
    AppTheme::setCurrentPreset(accentPreset());
    m_defaults.setValue(key(kAccentPresetKey), text(toString(accentPreset())));
}

// Steps to the next preset in kAllThemePresets order and wraps at the end: with four entries,
// position 3 gives (3 + 1) % 4 = 0.
void AppState::cycleAccentPreset()
{
    const auto found = std::find(kAllThemePresets.begin(), kAllThemePresets.end(), accentPreset());
    const auto position = std::size_t(found - kAllThemePresets.begin());
    setAccentPreset(kAllThemePresets[(position + 1) % kAllThemePresets.size()]);
}

void AppState::ringColorHexDidChange(const char* name, const std::string& hex,
                                     void (*setOverride)(std::optional<Color>))
{
    m_defaults.setValue(key(name), QString::fromStdString(hex));
    // An empty hex string means no colour of the user's own, so the override is cleared and not
    // parsed.
    setOverride(hex.empty() ? std::nullopt : std::optional(Color::fromHex(hex)));
    // A colour set by hand is no palette any more.
    setRingColorPreset(std::nullopt);
}

void AppState::ringColorPresetDidChange()
{
    if (ringColorPreset())
        m_defaults.setValue(key(kRingColorPresetKey), text(toString(*ringColorPreset())));
    else
        m_defaults.remove(key(kRingColorPresetKey));
}

void AppState::ringOpacityDidChange()
{
    m_defaults.setValue(key(kRingOpacityKey), ringOpacity());
    AppTheme::setUserRingOpacityOverride(ringOpacity());
}

// The preset is set after the three colours because ringColorHexDidChange clears it. Set first, it
// would be lost as the colours change. A palette without an opacity leaves the current one in
// place.
void AppState::applyRingColorPreset(RingColorPreset preset)
{
    const RingPalette palette = ringPalette(preset);
    setCpuColorHex(std::string(palette.cpuColorHex));
    setRamColorHex(std::string(palette.ramColorHex));
    setDiskColorHex(std::string(palette.diskColorHex));
    setRingColorPreset(preset);
    if (palette.ringOpacity)
        setRingOpacity(*palette.ringOpacity);
}

} // namespace vantile
