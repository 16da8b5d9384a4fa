/*
 * Checks the sidebar row that sums up a custom grid and the popup its glyph opens, from the size
 * formula up to real mouse clicks. A widget test builds an AppState with a custom grid, puts a
 * visible sidebar over its stores, clicks the glyph and compares the popup's cells with the
 * store's pane list. Cells and panes are matched by index, row after row. A popup is closed and
 * its deferred deletion flushed before the test asks for another, and pointers to its cells must
 * not be used after that.
 */
#include "LeftSidebarFixture.h"
#include "SidebarViewFixture.h"

#include "model/AppStateFixture.h"
#include "platform/qt/PlainText.h"
#include "sidebars/GridPreviewPopover.h"
#include "sidebars/PreviewCellView.h"
#include "sidebars/SidebarColors.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace vantile {
namespace {

class GridPreviewPopoverTest : public AppStateTest {
protected:
    std::shared_ptr<AppState> customGrid(int rows, int columns)
    {
        // Custom is selected first and the size requested second. The store then holds one pane
        // per cell, so a 3 by 3 request gives the nine panes the click test counts on.
        auto state = launchWithoutShells();
        state->layouts().selectLayout(LayoutType::custom, false);
        state->layouts().requestCustomGridSize(rows, columns);
        return state;
    }
    std::unique_ptr<LeftSidebarView> makeSidebar(const std::shared_ptr<AppState>& state)
    {
        auto sidebar = test::makeLeftSidebarView(*state);
        sidebar->resize(sidebar->width(), 700);
        // A child widget reports isVisible() only once its window is shown, and the tests ask that
        // of rows, cells and popups.
        sidebar->show();
        return sidebar;
    }
    static GridPreviewPopover* openPreview(LeftSidebarView& sidebar)
    {
        TotalTerminalsRow* row = sidebar.totalTerminalsRow();
        QTest::mouseClick(row->glyph(), Qt::LeftButton);
        return row->popover();
    }
    // A closed popover is deleted later: now.
    static void deleteClosedPopover() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

// The expected sizes follow columns × step + 60 by rows × step + 80, where step is cell plus
// spacing. For 2 × 3 the step is 28 + 5 = 33, giving 3 × 33 + 60 = 159 by 2 × 33 + 80 = 146. For 7
// × 2 it is 20 + 3 = 23, giving 106 by 241.
TEST(GridPreviewMetricsTest, CompactGridsGetLargeCellsAndEveryPopoverStaysWithinItsCaps)
{
    struct Case {
        int rows, columns;
        bool compact;
        double cell, spacing, width, height;
    };
    // The pairs mark where compact ends: 6 × 6 still has large cells, while seven in either
    // direction, 7 × 2 or 2 × 7, is enough for the small ones.
    const std::vector<Case> cases = {
        {2, 3, true, 28, 5, 159, 146}, {7, 2, false, 20, 3, 106, 241}, {1, 1, true, 28, 5, 93, 113},
        {6, 6, true, 28, 5, 258, 278}, {2, 7, false, 20, 3, 221, 126}, {8, 8, false, 20, 3, 244, 264},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns);
        const GridPreviewMetrics metrics = GridPreviewMetrics::of(c.rows, c.columns);
        EXPECT_EQ(metrics.compact, c.compact);
        EXPECT_EQ(metrics.cellSize, c.cell);
        EXPECT_EQ(metrics.spacing, c.spacing);
        EXPECT_EQ(metrics.step, c.cell + c.spacing);
        EXPECT_EQ(metrics.popoverSize, QSizeF(c.width, c.height));
    }
    // Zero rows or columns are included, so the formula must cope with an empty grid. At 8 × 8 the
    // size is 244 by 264, still below the caps of 300 by 350.
    for (int rows = 0; rows <= 8; ++rows) {
        for (int columns = 0; columns <= 8; ++columns) {
            const QSizeF size = GridPreviewMetrics::of(rows, columns).popoverSize;
            EXPECT_LE(size.width(), 300);
            EXPECT_LE(size.height(), 350);
        }
    }
    // Only the caps bound a grid larger than the store allows.
    EXPECT_EQ(GridPreviewMetrics::of(1000, 1000).popoverSize, QSizeF(300, 350));
}

TEST_F(GridPreviewPopoverTest, TheRowCountsTheGridAndItsGlyphShowsTheShapeUpToThreeByThree)
{
    const auto state = customGrid(2, 3);
    const auto sidebar = makeSidebar(state);
    TotalTerminalsRow* row = sidebar->totalTerminalsRow();
    ASSERT_TRUE(row->isVisible());
    EXPECT_EQ(row->countLabel()->text(), QStringLiteral("6"));
    EXPECT_EQ(row->countLabel()->palette().color(QPalette::WindowText), SidebarColors::accent());
    EXPECT_EQ(row->sizeLabel()->text(), QStringLiteral("(2 \u00d7 3)"));
    EXPECT_EQ(row->glyph()->shownRows(), 2);
    EXPECT_EQ(row->glyph()->shownColumns(), 3);
    EXPECT_EQ(row->glyph()->toolTip(), plainToolTip(QStringLiteral("Preview grid")));
    // 6 + three 5-point squares 2 apart + 6, by 6 + two squares + 6.
    EXPECT_EQ(row->glyph()->size(), QSize(31, 24));

    // The row already on screen must follow the store without being rebuilt. The count and the
    // text give the real 8 × 8 while the glyph stops at three squares each way.
    state->layouts().requestCustomGridSize(8, 8);
    EXPECT_EQ(row->countLabel()->text(), QStringLiteral("64"));
    EXPECT_EQ(row->sizeLabel()->text(), QStringLiteral("(8 \u00d7 8)"));
    EXPECT_EQ(row->glyph()->shownRows(), 3);
    EXPECT_EQ(row->glyph()->shownColumns(), 3);
}

TEST_F(GridPreviewPopoverTest, TheGlyphOpensAPopupBesideItSizedByTheGridWithACellPerPane)
{
    struct Case {
        int rows, columns;
        QSize size;
        double cell, spacing;
    };
    for (const Case& c : std::vector<Case>{{2, 3, {159, 146}, 28, 5}, {7, 2, {106, 241}, 20, 3}}) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns);
        const auto state = customGrid(c.rows, c.columns);
        const auto sidebar = makeSidebar(state);
        GridPreviewPopover* popover = openPreview(*sidebar);
        ASSERT_NE(popover, nullptr);
        EXPECT_TRUE(sidebar->totalTerminalsRow()->showGridPreview());
        EXPECT_TRUE(popover->isVisible());
        EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
        EXPECT_EQ(popover->size(), c.size);
        // Its leading edge past the glyph's trailing edge.
        QWidget* glyph = sidebar->totalTerminalsRow()->glyph();
        EXPECT_GT(popover->geometry().left(), glyph->mapToGlobal(QPoint(glyph->width(), 0)).x());
        // Fatal on a mismatch, because the loop below indexes the cells and the panes by the same
        // i.
        ASSERT_EQ(popover->cells().size(), std::size_t(c.rows * c.columns));
        const auto& panes = state->layouts().paneList();
        for (int i = 0; i < c.rows * c.columns; ++i) {
            PreviewCellView* cell = popover->cells()[std::size_t(i)];
            EXPECT_TRUE(cell->isVisible());
            EXPECT_EQ(cell->cellText(),
                      PreviewCellView::abbreviatedName(QString::fromStdString(panes[std::size_t(i)].sessionName)));
            // Every cell whole inside the popup.
            EXPECT_TRUE(popover->rect().contains(QRect(cell->mapTo(popover, QPoint(0, 0)), cell->size())));
        }
        // The cells the spacing apart: the squares on the step, or the
        // squares with their names under them when those fit.
        const auto square = [&](int row, int column) {
            // A cell's square is given in the cell's own coordinates, so it is moved into the
            // popup's before two squares are compared.
            PreviewCellView* cell = popover->cell(row, column);
            return cell->cellRect().translated(cell->mapTo(popover, QPoint(0, 0)));
        };
        PreviewCellView* first = popover->cell(0, 0);
        const bool named = first->showsNameLabel();
        // A named cell is a widget 12 points wider than its square, so named 28-point squares lie
        // 28 + 12 + 5 = 45 apart. Unnamed 20-point ones lie 20 + 3 = 23 apart. The tolerance of 1
        // allows for rounding to whole widget positions.
        EXPECT_NEAR(square(0, 1).left() - square(0, 0).left(), c.cell + (named ? 12 : 0) + c.spacing, 1);
        EXPECT_NEAR(square(1, 0).top() - square(0, 0).top(), (named ? first->sizeHint().height() : c.cell) + c.spacing,
                    1);
        EXPECT_NEAR(square(0, 0).width(), c.cell, 0.01);
        popover->close();
        // Flushed inside the loop, so that the popup is gone before this pass's sidebar and state
        // are destroyed.
        deleteClosedPopover();
        EXPECT_FALSE(sidebar->totalTerminalsRow()->showGridPreview());
    }
}

TEST_F(GridPreviewPopoverTest, ACellClickActivatesItsPaneAndClosesAnEmptyCellOnlyCloses)
{
    const auto state = customGrid(3, 3);
    ASSERT_EQ(state->layouts().paneList().size(), 9u);
    const auto sidebar = makeSidebar(state);
    // Copied by value, as the list is replaced further down while these entries are still needed.
    const std::vector<PaneInfo> panes = state->layouts().paneList();
    // The first pane starts active, so that the click on another cell makes a visible change.
    state->layouts().setActivePaneID(panes[0].id);

    GridPreviewPopover* popover = openPreview(*sidebar);
    ASSERT_NE(popover, nullptr);
    PreviewCellView* second = popover->cell(1, 0);
    // Aimed at the middle of the square, since the cell widget is larger than the square it draws.
    QTest::mouseClick(second, Qt::LeftButton, {}, second->cellRect().center().toPoint());
    // Cell (1, 0) in three columns has index 1 × 3 + 0 = 3, hence the fourth pane.
    EXPECT_EQ(state->layouts().activePaneID(), panes[3].id);
    EXPECT_FALSE(popover->isVisible());
    deleteClosedPopover();
    EXPECT_FALSE(sidebar->totalTerminalsRow()->showGridPreview());
    EXPECT_EQ(state->layouts().customGridRows(), 3);
    EXPECT_EQ(state->layouts().customGridColumns(), 3);
    EXPECT_EQ(state->layouts().paneList().size(), 9u);

    // Fewer panes than cells: the cells past them are empty and only close.
    state->layouts().setPanes({panes.begin(), panes.begin() + 4});
    popover = openPreview(*sidebar);
    ASSERT_NE(popover, nullptr);
    PreviewCellView* empty = popover->cell(2, 1);
    // Cell (2, 1) has index 2 × 3 + 1 = 7, and an empty cell shows its index plus one.
    EXPECT_EQ(empty->cellText(), QStringLiteral("8"));
    QTest::mouseClick(empty, Qt::LeftButton, {}, empty->cellRect().center().toPoint());
    EXPECT_FALSE(popover->isVisible());
    deleteClosedPopover();
    EXPECT_FALSE(sidebar->totalTerminalsRow()->showGridPreview());
    EXPECT_EQ(state->layouts().activePaneID(), panes[3].id);
}

TEST_F(GridPreviewPopoverTest, NamesArePlainTextAndShowUnderTheCellsOnlyWhereTheyFit)
{
    const auto state = customGrid(1, 2);
    std::vector<PaneInfo> panes = state->layouts().paneList();
    ASSERT_EQ(panes.size(), 2u);
    // A QLabel left on its default format would take this for rich text and draw a bold word
    // instead of the tags.
    panes[0].sessionName = "<b>web</b> server";
    state->layouts().setPanes(panes);
    const auto sidebar = makeSidebar(state);
    GridPreviewPopover* popover = openPreview(*sidebar);
    ASSERT_NE(popover, nullptr);
    PreviewCellView* cell = popover->cell(0, 0);
    EXPECT_TRUE(cell->showsNameLabel());
    auto* label = cell->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(popover->rect().contains(QRect(cell->mapTo(popover, QPoint(0, 0)), cell->size())));
    popover->close();
    deleteClosedPopover();

    // Six rows of names would run past the popup: the cells go without.
    state->layouts().requestCustomGridSize(6, 6);
    popover = openPreview(*sidebar);
    ASSERT_NE(popover, nullptr);
    for (PreviewCellView* each : popover->cells()) {
        EXPECT_FALSE(each->showsNameLabel());
        EXPECT_TRUE(popover->rect().contains(QRect(each->mapTo(popover, QPoint(0, 0)), each->size())));
    }
}

} // namespace
} // namespace vantile
