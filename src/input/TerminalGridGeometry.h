#pragma once

#include <QRectF>

#include <optional>

namespace vantile {

// A terminal cell, 1-based: column 1 at the left, row 1 at the top of the grid.
struct GridCell {
    int col = 1;
    int row = 1;
    bool operator==(const GridCell&) const = default;
};

// How a pane's terminal grid lies in the pane, in top-down points of the
// pane's terminal area (y grows downwards, as in widget coordinates). The
// pane writes the cell and grid sizes, the output view the live edges.
struct TerminalGridGeometry {
    double cellWidth = 8;
    double cellHeight = 16;
    int cols = 80;
    int rows = 24;
    double contentInset = 10;
    // The bottom edge of the live grid, measured from the top.
    std::optional<double> liveBottomY;
    // The top edge of the alternate-screen grid, measured from the top.
    std::optional<double> liveTopY;

    bool operator==(const TerminalGridGeometry&) const = default;

    // The cell under a point, always inside the grid; a non-finite coordinate
    // counts as 0.
    GridCell cell(double x, double yFromTop) const;
    // The top-down rectangle of a cell; the cell is first clamped to the grid.
    QRectF rect(int col, int row) const;
    // Whether the point lies on the grid, within half a point; true for every
    // point while no live edge is known.
    bool contains(double x, double yFromTop) const;
};

// The one geometry of a pane, shared by reference between its pane, output
// and input views.
struct TerminalGridGeometryBox final {
    TerminalGridGeometry geometry;
};

// Carries fractions of a row between wheel events.
struct WheelScrollAccumulator {
    double remainder = 0;
    bool gestureSentStep = false;

    bool operator==(const WheelScrollAccumulator&) const = default;

    // Whole steps for a delta in rows, clamped to ±limit; steps beyond the
    // clamp are dropped, the fraction is kept. A non-finite delta adds nothing.
    int add(double delta, int limit);
    void reset() { *this = WheelScrollAccumulator(); }
};

} // namespace vantile
