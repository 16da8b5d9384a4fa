#pragma once

#include "emulation/StyledText.h"
#include "platform/CellIterator.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vantile {

// One styled line as the output view draws it.
struct PTYOutputLine {
    StyledText attributedLine;
    // False dims the line (a search that does not match it).
    bool isHighlighted = true;
    bool allowsTextSelection = false;
    // Fill with spaces up to this many characters (0: never).
    int padToColumns = 0;
    // Font of those spaces when the line gives none.
    std::optional<FontDescription> padFont;

    // The line filled up with unstyled spaces to padToColumns characters
    // when it takes part in selection; else the line itself.
    StyledText displayedLine() const;

    // padFont takes no part.
    bool operator==(const PTYOutputLine& other) const
    {
        return attributedLine == other.attributedLine && isHighlighted == other.isHighlighted
            && allowsTextSelection == other.allowsTextSelection && padToColumns == other.padToColumns;
    }
};

// One alternate-screen row: exactly `height` high, on black.
struct ScreenBufferRow {
    StyledText line;
    double height = 0;
    bool operator==(const ScreenBufferRow&) const = default;
};

// A cell character (Unicode::CellIterator) placed on the cell grid of a
// wrapped line.
struct PlacedCluster {
    std::size_t offset = 0; // bytes into the line's text
    std::size_t length = 0;
    const TextStyle* style = nullptr; // null for text outside every run
    int row = 0; // wrapped row
    int cell = 0; // first cell in that row
    int width = 0; // cells: 0, 1 or 2
    int column = 0; // cells from the line's start, wrapping gaps left out
};

// Walks a line's clusters in order, each run on its own (a cluster never
// spans two styles), wrapping at `cols` cells (no wrapping when cols <= 0):
// a cluster that does not fit moves whole to the next row, and a cluster
// wider than the row sits alone in it. A TAB covers the cells to the next
// multiple of 8 and never wraps: it stops in the row's last cell, as on a
// terminal. The visitor returns false to stop.
template <typename Visitor> void forEachPlacedCluster(const StyledText& line, int cols, Visitor&& visit);

// Cells [from, to) of a row, counted from its first cell.
struct CellSpan {
    int from = 0;
    int to = 0;
    bool isEmpty() const { return to <= from; }
    bool operator==(const CellSpan&) const = default;
};

// The cells of a one-row line that may paint differently in `after` than in
// `before`, both placed as forEachPlacedCluster places them at `cols`: from
// the first cluster that differs (its text, cells or style) to the further
// of the two ends, so that an edit in the middle repaints what moved after
// it. Empty when both paint alike. A line that wraps or changes its font is
// changed from its first cell to past its last (kWholeRow).
inline constexpr int kWholeRow = 1 << 24;
CellSpan changedCells(const StyledText& before, const StyledText& after, int cols);

// Consecutive clusters of one width, for lines holding wide clusters.
struct OutputWidthRun {
    std::uint8_t width = 0;
    std::uint32_t count = 0;
    bool operator==(const OutputWidthRun&) const = default;
};

// What the view keeps of a committed line: its width in cells and its
// wrapped row count at the width last measured. A line holding a wide
// cluster also keeps its widths run-length encoded, so that a new width
// wraps it by arithmetic instead of a walk of its text.
struct OutputLineMetrics {
    int displayWidth = 0;
    bool hasWide = false;
    // A TAB's width hangs on its cell: such a line is walked again at a new
    // width.
    bool hasTab = false;
    int rows = 1;
    std::shared_ptr<const std::vector<OutputWidthRun>> widthRuns;
};

OutputLineMetrics measureOutputLine(const StyledText& line, int cols);
// Rows of a line of one-cell clusters `width` cells wide (at least one).
inline int narrowRowCount(int width, int cols)
{
    return cols > 0 && width > 0 ? (width - 1) / cols + 1 : 1;
}
// Rows at a new width from what was measured: integer arithmetic over the
// width and the width runs.
int wrappedRowCount(const StyledText& line, const OutputLineMetrics& metrics, int cols);

// The cells a TAB starting in `cell` of a row covers.
inline int outputTabWidth(int cell, int cols)
{
    const int stop = (cell / 8 + 1) * 8;
    return cols <= 0 ? stop - cell : std::max(0, std::min(stop, cols - 1) - cell);
}

namespace detail {
bool visitRange(std::string_view text, std::size_t from, std::size_t to, const TextStyle* style, int cols, int& row,
                int& cell, int& column, const auto& visit)
{
    Unicode::CellIterator clusters(text.substr(from, to - from));
    std::string_view cluster;
    while (clusters.next(cluster)) {
        const int width = cluster[0] == '\t' ? outputTabWidth(cell, cols) : int(Unicode::columnWidth(cluster));
        if (cols > 0 && cell > 0 && cell + width > cols) {
            ++row;
            cell = 0;
        }
        PlacedCluster placed{
            std::size_t(cluster.data() - text.data()), cluster.size(), style, row, cell, width, column};
        if (!visit(placed))
            return false;
        cell += width;
        column += width;
    }
    return true;
}
} // namespace detail

template <typename Visitor> void forEachPlacedCluster(const StyledText& line, int cols, Visitor&& visit)
{
    const std::string_view text = line.text();
    int row = 0;
    int cell = 0;
    int column = 0;
    std::size_t at = 0;
    for (const StyledRun& run : line.runs()) {
        if (run.offset > at && !detail::visitRange(text, at, run.offset, nullptr, cols, row, cell, column, visit))
            return;
        if (!detail::visitRange(text, run.offset, run.offset + run.length, &run.style, cols, row, cell, column, visit))
            return;
        at = run.offset + run.length;
    }
    if (at < text.size())
        detail::visitRange(text, at, text.size(), nullptr, cols, row, cell, column, visit);
}

} // namespace vantile
