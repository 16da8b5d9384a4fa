/*
 * Holds the accent and ring settings in observed fields and carries each change to the defaults
 * store and, for all but the ring preset, to AppTheme. Loading stores straight into the fields and
 * does not go through the DidChange handlers. A setter passes its value to assignDrawn or
 * assignObserved together with the handler that persists it. Ring colours and ring preset are
 * coupled: a colour handler clears the preset, so the order of the calls matters when a whole
 * palette is applied.
 */
#include "model/AppearanceStore.h"

#include "emulation/Color.h"
#include "platform/qt/DefaultsStore.h"
#include "theme/AppTheme.h"

#include <algorithm>

namespace vantile {

namespace {

// The length is passed along because a string_view need not end in a null byte.
QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// An empty colour leaves the palette's own colour; anything else is parsed.
std::optional<Color> colorOverride(const std::string& hex)
{
    return hex.empty() ? std::nullopt : std::optional(Color::fromHex(hex));
}

} // namespace

AppearanceStore::AppearanceStore(DefaultsStore& defaults)
    : m_defaults(defaults)
{
}

AppearanceStore::~AppearanceStore() = default;

void AppearanceStore::loadAccent()
{
    // A stored name that matches no preset falls back to green.
    m_accentPreset.store(
        themePresetFromString(storedText(m_defaults, SettingsTable::accentPreset)).value_or(ThemePreset::green));
}

void AppearanceStore::loadRingColors()
{
    const DefaultsStore& d = m_defaults;
    m_cpuColorHex.store(storedText(d, SettingsTable::cpuColorHex));
    // An empty setting skips the call and leaves AppTheme's override alone, whereas a later change
    // to empty passes nullopt through ringColorHexDidChange.
    if (!cpuColorHex().empty())
        AppTheme::setUserCPUColorOverride(colorOverride(cpuColorHex()));
    m_ramColorHex.store(storedText(d, SettingsTable::ramColorHex));
    if (!ramColorHex().empty())
        AppTheme::setUserRAMColorOverride(colorOverride(ramColorHex()));
    m_diskColorHex.store(storedText(d, SettingsTable::diskColorHex));
    if (!diskColorHex().empty())
        AppTheme::setUserDiskColorOverride(colorOverride(diskColorHex()));
    // The preset is read as a label only: the colours come from their own settings and are not
    // worked out again from the palette.
    m_ringColorPreset.store(ringColorPresetFromString(storedText(d, SettingsTable::ringColorPreset)));
    m_ringOpacity.store(storedNumber(d, SettingsTable::ringOpacity));
    // A number has no empty form, so the opacity is handed to the theme unconditionally, unlike
    // the colours.
    AppTheme::setUserRingOpacityOverride(ringOpacity());
}

void AppearanceStore::putAccentInForce()
{
    // Calls the theme directly instead of going through setAccentPreset, so the value just read is
    // not written back to the settings.
    AppTheme::setCurrentPreset(accentPreset());
}

void AppearanceStore::setAccentPreset(ThemePreset value)
{
    assignDrawn(
        *this, m_accentPreset, value, &AppearanceStore::accentPresetChanged, [this] { accentPresetDidChange(); },
        AppearanceNotifier::Change::AccentPreset);
}

void AppearanceStore::setCpuColorHex(std::string value)
{
    // The handler reads the colour back through cpuColorHex(), so it relies on the field holding
    // the new value by the time it runs. The other two colour setters work the same way.
    assignDrawn(
        *this, m_cpuColorHex, std::move(value), &AppearanceStore::cpuColorHexChanged,
        [this] {
            ringColorHexDidChange(SettingsTable::cpuColorHex, cpuColorHex(), &AppTheme::setUserCPUColorOverride);
        },
        AppearanceNotifier::Change::RingColors);
}

void AppearanceStore::setRamColorHex(std::string value)
{
    assignDrawn(
        *this, m_ramColorHex, std::move(value), &AppearanceStore::ramColorHexChanged,
        [this] {
            ringColorHexDidChange(SettingsTable::ramColorHex, ramColorHex(), &AppTheme::setUserRAMColorOverride);
        },
        AppearanceNotifier::Change::RingColors);
}

void AppearanceStore::setDiskColorHex(std::string value)
{
    assignDrawn(
        *this, m_diskColorHex, std::move(value), &AppearanceStore::diskColorHexChanged,
        [this] {
            ringColorHexDidChange(SettingsTable::diskColorHex, diskColorHex(), &AppTheme::setUserDiskColorOverride);
        },
        AppearanceNotifier::Change::RingColors);
}

void AppearanceStore::setRingColorPreset(std::optional<RingColorPreset> value)
{
    // The handler touches only the settings and not the theme, so no notifier change is named
    // here, unlike in the colour and opacity setters.
    assignObserved(*this, m_ringColorPreset, value, &AppearanceStore::ringColorPresetChanged,
                   [this] { ringColorPresetDidChange(); });
}

void AppearanceStore::setRingOpacity(double value)
{
    assignDrawn(
        *this, m_ringOpacity, value, &AppearanceStore::ringOpacityChanged, [this] { ringOpacityDidChange(); },
        AppearanceNotifier::Change::RingColors);
}

void AppearanceStore::accentPresetDidChange()
{
    AppTheme::setCurrentPreset(accentPreset());
    m_defaults.setValue(defaultsKey(SettingsTable::accentPreset), text(toString(accentPreset())));
}

void AppearanceStore::cycleAccentPreset()
{
    const auto found = std::find(kAllThemePresets.begin(), kAllThemePresets.end(), accentPreset());
    const auto position = std::size_t(found - kAllThemePresets.begin());
    // At the last preset, position + 1 equals the size and the modulo brings the index back to 0.
    setAccentPreset(kAllThemePresets[(position + 1) % kAllThemePresets.size()]);
}

// Common handler of the three colour setters; the setting and the function pointer select the
// ring. An empty hex is stored as an empty string and becomes nullopt for the theme.
void AppearanceStore::ringColorHexDidChange(const SettingKey& setting, const std::string& hex,
                                            void (*setOverride)(std::optional<Color>))
{
    m_defaults.setValue(defaultsKey(setting), QString::fromStdString(hex));
    setOverride(colorOverride(hex));
    // A colour set by hand is no palette any more.
    setRingColorPreset(std::nullopt);
}

void AppearanceStore::ringColorPresetDidChange()
{
    // Having no preset is recorded by removing the key, not by writing a placeholder value.
    if (ringColorPreset())
        m_defaults.setValue(defaultsKey(SettingsTable::ringColorPreset), text(toString(*ringColorPreset())));
    else
        m_defaults.remove(defaultsKey(SettingsTable::ringColorPreset));
}

void AppearanceStore::ringOpacityDidChange()
{
    m_defaults.setValue(defaultsKey(SettingsTable::ringOpacity), ringOpacity());
    AppTheme::setUserRingOpacityOverride(ringOpacity());
}

void AppearanceStore::applyRingColorPreset(RingColorPreset preset)
{
    // A colour handler that runs here resets the preset to none, so listeners can see it cleared
    // before the new preset arrives.
    const RingPalette palette = ringPalette(preset);
    setCpuColorHex(std::string(palette.cpuColorHex));
    setRamColorHex(std::string(palette.ramColorHex));
    setDiskColorHex(std::string(palette.diskColorHex));
    setRingColorPreset(preset);
    // A palette without an opacity leaves the current one as it is.
    if (palette.ringOpacity)
        setRingOpacity(*palette.ringOpacity);
}

} // namespace vantile
