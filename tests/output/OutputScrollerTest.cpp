#include "output/OutputScroller.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace vantile {
namespace {

constexpr int kViewport = 300;

struct OutputScrollerTest : ::testing::Test {
    QScrollBar bar{Qt::Vertical};
    int lockChanges = 0;
    OutputScroller scroller{&bar, [this] { ++lockChanges; }};
    // The bottom anchor's content y for content of this height (the rows'
    // inset below it).
    static double anchorOf(double contentHeight) { return contentHeight - 10; }
};

TEST_F(OutputScrollerTest, ARangeThatShrinksUnderTheOffsetClampsItAsAScrollOfItsOwn)
{
    EXPECT_FALSE(scroller.updateRange(1000, kViewport, 16));
    scroller.setScrollY(700);
    EXPECT_EQ(scroller.scrollY(), 700);
    EXPECT_EQ(bar.pageStep(), kViewport);
    EXPECT_EQ(bar.singleStep(), 16);
    EXPECT_TRUE(scroller.updateRange(800, kViewport, 16));
    EXPECT_EQ(scroller.scrollY(), 500);
    EXPECT_FALSE(scroller.isProgrammaticScroll());
    // Offsets past either end are clamped.
    scroller.setScrollY(-5);
    EXPECT_EQ(scroller.scrollY(), 0);
    scroller.setScrollY(1e9);
    EXPECT_EQ(scroller.scrollY(), scroller.maxScrollY());
}

TEST_F(OutputScrollerTest, TheLockChangesAreReportedOnceEach)
{
    scroller.updateRange(1000, kViewport, 16);
    scroller.scrollToBottom();
    scroller.applyScrollLock(kViewport, anchorOf(1000));
    EXPECT_FALSE(scroller.isScrollLocked());
    EXPECT_EQ(lockChanges, 0);

    // Scrolled up to read: locked, once.
    scroller.setScrollY(100);
    scroller.applyScrollLock(kViewport, anchorOf(1000));
    scroller.applyScrollLock(kViewport, anchorOf(1000));
    EXPECT_TRUE(scroller.isScrollLocked());
    EXPECT_EQ(lockChanges, 1);

    // The capsule unlocks at once and animates to the bottom.
    const OutputFollowState::Actions actions = scroller.pressScrollToBottom();
    EXPECT_TRUE(actions.animateToBottom);
    EXPECT_FALSE(scroller.isScrollLocked());
    EXPECT_EQ(lockChanges, 2);
}

} // namespace
} // namespace vantile
