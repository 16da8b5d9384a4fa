#pragma once

#include <QString>

namespace vantile {

// What a pane's output view offers its input view of the text selection it
// makes itself from the mouse presses, drags and releases that reach it.
class TerminalOutputSelection {
public:
    virtual ~TerminalOutputSelection() = default;

    virtual bool hasSelection() const = 0;
    // The selected text as plain text; empty without a selection.
    virtual QString selectedText() const = 0;
    // Puts the selected text on the clipboard; nothing without a selection.
    virtual void copySelection() = 0;
    virtual void selectAll() = 0;
    // Drops the selection.
    virtual void clearSelection() = 0;
};

} // namespace vantile
