#pragma once

#include "model/LayoutType.h"
#include "model/PaneFocusDirection.h"
#include "widgets/ShortcutsWidget.h"

#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace vantile {

class AppState;

// Every action of the menu bar in one place, so that a title bar button, a
// key handler or a test runs exactly what the menu item runs.
class AppCommands {
public:
    // The contact page "Help › Vantile" opens (a reserved example domain).
    static QUrl contactPage();

    explicit AppCommands(std::shared_ptr<AppState> state);

    AppState& state() const { return *m_state; }

    void newTab();
    // The active pane, else the first pane; nothing without panes. Asks
    // nothing: the pane header's close button has its own confirmation.
    void closeActivePane();
    // Asks the window's "Rename Tab" alert for the same target.
    void renameActivePane();
    void focusPane(PaneFocusDirection direction);
    // Drops the target pane's output above what its terminal shows now.
    void clearHistory();
    void toggleLeftSidebar();
    void toggleRightSidebar();
    void focusNotes();
    void selectLayout(LayoutType layout);
    void showWelcome();
    void openContactPage();
    void openSettings();
    void quit();

    // Where "Settings…" and "Quit Vantile" lead; main wires them.
    void setOpenSettingsHandler(std::function<void()> handler) { m_openSettings = std::move(handler); }
    void setQuitHandler(std::function<void()> handler) { m_quit = std::move(handler); }

    // The sidebar cheat sheet's rows, each running the menu item it names.
    static ShortcutsWidgetActions shortcutsWidgetActions(const std::shared_ptr<AppCommands>& commands);

    // The pane the close and rename commands act on.
    std::optional<QUuid> targetPane() const;

private:
    std::shared_ptr<AppState> m_state;
    std::function<void()> m_openSettings;
    std::function<void()> m_quit;
};

} // namespace vantile
