#include "output/OutputRowPainter.h"
#include "output/OutputViewFixture.h"

#include <QImage>

#include <cmath>

namespace vantile {
namespace {

constexpr double kInset = TerminalOutputView::kContentInset;

// A TAB is drawn, wrapped, pointed at and copied as the cells to the next
// multiple of 8 that it covers: each case feeds bytes through the session's
// road and compares a TAB line with the same line written out in spaces.
class OutputTabs : public test::OutputViewFixture {
protected:
    // The inside of a cell of a viewport row, a pixel off each edge.
    QRect cellRect(int row, int cell) const
    {
        const double x0 = kInset + cell * view->cellWidth();
        const double y0 = kInset + row * view->rowHeight() - view->scrollY();
        return QRect(QPoint(int(std::ceil(x0)) + 1, int(y0) + 1),
                     QPoint(int(std::floor(x0 + view->cellWidth())) - 2, int(y0 + view->rowHeight()) - 2));
    }

    // The first cell from 0 to `cells` where two viewport rows differ, or -1.
    static int firstDifference(const QImage& image, const OutputTabs& t, int rowA, int rowB, int cells)
    {
        for (int cell = 0; cell < cells; ++cell) {
            if (image.copy(t.cellRect(rowA, cell)) != image.copy(t.cellRect(rowB, cell)))
                return cell;
        }
        return -1;
    }

    // A view `cols` cells wide.
    TerminalOutputView& makeViewColumns(int cols)
    {
        makeView();
        const double width = 2 * kInset + (cols + 0.5) * view->cellWidth();
        view->resize(int(std::ceil(width)) + view->width() - view->viewport()->width(), 400);
        settle();
        EXPECT_EQ(view->rowAreaColumns(), cols);
        return *view;
    }
};

TEST_F(OutputTabs, CharactersAfterATabSitWhereSpacesToTheStopPutThem)
{
    feed("a\tb\tc|\r\n"
         "a       b       c|\r\n"
         "12345678\tX|\r\n"
         "12345678        X|\r\n"
         "\xe4\xb8\xad\tX\r\n" // a wide character before it
         "\xe4\xb8\xad      X\r\n"
         "a\tb\tc|"); // the live line
    makeView();
    ASSERT_EQ(session->lines().size(), 6u);
    const QImage image = view->renderViewport();
    EXPECT_EQ(firstDifference(image, *this, 0, 1, 24), -1);
    EXPECT_EQ(firstDifference(image, *this, 2, 3, 24), -1);
    EXPECT_EQ(firstDifference(image, *this, 4, 5, 24), -1);
    EXPECT_EQ(firstDifference(image, *this, 6, 1, 24), -1) << "the live line";
    // The cursor stands after the live line's text, in cell 18.
    EXPECT_DOUBLE_EQ(view->cursorViewportRect().left(), kInset + 18 * view->cellWidth());
}

TEST_F(OutputTabs, ATabStopsInTheRowsLastCellAndTheLineWrapsAsItShows)
{
    // At 20 cells: a|b|c each to the next stop, the third TAB held in the
    // last cell but one, d in the last, the fourth TAB moves nothing and e
    // starts the second row.
    feed("a\tb\tc\td\te\r\n"
         "a       b       c  de\r\n");
    makeViewColumns(20);
    ASSERT_EQ(session->lines().size(), 2u);
    EXPECT_EQ(view->wrappedRows(0), 2);
    EXPECT_EQ(view->wrappedRows(1), 2);
    QImage image = view->renderViewport();
    EXPECT_EQ(firstDifference(image, *this, 0, 2, 20), -1);
    EXPECT_EQ(firstDifference(image, *this, 1, 3, 20), -1);

    // Wider, the same line takes one row with its TABs at their stops.
    makeViewColumns(40);
    EXPECT_EQ(view->wrappedRows(0), 1);
    feed("a       b       c       d       e\r\n");
    image = view->renderViewport();
    EXPECT_EQ(firstDifference(image, *this, 0, 2, 40), -1);
}

TEST_F(OutputTabs, ASelectionAcrossATabCopiesTheSpacesItCovers)
{
    feed("a\tb\tc|\r\n");
    makeView();
    const struct {
        int fromCell, toCell;
        std::string text;
    } cases[] = {
        {0, 18, "a       b       c|"},
        // Inside a TAB, the nearer of its two edges.
        {3, 18, "       b       c|"},
        {5, 17, "b       c"},
    };
    for (const auto& c : cases) {
        drag(cellLeft(0, 0, c.fromCell), cellLeft(0, 0, c.toCell));
        EXPECT_EQ(view->selectedText().toStdString(), c.text) << c.fromCell << " to " << c.toCell;
    }
    // A double click on a TAB takes the blanks it covers, nothing else.
    clicks(cellLeft(0, 0, 10), 2);
    EXPECT_TRUE(view->hasSelection());
    EXPECT_EQ(view->selectedText(), QString());
    clicks(cellLeft(0, 0, 8), 2);
    EXPECT_EQ(view->selectedText(), QStringLiteral("b"));
}

} // namespace
} // namespace vantile
