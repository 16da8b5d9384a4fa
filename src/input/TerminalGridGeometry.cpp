/*
 * Maps points to 1-based terminal cells and back, and turns fractional wheel movement into whole
 * steps. Without a live edge the grid starts at the content inset; a known edge anchors the rows
 * instead, and in cell() and contains() the top edge takes precedence over the bottom one. Counts
 * below 1 are treated as 1.
 */
#include "input/TerminalGridGeometry.h"

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

// Clamps in floating point first, so that huge or NaN quotients never reach
// an integer conversion; NaN takes the lower bound.
int clampedIndex(double value, int highest)
{
    if (!(value >= 1))
        return 1;
    if (value >= highest)
        return highest;
    return int(value);
}

} // namespace

GridCell TerminalGridGeometry::cell(double x, double yFromTop) const
{
    x = finiteOrZero(x);
    yFromTop = finiteOrZero(yFromTop);
    // A zero, negative or NaN cell size becomes 1, which keeps the divisions below defined.
    const double cw = cellWidth > 0 ? cellWidth : 1;
    const double ch = cellHeight > 0 ? cellHeight : 1;
    const int C = std::max(cols, 1);
    const int R = std::max(rows, 1);

    // With inset 10 and width 8, x = 17 gives floor(0.875) + 1 = 1 and x = 18 gives column 2.
    const double col = std::floor((x - contentInset) / cw) + 1;
    double row;
    // Rows count down from a top edge or inset, but up from a bottom edge: with 24 rows of 16 and
    // the bottom at 400, y = 380 gives 24 - floor(20 / 16) = 23.
    if (liveTopY)
        row = std::floor((yFromTop - *liveTopY) / ch) + 1;
    else if (!liveBottomY)
        row = std::floor((yFromTop - contentInset) / ch) + 1;
    else
        row = R - std::floor((*liveBottomY - yFromTop) / ch);
    return GridCell{clampedIndex(col, C), clampedIndex(row, R)};
}

QRectF TerminalGridGeometry::rect(int col, int row) const
{
    const int R = std::max(rows, 1);
    col = std::clamp(col, 1, std::max(cols, 1));
    row = std::clamp(row, 1, R);
    const double x = contentInset + cellWidth * (col - 1);
    // Measured from the bottom edge, the last row ends exactly on it: row 24 of 24 with the bottom
    // at 400 starts at 400 - 16 = 384.
    const double y = liveBottomY ? *liveBottomY - cellHeight * (R - row + 1) : contentInset + cellHeight * (row - 1);
    return QRectF(x, y, cellWidth, cellHeight);
}

bool TerminalGridGeometry::contains(double x, double yFromTop) const
{
    if (!liveTopY && !liveBottomY)
        return true;
    const int C = std::max(cols, 1);
    const int R = std::max(rows, 1);
    const bool vertical = liveTopY ? *liveTopY - 0.5 <= yFromTop && yFromTop <= *liveTopY + cellHeight * R + 0.5
                                   : *liveBottomY - cellHeight * R - 0.5 <= yFromTop && yFromTop <= *liveBottomY + 0.5;
    const bool horizontal = contentInset - 0.5 <= x && x <= contentInset + cellWidth * C + 0.5;
    return vertical && horizontal;
}

int WheelScrollAccumulator::add(double delta, int limit)
{
    if (!std::isfinite(delta))
        delta = 0;
    limit = std::max(limit, 0);
    const double total = remainder + delta;
    // Truncates towards zero so both directions behave alike: 1.25 gives 1 step and keeps 0.25,
    // -1.25 gives -1 and keeps -0.25.
    const double whole = std::trunc(total);
    // Clamped while still a double, so a huge delta cannot overflow the conversion. With limit 3,
    // a total of 5.25 returns 3 and carries 0.25.
    const int steps = int(std::clamp(whole, -double(limit), double(limit)));
    // Stays set across further calls until reset().
    if (steps != 0)
        gestureSentStep = true;
    remainder = total - whole;
    return steps;
}

} // namespace vantile
