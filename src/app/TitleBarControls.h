#pragma once

#include "theme/ThemePreset.h"
#include "platform/qt/Clock.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QSlider;

namespace vantile {

class TerminalSettingsStore;

// A 24-point square icon button of the title strip: secondary colour at rest,
// primary while hovered, the accent for 0.1 s after a click, on a faint
// rounded highlight. Its accessible name is its label, or the symbol's name
// when the label is empty.
class TitleBarIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr auto kPressedDuration = std::chrono::milliseconds(100);

    TitleBarIconButton(QString systemName, std::function<void()> action, QString label, QWidget* parent = nullptr);

    const QString& systemName() const { return m_systemName; }
    void setSystemName(const QString& name);
    const QString& label() const { return m_label; }
    void setLabel(const QString& label);
    bool isHovered() const { return m_isHovered; }
    bool isPressedLook() const { return m_isPressed; }
    QColor symbolColor() const;
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateAccessibleName();

    QString m_systemName;
    std::function<void()> m_action;
    QString m_label;
    bool m_isHovered = false;
    bool m_isPressed = false;
    TaskHandle m_pressReset;
};

// The program's icon: ">_" in a rounded frame, drawn at the size it is given.
class TerminalPromptIcon : public QWidget {
    Q_OBJECT
public:
    explicit TerminalPromptIcon(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The accent preset in use, with a swatch of the one a click selects.
class AccentThemeButton : public QAbstractButton {
    Q_OBJECT
public:
    AccentThemeButton(ThemePreset currentPreset, std::function<void()> onCycle, QWidget* parent = nullptr);

    ThemePreset currentPreset() const { return m_preset; }
    void setCurrentPreset(ThemePreset preset);
    // The preset a click selects: the next in the fixed order, wrapping.
    static ThemePreset nextPreset(ThemePreset preset);
    // "Theme: Indigo — Click to cycle".
    static QString helpText(ThemePreset preset);
    QString iconName() const;
    QColor swatchColor() const;
    bool isHovered() const { return m_isHovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ThemePreset m_preset;
    std::function<void()> m_onCycle;
    bool m_isHovered = false;
};

// The terminal transparency control: a button that switches between full
// opacity and 75 %, and, while revealed, the percentage and a slider from
// 20 % to 100 % in steps of 5. The slider moves in whole steps and stores
// exactly step / 20, so values never drift by repeated additions.
class TerminalTransparencySlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumStep = 4;
    static constexpr int kMaximumStep = 20;
    static constexpr auto kDraggingHold = std::chrono::milliseconds(300);

    // Without settings (a view alone) it shows full opacity and writes nothing.
    explicit TerminalTransparencySlider(TerminalSettingsStore* settings, QWidget* parent = nullptr);

    // The opacity as a whole percentage, truncated toward zero (0.999 is 99);
    // values that are not finite read as 100, others are limited to 0..100.
    static long long percentage(double opacity);
    static bool isFull(double opacity) { return opacity >= 0.99; }
    // The slider step nearest an opacity, within 4..20.
    static int stepFor(double opacity);

    bool isRevealed() const;
    bool isHovered() const { return m_isHovered; }
    bool isDragging() const { return m_isDragging; }
    QAbstractButton* toggleButton() const;
    QLabel* percentageLabel() const { return m_percentage; }
    QSlider* slider() const { return m_slider; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void opacityChanged();
    void refresh();

    TerminalSettingsStore* m_settings;
    class ToggleButton;
    ToggleButton* m_toggle = nullptr;
    QLabel* m_percentage = nullptr;
    QSlider* m_slider = nullptr;
    bool m_isHovered = false;
    bool m_isDragging = false;
    bool m_wasFull = true;
    bool m_syncing = false;
};

} // namespace vantile
