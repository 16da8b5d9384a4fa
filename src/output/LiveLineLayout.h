#pragma once

#include "emulation/StyledText.h"
#include "output/TerminalCursor.h"

#include <QPointF>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vantile::LiveLineLayout {

// The live line (prompt and typed text) is re-wrapped by the view to the
// columns that really fit, independently of the width the shell believes in,
// so the cursor the session reports must be re-wrapped the same way. These are
// the pure halves of that; the output view paints what they return.

// Cells per wrapped row: the shell's width, or the whole cells that fit
// between the insets when fewer; the shell's width alone before the output
// area has one.
int liveDisplayColumns(double outputViewportWidth, double cellWidth, int terminalCols);

struct CursorCell {
    int column = 0;
    int row = 0;
    bool operator==(const CursorCell&) const = default;
};
// The session's cursor (cells from the start of its row, rows of the line:
// a wide character takes two cells, a combining mark none) moved onto the
// wrapped rows; negative values count as 0.
CursorCell liveCursorPosition(int pendingCursorColumn, int pendingCursorRow, int columns);

// Byte range [begin, end) of one wrapped row in the line's text.
struct RowRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const RowRange&) const = default;
};
// Cuts after every `columns` cells and at newlines (which belong to no row),
// each cluster taking the cells the painter gives it (a wide character two,
// moved whole to the next row when it does not fit, a combining mark none);
// the remainder is always the last row, even when empty. A line of at most
// `columns` cells is one row, a newline counted as one.
std::vector<RowRange> wrappedRowRanges(std::string_view text, int columns);
// The same rows as styled slices of the line, each keeping its runs' styles.
// A line holding a TAB covers the cells to the next multiple of 8 with it
// (never wrapping).
std::vector<StyledText> wordWrappedCurrentLineRows(const StyledText& line, int columns);

// The wrapped rows of a live line, each cut from the line when it is first
// read: a long line (a screen redrawn over and over) shows only a few of its
// rows, and cutting all of them at every change would cost more than
// painting those. It reads the line it was made from, which the caller keeps
// as it is while the rows are in use (the view lays the live line out again
// whenever it changes); a row read after the line changed is empty.
class LiveRows {
public:
    LiveRows() = default;
    // The same rows as wordWrappedCurrentLineRows(line, columns).
    LiveRows(const StyledText& line, int columns);

    std::size_t size() const { return m_ranges.size(); }
    bool empty() const { return m_ranges.empty(); }
    const StyledText& operator[](std::size_t row) const;

private:
    const StyledText* m_line = nullptr;
    // What the line held when the rows were made.
    const char* m_text = nullptr;
    std::size_t m_textBytes = 0;
    std::vector<RowRange> m_ranges;
    // Rows cut so far; shared, so that a copy of the rows shares them.
    mutable std::vector<std::shared_ptr<const StyledText>> m_cut;
};

struct LiveLineInputs {
    const StyledText* line = nullptr; // PTYSession::currentLine()
    int pendingCursorColumn = 0;
    int pendingCursorRow = 0;
    int cursorStyle = 0;
    bool isCursorVisible = true;
    bool isRunning = true;
    bool isActive = false; // the pane is the active pane
    bool isTerminalFocused = false;
    double outputViewportWidth = 0;
    int terminalCols = 0;
    double cellWidth = 1;
    double cellHeight = 1;
};

struct PlacedCursor {
    QPointF origin; // top-left of the cursor's cell, in live-line coordinates
    CursorCell cell;
    TerminalCursor::CursorDrawing drawing; // rect relative to `origin`
};

struct LiveLine {
    LiveRows rows; // empty for an empty line
    std::optional<PlacedCursor> cursor;
    double height = 0; // at least one row; also covers a cursor one row below the text
};

// What the live line shows; nothing (no room taken) for an empty line whose
// cursor is not due.
std::optional<LiveLine> liveCurrentLine(const LiveLineInputs& inputs);

} // namespace vantile::LiveLineLayout
