/*
 * Puts a shortcuts view and a line edit into one shown main window, next to menus built from
 * commands over the same app state. A test clicks a row's pill or sends keys to the window, then
 * reads the outcome from the shortcut config, the row or the text of a menu item. The constructor
 * finishes all set-up, so a test body starts with the window exposed and focus asked for on the
 * line edit.
 */
#pragma once

// The Shortcuts tab in a window of its own beside a line edit, under the real
// menus bound to the store, on a private defaults file and a manual clock.
#include "app/AppCommands.h"
#include "app/AppMenus.h"
#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "model/PaneTestSupport.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/EventMonitors.h"
#include "platform/qt/FilePanelPresenter.h"
#include "settings/ShortcutRowView.h"
#include "settings/ShortcutsSettingsView.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>

namespace vantile {

class ShortcutsTabTest : public AppStateTest {
protected:
    ShortcutsTabTest()
        : m_state(launchWithoutShells())
        , m_commands(m_state)
        , m_alerts(m_alertPresenter)
        , m_panels(m_panelPresenter)
    {
        auto* menuBar = new QMenuBar(&m_window);
        m_window.setMenuBar(menuBar);
        new AppMenus(m_commands, *menuBar);
        auto* central = new QWidget(&m_window);
        auto* column = new QVBoxLayout(central);
        m_edit = new QLineEdit(central);
        m_tab = new ShortcutsSettingsView(m_state->shortcuts(), central);
        column->addWidget(m_edit);
        column->addWidget(m_tab);
        m_window.setCentralWidget(central);
        m_window.resize(560, 700);
        m_window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_window.activateWindow();
        // Focus is set after the window is exposed and asked to activate; the event turn that
        // follows delivers the queued activation and focus events before the test body runs.
        m_edit->setFocus();
        QCoreApplication::processEvents();
    }
    // The preset is static state that outlives the fixture, so an accent chosen by one test would
    // otherwise colour the next.
    ~ShortcutsTabTest() override { AppTheme::setCurrentPreset(ThemePreset::green); }

    const ShortcutConfig& config() const { return m_state->shortcuts().shortcutConfig(); }
    ShortcutRowView* row(const char* id) const { return m_tab->row(QString::fromLatin1(id)); }
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    // The row is dereferenced at once, so the id has to name a row of the tab.
    void startRecording(const char* id) { click(row(id)->pill()); }
    // A key as the window system delivers it, then the next turn.
    void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // Sent to the window and not to a widget, so that shortcuts and the current focus decide
        // who receives the key.
        QTest::keyClick(m_window.windowHandle(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    // The text of the menu item that starts with `prefix`.
    QString menuItem(const QString& prefix) const
    {
        // The search is recursive, so submenus count as well; the first match wins, and no match
        // gives an empty string.
        for (QMenu* menu : m_window.menuBar()->findChildren<QMenu*>())
            for (QAction* action : menu->actions())
                if (action->text().startsWith(prefix))
                    return action->text();
        return {};
    }
    static std::size_t keyHandlers() { return EventMonitors::handlerCount(EventMonitors::Kind::KeyPress); }

    // Declaration order matters: the commands are built from the state and each scoped presenter
    // from the scripted one above it. Destruction runs backwards, so the window and its child
    // widgets go while the state still exists.
    std::shared_ptr<AppState> m_state;
    AppCommands m_commands;
    ScriptedAlertPresenter m_alertPresenter;
    ScopedAlertPresenter m_alerts;
    ScriptedFilePanelPresenter m_panelPresenter;
    ScopedFilePanelPresenter m_panels;
    QMainWindow m_window;
    QLineEdit* m_edit = nullptr;
    ShortcutsSettingsView* m_tab = nullptr;
};

} // namespace vantile
