#pragma once

#include "model/PendingLayoutSwitch.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/Motion.h"

#include "app/RenameDialog.h"

#include <QColor>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace vantile {

class AppState;

class RightSidebarView;
class WelcomeView;

// The content of the main window: the title bar over a row of the left
// sidebar with its resize handle, the pane grid and the right sidebar, the
// status bar below; the welcome tour over everything while it runs. It
// decides whether the window is translucent, keeps the accessibility
// snapshot current, and presents the settings sheet, the rename dialog and
// the layout-switch confirmation when the store raises them. The keyboard
// stays with the active pane: only text fields take it from there.
class MainWindowView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 1100;
    static constexpr int kMinimumHeight = 700;
    static constexpr int kGridMargin = 10;
    static constexpr double kOpaqueFrom = 0.99;
    // The welcome layer comes from 102 % and goes to 98 %, on this spring.
    static constexpr double kWelcomeInScale = 1.02;
    static constexpr double kWelcomeOutScale = 0.98;
    static constexpr MotionCurve kWelcomeMotion{MotionCurve::Kind::Spring, 0.45, 0.85, 0.0};

    explicit MainWindowView(std::shared_ptr<AppState> state, QWidget* parent = nullptr);
    ~MainWindowView() override;

    enum class Area { MainColumn, TitleBar, LeftSidebar, Grid, RightSidebar, StatusBar };
    // What this view fills an area with; none where it leaves it clear.
    std::optional<QColor> areaBackground(Area area) const;
    bool isTransparent() const { return m_isTransparent; }
    bool hasBackdrop() const;

    // Reads the platform's accessibility settings and stores them for every
    // reader; the window calls it when shown and when the platform reports a
    // change.
    void refreshAccessibility();
    const AccessibilityEnvironment::Snapshot& accessibility() const { return m_accessibility; }

    QWidget* titleBar() const { return m_titleBar; }
    QWidget* leftSidebar() const { return m_leftSidebar; }
    QWidget* resizeHandle() const { return m_resizeHandle; }
    QWidget* leftGroup() const { return m_leftGroup; }
    QWidget* gridArea() const { return m_gridArea; }
    QWidget* grid() const { return m_grid; }
    RightSidebarView* rightSidebar() const { return m_rightSidebar; }
    QWidget* statusBar() const { return m_statusBar; }
    // The welcome layer while it is shown (a fresh one each time).
    WelcomeView* welcomeView() const;
    QDialog* settingsSheet() const { return m_settingsSheet; }
    // The "Settings…" window: one at a time, in front of the main window
    // (its transient child), raised when asked again; an open sheet is
    // raised instead.
    void openSettingsWindow();
    QDialog* settingsWindow() const { return m_settingsWindow; }
    RenameDialog* renameDialog() const { return m_renameDialog; }
    QString renameText() const { return m_renameText; }

    QString layoutSwitchTitle() const;
    static QString layoutSwitchWarningMessage(const PendingLayoutSwitch& pending);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void evaluate();
    void repaintAll();
    void syncSidebars();
    void syncWelcome(bool animated);
    void syncSettings();
    void renameAlertChanged();
    void finishRename(bool renamed);
    void layoutSwitchAlertChanged();
    void presentLayoutSwitch();
    void keyboardMoved(QWidget* now);
    void queueKeyboardReturn();
    void returnKeyboardToActivePane();

    std::shared_ptr<AppState> m_state;
    AccessibilityEnvironment::Snapshot m_accessibility;
    bool m_isTransparent = false;
    QWidget* m_backdrop = nullptr;
    QWidget* m_column = nullptr;
    QWidget* m_titleArea = nullptr;
    QWidget* m_titleBar = nullptr;
    QWidget* m_leftGroup = nullptr;
    QWidget* m_leftSidebar = nullptr;
    QWidget* m_resizeHandle = nullptr;
    QWidget* m_gridArea = nullptr;
    QWidget* m_grid = nullptr;
    QWidget* m_divider = nullptr;
    RightSidebarView* m_rightSidebar = nullptr;
    QWidget* m_statusArea = nullptr;
    QWidget* m_statusBar = nullptr;
    QPointer<WelcomeView> m_welcome;
    QPointer<QDialog> m_settingsSheet;
    QPointer<QDialog> m_settingsWindow;
    QPointer<RenameDialog> m_renameDialog;
    QString m_renameText;
    bool m_layoutSwitchQueued = false;
    bool m_presentingLayoutSwitch = false;
    bool m_keyboardReturnQueued = false;
};

} // namespace vantile
