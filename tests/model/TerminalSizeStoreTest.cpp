/*
 * Checks how font sizes and terminal dimensions travel from the stored settings through
 * TerminalSizeStore to PTYSessionManager. The tests launch an app state without shells, change a
 * stored key, a size or the layout, and compare what the store keeps with what the manager
 * received. The two can differ: the store holds one entry per layout and keeps odd stored values,
 * while the manager gets a bounded value for the layout shown. Saving is debounced on the
 * fixture's clock, so the tests advance that clock to bring a write about.
 */
#include "model/AppStateFixture.h"
#include "model/PaneTestSupport.h"

#include "sessions/PTYSessionManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

using namespace vantile;
using namespace vantile::test;
using namespace std::chrono_literals;

namespace {

using Sizes = TerminalSizeStore::TerminalSizes;

// Builds the map a migrated single size produces: the same value under the name of each layout
// type. With 40, "Grid 4", "Custom" and the others all map to 40.
Sizes everyLayout(std::uint16_t value)
{
    Sizes sizes;
    for (LayoutType layout : kAllLayoutTypes)
        sizes[std::string(toString(layout))] = value;
    return sizes;
}

using TerminalSizesTest = AppStateTest;

TEST_F(TerminalSizesTest, EffectiveFontShrinksWithThePanesAndNeverBelowSix)
{
    struct Row {
        double base;
        std::size_t panes;
        double expected;
    };
    // The base is scaled by a factor that falls as panes are added: 1 up to 2 panes, 0.9 for 3 and
    // 4, 0.8 for 5 and 6, 0.7 for 7 to 15, 0.6 from 16 on. The product is then held at 6 or more:
    // 8 at 16 panes would be 4.8 and becomes 6. The NaN row matters because NaN fails ordinary
    // comparisons and could slip past a simple lower bound.
    for (const Row& row : std::vector<Row>{{12, 0, 12},
                                           {12, 2, 12},
                                           {12, 3, 10.8},
                                           {12, 4, 10.8},
                                           {12, 5, 9.6},
                                           {12, 6, 9.6},
                                           {12, 7, 8.4},
                                           {12, 8, 8.4},
                                           {12, 15, 8.4},
                                           {12, 16, 7.2},
                                           {12, 64, 7.2},
                                           {8, 16, 6},
                                           {10, 16, 6},
                                           {5, 1, 6},
                                           {6, 1, 6},
                                           {6.5, 1, 6.5},
                                           {std::nan(""), 1, 6}})
        EXPECT_DOUBLE_EQ(TerminalSizeStore::effectiveFontSize(row.base, row.panes), row.expected)
            << row.base << " at " << row.panes;

    // The store counts its panes and hands every change to the manager.
    const auto state = launchWithoutShells({{"terminalFontSize", 12}});
    PTYSessionManager& manager = state->sessionManager();
    // 12 × 0.9: the layout shown at launch falls in the step for three or four panes.
    EXPECT_DOUBLE_EQ(manager.effectiveFontSize(), 10.8);
    state->layouts().selectLayout(LayoutType::twoRows, false);
    EXPECT_DOUBLE_EQ(manager.effectiveFontSize(), 12);
    showCustomGrid(*state, 4, 4);
    EXPECT_DOUBLE_EQ(manager.effectiveFontSize(), 7.2);
    // Closing one of sixteen panes leaves 15, which crosses back over the step from 0.6 to 0.7, so
    // 7.2 becomes 8.4 with no change of setting.
    state->layouts().closePane(state->layouts().paneList()[0].id);
    EXPECT_DOUBLE_EQ(manager.effectiveFontSize(), 8.4);
    state->terminalSettings().setTerminalFontSize(20);
    // The scaled size follows the new base, 20 × 0.7 = 14, while the default font size stays the
    // unscaled 20.
    EXPECT_DOUBLE_EQ(manager.effectiveFontSize(), 14);
    EXPECT_DOUBLE_EQ(manager.defaultFontSize(), 20);
}

TEST_F(TerminalSizesTest, AHandEditedFontSizeReachesThePanesWithinTheOfferedSizes)
{
    struct Row {
        double stored;
        double drawn;
    };
    // The stored number is bounded to 8 through 24 before it reaches the panes. The huge values
    // check that the bound holds far outside the normal range.
    for (const Row& row : std::vector<Row>{{1e300, 24}, {-1e300, 8}, {3, 8}, {30, 24}, {20, 20}}) {
        SCOPED_TRACE(row.stored);
        const auto state = launchWithoutShells({{"terminalFontSize", row.stored}});
        // Two panes give a factor of 1, so the expected numbers show the bounds alone. With four
        // panes the upper one would come out as 21.6.
        state->layouts().selectLayout(LayoutType::twoRows, false);
        EXPECT_DOUBLE_EQ(state->sessionManager().effectiveFontSize(), row.drawn);
        // The file keeps what the user wrote.
        EXPECT_DOUBLE_EQ(state->terminalSettings().terminalFontSize(), row.stored);
    }
}

TEST_F(TerminalSizesTest, SizesAreClampedWhereTheyAreWrittenAndReadBack)
{
    const auto state = launchWithoutShells();
    PTYSessionManager& manager = state->sessionManager();
    // The setter bounds what it stores: 10 columns are raised to 40 and 2000 rows lowered to 999.
    // The manager is updated at once because Grid 4 is the layout shown.
    state->terminalSizes().setTerminalDimensions(10, 2000, LayoutType::grid4);
    EXPECT_EQ(state->terminalSizes().layoutTerminalCols(), (Sizes{{"Grid 4", 40}}));
    EXPECT_EQ(state->terminalSizes().layoutTerminalRows(), (Sizes{{"Grid 4", 999}}));
    EXPECT_EQ(manager.defaultCols(), 40);
    EXPECT_EQ(manager.defaultRows(), 999);
    // Bounding has to come before narrowing to 16 bits. Wrapped first, -3 would turn into 65533
    // and 70000 into 4464, and neither would give the results below.
    state->terminalSizes().setTerminalDimensions(-3, 70000, LayoutType::grid4);
    EXPECT_EQ(state->terminalSizes().currentTerminalCols(), 40);
    EXPECT_EQ(state->terminalSizes().currentTerminalRows(), 999);

    // Another layout's size waits until that layout is shown.
    state->terminalSizes().setTerminalDimensions(120, 30, LayoutType::twoColumns);
    EXPECT_EQ(manager.defaultCols(), 40);
    state->layouts().selectLayout(LayoutType::twoColumns, false);
    EXPECT_EQ(manager.defaultCols(), 120);
    EXPECT_EQ(manager.defaultRows(), 30);

    // Reset: the entry goes, 88 x 20 comes back for the layout shown.
    state->terminalSizes().resetTerminalDimensions(LayoutType::twoColumns);
    EXPECT_EQ(state->terminalSizes().layoutTerminalCols(), (Sizes{{"Grid 4", 40}}));
    EXPECT_EQ(manager.defaultCols(), 88);
    EXPECT_EQ(manager.defaultRows(), 20);

    struct Row {
        const char* what;
        QJsonValue stored;
        Sizes read;
        std::uint16_t toSessions;
    };
    // Reading has two stages. A whole number is squeezed into 0 to 65535 and kept like that in the
    // map; only the value for the sessions is held to 20 to 999 columns. So 70000 reads as 65535
    // and reaches the sessions as 999, and -5 reads as 0 and arrives as 20. A value that does not
    // decode leaves the map empty, and the layout shown then falls back to 88.
    const std::vector<Row> rows = {
        {"in bounds", QJsonObject{{"Grid 4", 132}, {"Custom", 100}}, {{"Grid 4", 132}, {"Custom", 100}}, 132},
        {"past 16 bits", QJsonObject{{"Grid 4", 70000}}, {{"Grid 4", 65535}}, 999},
        {"negative", QJsonObject{{"Grid 4", -5}}, {{"Grid 4", 0}}, 20},
        {"zero: read as stored, held to 20 for the shells", QJsonObject{{"Grid 4", 0}}, {{"Grid 4", 0}}, 20},
        {"a layout without an entry", QJsonObject{{"2 Rows", 0}}, {{"2 Rows", 0}}, 88},
        {"a fraction does not decode", QJsonObject{{"Grid 4", 80.5}}, {}, 88},
        {"text does not decode", QJsonObject{{"Grid 4", "80"}}, {}, 88},
        {"an array does not decode", QJsonArray{80}, {}, 88},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Both keys get the same stored value, so one expected map serves for columns and rows.
        const auto loaded = launchWithoutShells(
            {{"layoutTerminalCols", row.stored}, {"layoutTerminalRows", row.stored}});
        EXPECT_EQ(loaded->terminalSizes().layoutTerminalCols(), row.read);
        EXPECT_EQ(loaded->terminalSizes().layoutTerminalRows(), row.read);
        EXPECT_EQ(loaded->sessionManager().defaultCols(), row.toSessions);
        EXPECT_EQ(loaded->terminalSizes().sessionTerminalCols(), row.toSessions);
        // Rows have limits of their own, so the column result cannot be reused here. Whatever was
        // stored, including 0, at least 5 rows must arrive.
        EXPECT_GE(loaded->sessionManager().defaultRows(), 5);
        // Loading odd values must not schedule a save, or merely starting the program would
        // replace what is in the file.
        EXPECT_FALSE(loaded->terminalSizes().isTerminalDimensionsSavePending());
    }
}

TEST_F(TerminalSizesTest, AnUndecodableSizeIsKeptAside)
{
    const auto state = launchWithoutShells({{"layoutTerminalCols", "wide"}});
    EXPECT_TRUE(state->terminalSizes().layoutTerminalCols().empty());
    // The copy lies in the folder of the settings file, and its name ends in a varying part, hence
    // the wildcard.
    const QStringList aside = QDir(QFileInfo(path()).path()).entryList({"layoutTerminalCols.undecodable-*"});
    // Fatal on purpose: aside[0] below needs an entry.
    ASSERT_EQ(aside.size(), 1);
    QFile file(QFileInfo(path()).path() + "/" + aside[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("wide"));
}

TEST_F(TerminalSizesTest, ABurstOfSizeChangesIsWrittenOnce)
{
    const auto state = launchWithoutShells();
    // The calendar's own launch write-back lands first.
    m_clock.advance(WidgetDataStore::kCalendarEventsSaveDelay);
    QCoreApplication::processEvents();
    // Taken after the calendar's write, so the difference checked later counts the size save
    // alone.
    const int writes = defaults().writeCount();
    // Each change restarts the 300 ms delay and the steps are 250 ms apart, so it never runs out
    // inside the loop. Grid 4 gets 100, 102 and 104, Custom gets 101 and 103; the last value of
    // each is what must be saved.
    for (int i = 0; i < 5; ++i) {
        state->terminalSizes().setTerminalDimensions(100 + i, 30, i % 2 ? LayoutType::custom : LayoutType::grid4);
        m_clock.advance(250ms);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(defaults().contains("layoutTerminalCols"));
    // 250 ms have passed since the last change, so 49 more make 299 and the next one reaches 300.
    m_clock.advance(49ms);
    EXPECT_FALSE(defaults().contains("layoutTerminalCols"));
    m_clock.advance(1ms);
    const QJsonObject file = onDisk();
    EXPECT_EQ(file.value("layoutTerminalCols"), (QJsonObject{{"Grid 4", 104}, {"Custom", 103}}));
    EXPECT_EQ(file.value("layoutTerminalRows"), (QJsonObject{{"Grid 4", 30}, {"Custom", 30}}));
    // Columns and rows go out together: two keys, one write.
    EXPECT_EQ(defaults().writeCount(), writes + 1);

    // The quit flush writes at once and cancels what waits.
    state->terminalSizes().setTerminalDimensions(90, 25, LayoutType::grid4);
    state->flushPendingSaves();
    EXPECT_FALSE(state->terminalSizes().isTerminalDimensionsSavePending());
    // The whole map is written, not just the changed entry: Custom still has 103 from the burst.
    EXPECT_EQ(defaults().value("layoutTerminalCols"), (QJsonObject{{"Grid 4", 90}, {"Custom", 103}}));
}

TEST_F(TerminalSizesTest, LegacySingleSizeMigratesOnce)
{
    struct Row {
        const char* what;
        QJsonObject stored;
        Sizes cols;
        Sizes rows;
        bool colsKeyLeft;
        bool rowsKeyLeft;
    };
    // Columns and rows migrate independently. An integer is bounded like a newly set size (30
    // becomes 40), spread over all layouts, and its old key is removed. A value that is no
    // integer, or one whose per-layout key already exists, is left alone together with its old
    // key.
    const std::vector<Row> rows = {
        {"integers, clamped",
         {{"terminalCols", 30}, {"terminalRows", 5000}},
         everyLayout(40),
         everyLayout(999),
         false,
         false},
        {"in bounds", {{"terminalCols", 41}, {"terminalRows", 11}}, everyLayout(41), everyLayout(11), false, false},
        {"text is not an integer", {{"terminalCols", "120"}, {"terminalRows", 24.5}}, {}, {}, true, true},
        {"a per-layout size already stored",
         {{"terminalCols", 120}, {"terminalRows", 30}, {"layoutTerminalCols", QJsonObject{{"Custom", 100}}}},
         {{"Custom", 100}},
         everyLayout(30),
         true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto state = launchWithoutShells(row.stored);
        EXPECT_EQ(state->terminalSizes().layoutTerminalCols(), row.cols);
        EXPECT_EQ(state->terminalSizes().layoutTerminalRows(), row.rows);
        EXPECT_EQ(defaults().contains("terminalCols"), row.colsKeyLeft);
        EXPECT_EQ(defaults().contains("terminalRows"), row.rowsKeyLeft);
        // Migrated sizes reach the file with the debounced save; the
        // sessions are not told.
        EXPECT_EQ(state->sessionManager().defaultCols(), 88);
        // One migrated dimension is enough to schedule the save, as in the last row, where only
        // the rows move.
        EXPECT_EQ(state->terminalSizes().isTerminalDimensionsSavePending(), !row.colsKeyLeft || !row.rowsKeyLeft);
        m_clock.advance(300ms);
        if (!row.rowsKeyLeft) {
            // One entry for each of the five layout types.
            EXPECT_EQ(onDisk().value("layoutTerminalRows").toObject().size(), 5);
        }
    }
}

} // namespace
