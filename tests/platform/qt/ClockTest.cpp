/*
 * Tests the scheduling of ManualClock and SystemClock and the hold a TaskHandle has on its task.
 * With ManualClock, advance() moves the time and runs what falls due, so exact run times can be
 * compared; with SystemClock the tests run the event loop through test::waitUntil. Cancelling,
 * reassigning or dropping a handle stops its task, while a detached one-shot task still runs.
 */
#include "platform/qt/Clock.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantile;
using namespace std::chrono_literals;

TEST(ClockTest, ManualClockRunsDueTasksInTimeOrderAtTheirOwnTime)
{
    ManualClock clock;
    std::vector<std::pair<int, Clock::TimePoint>> ran;
    const auto start = clock.now();
    auto late = clock.schedule(500ms, [&] { ran.push_back({2, clock.now()}); });
    auto early = clock.schedule(300ms, [&] { ran.push_back({1, clock.now()}); });
    TaskHandle chained;
    auto parent = clock.schedule(100ms, [&] {
        ran.push_back({0, clock.now()});
        chained = clock.schedule(100ms, [&] { ran.push_back({9, clock.now()}); });
    });
    // Reaches the parent at 100 ms and the task it schedules while running, due at 200 ms, so
    // advance must pick up work added on the way. The early task, due at 300 ms, is one
    // millisecond short.
    clock.advance(299ms);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], std::make_pair(0, start + 100ms));
    EXPECT_EQ(ran[1], std::make_pair(9, start + 200ms));
    EXPECT_TRUE(early.isPending());
    clock.advance(1s);
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_EQ(ran[2].first, 1);
    EXPECT_EQ(ran[3].first, 2);
    EXPECT_FALSE(late.isPending());
    // 299 ms and 1 s add up to 1299 ms: the clock goes on to the end of the advance and does not
    // stop at the last task, at 500 ms.
    EXPECT_EQ(clock.now(), start + 1299ms);
}

TEST(ClockTest, ReassigningOrDroppingAHandleCancelsAndReleasesTheBlock)
{
    ManualClock clock;
    int saves = 0;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> capturedWeak = captured;
    TaskHandle debounce = clock.schedule(300ms, [&saves, captured] { ++saves; });
    // From here on the task's block holds the only strong reference, so the weak pointer tells
    // whether the block was destroyed.
    captured.reset();
    debounce = clock.schedule(300ms, [&] { ++saves; }); // a new change cancels the pending save
    EXPECT_TRUE(capturedWeak.expired()) << "a cancelled block keeps its captures alive";
    {
        TaskHandle dropped = clock.schedule(10ms, [&] { saves += 100; });
    }
    TaskHandle detached = clock.schedule(10ms, [&] { saves += 10; });
    detached.detach();
    clock.advance(1s);
    // 1 from the second save and 10 from the detached task. The replaced save would make it 12,
    // the dropped task 111.
    EXPECT_EQ(saves, 11);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ClockTest, SystemClockRunsOnTheEventLoopAndCancelWorks)
{
    SystemClock clock;
    int ran = 0;
    auto kept = clock.schedule(1ms, [&] { ran += 1; });
    auto cancelled = clock.schedule(1ms, [&] { ran += 10; });
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isPending());
    ASSERT_TRUE(test::waitUntil([&] { return !kept.isPending(); }));
    // The condition never holds, so this only keeps the event loop running up to the limit and
    // gives the cancelled task its chance to run.
    test::waitUntil([] { return false; }, 20);
    EXPECT_EQ(ran, 1);
}

TEST(ClockTest, SharedClockCanBeReplacedForATest)
{
    ManualClock manual;
    {
        ScopedClock scope(manual);
        EXPECT_EQ(&Clock::shared(), &manual);
    }
    EXPECT_NE(&Clock::shared(), &manual);
}

TEST(ClockTest, RepeatingTaskStepsOnTheTestClockUntilStopped)
{
    ManualClock clock;
    const auto start = clock.now();
    std::vector<Clock::TimePoint> steps;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> capturedWeak = captured;
    TaskHandle pulse = clock.scheduleRepeating(100ms, [&, captured] { steps.push_back(clock.now()); });
    captured.reset();
    clock.advance(350ms);
    // 350 ms hold three steps, at 100, 200 and 300 ms; the fourth would be due at 400 ms.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0], start + 100ms);
    EXPECT_EQ(steps[2], start + 300ms);
    EXPECT_TRUE(pulse.isPending());

    pulse.cancel();
    EXPECT_TRUE(capturedWeak.expired()) << "a stopped task keeps its captures alive";
    clock.advance(1s);
    EXPECT_EQ(steps.size(), 3u);
    EXPECT_EQ(clock.pendingCount(), 0u) << "a stopped task leaves a timer behind";
}

TEST(ClockTest, RepeatingTaskStopsWhenItsHandleGoesOrFromInsideItsBlock)
{
    ManualClock clock;
    int dropped = 0, detached = 0, replaced = 0, replacement = 0, selfStopped = 0;
    {
        TaskHandle handle = clock.scheduleRepeating(10ms, [&] { ++dropped; });
    }
    TaskHandle detachedHandle = clock.scheduleRepeating(10ms, [&] { ++detached; });
    // Unlike a one-shot task, a repeating one stops when detached, or it would run on with no
    // handle left to cancel it.
    detachedHandle.detach();
    TaskHandle blink = clock.scheduleRepeating(10ms, [&] { ++replaced; });
    blink = clock.scheduleRepeating(20ms, [&] { ++replacement; });
    // Declared before it is assigned so that the block can reach the handle by reference and
    // cancel it during its third run.
    TaskHandle dots;
    dots = clock.scheduleRepeating(10ms, [&] {
        if (++selfStopped == 3)
            dots.cancel();
    });
    clock.advance(100ms);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(detached, 0);
    EXPECT_EQ(replaced, 0);
    // 100 / 20 gives five runs, and the one due exactly at the end of the advance counts.
    EXPECT_EQ(replacement, 5);
    EXPECT_EQ(selfStopped, 3);
    EXPECT_FALSE(dots.isPending());
    blink.cancel();
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ClockTest, RepeatingTaskWithZeroIntervalStillLetsTimeAdvance)
{
    ManualClock clock;
    int steps = 0;
    TaskHandle busy = clock.scheduleRepeating(0ms, [&] { ++steps; });
    clock.advance(10ms);
    // A zero interval acts like one millisecond. Taken literally, the next run would always be due
    // at the same instant and advance would never finish.
    EXPECT_EQ(steps, 10);
}

TEST(ClockTest, RepeatingTaskRunsOnTheSystemClockAndStops)
{
    SystemClock clock;
    int steps = 0;
    TaskHandle tick = clock.scheduleRepeating(1ms, [&] { ++steps; });
    ASSERT_TRUE(test::waitUntil([&] { return steps >= 3; }));
    tick.cancel();
    const int atStop = steps;
    test::waitUntil([] { return false; }, 20);
    EXPECT_EQ(steps, atStop);
}
