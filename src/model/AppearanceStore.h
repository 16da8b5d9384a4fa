#pragma once

#include "emulation/Color.h"
#include "model/RingColorPreset.h"
#include "model/StoreSupport.h"
#include "theme/ThemePreset.h"

#include <QObject>

#include <optional>
#include <string>

namespace vantile {

class DefaultsStore;

// The interface's accent preset and the colours of the statistics rings. A
// change is written at once and put in force in the theme before it is
// announced, then the appearance notifier tells every view to repaint. Main
// thread only.
class AppearanceStore final : public QObject {
    Q_OBJECT
public:
    explicit AppearanceStore(DefaultsStore& defaults);
    ~AppearanceStore() override;
    AppearanceStore(const AppearanceStore&) = delete;
    AppearanceStore& operator=(const AppearanceStore&) = delete;

    // Start-up steps: the accent read, then the rings read and put in force;
    // the accent reaches the theme only with putAccentInForce, once every
    // store has read its settings.
    void loadAccent();
    void loadRingColors();
    void putAccentInForce();

    ThemePreset accentPreset() const { return m_accentPreset.get(); }
    void setAccentPreset(ThemePreset value);
    // The next accent preset in the fixed order, after indigo green again.
    void cycleAccentPreset();

    const std::string& cpuColorHex() const { return m_cpuColorHex.get(); }
    void setCpuColorHex(std::string value);
    const std::string& ramColorHex() const { return m_ramColorHex.get(); }
    void setRamColorHex(std::string value);
    const std::string& diskColorHex() const { return m_diskColorHex.get(); }
    void setDiskColorHex(std::string value);
    std::optional<RingColorPreset> ringColorPreset() const { return m_ringColorPreset.get(); }
    void setRingColorPreset(std::optional<RingColorPreset> value);
    double ringOpacity() const { return m_ringOpacity.get(); }
    void setRingOpacity(double value);
    // The palette's three colours, then the preset itself (so the colours'
    // clearing of the preset does not stick), then its opacity if it has one.
    void applyRingColorPreset(RingColorPreset preset);

signals:
    void accentPresetChanged();
    void cpuColorHexChanged();
    void ramColorHexChanged();
    void diskColorHexChanged();
    void ringColorPresetChanged();
    void ringOpacityChanged();

private:
    void accentPresetDidChange();
    void ringColorHexDidChange(const SettingKey& setting, const std::string& hex,
                               void (*setOverride)(std::optional<Color>));
    void ringColorPresetDidChange();
    void ringOpacityDidChange();

    DefaultsStore& m_defaults;
    Observed<ThemePreset> m_accentPreset{ThemePreset::green};
    Observed<std::string> m_cpuColorHex;
    Observed<std::string> m_ramColorHex;
    Observed<std::string> m_diskColorHex;
    Observed<std::optional<RingColorPreset>> m_ringColorPreset;
    Observed<double> m_ringOpacity{SettingsTable::ringOpacity.number};
};

} // namespace vantile
