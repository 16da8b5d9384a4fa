/*
 * Checks the mapping between points and terminal cells, and the accumulator that turns wheel
 * deltas into whole steps. The default geometry used throughout has 80 by 24 cells of 8 by 16
 * points behind an inset of 10, with no live edge. A live top or live bottom anchors the rows to
 * where the text really lies, and the tables show which edge each query follows. The wheel cases
 * feed several deltas to one accumulator, since its remainder carries over.
 */
#include "input/TerminalGridGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace vantile;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

TerminalGridGeometry withLiveBottom(double y)
{
    TerminalGridGeometry geometry;
    geometry.liveBottomY = y;
    return geometry;
}

TerminalGridGeometry withLiveTop(double y)
{
    TerminalGridGeometry geometry;
    geometry.liveTopY = y;
    return geometry;
}

} // namespace

TEST(TerminalGridGeometryTest, CellUnderPoint)
{
    // Sizes and counts below 1 are read as 1, which leaves a grid of one cell that every point
    // clamps to.
    TerminalGridGeometry degenerate;
    degenerate.cellWidth = 0;
    degenerate.cellHeight = -3;
    degenerate.cols = 0;
    degenerate.rows = -5;
    TerminalGridGeometry bothEdges = withLiveBottom(400);
    bothEdges.liveTopY = 20;

    // Cells are counted from 1: x = 18 gives (18 - 10) / 8 + 1 = 2. With a live bottom, rows are
    // counted upwards from the edge: y = 384 is 16 points above 400, one full row, so the row is
    // 24 - 1 = 23. With a live top they are counted downwards: y = 36 is 16 points below 20, so
    // the row is 2.
    struct Case {
        const char* name;
        TerminalGridGeometry geometry;
        double x, y;
        GridCell cell;
    } cases[] = {
        {"first cell at the inset", {}, 10, 10, {1, 1}},
        {"before the inset clamps to the first cell", {}, 9.9, 9.9, {1, 1}},
        {"beyond the grid clamps to the last cell", {}, 650, 400, {80, 24}},
        {"second column starts one cell in", {}, 18, 26, {2, 2}},
        {"live bottom: just above the edge is the last row", withLiveBottom(400), 10, 399, {1, 24}},
        {"live bottom: one row up", withLiveBottom(400), 10, 384, {1, 23}},
        {"live bottom: on the edge is still the last row", withLiveBottom(400), 10, 400, {1, 24}},
        {"live bottom: far above clamps to row 1", withLiveBottom(400), 10, -1000, {1, 1}},
        {"live top: on the edge is row 1", withLiveTop(20), 10, 20, {1, 1}},
        {"live top: just before the second row", withLiveTop(20), 10, 35.9, {1, 1}},
        {"live top: second row", withLiveTop(20), 10, 36, {1, 2}},
        {"live top wins over live bottom", bothEdges, 10, 36, {1, 2}},
        {"degenerate sizes count as one point and one cell", degenerate, 500, 500, {1, 1}},
        {"NaN coordinates count as 0", {}, kNaN, kNaN, {1, 1}},
        {"infinite coordinates count as 0", withLiveBottom(400), kInf, -kInf, {1, 1}},
        {"huge coordinates clamp without overflow", {}, 1e300, 1e300, {80, 24}},
        {"huge negative coordinates clamp without overflow", {}, -1e300, -1e300, {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.geometry.cell(c.x, c.y), c.cell) << c.name;
}

TEST(TerminalGridGeometryTest, RectOfCell)
{
    // A live top moves the rows for cell() but not for rect(): row 1 starts at y = 20 there and at
    // the inset of 10 here.
    TerminalGridGeometry liveTopOnly = withLiveTop(20);
    // With a live bottom of 400 the 24 rows take up 384 points, so row 1 starts at y = 16 and row
    // 24 at 384. Cells outside the grid are clamped as in cell().
    struct Case {
        const char* name;
        TerminalGridGeometry geometry;
        int col, row;
        QRectF rect;
    } cases[] = {
        {"cell (0, 0) is clamped to (1, 1)", {}, 0, 0, QRectF(10, 10, 8, 16)},
        {"last cell", {}, 80, 24, QRectF(10 + 8 * 79, 10 + 16 * 23, 8, 16)},
        {"beyond the grid clamps", {}, 500, 500, QRectF(10 + 8 * 79, 10 + 16 * 23, 8, 16)},
        {"live bottom: last row sits on the edge", withLiveBottom(400), 1, 24, QRectF(10, 384, 8, 16)},
        {"live bottom: first row", withLiveBottom(400), 1, 1, QRectF(10, 16, 8, 16)},
        {"live top is not consulted", liveTopOnly, 1, 1, QRectF(10, 10, 8, 16)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.geometry.rect(c.col, c.row), c.rect) << c.name;
}

TEST(TerminalGridGeometryTest, ContainsPoint)
{
    // Unlike cell(), this does not clamp, but it allows half a point on each side. For a live
    // bottom of 400 the rows start at 16, so 15.5 is inside and 15.4 is not. Across, the columns
    // run from 10 to 650, so 9.5 is inside and 650.6 is not. Without a live edge there is nothing
    // to test against and every point counts.
    struct Case {
        const char* name;
        TerminalGridGeometry geometry;
        double x, y;
        bool inside;
    } cases[] = {
        {"no live edge: every point", {}, -5000, 9000, true},
        {"live bottom: on the last row", withLiveBottom(400), 10, 399, true},
        {"live bottom: half a point below the edge", withLiveBottom(400), 10, 400.5, true},
        {"live bottom: a point below the edge", withLiveBottom(400), 10, 401, false},
        {"live bottom: half a point above the first row", withLiveBottom(400), 10, 400 - 16 * 24 - 0.5, true},
        {"live bottom: above the first row", withLiveBottom(400), 10, 400 - 16 * 24 - 0.6, false},
        {"live top: half a point above", withLiveTop(20), 10, 19.5, true},
        {"live top: above", withLiveTop(20), 10, 19.4, false},
        {"live top: bottom of the last row", withLiveTop(20), 10, 20 + 16 * 24 + 0.5, true},
        {"left of the inset", withLiveTop(20), 9.4, 30, false},
        {"half a point left of the inset", withLiveTop(20), 9.5, 30, true},
        {"right of the last column", withLiveTop(20), 10 + 8 * 80 + 0.6, 30, false},
        {"NaN is off the grid", withLiveTop(20), kNaN, 30, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.geometry.contains(c.x, c.y), c.inside) << c.name;
}

TEST(TerminalGridGeometryTest, EqualityCountsAbsentEdges)
{
    EXPECT_EQ(TerminalGridGeometry(), TerminalGridGeometry());
    // An edge at 0 is a real edge and must not compare equal to an absent one.
    EXPECT_NE(TerminalGridGeometry(), withLiveBottom(0));
    EXPECT_EQ(withLiveTop(5), withLiveTop(5));
    EXPECT_EQ(TerminalGridGeometryBox().geometry, TerminalGridGeometry());
}

TEST(WheelScrollAccumulatorTest, StepsAndRemainders)
{
    struct Step {
        double delta;
        int steps;
        double remainder;
        bool sent;
    };
    // Whole steps are taken off the sum and the fraction is kept: 0.4 + 0.7 = 1.1 sends 1 and
    // keeps 0.1. With the limit of 10, a delta of 12.3 sends 10, loses the 2 beyond it and keeps
    // 0.3, so a fast wheel leaves no backlog.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"a fraction is carried into the next step", {{0.4, 0, 0.4, false}, {0.7, 1, 0.1, true}}},
        {"negative deltas truncate towards zero", {{-2.5, -2, -0.5, true}}},
        {"steps beyond the limit are dropped", {{12.3, 10, 0.3, true}}},
        {"opposite fractions cancel", {{0.6, 0, 0.6, false}, {-0.9, 0, -0.3, false}}},
        {"a non-finite delta adds nothing", {{0.5, 0, 0.5, false}, {kNaN, 0, 0.5, false}, {kInf, 0, 0.5, false}}},
        {"a huge delta is clamped, nothing carried", {{1e300, 10, 0, true}, {-1e300, -10, 0, true}}},
    };
    for (const Case& c : cases) {
        // Each case starts empty, while its own steps build on one another.
        WheelScrollAccumulator accumulator;
        for (const Step& step : c.steps) {
            EXPECT_EQ(accumulator.add(step.delta, 10), step.steps) << c.name;
            EXPECT_NEAR(accumulator.remainder, step.remainder, 1e-9) << c.name;
            EXPECT_EQ(accumulator.gestureSentStep, step.sent) << c.name;
        }
    }
}

TEST(WheelScrollAccumulatorTest, ANegativeLimitSendsNothing)
{
    WheelScrollAccumulator accumulator;
    // A negative limit acts as 0: the 3 whole steps are dropped rather than saved up, and the
    // fraction of 0.5 stays.
    EXPECT_EQ(accumulator.add(3.5, -2), 0);
    EXPECT_NEAR(accumulator.remainder, 0.5, 1e-9);
    accumulator.reset();
    EXPECT_EQ(accumulator, WheelScrollAccumulator());
}
