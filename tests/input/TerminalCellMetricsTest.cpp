/*
 * Checks the size arithmetic that turns an area, a font and a padding into a character grid. Grid
 * sizes are tested from a table of plain numbers. The font tests depend on the families installed
 * on the machine, so they compare against what Qt reports for the same font instead of fixed
 * widths.
 */
#include "input/TerminalCellMetrics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vantile;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
} // namespace

TEST(TerminalCellMetricsTest, GridSize)
{
    using Grid = TerminalCellMetrics::GridSize;
    // With padding 10, 24 points come off each side length before the division: 200 gives 176 / 8
    // = 22 columns and 600 gives 576 / 16 = 36 rows. Results stay within 20 to 999 columns and 5
    // to 999 rows. A NaN quotient, such as 0 / 0 for a 24 point area with zero cells, ends at 999,
    // while a negative one ends at the minimum.
    struct Case {
        const char* name;
        QSizeF area;
        QSizeF cell;
        double padding;
        Grid grid;
    } cases[] = {
        {"200 wide gives floor(176 / 8)", {200, 600}, {8, 16}, 10, {22, 36}},
        {"124 wide is raised to the minimum", {124, 600}, {8, 16}, 10, {20, 36}},
        {"narrower than the padding", {10, 10}, {8, 16}, 10, {20, 5}},
        {"very large area", {1e7, 1e7}, {8, 16}, 10, {999, 999}},
        {"exactly 999 columns", {24 + 999 * 8, 24 + 16 * 10}, {8, 16}, 10, {999, 10}},
        {"zero cell width with room", {200, 600}, {0, 16}, 10, {999, 36}},
        {"zero cell width without room", {10, 600}, {0, 16}, 10, {20, 36}},
        {"zero cell width and no room at all", {24, 24}, {0, 0}, 10, {999, 999}},
        {"negative cell size", {200, 600}, {-8, -16}, 10, {20, 5}},
        {"NaN area", {kNaN, kNaN}, {8, 16}, 10, {999, 999}},
        {"infinite area", {kInf, kInf}, {8, 16}, 10, {999, 999}},
        {"infinite cell", {200, 600}, {kInf, kInf}, 10, {20, 5}},
        {"NaN padding", {200, 600}, {8, 16}, kNaN, {999, 999}},
        {"huge quotient", {1e308, 1e308}, {1e-300, 1e-300}, 0, {999, 999}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalCellMetrics::gridSize(c.area, c.cell, c.padding), c.grid) << c.name;
}

TEST(TerminalCellMetricsTest, FontFamilies)
{
    const QString monospaced = TerminalCellMetrics::monospacedFamily();
    ASSERT_FALSE(monospaced.isEmpty());
    EXPECT_TRUE(QFontInfo(QFont(monospaced)).fixedPitch()) << monospaced.toStdString();

    // An installed family other than the monospaced one.
    QString installed;
    // Private families are skipped because Qt need not give one back when it is asked for by name.
    for (const QString& family : QFontDatabase::families()) {
        if (family != monospaced && !QFontDatabase::isPrivateFamily(family)) {
            installed = family;
            break;
        }
    }
    // Stops here on a machine with a single usable family, since the last case below would then
    // have an empty name and contradict the one before it.
    ASSERT_FALSE(installed.isEmpty());

    struct Case {
        QString name;
        QString family;
    } cases[] = {
        {QStringLiteral("SF Mono"), monospaced},
        {QStringLiteral("No Such Family 4711"), monospaced},
        {QString(), monospaced},
        {installed, installed},
    };
    for (const Case& c : cases) {
        const QFont font = TerminalCellMetrics::font(c.name, 12);
        EXPECT_EQ(font.family(), c.family) << c.name.toStdString();
        EXPECT_EQ(font.weight(), QFont::Normal) << c.name.toStdString();
        EXPECT_NEAR(TerminalCellMetrics::pointSize(font), 12, 1e-6) << c.name.toStdString();
        // One point is one device-independent pixel.
        EXPECT_NEAR(QFontInfo(font).pixelSize(), 12, 1) << c.name.toStdString();
    }
}

TEST(TerminalCellMetricsTest, CellWidthAndLineHeightArePositiveForEverySize)
{
    for (const QString& name : {QStringLiteral("SF Mono"), QStringLiteral("No Such Family 4711")}) {
        // Starts again for each name, as widths are compared between sizes of one font, not
        // between fonts.
        double lastWidth = 0;
        for (int size = 6; size <= 72; ++size) {
            const QFont font = TerminalCellMetrics::font(name, size);
            const double width = TerminalCellMetrics::cellWidth(font);
            const double height = TerminalCellMetrics::lineHeight(font);
            EXPECT_GT(width, 0) << size;
            EXPECT_GE(width, lastWidth) << size;
            // At least 1.2 times the size, in whole points.
            EXPECT_GE(height, std::ceil(1.2 * size)) << size;
            // A height equal to its own ceiling is a whole number. For size 12 the bound above is
            // ceil(14.4) = 15.
            EXPECT_EQ(height, std::ceil(height)) << size;
            lastWidth = width;
        }
    }
}

TEST(TerminalCellMetricsTest, MonospacedCellIsTheAdvanceOfM)
{
    const QFont font = TerminalCellMetrics::font(QStringLiteral("SF Mono"), 12);
    EXPECT_DOUBLE_EQ(TerminalCellMetrics::cellWidth(font), QFontMetricsF(font).horizontalAdvance(QChar(u'M')));
    // A narrow letter with the same advance as M shows that the font really has a fixed pitch, so
    // one cell width fits every column.
    EXPECT_DOUBLE_EQ(TerminalCellMetrics::cellWidth(font), QFontMetricsF(font).horizontalAdvance(QChar(u'i')));
}
