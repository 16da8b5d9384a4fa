/*
 * Sends wheel, enter, leave and mouse events to an output view and its scroll indicator, then
 * checks the indicator both by its reported state and by the pixels it leaves over the rows. The
 * tests feed numbered lines until the content is taller than the view and measure scroll positions
 * against the scroll bar's maximum. Lingering is timed on the fixture's manual clock, so the tests
 * step past it without waiting.
 */
#include "output/OverlayScrollIndicator.h"
#include "output/OutputViewFixture.h"
#include "output/ViewColors.h"

#include <QScrollBar>
#include <QTest>

namespace vantile {
namespace {

using test::OutputViewFixture;

class OverlayScrollIndicatorTest : public OutputViewFixture {
protected:
    void lines(int count)
    {
        std::string bytes;
        for (int i = 0; i < count; ++i)
            bytes += "line " + std::to_string(i) + "\r\n";
        feed(bytes);
    }
    void wheel(int delta)
    {
        // The delta goes in as pixels with a zero angle, and a positive one scrolls up towards
        // older lines.
        QWheelEvent event(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(0, delta),
                          QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    OverlayScrollIndicator& indicator() { return *view->scrollIndicator(); }
    // The indicator's pixels as the user sees them, over the rows.
    QImage shown()
    {
        // Pending events run first, so the grab shows the current state. Grabbing from the view,
        // not the indicator, includes the rows beneath it.
        QCoreApplication::processEvents();
        return view->grab(indicator().geometry()).toImage();
    }
    // How many pixels of the edge differ clearly from what the rows alone
    // show there.
    int markedPixels(const QImage& rowsAlone)
    {
        const QImage image = shown();
        int marked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor a = image.pixelColor(x, y);
                const QColor b = rowsAlone.pixelColor(x, y);
                // The three channel differences are summed: 10 in each gives 30 and is not
                // counted, 11 in each gives 33 and is.
                if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 30)
                    ++marked;
            }
        return marked;
    }
    double maxY() const { return view->verticalScrollBar()->maximum(); }
};

TEST_F(OverlayScrollIndicatorTest, AppearsWhileTheUserScrollsOrPointsAtTheEdgeNotWhileOutputFollows)
{
    makeView(QSize(640, 400));
    EXPECT_TRUE(indicator().isHidden()) << "nothing to scroll: the edge is the rows'";
    lines(300);
    ASSERT_GT(maxY(), 0);
    ASSERT_FALSE(indicator().isHidden());
    const QRect area = view->outputArea();
    EXPECT_EQ(indicator().geometry().right(), area.right());
    EXPECT_EQ(indicator().geometry().height(), area.height()) << "over the rows, never over the strips";
    EXPECT_FALSE(indicator().isShowing()) << "following output shows nothing";
    // Hiding the widget itself gives a picture of the bare rows to compare with. It must be shown
    // again, or the later pixel counts would see no indicator at all.
    indicator().hide();
    const QImage rowsAlone = shown();
    indicator().show();
    EXPECT_EQ(markedPixels(rowsAlone), 0);

    // The rows move here, but the baseline still serves: the short lines leave the right edge
    // blank at either position.
    wheel(600);
    EXPECT_TRUE(indicator().isShowing());
    EXPECT_GT(markedPixels(rowsAlone), 20);
    // A thin thumb near the bottom: the view is near the end.
    const QRectF thumb = indicator().thumbRect();
    EXPECT_LE(thumb.width(), OverlayScrollIndicator::kThinWidth);
    EXPECT_GT(thumb.center().y(), indicator().height() / 2.0);

    clock.advance(OverlayScrollIndicator::kLinger + std::chrono::milliseconds(10));
    EXPECT_FALSE(indicator().isShowing());
    EXPECT_EQ(markedPixels(rowsAlone), 0);
    // The view still stands scrolled up from the wheel, so these lines extend the range below it
    // without moving it.
    lines(5);
    EXPECT_FALSE(indicator().isShowing()) << "new output while locked is no scroll of the user's";

    // The pointer over the edge shows it, wide, until it leaves.
    QEnterEvent enter(QPointF(5, 50), indicator().mapTo(view.get(), QPointF(5, 50)), QPointF());
    QCoreApplication::sendEvent(&indicator(), &enter);
    EXPECT_TRUE(indicator().isShowing());
    EXPECT_TRUE(indicator().isWide());
    clock.advance(OverlayScrollIndicator::kLinger * 3);
    EXPECT_TRUE(indicator().isShowing()) << "stays while pointed at";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&indicator(), &leave);
    clock.advance(OverlayScrollIndicator::kLinger + std::chrono::milliseconds(10));
    EXPECT_FALSE(indicator().isShowing());
}

TEST_F(OverlayScrollIndicatorTest, DraggingTheThumbScrollsAndAPressBesideItJumpsThere)
{
    lines(300);
    makeView(QSize(640, 400));
    ASSERT_EQ(view->scrollY(), maxY());
    // With the view at its end the thumb lies low, so y 0 is beside it and counts as a jump.
    QTest::mousePress(&indicator(), Qt::LeftButton, {}, QPoint(5, 0));
    EXPECT_EQ(view->scrollY(), 0) << "a press at the top jumps to the top";
    EXPECT_TRUE(view->isScrollLocked());
    QTest::mouseMove(&indicator(), QPoint(5, indicator().height() / 2));
    EXPECT_NEAR(view->scrollY(), maxY() / 2, maxY() * 0.08);
    QTest::mouseMove(&indicator(), QPoint(5, indicator().height() + 40));
    EXPECT_EQ(view->scrollY(), maxY()) << "past the end is the end";
    QTest::mouseRelease(&indicator(), Qt::LeftButton, {}, QPoint(5, indicator().height() - 1));
    EXPECT_FALSE(view->isScrollLocked());

    // Grabbing the thumb keeps the grab point under the pointer.
    view->setScrollY(maxY() / 2);
    const QRectF thumb = indicator().thumbRect();
    // The grab point is 3 pixels below the thumb's top, far from its centre, so a press that
    // centred the thumb there would shift the view.
    const QPoint grab(5, int(thumb.top() + 3));
    QTest::mousePress(&indicator(), Qt::LeftButton, {}, grab);
    EXPECT_NEAR(view->scrollY(), maxY() / 2, 2) << "a press on the thumb moves nothing";
    QTest::mouseMove(&indicator(), grab + QPoint(0, 20));
    EXPECT_NEAR(indicator().thumbRect().top(), thumb.top() + 20, 1);
    QTest::mouseRelease(&indicator(), Qt::LeftButton, {}, grab + QPoint(0, 20));
}

} // namespace
} // namespace vantile
