/*
 * Checks how the divider weights of panes and rows are identified, loaded, saved and reset as
 * layouts change. In memory the weights are maps keyed by pane id, a row going by its first pane;
 * in the settings they are plain arrays in list order, under a key that ends in the layout's
 * title. Tests launch a state without shells, change weights or the layout, and step a manual
 * clock past the 300 ms save delay before reading the result. A pane or row without an entry is
 * written as 1.0.
 */
#include "model/AppStateFixture.h"
#include "model/PaneTestSupport.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace vantile;
using namespace vantile::test;
using namespace std::chrono_literals;

namespace {

using ProportionsTest = AppStateTest;

// A pane begins a row when its index is a multiple of the column count. Grid 4 has two columns, so
// its four panes give the starts 0 and 2.
TEST_F(ProportionsTest, RowsAreKnownByTheirFirstPane)
{
    struct Row {
        const char* what;
        std::function<void(AppState&)> setUp;
        // Indexes into the pane list. They are turned into ids after setUp has run, since each
        // launch has its own panes.
        std::vector<std::size_t> rowStarts;
    };
    const std::vector<Row> rows = {
        {"Grid 4", [](AppState&) {}, {0, 2}},
        {"2 Rows: every pane is a row",
         [](AppState& s) { s.layouts().selectLayout(LayoutType::twoRows, false); },
         {0, 1}},
        {"2 Columns", [](AppState& s) { s.layouts().selectLayout(LayoutType::twoColumns, false); }, {0}},
        {"2 Columns with an extra pane",
         [](AppState& s) {
             s.layouts().selectLayout(LayoutType::twoColumns, false);
             // The third pane does not fit into the two columns and opens a second row at index 2.
             s.layouts().newTab();
         },
         {0, 2}},
        {"3 Columns with two panes",
         [](AppState& s) {
             s.layouts().selectLayout(LayoutType::threeColumns, false);
             // Two panes still fit into the first row, so there is one start.
             s.layouts().closePane(s.layouts().paneList()[2].id);
         },
         {0}},
        {"Custom, 3 columns, 7 panes",
         [](AppState& s) {
             showCustomGrid(s, 3, 3);
             // Closing from the back keeps the remaining index valid. Nine panes less two leave
             // seven, so the last row holds just the pane at index 6.
             s.layouts().closePane(s.layouts().paneList()[8].id);
             s.layouts().closePane(s.layouts().paneList()[7].id);
         },
         {0, 3, 6}},
        {"no panes",
         [](AppState& s) {
             showCustomGrid(s, 1, 1);
             // The last pane can be closed too, and an empty list must give no row ids.
             s.layouts().closePane(s.layouts().paneList()[0].id);
         },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto state = launchWithoutShells();
        row.setUp(*state);
        std::vector<QUuid> expected;
        for (std::size_t i : row.rowStarts)
            expected.push_back(state->layouts().paneList()[i].id);
        // Comparing vectors also checks the order, on which the saved row array depends.
        EXPECT_EQ(state->proportions().buildRowIDs(), expected);
    }
}

TEST_F(ProportionsTest, LaunchLoadsTheLayoutsSavedWeights)
{
    struct Row {
        const char* what;
        // A plain JSON value rather than an array, so that rows can also store an object or a
        // string here.
        QJsonValue panes;
        QJsonValue rows;
        std::vector<std::optional<double>> paneWeights; // Grid 4: four panes
        std::vector<std::optional<double>> rowWeights; // two rows
    };
    // An empty optional means no entry in the map, which is not the same as a stored 1.0. A short
    // array fills the panes it reaches, two numbers for four panes, while one value of another
    // type discards its whole array, including the valid 1.5 before it.
    const std::vector<Row> rows = {
        {"as many as panes", QJsonArray{1.5, 0.5, 2, 1}, QJsonArray{0.25, 1.75}, {1.5, 0.5, 2.0, 1.0}, {0.25, 1.75}},
        {"surplus is ignored", QJsonArray{1, 2, 3, 4, 5, 6}, QJsonArray{3, 4, 5}, {1.0, 2.0, 3.0, 4.0}, {3.0, 4.0}},
        {"short: the rest keep no entry", QJsonArray{1.5, 0.5}, QJsonArray{2}, {1.5, 0.5, {}, {}}, {2.0, {}}},
        {"a string among the numbers loads nothing",
         QJsonArray{1.5, "0.5"},
         QJsonArray{2, true},
         {{}, {}, {}, {}},
         {{}, {}}},
        {"not an array", QJsonObject{{"a", 1}}, "1,2", {{}, {}, {}, {}}, {{}, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QJsonObject stored{{"paneProportions_Grid 4", row.panes},
                                 {"rowProportions_Grid 4", row.rows},
                                 // Another layout's weights stay in the file.
                                 {"paneProportions_2 Columns", QJsonArray{9, 9}}};
        const auto state = launchWithoutShells(stored);
        const std::vector<PaneInfo>& panes = state->layouts().paneList();
        ASSERT_EQ(panes.size(), 4u);
        for (std::size_t i = 0; i < panes.size(); ++i) {
            // find tells a missing entry from a weight, and the missing one becomes an empty
            // optional for the comparison.
            const auto found = state->proportions().paneProportions().find(panes[i].id);
            EXPECT_EQ(found == state->proportions().paneProportions().end() ? std::nullopt
                                                                            : std::optional(found->second),
                      row.paneWeights[i])
                << i;
        }
        const std::vector<QUuid> rowIDs = state->proportions().buildRowIDs();
        for (std::size_t i = 0; i < rowIDs.size(); ++i) {
            // Row weights are looked up by the id of the row's first pane, in the order of
            // buildRowIDs().
            const auto found = state->proportions().rowProportions().find(rowIDs[i]);
            EXPECT_EQ(found == state->proportions().rowProportions().end() ? std::nullopt
                                                                           : std::optional(found->second),
                      row.rowWeights[i])
                << i;
        }
        // Nothing loaded at launch is written back.
        EXPECT_FALSE(state->proportions().isProportionsSavePending());
        // The calendar's own launch write-back lands first.
        m_clock.advance(WidgetDataStore::kCalendarEventsSaveDelay);
        QCoreApplication::processEvents();
        const int writes = defaults().writeCount();
        // A second is well past the 300 ms delay, so a save scheduled by the load would show up in
        // the write count.
        m_clock.advance(1s);
        QCoreApplication::processEvents();
        EXPECT_EQ(defaults().writeCount(), writes);
        // The malformed values and the other layout's array must also still be there exactly as
        // stored.
        for (auto it = stored.begin(); it != stored.end(); ++it)
            EXPECT_EQ(defaults().value(it.key()), it.value());
    }
}

TEST_F(ProportionsTest, ABurstOfWeightChangesIsWrittenOnce)
{
    const auto state = launchWithoutShells();
    ASSERT_TRUE(state->proportions().proportionsPersistenceEnabled());
    const QUuid first = state->layouts().paneList()[0].id;
    // In Grid 4 the third pane begins the second row, so its id is also that row's id.
    const QUuid third = state->layouts().paneList()[2].id;
    const int writes = defaults().writeCount();
    QSignalSpy changed(&state->proportions(), &ProportionsStore::paneProportionsChanged);
    // Each change restarts the delay. Ten steps of 290 ms add up to 2.9 s without a write, because
    // no pause reaches 300 ms.
    for (int i = 0; i < 10; ++i) {
        state->proportions().setPaneProportions({{first, 1.0 + i * 0.1}});
        state->proportions().setRowProportions({{third, 2.0}});
        m_clock.advance(290ms);
    }
    // The change signal is not held back with the save: it comes once for each new set of pane
    // weights.
    EXPECT_EQ(changed.count(), 10);
    EXPECT_FALSE(defaults().contains("paneProportions_Grid 4"));
    // Completes 300 ms since the last change.
    m_clock.advance(10ms);
    const QJsonObject file = onDisk();
    // The last step set 1.0 + 9 * 0.1 = 1.9; the three panes without an entry are filled with 1.0
    // to keep the positions right.
    EXPECT_EQ(file.value("paneProportions_Grid 4"), (QJsonArray{1.9, 1.0, 1.0, 1.0}));
    EXPECT_EQ(file.value("rowProportions_Grid 4"), (QJsonArray{1.0, 2.0}));
    // Pane and row weights go out together in a single write.
    EXPECT_EQ(defaults().writeCount(), writes + 1);

    // An equal value still schedules the save.
    state->proportions().setPaneProportions(state->proportions().paneProportions());
    EXPECT_TRUE(state->proportions().isProportionsSavePending());
    // The quit flush writes it at once and leaves nothing behind.
    state->proportions().setPaneProportions({{first, 0.5}});
    state->flushPendingSaves();
    EXPECT_FALSE(state->proportions().isProportionsSavePending());
    // The clock has not moved since the change, so this value can only have come from the flush.
    EXPECT_EQ(defaults().value("paneProportions_Grid 4"), (QJsonArray{0.5, 1.0, 1.0, 1.0}));
}

// Arrays are built from the panes shown. With none, a save would replace the stored weights by
// empty arrays, so it has to leave them alone.
TEST_F(ProportionsTest, SavingWithNoPanesLeavesTheStoredWeights)
{
    const QJsonArray saved{1.5};
    const auto state = launchWithoutShells({{"paneProportions_Custom", saved}, {"rowProportions_Custom", saved}});
    showCustomGrid(*state, 1, 1);
    state->layouts().closePane(state->layouts().paneList()[0].id);
    // Setting a weight schedules a save even though the id belongs to no pane, so the save does
    // run while the list is empty.
    state->proportions().setPaneProportions({{QUuid::createUuid(), 3.0}});
    m_clock.advance(300ms);
    // Covers the second way to save: first the timer, now the flush.
    state->flushPendingSaves();
    EXPECT_EQ(onDisk().value("paneProportions_Custom"), QJsonValue(saved));
    EXPECT_EQ(onDisk().value("rowProportions_Custom"), QJsonValue(saved));
}

TEST_F(ProportionsTest, ReselectingTheLayoutKeepsItsWeightsAndASwitchResetsOnlyItsOwn)
{
    const auto state = launchWithoutShells();
    const std::vector<PaneInfo> panes = state->layouts().paneList();
    // An id that is not in the pane list, to show that a layout switch leaves foreign entries as
    // they are.
    const QUuid elsewhere = QUuid::createUuid();
    const ProportionsStore::Proportions dragged{{panes[0].id, 2.0}, {panes[3].id, 0.5}, {elsewhere, 4.0}};
    const ProportionsStore::Proportions rows{{panes[2].id, 3.0}, {elsewhere, 5.0}};
    state->proportions().setPaneProportions(dragged);
    state->proportions().setRowProportions(rows);
    // Puts the dragged weights on disk first, so the later check can tell whether selecting the
    // layout again overwrote them.
    m_clock.advance(300ms);
    // Panes 1 and 2 have no entry and are written as 1.0; the foreign id has no place in the
    // array.
    ASSERT_EQ(onDisk().value("paneProportions_Grid 4"), (QJsonArray{2.0, 1.0, 1.0, 0.5}));

    // The layout already shown: the dividers stay where they were dragged.
    state->layouts().selectLayout(LayoutType::grid4, false);
    EXPECT_EQ(state->layouts().paneList(), panes);
    EXPECT_EQ(state->proportions().paneProportions(), dragged);
    EXPECT_EQ(state->proportions().rowProportions(), rows);
    m_clock.advance(300ms);
    EXPECT_EQ(onDisk().value("paneProportions_Grid 4"), (QJsonArray{2.0, 1.0, 1.0, 0.5}));

    // A 2 x 2 custom grid holds the same panes: the switch resets their
    // weights and leaves the others.
    state->layouts().requestCustomGridSize(2, 2);
    // The size was requested while Grid 4 was still shown. Four cells match the four panes, so the
    // switch neither opens nor closes one.
    state->layouts().selectLayout(LayoutType::custom, false);
    EXPECT_EQ(state->layouts().paneList(), panes);
    // A reset writes 1.0 instead of removing the entry: panes 1 and 2 had none before and have one
    // now.
    EXPECT_EQ(state->proportions().paneProportions(),
              (ProportionsStore::Proportions{
                  {panes[0].id, 1.0}, {panes[1].id, 1.0}, {panes[2].id, 1.0}, {panes[3].id, 1.0}, {elsewhere, 4.0}}));
    // The row starts are panes 0 and 2, so 3.0 becomes 1.0 and the first row gains an entry.
    EXPECT_EQ(state->proportions().rowProportions(),
              (ProportionsStore::Proportions{{panes[0].id, 1.0}, {panes[2].id, 1.0}, {elsewhere, 5.0}}));
}

TEST_F(ProportionsTest, AShrinkDropsTheClosedPanesWeights)
{
    const auto state = launchWithoutShells();
    // A copy, since the ids of the closed panes are still needed after the list has shrunk.
    const std::vector<PaneInfo> panes = state->layouts().paneList();
    // One weight belongs to a pane that survives the switch to two columns and one to a pane that
    // does not.
    state->proportions().setPaneProportions({{panes[1].id, 2.0}, {panes[3].id, 0.5}});
    state->proportions().setRowProportions({{panes[2].id, 3.0}});
    state->layouts().selectLayout(LayoutType::twoColumns, false);
    // The survivors are reset by the switch; the dropped panes' entries are gone.
    EXPECT_EQ(state->proportions().paneProportions(),
              (ProportionsStore::Proportions{{panes[0].id, 1.0}, {panes[1].id, 1.0}}));
    // The row known by pane 2 is gone with that pane; the two that are left form one row, known by
    // pane 0.
    EXPECT_EQ(state->proportions().rowProportions(), (ProportionsStore::Proportions{{panes[0].id, 1.0}}));
}

} // namespace
