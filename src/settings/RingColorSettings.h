#pragma once

#include "model/RingColorPreset.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>

class QLabel;
class QScrollArea;
class QSlider;

namespace vantile {

class AppearanceStore;
class ColorWell;
class DotView;
class StatRing;
class SymbolButton;
class SymbolIconView;

// One palette of the "PRESET SCHEMES" strip: its three colour dots and its
// name, tinted in the accent while it is the palette last applied.
class RingPresetButton final : public QAbstractButton {
    Q_OBJECT
public:
    RingPresetButton(RingColorPreset preset, QWidget* parent = nullptr);

    RingColorPreset preset() const { return m_preset; }
    bool isSelected() const { return isChecked(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RingColorPreset m_preset;
};

// The "Ring Colors" section of the General tab: a live preview of the three
// rings, the eight palettes, a colour well and a reset button per ring, and the
// rings' opacity. It keeps nothing of its own: every control writes the
// appearance store at once and follows it, and showing a value writes
// nothing back (a stored opacity outside the slider's range stays stored).
class RingColorSettings final : public QWidget {
    Q_OBJECT
public:
    // The slider's integer steps: step / 20 is the opacity, 0.2 to 1.0.
    static constexpr int kMinOpacityStep = 4;
    static constexpr int kMaxOpacityStep = 20;
    static constexpr double kStepsPerUnit = 20;

    explicit RingColorSettings(AppearanceStore& appearance, QWidget* parent = nullptr);

    StatRing* previewRing(StatRingKind kind) const { return m_previewRings.at(std::size_t(kind)); }
    const std::array<RingPresetButton*, 8>& presetButtons() const { return m_presets; }
    RingPresetButton* presetButton(RingColorPreset preset) const { return m_presets.at(std::size_t(preset)); }
    QScrollArea* presetStrip() const { return m_presetStrip; }
    SymbolButton* resetButton(StatRingKind kind) const { return m_resetButtons.at(std::size_t(kind)); }
    DotView* colorDot(StatRingKind kind) const { return m_dots.at(std::size_t(kind)); }
    QLabel* ringTitle(StatRingKind kind) const { return m_titles.at(std::size_t(kind)); }
    ColorWell* colorWell(StatRingKind kind) const { return m_wells.at(std::size_t(kind)); }
    QSlider* opacitySlider() const { return m_slider; }
    QLabel* opacityPercentage() const { return m_percentage; }

    // "100%" for 1.0: the opacity as shown (held to the slider's range),
    // times 100, truncated toward zero.
    static QString percentageText(double storedOpacity);

private:
    QWidget* buildPreview();
    QWidget* buildPresets();
    QWidget* buildRingRow(StatRingKind kind);
    QWidget* buildOpacity();
    void sync();
    void refreshColors();

    AppearanceStore& m_appearance;
    std::array<StatRing*, 3> m_previewRings{};
    std::array<RingPresetButton*, 8> m_presets{};
    QScrollArea* m_presetStrip = nullptr;
    std::array<SymbolButton*, 3> m_resetButtons{};
    std::array<DotView*, 3> m_dots{};
    std::array<QLabel*, 3> m_titles{};
    std::array<ColorWell*, 3> m_wells{};
    QLabel* m_caption = nullptr;
    QLabel* m_opacityTitle = nullptr;
    SymbolIconView* m_opacitySymbol = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_percentage = nullptr;
    QLabel* m_presetCaption = nullptr;
    std::array<QWidget*, 3> m_dividers{};
    QWidget* m_preview = nullptr;
};

} // namespace vantile
