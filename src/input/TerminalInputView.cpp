/*
 * Turns a pane's settings into a live input overlay and keeps that overlay in step with later
 * changes. Creation and update share one routine that overwrites the widget's session, callbacks
 * and shortcuts, so a setting that was emptied is emptied on the widget too. The shared focus
 * router decides which pane holds the keyboard.
 */
#include "input/TerminalInputView.h"

#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputWidget.h"
#include "sessions/PTYSession.h"

namespace vantile {

TerminalInputWidget* TerminalInputView::createWidget(QWidget* parent) const
{
    auto* view = new TerminalInputWidget(parent);
    view->setPaneID(paneID);
    // Focus changes are not reported back: the router decides who has it.
    view->onFocusChange = [](bool) {};
    view->onRequestFocus = onRequestFocus;
    apply(*view);
    // Registered after apply, so keys the router replays find the input callback already set.
    TerminalFocusRouter::shared().registerView(view, paneID);
    return view;
}

void TerminalInputView::updateWidget(TerminalInputWidget& view) const
{
    apply(view);
    if (!isFocused)
        return;
    // The router's active pane gets the focus, which need not be this one.
    if (const std::optional<QUuid> active = TerminalFocusRouter::shared().activePaneID())
        TerminalFocusRouter::shared().focus(*active);
}

void TerminalInputView::apply(TerminalInputWidget& view) const
{
    view.setSession(session);
    // Cleared first, so a null session leaves no callback writing to the previous one.
    view.onInput = nullptr;
    if (session) {
        // Held weakly: text typed after the session has gone is dropped.
        view.onInput = [weak = std::weak_ptr<PTYSession>(session)](const std::string& text) {
            if (const std::shared_ptr<PTYSession> live = weak.lock())
                live->writeInput(text, true);
        };
    }
    view.onRequestFocus = onRequestFocus;
    view.onCopyAllOutput = onCopyAllOutput;
    view.onAutoCopy = onAutoCopy;
    view.onSelectionTornDown = onSelectionTornDown;
    view.selectToCopyEnabled = selectToCopyEnabled;
    view.setGridGeometry(gridGeometry);
    view.contextMenuActions = contextMenuActions;
    view.onMarkedTextChange = onMarkedTextChange;
    view.moveUpShortcut = moveUpShortcut;
    view.moveDownShortcut = moveDownShortcut;
    view.onPaneNavigation = onPaneNavigation;
    view.setDefaultsStore(defaults);
}

} // namespace vantile
