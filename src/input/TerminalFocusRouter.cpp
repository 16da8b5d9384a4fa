/*
 * Keeps track of the input view of each pane, moves the keyboard to the active one and redirects
 * actions to it. What cannot be done yet is remembered: focus() records a pending pane when its
 * view has no window, and route() queues actions for a pane without a usable view. registerView()
 * settles both when the view arrives. Views are held weakly through QPointer, so a destroyed one
 * reads as null.
 */
#include "input/TerminalFocusRouter.h"

#include "input/TerminalInputWidget.h"
#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vantile {

TerminalFocusRouter& TerminalFocusRouter::shared()
{
    // Lives to the end of the process, as the views it serves may.
    static TerminalFocusRouter* const router = [] {
        // Done inside the static's initializer, so the sink is installed exactly once, before any
        // caller receives the router.
        auto* created = new TerminalFocusRouter;
        installPaneFocusSink(created);
        return created;
    }();
    return *router;
}

bool TerminalFocusRouter::isEditableText(const QWidget* widget)
{
    // No focus widget counts as not editable, which lets a terminal view take the keyboard.
    if (!widget)
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

void TerminalFocusRouter::setActivePaneID(std::optional<QUuid> paneID)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // Only records the pane; moving the keyboard takes a separate focus() call.
    m_activePaneID = paneID;
}

TerminalInputWidget* TerminalFocusRouter::view(const QUuid& paneID) const
{
    const auto it = m_views.constFind(paneID);
    // An entry whose view has been destroyed gives null too, so callers treat it like a missing
    // one.
    return it == m_views.cend() ? nullptr : it->data();
}

void TerminalFocusRouter::focus(const QUuid& paneID)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    TerminalInputWidget* target = view(paneID);
    QWidget* window = target ? target->hostWindow() : nullptr;
    if (!window) {
        // One slot only: a request for pane B replaces a waiting one for pane A.
        m_pendingFocusPaneID = paneID;
        return;
    }
    // A selection in progress keeps everything as it is, pending request included.
    if (target->isSelecting())
        return;
    // The request counts as settled even if editable text keeps the keyboard below, so it cannot
    // pull the focus away at some later registration.
    m_pendingFocusPaneID.reset();
    const QWidget* focused = window->focusWidget();
    if (isEditableText(focused) || focused == target)
        return;
    target->takeKeyboardFocus();
}

void TerminalFocusRouter::registerView(TerminalInputWidget* view, const QUuid& paneID)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (!view)
        return;
    // The token is kept in a member, so only the first registration installs the handler.
    if (!m_keyAhead.isSet())
        m_keyAhead = EventMonitors::setKeyAheadHandler(&TerminalInputWidget::takeKeyAhead);
    // Must precede the focus() call below, which looks the view up in this map.
    m_views.insert(paneID, QPointer<TerminalInputWidget>(view));
    replayQueuedActions(paneID, view);
    if (m_activePaneID == paneID || m_pendingFocusPaneID == paneID)
        focus(paneID);
}

void TerminalFocusRouter::unregisterView(TerminalInputWidget* view, const QUuid& paneID)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    const auto it = m_views.find(paneID);
    // A replaced view may unregister late: if B took over the pane from A, A's call finds B here
    // and leaves it registered.
    if (it != m_views.end() && *it && it->data() == view)
        m_views.erase(it);
}

void TerminalFocusRouter::focusActivePane(TerminalInputWidget* fallback)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // An active pane wins even when its view is missing: the request then waits in focus() and the
    // fallback gets nothing.
    if (m_activePaneID) {
        focus(*m_activePaneID);
        return;
    }
    QWidget* window = fallback ? fallback->hostWindow() : nullptr;
    if (!window)
        return;
    const QWidget* focused = window->focusWidget();
    if (!isEditableText(focused) && focused != fallback)
        fallback->takeKeyboardFocus();
}

bool TerminalFocusRouter::route(TerminalInputWidget* source, Action action)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (!m_activePaneID)
        return false;
    // The source already serves the active pane, so it handles the event itself. A null source
    // goes on to the active pane.
    if (source && source->paneID() == m_activePaneID)
        return false;
    TerminalInputWidget* target = view(*m_activePaneID);
    // A source registered under the active pane but serving another pane
    // would only route the action back to itself.
    if (!target || target == source) {
        queue(std::move(action), *m_activePaneID);
        return true;
    }
    if (action)
        action(*target);
    return true;
}

std::size_t TerminalFocusRouter::queuedActionCount(const QUuid& paneID) const
{
    const auto it = m_queuedActions.constFind(paneID);
    return it == m_queuedActions.cend() ? 0 : it->size();
}

void TerminalFocusRouter::queue(Action action, const QUuid& paneID)
{
    std::vector<Action>& actions = m_queuedActions[paneID];
    // When full, new actions are dropped and the earliest 128 keep their order. route() still
    // reports the event as taken, so the source does not act on it either.
    if (actions.size() < kMaxQueuedActions)
        actions.push_back(std::move(action));
}

void TerminalFocusRouter::replayQueuedActions(const QUuid& paneID, TerminalInputWidget* view)
{
    const auto it = m_queuedActions.find(paneID);
    if (it == m_queuedActions.end())
        return;
    // Taken out of the map before scheduling, so a second registration cannot replay the same
    // actions.
    std::vector<Action> actions = std::move(*it);
    m_queuedActions.erase(it);
    if (actions.empty())
        return;
    // After the current event and after the registering view's own set-up.
    MainThread::async([target = QPointer<TerminalInputWidget>(view), actions = std::move(actions)] {
        // The view is checked before each action, since the one before may have destroyed it; the
        // remaining actions are then discarded.
        for (const Action& action : actions) {
            if (!target)
                return;
            if (action)
                action(*target);
        }
    });
}

void TerminalFocusRouter::resetForTesting()
{
    // The key-ahead token is left alone, so its handler stays installed for the next registration.
    m_activePaneID.reset();
    m_views.clear();
    m_pendingFocusPaneID.reset();
    m_queuedActions.clear();
}

} // namespace vantile
