#include "model/AppearanceStore.h"
#include "model/DefaultsKeys.h"

#include "emulation/Color.h"
#include "platform/qt/DefaultsStore.h"
#include "theme/AppTheme.h"

#include <algorithm>

namespace vantile {

namespace {

constexpr const char* kCpuColorHexKey = "cpuColorHex";
constexpr const char* kRamColorHexKey = "ramColorHex";
constexpr const char* kDiskColorHexKey = "diskColorHex";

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
    m_accentPreset.store(
        themePresetFromString(stringOr(m_defaults, kAccentPresetKey, "green")).value_or(ThemePreset::green));
}

void AppearanceStore::loadRingColors()
{
    const DefaultsStore& d = m_defaults;
    m_cpuColorHex.store(stringOr(d, kCpuColorHexKey, ""));
    if (!cpuColorHex().empty())
        AppTheme::setUserCPUColorOverride(colorOverride(cpuColorHex()));
    m_ramColorHex.store(stringOr(d, kRamColorHexKey, ""));
    if (!ramColorHex().empty())
        AppTheme::setUserRAMColorOverride(colorOverride(ramColorHex()));
    m_diskColorHex.store(stringOr(d, kDiskColorHexKey, ""));
    if (!diskColorHex().empty())
        AppTheme::setUserDiskColorOverride(colorOverride(diskColorHex()));
    m_ringColorPreset.store(ringColorPresetFromString(stringOr(d, kRingColorPresetKey, "")));
    m_ringOpacity.store(doubleOr(d, kRingOpacityKey, 1.0));
    AppTheme::setUserRingOpacityOverride(ringOpacity());
}

void AppearanceStore::putAccentInForce()
{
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
    assignDrawn(
        *this, m_cpuColorHex, std::move(value), &AppearanceStore::cpuColorHexChanged,
        [this] { ringColorHexDidChange(kCpuColorHexKey, cpuColorHex(), &AppTheme::setUserCPUColorOverride); },
        AppearanceNotifier::Change::RingColors);
}

void AppearanceStore::setRamColorHex(std::string value)
{
    assignDrawn(
        *this, m_ramColorHex, std::move(value), &AppearanceStore::ramColorHexChanged,
        [this] { ringColorHexDidChange(kRamColorHexKey, ramColorHex(), &AppTheme::setUserRAMColorOverride); },
        AppearanceNotifier::Change::RingColors);
}

void AppearanceStore::setDiskColorHex(std::string value)
{
    assignDrawn(
        *this, m_diskColorHex, std::move(value), &AppearanceStore::diskColorHexChanged,
        [this] { ringColorHexDidChange(kDiskColorHexKey, diskColorHex(), &AppTheme::setUserDiskColorOverride); },
        AppearanceNotifier::Change::RingColors);
}

void AppearanceStore::setRingColorPreset(std::optional<RingColorPreset> value)
{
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
    m_defaults.setValue(defaultsKey(kAccentPresetKey), text(toString(accentPreset())));
}

void AppearanceStore::cycleAccentPreset()
{
    const auto found = std::find(kAllThemePresets.begin(), kAllThemePresets.end(), accentPreset());
    const auto position = std::size_t(found - kAllThemePresets.begin());
    setAccentPreset(kAllThemePresets[(position + 1) % kAllThemePresets.size()]);
}

void AppearanceStore::ringColorHexDidChange(const char* name, const std::string& hex,
                                            void (*setOverride)(std::optional<Color>))
{
    m_defaults.setValue(defaultsKey(name), QString::fromStdString(hex));
    setOverride(colorOverride(hex));
    // A colour set by hand is no palette any more.
    setRingColorPreset(std::nullopt);
}

void AppearanceStore::ringColorPresetDidChange()
{
    if (ringColorPreset())
        m_defaults.setValue(defaultsKey(kRingColorPresetKey), text(toString(*ringColorPreset())));
    else
        m_defaults.remove(defaultsKey(kRingColorPresetKey));
}

void AppearanceStore::ringOpacityDidChange()
{
    m_defaults.setValue(defaultsKey(kRingOpacityKey), ringOpacity());
    AppTheme::setUserRingOpacityOverride(ringOpacity());
}

void AppearanceStore::applyRingColorPreset(RingColorPreset preset)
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
