#pragma once

#include "input/TerminalContextMenuActions.h"
#include "input/TerminalGridGeometry.h"
#include "model/PaneFocusDirection.h"
#include "model/ShortcutBinding.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

class QWidget;

namespace vantile {

class DefaultsStore;
class PTYSession;
class TerminalInputWidget;

// What a pane's output view hands its keyboard and mouse overlay. The output
// view makes the overlay once with createWidget and calls updateWidget whenever
// any of these change; the overlay stays bound to the pane it was made for.
struct TerminalInputView {
    std::shared_ptr<PTYSession> session;
    QUuid paneID;
    // The pane wants the keyboard.
    bool isFocused = false;
    std::function<void()> onRequestFocus;
    std::function<void()> onCopyAllOutput;
    std::function<void()> onAutoCopy;
    std::function<void()> onSelectionTornDown;
    bool selectToCopyEnabled = true;
    std::shared_ptr<TerminalGridGeometryBox> gridGeometry;
    TerminalContextMenuActions contextMenuActions;
    std::function<void(const QString&)> onMarkedTextChange;
    ShortcutBinding moveUpShortcut = ShortcutBinding::defaultMoveUp;
    ShortcutBinding moveDownShortcut = ShortcutBinding::defaultMoveDown;
    std::function<void(PaneFocusDirection)> onPaneNavigation;
    // Where the view reads "useOptionAsMetaKey"; the standard store when null.
    DefaultsStore* defaults = nullptr;

    // Creates the overlay as a child of `parent`, wires it, and registers it
    // with the focus router (which replays keys queued for the pane and
    // focuses it when the pane is active or was asked to be).
    TerminalInputWidget* createWidget(QWidget* parent) const;
    // Re-applies every field (the pane id stays) and, when this pane wants the
    // keyboard, has the router re-assert the active pane's focus.
    void updateWidget(TerminalInputWidget& view) const;

private:
    void apply(TerminalInputWidget& view) const;
};

} // namespace vantile
