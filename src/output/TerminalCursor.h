#pragma once

#include <QColor>
#include <QRectF>

#include <optional>

namespace vantile::TerminalCursor {

// The cursor the shell asked for (CSI Ps SP q) as a rectangle in its cell.
// Styles the shell may not send (7, 100, -1, ...) fall back to the default
// blinking block rather than to nothing, so a cursor is never lost.

enum class Shape { Block, Underline, Bar };
// A block is a tint over the character; thin shapes need the full colour to
// be seen.
enum class ColorRole { AccentTranslucent, Accent };

struct ShapeSpec {
    Shape shape = Shape::Block;
    bool blinks = true;
    bool operator==(const ShapeSpec&) const = default;
};
ShapeSpec shapeForStyle(int cursorStyle);

// Relative to the top-left corner of the cell.
QRectF cursorRect(int cursorStyle, double cellWidth, double cellHeight);

struct CursorDrawing {
    QRectF rect;
    ColorRole colorRole = ColorRole::AccentTranslucent;
    bool blinks = true; // takes part in the shared blink
    bool isVisible = true; // false: keeps its place, drawn fully transparent
    bool operator==(const CursorDrawing&) const = default;
};
CursorDrawing cursorDrawing(int cursorStyle, double cellWidth, double cellHeight, bool isVisible);

// Alpha of the role's colour (0.55 or 1).
double colorOpacity(ColorRole role);
// Rectangle opacity: 0 while invisible, 1 for steady shapes, else the phase.
double drawnOpacity(const CursorDrawing& drawing, bool isBlinkOn);
// The colour to fill with (accent with both opacities applied).
QColor fillColor(const CursorDrawing& drawing, const QColor& accent, bool isBlinkOn);

// Whether and how the live line shows a cursor. An empty line shows one only
// for the active, focused pane of a running shell with a visible cursor (at
// column 0); a non-empty line shows one in the active pane whenever the cursor
// is visible, transparent while the terminal is not focused.
struct CursorConditions {
    bool lineIsEmpty = false;
    bool isActive = false;
    bool isTerminalFocused = false;
    bool isRunning = false;
    bool isCursorVisible = false;
};
struct CursorPresence {
    bool isVisible = true; // false: transparent, place kept
    bool atColumnZero = false; // the empty line ignores the reported column
    bool operator==(const CursorPresence&) const = default;
};
std::optional<CursorPresence> liveCursorPresence(const CursorConditions& conditions);

} // namespace vantile::TerminalCursor
