#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QWindow;

namespace vantile {

class AccentThemeButton;
class AppearanceStore;
class SidebarStore;
class TerminalSettingsStore;
class TerminalPromptIcon;
class TerminalTransparencySlider;
class TitleBarIconButton;

// The 38-point strip along the top of the window's content: room on the left,
// the program's icon and name in the middle, and on the right the sidebar
// toggles, the accent preset, the terminal transparency, settings and full
// screen. Its empty parts move the window (a press hands the move to the
// window manager) and a double click there maximises or restores it.
class TitleBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 38;
    static constexpr int kLeadingSpace = 78;

    // `openSettings` runs when the gear is pressed.
    TitleBarView(SidebarStore& sidebars, AppearanceStore& appearance, TerminalSettingsStore& terminalSettings,
                 std::function<void()> openSettings, QWidget* parent = nullptr);

    TitleBarIconButton* leftSidebarToggle() const { return m_leftToggle; }
    TitleBarIconButton* rightSidebarToggle() const { return m_rightToggle; }
    AccentThemeButton* accentButton() const { return m_accentButton; }
    TerminalTransparencySlider* transparencyControl() const { return m_transparency; }
    TitleBarIconButton* settingsButton() const { return m_settingsButton; }
    TitleBarIconButton* fullScreenButton() const { return m_fullScreenButton; }
    QLabel* titleLabel() const { return m_title; }

    // The strip's background: the window colour under reduce transparency,
    // else the sidebar material's tint.
    QColor backgroundColor() const;

    // Asks the window manager to move the window; replaceable so tests can
    // see the request (offscreen windows cannot move). Returns whether the
    // move started.
    using SystemMove = std::function<bool(QWindow*)>;
    static void setSystemMoveForTesting(SystemMove move);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refreshToggles();
    void toggleFullScreen();

    SidebarStore& m_sidebars;
    AppearanceStore& m_appearance;
    TitleBarIconButton* m_leftToggle = nullptr;
    TitleBarIconButton* m_rightToggle = nullptr;
    AccentThemeButton* m_accentButton = nullptr;
    TerminalTransparencySlider* m_transparency = nullptr;
    TitleBarIconButton* m_settingsButton = nullptr;
    TitleBarIconButton* m_fullScreenButton = nullptr;
    TerminalPromptIcon* m_icon = nullptr;
    QLabel* m_title = nullptr;
};

} // namespace vantile
