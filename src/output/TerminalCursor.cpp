/*
 * Turns a numeric cursor style and the state of a pane into what is to be drawn, with functions
 * that keep no state. liveCursorPresence() decides whether there is a cursor, cursorDrawing()
 * combines shape, rectangle and blinking, and fillColor() folds the opacities into one colour.
 */
#include "output/TerminalCursor.h"

#include <algorithm>

namespace vantile::TerminalCursor {

ShapeSpec shapeForStyle(int cursorStyle)
{
    switch (cursorStyle) {
    case 2: return {Shape::Block, false};
    case 3: return {Shape::Underline, true};
    case 4: return {Shape::Underline, false};
    case 5: return {Shape::Bar, true};
    case 6: return {Shape::Bar, false};
    // 0, 1 and unknown numbers fall back to a blinking block.
    default: return {Shape::Block, true};
    }
}

QRectF cursorRect(int cursorStyle, double cellWidth, double cellHeight)
{
    switch (shapeForStyle(cursorStyle).shape) {
    case Shape::Underline: {
        // The floor of 2 keeps the cursor visible in small cells: a height of 16 gives 2.4, while
        // the bar in a cell 8 wide gets 2 instead of 1.2.
        const double thickness = std::max(cellHeight * 0.15, 2.0);
        return QRectF(0, cellHeight - thickness, cellWidth, thickness);
    }
    case Shape::Bar: return QRectF(0, 0, std::max(cellWidth * 0.15, 2.0), cellHeight);
    case Shape::Block: break;
    }
    return QRectF(0, 0, cellWidth, cellHeight);
}

CursorDrawing cursorDrawing(int cursorStyle, double cellWidth, double cellHeight, bool isVisible)
{
    const ShapeSpec spec = shapeForStyle(cursorStyle);
    CursorDrawing drawing;
    drawing.rect = cursorRect(cursorStyle, cellWidth, cellHeight);
    drawing.colorRole = spec.shape == Shape::Block ? ColorRole::AccentTranslucent : ColorRole::Accent;
    drawing.blinks = spec.blinks && isVisible;
    drawing.isVisible = isVisible;
    return drawing;
}

double colorOpacity(ColorRole role)
{
    return role == ColorRole::AccentTranslucent ? 0.55 : 1.0;
}

double drawnOpacity(const CursorDrawing& drawing, bool isBlinkOn)
{
    if (!drawing.isVisible)
        return 0;
    if (!drawing.blinks)
        return 1;
    return isBlinkOn ? 1 : 0;
}

QColor fillColor(const CursorDrawing& drawing, const QColor& accent, bool isBlinkOn)
{
    QColor color = accent;
    // The factors multiply: an opaque accent on a lit block gives 0.55, a hidden cursor or the off
    // phase of a blink gives 0.
    color.setAlphaF(float(accent.alphaF() * colorOpacity(drawing.colorRole) * drawnOpacity(drawing, isBlinkOn)));
    return color;
}

std::optional<CursorPresence> liveCursorPresence(const CursorConditions& c)
{
    if (c.lineIsEmpty) {
        if (c.isActive && c.isTerminalFocused && c.isRunning && c.isCursorVisible)
            return CursorPresence{true, true};
        return std::nullopt;
    }
    // With text on the line, focus is no longer required but passed on in the result, and
    // isRunning is not consulted.
    if (c.isActive && c.isCursorVisible)
        return CursorPresence{c.isTerminalFocused, false};
    return std::nullopt;
}

} // namespace vantile::TerminalCursor
