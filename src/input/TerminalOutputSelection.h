#pragma once

#include <QString>

namespace vantile {

// Where Shift+PageUp, Shift+PageDown, Shift+Home and Shift+End take the
// scrollback.
enum class ScrollbackMove { pageUp, pageDown, top, bottom };

// What a pane's output view offers its input view of the text selection it
// makes itself from the mouse presses, drags and releases that reach it, and
// of its scrollback.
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
    // Scrolls the scrollback as the user would; false when there is none to
    // scroll (the alternate screen), and the key goes to the program.
    virtual bool scrollScrollback(ScrollbackMove move) = 0;
};

} // namespace vantile
