#pragma once

#include "platform/qt/Motion.h"
#include "theme/ThemePreset.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;

namespace vantile {

class AppearanceStore;
class SymbolIconView;

// One accent preset as a painted tile with its symbol, and its name under
// it. Hovered it grows to 1.08 and brightens; selected it keeps a 2 pt ring
// and 1.05. Both scales are about the centre and may reach past the widget's
// own rectangle (with the shadow), so neighbours and the card give it room.
class AccentSwatchView final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kTileHeight = 44;
    static constexpr double kNameSpacing = 6;
    static constexpr double kCornerRadius = 10;
    static constexpr double kHoverScale = 1.08;
    static constexpr double kSelectedScale = 1.05;
    // How far the drawing may reach past the widget: growth and shadow.
    static constexpr double kOverflow = 12;

    AccentSwatchView(ThemePreset preset, bool isSelected, std::function<void()> action, QWidget* parent = nullptr);

    ThemePreset preset() const { return m_preset; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isHovered() const { return m_hovered; }
    // The scale the swatch is drawn at now, and the one it is heading to.
    double scale() const { return m_scale.value(); }
    double targetScale() const;
    // 0 without hover, 1 fully hovered (the fills, outline, shadow and name
    // colour fade between the two).
    double hoverAmount() const { return m_hover.value(); }

    // "Green", "Indigo": the raw value with each word capitalised.
    static QString displayName(ThemePreset preset);
    // The look in force at `hover` (0 to 1).
    double tileFillOpacity() const;
    double outlineWidth() const;
    QColor outlineColor() const;
    QColor nameColor() const;
    QColor shadowColor() const;
    QFont nameFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Paints the swatch in the widget's coordinates; the overflow effect
    // calls it, unclipped by the widget's rectangle.
    void paintSwatch(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    ThemePreset m_preset;
    bool m_selected;
    std::function<void()> m_action;
    bool m_hovered = false;
    Motion m_scale;
    Motion m_hover{0.0};
};

// The Appearance section's content: a swatch per accent preset in five
// columns, in the presets' fixed order, and a hint about the title bar's
// accent button. A click makes that preset the accent; the selection follows
// the store, so the title bar's button moves it too.
class AccentColorPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    // Space kept round the grid for the swatches' growth and shadow.
    static constexpr int kRoom = 8;

    explicit AccentColorPicker(AppearanceStore& appearance, QWidget* parent = nullptr);

    const std::array<AccentSwatchView*, kAllThemePresets.size()>& swatches() const { return m_swatches; }
    AccentSwatchView* swatch(ThemePreset preset) const;
    QLabel* hint() const { return m_hint; }
    SymbolIconView* hintSymbol() const { return m_hintSymbol; }

private:
    void syncSelection();
    void refreshColors();

    AppearanceStore& m_appearance;
    std::array<AccentSwatchView*, kAllThemePresets.size()> m_swatches{};
    SymbolIconView* m_hintSymbol = nullptr;
    QLabel* m_hint = nullptr;
};

} // namespace vantile
