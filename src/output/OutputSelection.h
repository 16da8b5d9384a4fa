#pragma once

#include "emulation/StyledText.h"

#include <compare>
#include <cstdint>
#include <string>
#include <utility>

namespace vantile {

// Which kind of row a selection end lies in. Only committed lines take part
// for now; the live rows join when the live line wraps.
enum class OutputRowKind { Committed = 0, Live = 1 };

// A selection end: the row kind, the committed line's id (or the live row's
// index) and the boundary between clusters, counted in cells from the line's
// start (wrapping gaps left out).
struct OutputSelectionPoint {
    OutputRowKind kind = OutputRowKind::Committed;
    std::int64_t line = 0;
    int column = 0;

    auto operator<=>(const OutputSelectionPoint&) const = default;
};

struct OutputSelectionRange {
    OutputSelectionPoint anchor;
    OutputSelectionPoint focus;

    OutputSelectionPoint start() const { return std::min(anchor, focus); }
    OutputSelectionPoint end() const { return std::max(anchor, focus); }
    bool isEmpty() const { return anchor == focus; }
    bool operator==(const OutputSelectionRange&) const = default;
};

// The cluster boundary nearest to a horizontal position, in cells from the
// start of wrapped row `row` (a fraction: 2.6 lies in the third cell, nearer
// its right edge). Past the row's text: the row's end.
int outputColumnAt(const StyledText& line, int wrapCols, int row, double cell);

// Columns count as the line is placed wrapping at `wrapCols` (see
// forEachPlacedCluster): a TAB's width hangs on where its row wraps.

// The columns [first, end) of the word, the run of blanks or the single
// other character under a column.
std::pair<int, int> outputWordAt(const StyledText& line, int column, int wrapCols = 0);

// The text of the clusters starting in [from, to), trailing blanks trimmed:
// they are the row's padding, not output. A TAB comes out as the spaces it
// covers, as it shows.
std::string outputTextBetween(const StyledText& line, int from, int to, int wrapCols = 0);

} // namespace vantile
