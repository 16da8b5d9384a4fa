#pragma once

#include <functional>

namespace vantile {

// What the pane view lets the input view's context menu do to the pane.
struct TerminalContextMenuActions {
    std::function<void()> restartShell;
    std::function<bool()> isShellRunning;
    std::function<void()> addToNotes;
};

} // namespace vantile
