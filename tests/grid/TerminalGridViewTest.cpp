// Mouse events go through the window, as the platform delivers them.
#define QTEST_QPA_MOUSE_HANDLING
#include "grid/TerminalGridView.h"
#include "grid/DividerHandle.h"
#include "grid/GridEmptyStates.h"
#include "grid/ResizableSplitView.h"
#include "grid/TerminalPaneView.h"
#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "output/OverlayScrollIndicator.h"
#include "output/PaneStatusStrip.h"
#include "output/TerminalOutputView.h"
#include "platform/AccessibilityEnvironment.h"
#include "sessions/PTYSessionManager.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace vantile {
namespace {

// Holds one launched app state and the grid showing it. Whichever helper runs first launches the
// state, so a test can choose a layout and add panes before build() and have the grid start from
// them. Once a grid exists, useLayout() and addPanes() settle it themselves; a test that calls the
// layout model directly has to call settle() before it looks at frames.
class TerminalGridViewTest : public AppStateTest {
protected:
    // A grid whose pane views are counted and obtain their sessions from the
    // manager, as the real pane view does (the sessions start no shell).
    void build(QSize viewport)
    {
        // Keeps a state that useLayout() has already launched; a new one would lose the chosen
        // layout.
        if (!state)
            state = launchWithoutShells();
        // The factory captures `this` to count into `made`, so the grid must not outlive the
        // fixture. It asks the manager for the session as it makes the view, which lets
        // sessionCount() show which panes have had a view made.
        grid = std::make_unique<TerminalGridView>(state, [this](const QUuid& id, QWidget* parent) {
            ++made;
            state->sessionManager().session(id, std::nullopt);
            auto* view = new QLabel(id.toString(), parent);
            view->setObjectName(QStringLiteral("countedPane"));
            return view;
        });
        grid->resize(viewport);
        grid->show();
        settle();
    }
    void settle()
    {
        // Several rounds, as handling one event may post another. The rebuild is then forced, and
        // the last pass delivers what it posted in turn.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        grid->rebuildNow();
        QCoreApplication::processEvents();
    }
    void useLayout(LayoutType layout, int rows = 0, int columns = 0)
    {
        if (!state)
            state = launchWithoutShells();
        // Zero rows leave the custom size as it is. A size is requested before the layout is
        // selected, so that the selection finds it in place.
        if (rows)
            state->layouts().requestCustomGridSize(rows, columns);
        state->layouts().selectLayout(layout, false);
        // Before build() there is no grid to settle, and build() settles the one it makes.
        if (grid)
            settle();
    }
    void addPanes(int count)
    {
        for (int i = 0; i < count; ++i)
            state->layouts().newTab();
        // Settled once after the last pane, so the grid is checked in its final state and not
        // after each addition.
        if (grid)
            settle();
    }
    std::vector<QUuid> ids() const
    {
        // A fresh copy in list order: index i is the pane's place now, and a vector taken earlier
        // keeps the old places after panes come or go.
        std::vector<QUuid> result;
        for (const PaneInfo& pane : state->layouts().paneList())
            result.push_back(pane.id);
        return result;
    }
    // A pane view's frame in the grid's coordinates (scrolled content counts
    // from the content's origin).
    QRect frameOf(const QUuid& id) const
    {
        // A lazy grid has no view for a pane it has not reached. The null rectangle returned then
        // has size 0 by 0, so a size check fails instead of crashing.
        QWidget* view = grid->paneView(id);
        if (!view)
            return {};
        return QRect(view->mapTo(grid.get(), QPoint(0, 0)), view->size());
    }
    QSize contentSize() const
    {
        // Without a scroll area this is QSize(), which is -1 by -1 and matches no real height.
        return grid->verticalScrollArea() ? grid->verticalScrollArea()->widget()->size() : QSize();
    }
    // Relies on registeredSession() only looking a session up. If it made one, the count would
    // equal the number of panes whatever the grid had built.
    std::size_t sessionCount() const
    {
        std::size_t count = 0;
        for (const QUuid& id : ids())
            if (state->sessionManager().registeredSession(id))
                ++count;
        return count;
    }

    std::shared_ptr<AppState> state;
    // Declared after `state` so that it is destroyed first. Tests that start over keep the same
    // order: grid.reset(), then state.reset().
    std::unique_ptr<TerminalGridView> grid;
    // Counts views over the whole test; replacing the grid does not set it back.
    int made = 0;
};

TEST_F(TerminalGridViewTest, PresetLayoutsShareTheViewportInSplits)
{
    struct Case {
        LayoutType layout;
        QSize viewport;
        std::vector<QSize> sizes;
    };
    // Dividers take 6 pt: 1006 leaves 1000 for two columns and 606 leaves 600 for two rows. 1012
    // leaves 1000 for three, where edges at 333.3 and 666.7 round to 333 and 667, so the middle
    // pane is a point wider and the sum stays 1000.
    const Case cases[] = {
        {LayoutType::twoColumns, {1006, 600}, {{500, 600}, {500, 600}}},
        {LayoutType::twoRows, {800, 606}, {{800, 300}, {800, 300}}},
        {LayoutType::threeColumns, {1012, 500}, {{333, 500}, {334, 500}, {333, 500}}},
        {LayoutType::grid4, {1006, 606}, {{500, 300}, {500, 300}, {500, 300}, {500, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.layout)));
        // Both must go: useLayout() launches only when there is no state, so the panes of the
        // previous case would otherwise carry over.
        grid.reset();
        state.reset();
        useLayout(c.layout);
        build(c.viewport);
        EXPECT_EQ(grid->mode(), TerminalGridView::Mode::split);
        EXPECT_EQ(grid->verticalScrollArea(), nullptr);
        const auto panes = ids();
        ASSERT_EQ(panes.size(), c.sizes.size());
        for (std::size_t i = 0; i < panes.size(); ++i)
            EXPECT_EQ(frameOf(panes[i]).size(), c.sizes[i]) << "pane " << i;
    }
}

TEST_F(TerminalGridViewTest, TwoColumnsWithAThirdPaneScrollsOneAndAHalfViewportsWide)
{
    // The layout brings two panes and addPanes() the third, both before the grid exists, so the
    // grid is built with three from the start.
    useLayout(LayoutType::twoColumns);
    addPanes(1);
    build({1000, 600});
    EXPECT_EQ(grid->mode(), TerminalGridView::Mode::split);
    const auto panes = ids();
    ASSERT_EQ(panes.size(), 3u);
    // (1.5 × 1000 − 12) / 3
    for (const QUuid& id : panes)
        EXPECT_EQ(frameOf(id).width(), 496);
    // Two panes and the two 6 pt dividers before the third: 1004, just past the 1000 pt viewport.
    EXPECT_EQ(frameOf(panes[2]).x() - frameOf(panes[0]).x(), 2 * 496 + 12);
    // A pane view sits in a wrapper, and the wrapper in the row, hence two steps up.
    auto* row = grid->paneView(panes[0])->parentWidget()->parentWidget();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->width(), 1500);
    // The third pane counts as the second row for its collapse alignment.
    EXPECT_EQ(TerminalGridView::collapseAlignment(2, 3, 2), Qt::AlignBottom);
}

TEST_F(TerminalGridViewTest, CollapseAlignmentIsBottomOnlyInTheLastOfSeveralRows)
{
    struct Case {
        int index, count, perRow;
        Qt::Alignment expected;
    };
    // The row is index / perRow. With 5 panes by 2, index 4 is in the last row (2) and index 3 in
    // row 1, so only the first aligns to the bottom. A single row stays at the top, and the final
    // entry covers a perRow of 0, which cannot be divided by.
    const Case cases[] = {
        {0, 2, 2, Qt::AlignTop},    {1, 2, 2, Qt::AlignTop},    {2, 3, 2, Qt::AlignBottom},
        {0, 3, 2, Qt::AlignTop},    {1, 2, 1, Qt::AlignBottom}, {0, 1, 1, Qt::AlignTop},
        {4, 5, 2, Qt::AlignBottom}, {3, 5, 2, Qt::AlignTop},    {0, 3, 0, Qt::AlignTop},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalGridView::collapseAlignment(c.index, c.count, c.perRow), c.expected)
            << c.index << " of " << c.count << " by " << c.perRow;
}

TEST_F(TerminalGridViewTest, MorePanesThanTheLayoutHoldsScrollInRowsOfAUsableHeight)
{
    // `extra` panes come on top of those the layout opens: Grid 4 has 5 panes in twos, 2 Rows has
    // 3 in ones, and both make three rows.
    struct Case {
        LayoutType layout;
        int extra;
        int rows;
    };
    // Rows share max(max(H / 2, 240) × rows, H).
    for (const Case& c : {Case{LayoutType::grid4, 1, 3}, Case{LayoutType::twoRows, 1, 3}}) {
        SCOPED_TRACE(std::string(toString(c.layout)));
        grid.reset();
        state.reset();
        useLayout(c.layout);
        addPanes(c.extra);
        build({1000, 900});
        EXPECT_EQ(grid->mode(), TerminalGridView::Mode::scrollingGrid);
        // Half of 900 is 450, above the floor of 240, so three rows ask for 1350, more than the
        // viewport.
        EXPECT_EQ(contentSize().height(), 1350);
        // 1350 less two dividers, by three.
        for (const QUuid& id : ids())
            EXPECT_EQ(frameOf(id).height(), 446);
    }
}

TEST_F(TerminalGridViewTest, CustomGridsScrollBelowTheirMinimumSizes)
{
    {
        SCOPED_TRACE("3 by 3: split rows, at least 720 pt high");
        useLayout(LayoutType::custom, 3, 3);
        build({900, 600});
        EXPECT_EQ(grid->mode(), TerminalGridView::Mode::customSplit);
        EXPECT_NE(grid->rowSplit(), nullptr);
        // Three rows of at least 240 pt each; the 600 pt viewport is lower, so the content
        // overflows it.
        EXPECT_EQ(contentSize().height(), 720);
        EXPECT_EQ(made, 9);
        grid->resize(900, 900);
        settle();
        EXPECT_EQ(contentSize().height(), 900);
        // Once the viewport is higher than 720 the content just fills it: 900 less two 6 pt
        // dividers, by three. Index 4 is in the middle row.
        EXPECT_EQ(frameOf(ids()[4]).height(), 296);
    }
    {
        SCOPED_TRACE("2 by 3: each row scrolls sideways below 720 pt");
        grid.reset();
        state.reset();
        useLayout(LayoutType::custom, 2, 3);
        build({600, 700});
        // Three columns of at least 240 pt make 720, of which two dividers take 12, leaving 236
        // for each pane.
        EXPECT_EQ(frameOf(ids()[0]).width(), (720 - 12) / 3);
        // Kept across the resize below, so the row has to be resized in place and not made anew.
        auto* row = grid->paneView(ids()[0])->parentWidget()->parentWidget();
        EXPECT_EQ(row->width(), 720);
        grid->resize(1012, 700);
        settle();
        // The viewport is now wider than 720, so the row fills it: (1012 − 12) / 3, rounded down.
        EXPECT_EQ(frameOf(ids()[0]).width(), 333);
        EXPECT_EQ(row->width(), 1012);
    }
}

TEST_F(TerminalGridViewTest, LargeCustomGridsAreLazyRowsOfAFixedHeight)
{
    struct Case {
        int viewportHeight;
        int rowHeight;
    };
    // 3 by 4: rows of max((H − 12) / 3, 240), 6 pt apart, no dividers.
    for (const Case& c : {Case{900, 296}, Case{600, 240}}) {
        SCOPED_TRACE(c.viewportHeight);
        grid.reset();
        state.reset();
        useLayout(LayoutType::custom, 3, 4);
        build({1200, c.viewportHeight});
        EXPECT_EQ(grid->mode(), TerminalGridView::Mode::lazyGrid);
        EXPECT_EQ(grid->rowSplit(), nullptr);
        const auto panes = ids();
        ASSERT_EQ(panes.size(), 12u);
        EXPECT_EQ(frameOf(panes[0]).height(), c.rowHeight);
        // Four panes to a row, so index 4 is the first pane of the second row.
        EXPECT_EQ(frameOf(panes[4]).y() - frameOf(panes[0]).y(), c.rowHeight + 6);
        // Three rows of 296 and two gaps fill 900 exactly; three of 240 come to 732 and overflow
        // 600.
        EXPECT_EQ(contentSize().height(), std::max(3 * c.rowHeight + 12, c.viewportHeight));
        EXPECT_EQ(grid->findChildren<DividerHandle*>().size(), 3u * 3u) << "dividers only between panes";
    }
}

TEST_F(TerminalGridViewTest, AnEightByEightGridMakesOnlyTheRowsNearTheViewport)
{
    useLayout(LayoutType::custom, 8, 8);
    // The model holds all 64 panes before there is a grid, so what the counts below leave out is
    // the grid's doing.
    ASSERT_EQ(ids().size(), 64u);
    build({1000, 700});
    // Rows of 240 pt, 6 apart: those starting within one viewport below the
    // visible part (before 1400 pt) are made: six rows.
    EXPECT_EQ(made, 48);
    // Sessions follow the views: a pane whose row has not been made has none yet.
    EXPECT_EQ(sessionCount(), 48u);
    // The first pane of the seventh row, which starts at 6 × 246 = 1476, beyond 1400.
    EXPECT_EQ(grid->paneView(ids()[48]), nullptr);

    // The scroll shows as the overlay indicator, over the panes' trailing
    // edge and taking none of their width; dragging it scrolls.
    QScrollArea* area = grid->verticalScrollArea();
    QScrollBar* bar = area->verticalScrollBar();
    EXPECT_FALSE(bar->isVisible()) << "no native bar";
    EXPECT_EQ(area->viewport()->width(), area->width());
    // Direct children only, as a row that scrolls sideways may hold an indicator of its own
    // further down the tree.
    auto* indicator = area->findChild<OverlayScrollIndicator*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(indicator, nullptr);
    ASSERT_TRUE(indicator->isVisible());
    EXPECT_EQ(indicator->geometry().right(), area->viewport()->geometry().right());
    // From the top end of the track to its last pixel, which has to take the bar all the way to
    // its maximum.
    QTest::mousePress(indicator, Qt::LeftButton, {}, QPoint(5, 0));
    QTest::mouseMove(indicator, QPoint(5, indicator->height() - 1));
    QTest::mouseRelease(indicator, Qt::LeftButton, {}, QPoint(5, indicator->height() - 1));
    EXPECT_EQ(bar->value(), bar->maximum());
    // Changes nothing after a successful drag, but if that check failed the ones below still start
    // from the end.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // 48 views from before and 16 for the last two rows: a row already made is not made again on
    // scrolling.
    EXPECT_EQ(made, 64);
    EXPECT_EQ(sessionCount(), 64u);
    // Rows stay 240 pt apart plus the gap (a row of eight scrolls sideways).
    EXPECT_EQ(frameOf(ids()[63]).y() - frameOf(ids()[55]).y(), 246);
}

// The pane that takes the keyboard is scrolled into sight, in every
// arrangement that scrolls and whichever way it got the keyboard; a pane
// added where others are now out of sight flashes the scroll indicator.
TEST_F(TerminalGridViewTest, TheActivePaneIsScrolledIntoSight)
{
    struct Case {
        const char* what;
        LayoutType layout;
        int rows, columns; // custom grids only
        int added; // panes added with New Tab (each takes the keyboard)
        int focus; // then the keyboard goes to this pane (-1: stays)
        TerminalGridView::Mode mode;
        // False only for the 2 by 2 grid that grows a column: its three columns need 720 of the
        // 1000 pt and its two rows fit, so there is nothing further to point to.
        bool overflows = true; // some pane is out of sight afterwards
    };
    using Mode = TerminalGridView::Mode;
    const Case cases[] = {
        {"Grid 4 with a fifth pane", LayoutType::grid4, 0, 0, 1, -1, Mode::scrollingGrid},
        {"Grid 4 with a sixth pane", LayoutType::grid4, 0, 0, 2, -1, Mode::scrollingGrid},
        {"3 Columns with a fourth pane", LayoutType::threeColumns, 0, 0, 1, -1, Mode::split},
        {"2 Columns with a third pane", LayoutType::twoColumns, 0, 0, 1, -1, Mode::split},
        {"2 Rows with a third pane", LayoutType::twoRows, 0, 0, 1, -1, Mode::scrollingGrid},
        {"a full custom grid that grows a column", LayoutType::custom, 2, 2, 1, -1, Mode::customSplit, false},
        {"a full custom grid that grows into a lazy one", LayoutType::custom, 3, 3, 1, -1, Mode::lazyGrid},
        {"back to the first pane", LayoutType::grid4, 0, 0, 2, 0, Mode::scrollingGrid},
        {"the last pane of a lazy grid", LayoutType::custom, 4, 4, 0, 15, Mode::lazyGrid},
        {"the first pane of a lazy grid again", LayoutType::custom, 4, 4, 0, 0, Mode::lazyGrid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid.reset();
        state.reset();
        useLayout(c.layout, c.rows, c.columns);
        build({1000, 600});
        // The two 4 by 4 cases add no panes. Focusing the first pane straight after the build
        // would prove nothing, as it is already in sight.
        if (c.layout == LayoutType::custom && c.rows == 4) {
            // From the far end, so that the move back has to scroll.
            state->layouts().setActivePaneID(ids().back());
            settle();
        }
        const std::vector<QUuid> before = ids();
        addPanes(c.added);
        if (c.focus >= 0) {
            state->layouts().setActivePaneID(ids()[std::size_t(c.focus)]);
            settle();
        }
        EXPECT_EQ(grid->mode(), c.mode);
        const QUuid active = *state->layouts().activePaneID();
        if (c.focus < 0) {
            // Without this the sight check could pass on an old pane that had been visible all
            // along.
            EXPECT_EQ(std::count(before.begin(), before.end(), active), 0) << "a new pane took the keyboard";
        }
        const QRect frame = frameOf(active);
        ASSERT_FALSE(frame.isEmpty());
        // The whole frame has to be inside, not just a part. With Grid 4 and a fifth pane, rows of
        // 296 in a 900 pt content fit the 600 pt viewport only after scrolling.
        EXPECT_TRUE(grid->rect().contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        if (c.added > 0 && c.overflows) {
            // One is enough, because the overflow may be downwards or sideways depending on the
            // arrangement.
            bool flashed = false;
            for (auto* indicator : grid->findChildren<OverlayScrollIndicator*>())
                flashed = flashed || indicator->isShowing();
            EXPECT_TRUE(flashed) << "the indicator says there is more";
            // Moves the test clock on by twice kLinger, after which an indicator must still be
            // showing.
            test::settle(m_clock, OverlayScrollIndicator::kLinger * 2);
            bool shown = false;
            for (auto* indicator : grid->findChildren<OverlayScrollIndicator*>())
                shown = shown || indicator->isShowing();
            EXPECT_TRUE(shown) << "and keeps saying it";
        }
    }
}

TEST_F(TerminalGridViewTest, CollapsedRowsGetTheCollapsedSize)
{
    {
        SCOPED_TRACE("a split: one row collapsed, then every row");
        useLayout(LayoutType::grid4);
        build({1000, 606});
        const auto panes = ids();
        state->layouts().togglePaneCollapse(panes[0]);
        settle();
        // A row shrinks only when all its panes are collapsed; until then it keeps its half of 606
        // − 6.
        EXPECT_EQ(frameOf(panes[0]).height(), 300) << "one pane of a row does not collapse the row";
        EXPECT_EQ(frameOf(panes[0]).width(), frameOf(panes[1]).width());
        state->layouts().togglePaneCollapse(panes[1]);
        settle();
        EXPECT_EQ(frameOf(panes[0]).height(), 34);
        // The open row takes all that the collapsed one gives up: 566.
        EXPECT_EQ(frameOf(panes[2]).height(), 600 - 34);
        // With no open row left to take the space, both go back to equal weights instead of
        // leaving 532 pt empty.
        state->layouts().togglePaneCollapse(panes[2]);
        state->layouts().togglePaneCollapse(panes[3]);
        settle();
        EXPECT_EQ(frameOf(panes[0]).height(), 300) << "all collapsed: shared by weight";
        EXPECT_EQ(frameOf(panes[2]).height(), 300);
    }
    {
        SCOPED_TRACE("the lazy grid: always 34");
        grid.reset();
        state.reset();
        useLayout(LayoutType::custom, 3, 4);
        build({1200, 900});
        // Collapses every row, the case in which a split would go back to sharing by weight; lazy
        // rows have fixed heights and stay at 34.
        for (const QUuid& id : ids())
            state->layouts().togglePaneCollapse(id);
        settle();
        for (const QUuid& id : ids())
            EXPECT_EQ(frameOf(id).height(), 34);
    }
}

TEST_F(TerminalGridViewTest, PaneViewsSurviveOtherPanesComingAndGoingButNotALayoutChange)
{
    useLayout(LayoutType::grid4);
    build({1000, 900});
    const auto before = ids();
    // A QPointer turns null when its widget is destroyed. A plain pointer could not tell that from
    // a new view at the same address.
    std::map<QUuid, QPointer<QWidget>> views;
    for (const QUuid& id : before)
        views[id] = grid->paneView(id);
    ASSERT_EQ(made, 4);

    // The fifth pane turns the split into a scrolling grid, so the old views must be moved into
    // the new arrangement and not remade.
    state->layouts().newPane(before[0]);
    settle();
    EXPECT_EQ(made, 5);
    for (const QUuid& id : before) {
        EXPECT_EQ(grid->paneView(id), views[id].data());
        EXPECT_TRUE(grid->paneView(id)->isVisible());
    }
    EXPECT_EQ(grid->mode(), TerminalGridView::Mode::scrollingGrid);

    state->layouts().closePane(before[1]);
    settle();
    // Closing a pane goes back to four, again without a new view for the rest.
    EXPECT_EQ(made, 5);
    EXPECT_TRUE(views[before[1]].isNull());
    for (const QUuid& id : {before[0], before[2], before[3]})
        EXPECT_EQ(grid->paneView(id), views[id].data());

    // A new layout starts the views afresh; the sessions stay.
    std::map<QUuid, std::shared_ptr<PTYSession>> sessions;
    for (const QUuid& id : ids())
        sessions[id] = state->sessionManager().registeredSession(id);
    const int madeBefore = made;
    state->layouts().requestCustomGridSize(3, 3);
    state->layouts().selectLayout(LayoutType::custom, false);
    settle();
    EXPECT_EQ(grid->mode(), TerminalGridView::Mode::customSplit);
    for (const auto& [id, view] : views)
        EXPECT_TRUE(view.isNull());
    // Nine panes and nine new views: those that were already open get a new one too.
    EXPECT_EQ(made, madeBefore + 9);
    // The map's shared pointers keep the old sessions alive, so equality means the same object and
    // not a new one at a reused address.
    for (const auto& [id, session] : sessions)
        EXPECT_EQ(state->sessionManager().registeredSession(id), session);
}

TEST_F(TerminalGridViewTest, EachPaneKnowsItsPlaceInTheListAsPanesComeAndGo)
{
    state = launchWithoutShells();
    useLayout(LayoutType::grid4);
    grid = std::make_unique<TerminalGridView>(state); // the real pane views
    grid->resize(1000, 900);
    grid->show();
    settle();
    auto placeOf = [&](const QUuid& id) {
        auto* pane = qobject_cast<TerminalPaneView*>(grid->paneView(id));
        // -1 stands for a missing view or one of another type, and matches no place in the list.
        return pane ? pane->paneIndex() : -1;
    };
    const auto before = ids();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(placeOf(before[std::size_t(i)]), i);
    // Used again after the close below, which relies on the view surviving when another pane goes.
    auto* third = qobject_cast<TerminalPaneView*>(grid->paneView(before[2]));
    ASSERT_TRUE(third && third->outputView() && third->outputView()->statusStrip());
    EXPECT_EQ(third->outputView()->statusStrip()->paneLabel()->text(), QStringLiteral("Pane 3 of 4"));

    state->layouts().closePane(before[0]);
    settle();
    EXPECT_EQ(placeOf(before[1]), 0);
    EXPECT_EQ(placeOf(before[3]), 2);
    // The label counts from 1 and paneIndex() from 0. Closing the first pane moves this one from
    // index 2 to 1 and the total from 4 to 3, and both numbers in the text must follow.
    EXPECT_EQ(third->outputView()->statusStrip()->paneLabel()->text(), QStringLiteral("Pane 2 of 3"));
}

TEST_F(TerminalGridViewTest, ANewLayoutFadesInUnlessMotionIsReduced)
{
    useLayout(LayoutType::grid4);
    build({1000, 700});
    // The order matters: the first pass goes from Grid 4 to 2 Rows and the second back again, so
    // each one really changes the layout.
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        AccessibilityEnvironment::Snapshot snapshot;
        snapshot.reduceMotion = reduce;
        AccessibilityEnvironment::shared().store(snapshot);
        useLayout(reduce ? LayoutType::grid4 : LayoutType::twoRows);
        // Fetched after the change, since a new layout brings a new arrangement.
        QWidget* arrangement = grid->rowSplit();
        ASSERT_NE(arrangement, nullptr);
        EXPECT_EQ(arrangement->graphicsEffect() != nullptr, !reduce);
        // The clock has stood still since the change, so the check above sees the fade under way;
        // two seconds later it must be over.
        m_clock.advance(std::chrono::seconds(2));
        EXPECT_EQ(arrangement->graphicsEffect(), nullptr) << "at rest the panes paint without an effect";
    }
    // The environment is shared by the whole process, so reduced motion would carry over into
    // later tests.
    AccessibilityEnvironment::shared().store({});
}

TEST_F(TerminalGridViewTest, ProportionsFromAnyPartyRelayTheSplitsOut)
{
    useLayout(LayoutType::grid4);
    build({1006, 606});
    const auto panes = ids();
    // No settle() before the frames are read: a change to the model has to reach the geometry at
    // once. Weights 3 and 1 split 1006 − 6 into 750 and 250.
    state->proportions().setPaneProportions({{panes[0], 3}, {panes[1], 1}});
    EXPECT_EQ(frameOf(panes[0]).width(), 750);
    EXPECT_EQ(frameOf(panes[1]).width(), 250);
    // A row goes by the id of its first pane, here panes 0 and 2. Weights 1 and 3 split 600 into
    // 150 and 450.
    state->proportions().setRowProportions({{panes[0], 1}, {panes[2], 3}});
    EXPECT_EQ(frameOf(panes[0]).height(), 150);
    EXPECT_EQ(frameOf(panes[2]).height(), 450);

    // A divider dragged in the grid writes the model.
    ResizableSplitView* row = nullptr;
    // Picks the second row: the split that runs horizontally and starts with its first pane.
    for (auto* split : grid->findChildren<ResizableSplitView*>())
        if (split->axis() == SplitAxis::horizontal && split->paneIDs().front() == panes[2])
            row = split;
    ASSERT_NE(row, nullptr);
    QWidget* divider = row->divider(0);
    // In the window's coordinates: the divider follows the pointer.
    const QPoint start = divider->mapTo(grid.get(), divider->rect().center());
    // Sent to the grid, which stays put. Positions relative to the divider would shift as it moves
    // under the pointer.
    QTest::mousePress(grid.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(grid.get(), start + QPoint(100, 0));
    QTest::mouseRelease(grid.get(), Qt::LeftButton, {}, start + QPoint(100, 0));
    // The second row was still at 500 and 500, so 100 pt to the right gives 600.
    EXPECT_EQ(frameOf(panes[2]).width(), 600);
    // at() throws when there is no entry, so the drag must have stored a weight for both
    // neighbours.
    EXPECT_GT(state->proportions().paneProportions().at(panes[2]), state->proportions().paneProportions().at(panes[3]));
}

TEST_F(TerminalGridViewTest, WithoutPanesTheCardsOfferEveryLayout)
{
    useLayout(LayoutType::grid4);
    build({1000, 700});
    // ids() returns a copy, so closing panes does not disturb the loop.
    for (const QUuid& id : ids())
        state->layouts().closePane(id);
    settle();
    ASSERT_EQ(grid->mode(), TerminalGridView::Mode::empty);
    auto* empty = dynamic_cast<EmptyTerminalState*>(grid->emptyState());
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    for (LayoutType layout : kAllLayoutTypes) {
        ASSERT_NE(empty->card(layout), nullptr);
        EXPECT_TRUE(empty->card(layout)->toolTip().contains(" layout"));
    }

    QTest::mouseClick(empty->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(state->layouts().paneList().size(), 1u) << "Cancel opens a terminal";
    // A single pane is few enough for a plain split, so the cards are gone again.
    EXPECT_EQ(grid->mode(), TerminalGridView::Mode::split);
}

TEST_F(TerminalGridViewTest, TheCustomCardResetsTheGridAndTheOthersDoNot)
{
    // `rows` and `columns` are the custom size expected after the click. It starts at 2 by 3: the
    // custom card sets it to 1 by 1, while 2 Rows leaves it for later use.
    struct Case {
        LayoutType card;
        int rows, columns;
    };
    for (const Case& c : {Case{LayoutType::custom, 1, 1}, Case{LayoutType::twoRows, 2, 3}}) {
        SCOPED_TRACE(std::string(toString(c.card)));
        grid.reset();
        state.reset();
        useLayout(LayoutType::custom, 2, 3);
        // Built without a grid around it, and gone at the end of each pass, before the next one
        // lets go of the state it works on.
        EmptyTerminalState empty(state->layouts(), state->shortcuts());
        empty.resize(700, 600);
        empty.show();
        QTest::mouseClick(empty.card(c.card), Qt::LeftButton);
        EXPECT_EQ(state->layouts().currentLayout(), c.card);
        EXPECT_EQ(state->layouts().customGridRows(), c.rows);
        EXPECT_EQ(state->layouts().customGridColumns(), c.columns);
    }
}

TEST_F(TerminalGridViewTest, ThePlaceholderAddsAPaneAndTheHintFollowsTheBinding)
{
    state = launchWithoutShells();
    // Compared as a difference, so the test does not depend on how many panes a launch opens.
    const std::size_t panes = state->layouts().paneList().size();
    EmptyPanePlaceholder placeholder(state->layouts());
    placeholder.resize(300, 200);
    placeholder.show();
    QTest::mouseClick(placeholder.newTabButton(), Qt::LeftButton);
    EXPECT_EQ(state->layouts().paneList().size(), panes + 1);

    EmptyTerminalState empty(state->layouts(), state->shortcuts());
    EXPECT_EQ(empty.hintLabel()->text(),
              "Or press " + QString::fromStdString(state->shortcuts().shortcutConfig().newTab.displayString())
                  + " to open a new tab");
    // `empty` already exists here and no events are processed afterwards, so the hint has to
    // change as part of this call.
    state->shortcuts().updateShortcutConfig([](ShortcutConfig& config) {
        config.newTab = ShortcutBinding{"y", {ShortcutModifier::control, ShortcutModifier::option}};
    });
    const QString glyphs = QString::fromStdString(state->shortcuts().shortcutConfig().newTab.displayString());
    // Makes sure the binding really changed; otherwise the text check could pass with the old
    // shortcut on both sides.
    EXPECT_TRUE(glyphs.endsWith("Y"));
    EXPECT_EQ(empty.hintLabel()->text(), "Or press " + glyphs + " to open a new tab");
}

} // namespace
} // namespace vantile
