/*
 * Forwards each user action to the stores behind one shared AppState. Close, rename and clear
 * first resolve a pane through targetPane() and do nothing when it finds none; the other pane,
 * sidebar and notes actions go straight to their store. Settings and quit run through handlers, so
 * they have no effect until those are set.
 */
#include "app/AppCommands.h"

#include "model/AppState.h"
#include "platform/qt/Workspace.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

namespace vantile {

QUrl AppCommands::contactPage()
{
    return QUrl(QStringLiteral(VANTILE_CONTACT_PAGE));
}

AppCommands::AppCommands(std::shared_ptr<AppState> state)
    : m_state(std::move(state))
{
}

std::optional<QUuid> AppCommands::targetPane() const
{
    if (const auto active = m_state->layouts().activePaneID())
        return active;
    const auto& panes = m_state->layouts().paneList();
    // front() is undefined on an empty list, so this check has to come before it.
    if (panes.empty())
        return std::nullopt;
    return panes.front().id;
}

ShortcutsWidgetActions AppCommands::shortcutsWidgetActions(const std::shared_ptr<AppCommands>& commands)
{
    // The shared pointer is captured by value, so the command object lives as long as the widget
    // holds one of these actions.
    const auto focus = [commands](PaneFocusDirection direction) {
        return [commands, direction] { commands->focusPane(direction); };
    };
    // The callables are matched by position; swapping two of them would still compile and run the
    // wrong action.
    return ShortcutsWidgetActions{
        [commands] { commands->newTab(); },
        focus(PaneFocusDirection::previous),
        focus(PaneFocusDirection::next),
        focus(PaneFocusDirection::up),
        focus(PaneFocusDirection::down),
        [commands] { commands->renameActivePane(); },
        [commands] { commands->closeActivePane(); },
    };
}

void AppCommands::newTab()
{
    m_state->layouts().newTab();
}

void AppCommands::closeActivePane()
{
    if (const auto target = targetPane())
        m_state->layouts().closePane(*target);
}

void AppCommands::renameActivePane()
{
    const auto target = targetPane();
    if (!target)
        return;
    // The target goes in before the flag, so whatever reacts to the flag already finds the pane to
    // rename.
    m_state->layouts().setRenameTargetPaneID(*target);
    m_state->layouts().setShowRenameAlert(true);
}

void AppCommands::focusPane(PaneFocusDirection direction)
{
    m_state->layouts().focusPane(direction);
}

void AppCommands::clearHistory()
{
    const auto target = targetPane();
    if (!target)
        return;
    // A pane can be listed without a registered session; then there is nothing to clear.
    if (const auto session = m_state->sessionManager().registeredSession(*target))
        session->outputRoad().clearHistory();
}

void AppCommands::toggleLeftSidebar()
{
    m_state->sidebars().toggleLeftSidebar();
}

void AppCommands::toggleRightSidebar()
{
    m_state->sidebars().toggleRightSidebar();
}

void AppCommands::focusNotes()
{
    m_state->widgetData().raiseNotesFocusTrigger();
}

void AppCommands::selectLayout(LayoutType layout)
{
    m_state->layouts().selectLayout(layout, false);
}

void AppCommands::showWelcome()
{
    m_state->setShowWelcome(true);
}

void AppCommands::openContactPage()
{
    // What the browser makes of it is not ours to report.
    (void)Workspace::current().openWebAddress(contactPage());
}

void AppCommands::openSettings()
{
    if (m_openSettings)
        m_openSettings();
}

void AppCommands::quit()
{
    if (m_quit)
        m_quit();
}

} // namespace vantile
