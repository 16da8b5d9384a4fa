/*
 * Drives cursors on a hand-moved clock and checks when they blink, when they ask for a repaint and
 * when the timer they share runs. Probe couples one cursor to a repaint counter and a
 * reduce-motion flag, and the fixture puts the clock in place before a test makes its first
 * cursor. Each test then advances time, mostly in ticks of 530 ms, and reads the outcome from the
 * counter and isBlinkOn(). The timer is shared by all tests, so each must leave it without
 * subscribers.
 */
#include "output/BlinkingCursor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

// Both lambdas hold this, so a Probe must stay at its address: the tests keep it as a local or
// behind a unique_ptr, not by value in a vector. The cursor is declared last and so destroyed
// first, while the counter and the flag it calls back into still exist.
struct Probe {
    int repaints = 0;
    bool reduceMotion = false;
    std::unique_ptr<BlinkingCursor> cursor;

    explicit Probe(int style, bool visible = true)
    {
        cursor = std::make_unique<BlinkingCursor>([this] { ++repaints; }, [this] { return reduceMotion; });
        cursor->setCursorStyle(style);
        cursor->setVisible(visible);
    }
};

class BlinkingCursorTest : public ::testing::Test {
protected:
    ManualClock clock;
    ScopedClock scoped{clock};

    void TearDown() override
    {
        // Every cursor of a test is gone: the shared timer must be too.
        EXPECT_EQ(SharedBlinkTimer::shared().subscriberCount(), 0u);
        EXPECT_FALSE(SharedBlinkTimer::shared().isRunning());
    }
};

} // namespace

TEST_F(BlinkingCursorTest, BlinkingStylesFlipEveryTickSteadyOnesNever)
{
    const struct {
        int style;
        bool visible;
        bool blinks;
    } cases[] = {
        {0, true, true},  {1, true, true},  {3, true, true},  {5, true, true},  {7, true, true},   {100, true, true},
        {-1, true, true}, {2, true, false}, {4, true, false}, {6, true, false}, {1, false, false}, {3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " visible " << c.visible);
        Probe probe(c.style, c.visible);
        EXPECT_EQ(probe.cursor->isBlinking(), c.blinks);
        EXPECT_TRUE(probe.cursor->isBlinkOn());
        // A tick is due at 530 ms exactly: 529 ms must change nothing and one more millisecond
        // brings the first flip. Three further ticks make four flips, an even number, so a
        // blinking cursor is shown again with four repaints.
        clock.advance(529ms);
        EXPECT_EQ(probe.repaints, 0);
        clock.advance(1ms);
        EXPECT_EQ(probe.cursor->isBlinkOn(), !c.blinks);
        EXPECT_EQ(probe.repaints, c.blinks ? 1 : 0);
        clock.advance(530ms * 3);
        EXPECT_TRUE(probe.cursor->isBlinkOn());
        EXPECT_EQ(probe.repaints, c.blinks ? 4 : 0);
        EXPECT_EQ(SharedBlinkTimer::shared().isRunning(), c.blinks);
    }
}

TEST_F(BlinkingCursorTest, OneTimerDrivesEveryCursorInStep)
{
    std::vector<std::unique_ptr<Probe>> panes;
    for (int i = 0; i < 16; ++i)
        panes.push_back(std::make_unique<Probe>(i % 2 ? 1 : 2));
    // Odd panes get blinking style 1 and even ones steady style 2, so 8 of 16 subscribe. One
    // pending clock entry for all of them means that no cursor may queue a timer of its own.
    EXPECT_EQ(SharedBlinkTimer::shared().subscriberCount(), 8u);
    EXPECT_EQ(clock.pendingCount(), 1u);
    clock.advance(530ms);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(panes[i]->repaints, i % 2 ? 1 : 0);
        EXPECT_EQ(panes[i]->cursor->isBlinkOn(), !(i % 2));
    }
    // The last blinking cursor turning steady stops the timer; nothing wakes.
    for (int i = 1; i < 16; i += 2)
        panes[i]->cursor->setCursorStyle(6);
    EXPECT_FALSE(SharedBlinkTimer::shared().isRunning());
    EXPECT_EQ(clock.pendingCount(), 0u);
    // And a new one starts it again.
    panes[0]->cursor->setCursorStyle(5);
    EXPECT_TRUE(SharedBlinkTimer::shared().isRunning());
    clock.advance(530ms);
    EXPECT_EQ(panes[0]->repaints, 1);
}

TEST_F(BlinkingCursorTest, CursorsComingAndGoingDuringATick)
{
    // A repaint that closes another pane, or opens one, during the tick.
    std::unique_ptr<Probe> victim;
    std::unique_ptr<Probe> newcomer;
    int killerRepaints = 0;
    // This cursor keeps its default style and visibility, which must therefore blink. It is
    // declared after everything its lambda captures by reference, so it is destroyed first even
    // when an ASSERT leaves the test early.
    auto killer = std::make_unique<BlinkingCursor>(
        [&] {
            ++killerRepaints;
            victim.reset();
            if (!newcomer)
                newcomer = std::make_unique<Probe>(1);
        },
        [] { return false; });
    victim = std::make_unique<Probe>(1);
    clock.advance(530ms);
    EXPECT_EQ(killerRepaints, 1);
    EXPECT_FALSE(victim);
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(newcomer->repaints, 0) << "a cursor added during a tick waits for the next one";
    clock.advance(530ms);
    EXPECT_EQ(newcomer->repaints, 1);
    EXPECT_EQ(SharedBlinkTimer::shared().subscriberCount(), 2u);
    killer.reset();
    newcomer.reset();
}

TEST_F(BlinkingCursorTest, ReduceMotionFreezesThePhaseWhereItIs)
{
    Probe probe(1);
    clock.advance(530ms);
    ASSERT_FALSE(probe.cursor->isBlinkOn());
    // The cursor gets no call when the flag changes; it has to ask through its callback. Five
    // ticks is an odd number, so a phase still flipping unseen would end shown and fail the check.
    probe.reduceMotion = true;
    clock.advance(530ms * 5);
    EXPECT_FALSE(probe.cursor->isBlinkOn());
    EXPECT_EQ(probe.repaints, 1);
    probe.reduceMotion = false;
    clock.advance(530ms);
    EXPECT_TRUE(probe.cursor->isBlinkOn());
}

TEST_F(BlinkingCursorTest, NewLiveLineShowsTheCursorAtOnce)
{
    Probe probe(3);
    probe.cursor->setEpoch(1);
    clock.advance(530ms);
    ASSERT_FALSE(probe.cursor->isBlinkOn());
    const int before = probe.repaints;
    probe.cursor->setEpoch(1); // the same line: no change
    EXPECT_FALSE(probe.cursor->isBlinkOn());
    probe.cursor->setEpoch(2);
    EXPECT_TRUE(probe.cursor->isBlinkOn());
    EXPECT_EQ(probe.repaints, before + 1);
    // Also with reduce motion on: the cursor must not stay hidden.
    clock.advance(530ms);
    // The flag goes on after the tick that hides the cursor; set earlier, it would freeze the
    // cursor shown and the check would pass whatever setEpoch() did.
    probe.reduceMotion = true;
    probe.cursor->setEpoch(3);
    EXPECT_TRUE(probe.cursor->isBlinkOn());
}

TEST_F(BlinkingCursorTest, AMovedCursorShowsAtOnceEvenWithReducedMotion)
{
    Probe probe(1);
    clock.advance(530ms);
    ASSERT_FALSE(probe.cursor->isBlinkOn());
    const int before = probe.repaints;
    probe.cursor->moved();
    EXPECT_TRUE(probe.cursor->isBlinkOn());
    EXPECT_EQ(probe.repaints, before + 1);
    probe.cursor->moved(); // shown already: nothing to repaint
    EXPECT_EQ(probe.repaints, before + 1);
    // Frozen "off" by reduced motion, a move still shows it.
    clock.advance(530ms);
    probe.reduceMotion = true;
    ASSERT_FALSE(probe.cursor->isBlinkOn());
    probe.cursor->moved();
    EXPECT_TRUE(probe.cursor->isBlinkOn());
    clock.advance(530ms * 3);
    EXPECT_TRUE(probe.cursor->isBlinkOn());
}

TEST_F(BlinkingCursorTest, HiddenCursorLeavesTheBlinkAndComesBackShown)
{
    Probe probe(1);
    clock.advance(530ms);
    ASSERT_FALSE(probe.cursor->isBlinkOn());
    // Hidden in its off phase on purpose: coming back must start from shown, not resume the old
    // phase. The count stays at 1, so hiding asks for no repaint through the callback.
    probe.cursor->setVisible(false);
    EXPECT_FALSE(probe.cursor->isBlinking());
    clock.advance(530ms * 3);
    EXPECT_EQ(probe.repaints, 1);
    probe.cursor->setVisible(true);
    EXPECT_TRUE(probe.cursor->isBlinking());
    EXPECT_TRUE(probe.cursor->isBlinkOn());
}

TEST_F(BlinkingCursorTest, ACursorLeftAloneRestsShownUntilActivity)
{
    Probe probe(1);
    // Activity before the rest is due puts it off.
    clock.advance(9s);
    probe.cursor->noteActivity();
    clock.advance(9s);
    EXPECT_TRUE(probe.cursor->isBlinking());
    EXPECT_FALSE(probe.cursor->isResting());
    // Caught off when the rest begins: shown, and the shared timer stops.
    while (probe.cursor->isBlinkOn())
        clock.advance(530ms);
    // The loop above ends with the cursor off, so being shown afterwards must come from the rest.
    // By now at least 11 s have passed since the last activity.
    clock.advance(2s);
    EXPECT_TRUE(probe.cursor->isResting());
    EXPECT_TRUE(probe.cursor->isBlinkOn());
    EXPECT_FALSE(probe.cursor->isBlinking());
    EXPECT_FALSE(SharedBlinkTimer::shared().isRunning());
    const int repaints = probe.repaints;
    clock.advance(60s);
    EXPECT_EQ(probe.repaints, repaints);
    // The next activity blinks again from shown.
    probe.cursor->noteActivity();
    EXPECT_TRUE(probe.cursor->isBlinking());
    EXPECT_TRUE(probe.cursor->isBlinkOn());
    clock.advance(530ms);
    EXPECT_FALSE(probe.cursor->isBlinkOn());
    // A hidden cursor shown again after a rest stays at rest until activity.
    clock.advance(11s);
    ASSERT_TRUE(probe.cursor->isResting());
    probe.cursor->setVisible(false);
    probe.cursor->setVisible(true);
    EXPECT_FALSE(probe.cursor->isBlinking());
    EXPECT_TRUE(probe.cursor->isBlinkOn());
}
