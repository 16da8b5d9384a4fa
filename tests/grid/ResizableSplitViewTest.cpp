// Mouse events go through the window, as the platform delivers them: hover,
// enter and leave, and the press's implicit grab all take part.
#define QTEST_QPA_MOUSE_HANDLING
#include "grid/ResizableSplitView.h"
#include "grid/DividerHandle.h"
#include "grid/DragHandleModifier.h"
#include "model/AppStateFixture.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace vantile {
namespace {

// A split over weights kept here, as the model would keep them.
struct SplitHarness {
    // The callbacks capture this, so a harness has to stay where it was built. The weights start
    // empty, and the split reads them through the first callback whenever it needs them.
    explicit SplitHarness(std::size_t panes, SplitAxis axis = SplitAxis::horizontal,
                          ResizableSplitView::Options options = {})
    {
        for (std::size_t i = 0; i < panes; ++i)
            ids.push_back(QUuid::createUuid());
        split = std::make_unique<ResizableSplitView>(
            axis, [this] { return weights; },
            [this](PaneWeights w) {
                // Counts calls of the setter, each of which replaces the whole map, so a test can
                // tell how often a drag writes.
                ++writes;
                weights = std::move(w);
            },
            [this](const QUuid& id) {
                // Counts the contents built, which shows whether a change of panes reuses the
                // existing ones.
                ++built;
                auto* label = new QLabel(id.toString());
                return label;
            },
            options);
        split->setPaneIDs(ids);
    }

    void show(QSize size)
    {
        split->resize(size);
        split->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(split.get()));
    }

    // Start and length of every cell along the axis.
    std::vector<std::pair<int, int>> spans() const
    {
        // Follows the split's current pane order, not that of ids, and leaves the dividers out;
        // they show as gaps between one cell's end and the next start.
        std::vector<std::pair<int, int>> result;
        for (const QUuid& id : split->paneIDs()) {
            const QRect r = split->cell(id)->geometry();
            result.emplace_back(split->axis() == SplitAxis::horizontal ? std::pair(r.x(), r.width())
                                                                       : std::pair(r.y(), r.height()));
        }
        return result;
    }

    QPoint dividerCentre(std::size_t index) const { return split->divider(index)->geometry().center(); }

    std::vector<QUuid> ids;
    PaneWeights weights;
    int writes = 0;
    int built = 0;
    // Declared last so that it is destroyed first, while the weights and counters its callbacks
    // use still exist.
    std::unique_ptr<ResizableSplitView> split;
};

TEST(ResizableSplitViewTest, CellsAreLaidOutFromTheWeightsWithDividersBetween)
{
    {
        SCOPED_TRACE("two panes in 1006 pt with 6-pt dividers");
        SplitHarness h(2);
        h.show({1006, 300});
        // The divider takes 6 of the 1006, leaving 1000 to share equally: 500 each, with the
        // second cell starting at 500 + 6.
        EXPECT_EQ(h.spans(), (std::vector<std::pair<int, int>>{{0, 500}, {506, 500}}));
        EXPECT_EQ(h.split->cell(h.ids[0])->height(), 300);
        EXPECT_EQ(h.split->content(h.ids[1])->geometry(), QRect(0, 0, 500, 300)) << "the content fills its cell";
        // The divider reaches 3 pt into both neighbours.
        EXPECT_EQ(h.split->divider(0)->geometry(), QRect(497, 0, 12, 300));
        EXPECT_EQ(h.split->divider(0)->cursor().shape(), Qt::SizeHorCursor);

        // A pane without an entry weighs 1, so this makes 3 to 1: 750 and 250 of the 1000. The
        // split isn't told of a change to the map, hence the relayout call.
        h.weights[h.ids[0]] = 3;
        h.split->relayout();
        EXPECT_EQ(h.spans(), (std::vector<std::pair<int, int>>{{0, 750}, {756, 250}}));
        h.split->resize(1506, 300);
        EXPECT_EQ(h.spans(), (std::vector<std::pair<int, int>>{{0, 1125}, {1131, 375}})) << "a resize relays out";
    }
    {
        SCOPED_TRACE("three rows, the middle one collapsed");
        SplitHarness h(3, SplitAxis::vertical);
        h.split->setCollapsedIDs({h.ids[1]});
        h.show({400, 1012});
        // Two dividers leave 1000 of the 1012. The collapsed row takes a fixed 34 whatever its
        // weight, and the other two halve the remaining 966 into 483 each.
        EXPECT_EQ(h.spans(), (std::vector<std::pair<int, int>>{{0, 483}, {489, 34}, {529, 483}}));
        EXPECT_EQ(h.split->divider(1)->cursor().shape(), Qt::SizeVerCursor);
        EXPECT_EQ(h.split->cell(h.ids[0])->width(), 400);
    }
}

TEST(ResizableSplitViewTest, DraggingADividerMovesItWithThePointerAndKeepsTheMinimum)
{
    // Four panes of 250 pt: the divider must follow the pointer, not a
    // quarter of it, and no pane may go below 100 pt.
    SplitHarness h(4);
    h.show({1018, 200});
    ASSERT_EQ(h.spans()[1], std::pair(256, 250));
    // Both positions are read before the press, because the divider moves during the drag while
    // the offsets below count from where it began.
    const QPoint start = h.dividerCentre(1);
    const int dividerX = h.split->divider(1)->x();

    QTest::mousePress(h.split.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(h.split.get(), start + QPoint(2, 0));
    EXPECT_EQ(h.writes, 0) << "under 3 pt is no drag yet";
    // Nine moves, each given as a distance from the press. The divider must end 90 away, so the
    // few points spent on reaching the drag threshold are not lost.
    for (int x = 10; x <= 90; x += 10)
        QTest::mouseMove(h.split.get(), start + QPoint(x, 0));
    EXPECT_EQ(h.split->divider(1)->x(), dividerX + 90);
    // The second pane gains 90 and the third loses 90, which puts the third at 256 + 340 + 6 =
    // 602; the outer panes keep their places.
    EXPECT_EQ(h.spans(), (std::vector<std::pair<int, int>>{{0, 250}, {256, 340}, {602, 160}, {768, 250}}));
    EXPECT_EQ(h.writes, 9) << "one write per pointer event";
    // The two neighbours keep their joint weight of 2 over their joint 500 pt: 340 / 500 * 2 =
    // 1.36, and 160 / 500 * 2 = 0.64.
    EXPECT_NEAR(h.weights[h.ids[1]], 1.36, 1e-9);
    EXPECT_NEAR(h.weights[h.ids[2]], 0.64, 1e-9);
    EXPECT_EQ(h.weights.count(h.ids[0]), 0u) << "only the two neighbours are written";

    // Unclamped, 400 would take the third pane to 250 - 400 = -150. It stops at 100, and the
    // second pane gets the other 400 of the pair.
    QTest::mouseMove(h.split.get(), start + QPoint(400, 0));
    EXPECT_EQ(h.spans()[2].second, 100) << "the minimum pane size holds";
    EXPECT_EQ(h.spans()[3], std::pair(768, 250));
    QTest::mouseRelease(h.split.get(), Qt::LeftButton, {}, start + QPoint(400, 0));

    // A new drag starts from its own press: no jump.
    const QPoint again = h.dividerCentre(1);
    QTest::mousePress(h.split.get(), Qt::LeftButton, {}, again);
    QTest::mouseMove(h.split.get(), again - QPoint(5, 0));
    QTest::mouseMove(h.split.get(), again - QPoint(40, 0));
    // The second pane starts this drag at the 400 left by the clamp, so 40 to the left gives 360.
    EXPECT_EQ(h.spans()[1], std::pair(256, 400 - 40));
    QTest::mouseRelease(h.split.get(), Qt::LeftButton, {}, again - QPoint(40, 0));
}

TEST(ResizableSplitViewTest, HoveringADividerThickensItsLine)
{
    SplitHarness h(2);
    h.show({1006, 300});
    DividerHandle* divider = h.split->divider(0);
    // Puts the pointer over a cell first, so that the next move really enters the divider.
    QTest::mouseMove(h.split.get(), QPoint(200, 150));
    EXPECT_FALSE(divider->isHovered());
    EXPECT_EQ(divider->lineRect().width(), DividerHandle::kLineThickness);

    // The left cell ends at 499 and the divider's widget begins at 497, so it must win the pointer
    // where the two overlap.
    QTest::mouseMove(h.split.get(), QPoint(498, 150)); // in the hit margin, over the left cell
    EXPECT_TRUE(divider->isHovered());
    EXPECT_EQ(divider->lineRect().width(), DividerHandle::kHoveredLineThickness);
    EXPECT_EQ(divider->lineRect().center().x(), divider->width() / 2.0) << "the line stays centred";

    QTest::mouseMove(h.split.get(), QPoint(800, 150));
    EXPECT_FALSE(divider->isHovered());

    QTest::mouseMove(h.split.get(), QPoint(503, 150));
    ASSERT_TRUE(divider->isHovered());
    // No mouse move accompanies the hiding, so the hover state has to be cleared by the hide
    // itself; otherwise the line would still be thick when shown again.
    h.split->hide(); // the divider goes while hovered
    EXPECT_FALSE(divider->isHovered());
    EXPECT_EQ(divider->lineRect().width(), DividerHandle::kLineThickness);
}

TEST(ResizableSplitViewTest, APaneNearItsMinimumShowsTheGlowAndGrip)
{
    // The right pane keeps the default weight of 1, so a left weight of 107 / 293 gives the left
    // pane exactly 107 of the shared 400.
    struct Row {
        const char* what;
        double leftWeight;
        bool collapsed;
        bool compact;
    };
    // 2 panes in 406 pt: 400 shared. Minimum 100: compact up to 108 pt.
    const std::vector<Row> rows = {
        {"107 pt", 107.0 / 293, false, true},
        {"110 pt", 110.0 / 290, false, false},
        {"collapsed: never", 1, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SplitHarness h(2);
        h.weights[h.ids[0]] = row.leftWeight;
        h.split->relayout();
        if (row.collapsed)
            h.split->setCollapsedIDs({h.ids[0]});
        h.show({406, 200});
        EXPECT_EQ(h.split->isCompact(h.ids[0]), row.compact);
        QWidget* cell = h.split->cell(h.ids[0]);
        int shown = 0;
        // Glow and grip are found as the cell's visible direct children other than its content, so
        // a further decoration there would change the count.
        for (QWidget* child : cell->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != h.split->content(h.ids[0]) && child->isVisible()) {
                ++shown;
                // The decorations lie over the pane, so they must let mouse events through to what
                // is beneath.
                EXPECT_TRUE(child->testAttribute(Qt::WA_TransparentForMouseEvents));
                if (child->accessibleName() == "line.3.horizontal") {
                    // QRect::right() is x + width - 1, hence the - 1: the grip ends kGripPadding
                    // short of the cell's last column, on the side where the left pane meets the
                    // divider.
                    EXPECT_EQ(child->geometry().right(), cell->width() - 1 - int(ResizableSplitView::kGripPadding))
                        << "the grip sits at the divider's edge";
                }
            }
        }
        EXPECT_EQ(shown, row.compact ? 2 : 0) << "glow and grip";
    }
}

TEST(ResizableSplitViewTest, CellsAreKeptByPaneID)
{
    SplitHarness h(3);
    h.show({600, 200});
    ASSERT_EQ(h.built, 3);
    QWidget* kept = h.split->content(h.ids[2]);
    const QUuid added = QUuid::createUuid();
    // Removes the second pane, inserts a new one and swaps the order of the other two in a single
    // call, so reuse must go by id and not by position.
    h.split->setPaneIDs({h.ids[2], added, h.ids[0]});
    EXPECT_EQ(h.built, 4) << "only the new pane is built";
    EXPECT_EQ(h.split->content(h.ids[2]), kept);
    // A removed pane's id gives null, so callers holding old ids must check the result.
    EXPECT_EQ(h.split->cell(h.ids[1]), nullptr);
    EXPECT_EQ(h.split->dividerCount(), 2u);
    EXPECT_EQ(h.split->cell(h.ids[2])->x(), 0) << "the kept pane moves to its new place";
}

using ResizableSplitViewModelTest = AppStateTest;

TEST_F(ResizableSplitViewModelTest, ADragWritesBothWeightsIntoTheModelWhichSavesThem)
{
    const auto state = launchWithoutShells();
    std::vector<QUuid> row;
    for (const PaneInfo& pane : state->layouts().paneList())
        row.push_back(pane.id);
    ASSERT_GE(row.size(), 2u);
    // The split takes just the first two panes of the layout, which keeps the arithmetic to one
    // divider; the model may hold more.
    row.resize(2);
    // The weights now live in the state's proportions, read and written through the two adapters.
    // The state is declared before the split and so outlives it.
    ResizableSplitView split(SplitAxis::horizontal, ResizableSplitView::paneWeightsOf(state->proportions()),
                             ResizableSplitView::paneWeightsSetterOf(state->proportions()),
                             [](const QUuid&) { return new QWidget; }, {});
    split.setPaneIDs(row);
    split.resize(1006, 300);
    split.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&split));

    const QPoint start = split.divider(0)->geometry().center();
    QTest::mousePress(&split, Qt::LeftButton, {}, start);
    // This first move gets past the drag threshold; the next one sets the final distance, again
    // counted from the press.
    QTest::mouseMove(&split, start + QPoint(10, 0));
    QTest::mouseMove(&split, start + QPoint(100, 0));
    QTest::mouseRelease(&split, Qt::LeftButton, {}, start + QPoint(100, 0));
    // Of the 1000 shared, the panes end at 600 and 400, and their joint weight of 2 splits into
    // 1.2 and 0.8.
    EXPECT_NEAR(state->proportions().paneProportions().at(row[0]), 1.2, 1e-9);
    EXPECT_NEAR(state->proportions().paneProportions().at(row[1]), 0.8, 1e-9);
    EXPECT_EQ(split.cell(row[0])->width(), 600);

    // A drag changes the model at once but only schedules the save. The test clock has to pass the
    // delay, and the events have to run, before the defaults are read.
    EXPECT_TRUE(state->proportions().isProportionsSavePending());
    m_clock.advance(ProportionsStore::kProportionsSaveDelay);
    QCoreApplication::processEvents();
    const std::string_view layout = toString(state->layouts().currentLayout());
    // The key ends in the layout's name, so the weights are saved per layout. The name is
    // converted with its length because a string_view need not end in a null.
    const QJsonArray saved =
        defaults().value("paneProportions_" + QString::fromUtf8(layout.data(), qsizetype(layout.size()))).toArray();
    // The array may be longer than two, as the layout can have more panes than the split shows;
    // the dragged ones come first, in the order of the pane list.
    ASSERT_GE(saved.size(), 2);
    EXPECT_NEAR(saved[0].toDouble(), 1.2, 1e-9);
    EXPECT_NEAR(saved[1].toDouble(), 0.8, 1e-9);
}

} // namespace
} // namespace vantile
