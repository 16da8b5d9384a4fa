/*
 * Tests when a terminal view sticks to the end of its output and when it stays where the user
 * scrolled. ScrollLock turns a distance from the end into a lock with two thresholds.
 * OutputFollowState compares each Snapshot with the one before and returns Actions for the caller
 * to carry out, so its first observe only sets the starting point. ScrollCoalescer then turns many
 * follow requests into one scroll, run by a clock that the test advances by hand.
 */
#include "output/OutputFollowState.h"
#include "output/ScrollCoalescer.h"
#include "output/ScrollLock.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vantile;
using Actions = OutputFollowState::Actions;
using Snapshot = OutputFollowState::Snapshot;

namespace {

// A height has to be set before distances mean anything: without a valid one the lock does not
// change.
constexpr double kViewport = 300;
// The anchor's lower edge when the view is scrolled `up` points from the very
// end (d = -10 there, the rows' inset).
double bottomWhenScrolledUp(double up)
{
    // At 0 this gives 290, that is 10 above the viewport's lower edge. At 40 it gives 330, or 30
    // below it.
    return kViewport - 10 + up;
}

Actions follow()
{
    Actions a;
    a.followToBottom = true;
    return a;
}

} // namespace

TEST(ScrollLock, DistancesFromTheEnd)
{
    // The lock has a dead band. An unlocked view locks only when scrolled up more than 40, and a
    // locked one releases only below 18; between them the earlier state stays, which is why 29
    // appears twice with different results. Without the band, small movements around one threshold
    // would flip the lock back and forth.
    const struct {
        double up;
        bool startLocked;
        bool expected;
    } cases[] = {
        {0, false, false},
        {0, true, false},
        {17, true, false},
        {17.9, true, false},
        {18, true, true},
        {18, false, false},
        {29, true, true},
        {29, false, false},
        {40, true, true},
        {40, false, false},
        {40.1, false, true},
        {41, false, true},
        {500, false, true},
        // Output shorter than the viewport: the end lies above the viewport's bottom.
        {-200, true, false},
        {-200, false, false},
    };
    for (const auto& c : cases) {
        ScrollLock lock;
        // The starting state is part of the input, since inside the band the result depends on it.
        lock.setLocked(c.startLocked);
        lock.setViewportHeight(kViewport);
        lock.updateScrollLock(bottomWhenScrolledUp(c.up));
        EXPECT_EQ(lock.isLocked(), c.expected) << "up " << c.up << " from " << c.startLocked;
    }
}

TEST(ScrollLock, NothingWithoutAViewportHeight)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative and NaN heights must all be refused. NaN needs its own case because every
    // ordered comparison with it is false.
    for (double height : {0.0, -5.0, nan}) {
        for (bool locked : {false, true}) {
            ScrollLock lock;
            lock.setLocked(locked);
            lock.setViewportHeight(height);
            // The distances are chosen to flip the lock if the height were accepted: far above the
            // end for an unlocked view, well within it for a locked one. So an unchanged lock
            // shows that nothing was decided.
            EXPECT_FALSE(lock.updateScrollLock(locked ? -1000 : 1000));
            EXPECT_EQ(lock.isLocked(), locked);
        }
    }
    EXPECT_EQ(ScrollLock::decide(nan, kViewport), std::nullopt);
}

TEST(OutputFollowState, WhichChangesFollow)
{
    Snapshot base;
    base.committedLineCount = 1000;
    base.lastLineID = 5000;
    base.screenLineCount = 24;
    base.scrollbackRevision = 7;
    base.inlineRegionRevision = 3;
    // Each call copies base and changes one aspect, so a follow can be traced to that field alone.
    auto with = [&](auto change, bool alt) {
        Snapshot s = base;
        s.isAlternateScreen = alt;
        change(s);
        return s;
    };
    // The two result columns apply to an unlocked view. Commits follow on the normal screen only,
    // while changes to screen rows or to either revision follow on both. The second case moves
    // just the last line's ID, since at the cap the count stays at 1000 and could not reveal a
    // commit.
    const struct {
        const char* name;
        void (*change)(Snapshot&);
        bool followsNormal;
        bool followsAlt;
    } cases[] = {
        {"a commit", [](Snapshot& s) { s.committedLineCount += 1, s.lastLineID = 5001; }, true, false},
        {"a commit at the line cap (count unchanged)", [](Snapshot& s) { s.lastLineID = 5001; }, true, false},
        {"lines cleared", [](Snapshot& s) { s.committedLineCount = 0, s.lastLineID.reset(); }, true, false},
        {"screen rows", [](Snapshot& s) { s.screenLineCount = 25; }, true, true},
        {"scrollback revision", [](Snapshot& s) { s.scrollbackRevision += 1; }, true, true},
        {"in-place revision", [](Snapshot& s) { s.inlineRegionRevision += 1; }, true, true},
        {"nothing", [](Snapshot&) {}, false, false},
    };
    for (const auto& c : cases) {
        for (bool alt : {false, true}) {
            for (bool locked : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << " alt " << alt << " locked " << locked);
                OutputFollowState state;
                state.setPromptNavTarget(3);
                // The target is set before this first observe, and the starting snapshot must
                // neither follow nor clear it.
                EXPECT_EQ(state.observe(with([](Snapshot&) {}, alt)), Actions{}) << "first showing does nothing";
                state.setViewportHeight(kViewport);
                // 100 is beyond the locking distance of 40, and 0 is the very end.
                state.updateScrollLock(bottomWhenScrolledUp(locked ? 100 : 0));
                ASSERT_EQ(state.isScrollLocked(), locked);
                const bool expected = !locked && (alt ? c.followsAlt : c.followsNormal);
                EXPECT_EQ(state.observe(with(c.change, alt)).followToBottom, expected);
                // Only a followed commit clears the prompt target.
                const bool commit = c.followsNormal && !c.followsAlt;
                EXPECT_EQ(state.promptNavTarget().has_value(), !(commit && expected));
                // The live line follows like a commit.
                EXPECT_EQ(state.observeCurrentLineChange().followToBottom, !locked && !alt);
            }
        }
    }
}

TEST(OutputFollowState, FollowsAtTheLineCap)
{
    // 1000 lines kept: every commit trims one, the count never moves.
    OutputFollowState state;
    state.setSearchActive(true);
    Snapshot s;
    s.committedLineCount = 1000;
    s.lastLineID = 999;
    state.observe(s);
    for (int i = 0; i < 50; ++i) {
        // Only the ID moves; the count stays at 1000 throughout, so a comparison of counts would
        // stop following here.
        s.lastLineID = *s.lastLineID + 1;
        const Actions a = state.observe(s);
        EXPECT_TRUE(a.followToBottom) << i;
        EXPECT_TRUE(a.refreshSearch) << "an open search re-runs, its indices name other lines now";
    }
    state.setSearchActive(false);
    s.lastLineID = *s.lastLineID + 1;
    // The commit is the same kind as in the loop, so the closed search is the only thing that
    // stops the refresh.
    EXPECT_FALSE(state.observe(s).refreshSearch);
}

TEST(OutputFollowState, ANewFrameOfRowsRedrawnInPlaceRerunsAnOpenSearch)
{
    OutputFollowState state;
    Snapshot s;
    s.inlineRegionRevision = 1;
    state.observe(s);
    // Opened after the first snapshot, so the refresh below comes from the new revision.
    state.setSearchActive(true);
    s.inlineRegionRevision = 2;
    EXPECT_TRUE(state.observe(s).refreshSearch);
    EXPECT_FALSE(state.observe(s).refreshSearch) << "the same frame";
    state.setSearchActive(false);
    s.inlineRegionRevision = 3;
    EXPECT_FALSE(state.observe(s).refreshSearch);
}

TEST(OutputFollowState, PromptTargetSurvivesOnlyWhileLocked)
{
    OutputFollowState state;
    state.setViewportHeight(kViewport);
    Snapshot s;
    state.observe(s);
    // 41 is just past the distance at which an unlocked view locks.
    state.updateScrollLock(bottomWhenScrolledUp(41));
    ASSERT_TRUE(state.isScrollLocked());
    state.setPromptNavTarget(2);
    for (int i = 1; i <= 3; ++i) {
        s.committedLineCount = std::size_t(i);
        s.lastLineID = i;
        // Compares the whole Actions value, so a locked view must ask for nothing at all, not
        // merely skip the follow.
        EXPECT_EQ(state.observe(s), Actions{});
        EXPECT_EQ(state.promptNavTarget(), 2);
    }
    // 17 is just under the release distance. Releasing the lock does not clear the target by
    // itself; the next followed commit does.
    state.updateScrollLock(bottomWhenScrolledUp(17));
    ASSERT_FALSE(state.isScrollLocked());
    s.committedLineCount = 4;
    s.lastLineID = 4;
    EXPECT_EQ(state.observe(s), follow());
    EXPECT_EQ(state.promptNavTarget(), std::nullopt);
}

TEST(OutputFollowState, PromptJumps)
{
    // A target is usable from 0 up to lineCount - 1, so 10 of 10 lines is already out of range. A
    // usable one scrolls to that line and locks the view. An unusable one goes to the end instead
    // and releases the lock. On the alternate screen the request does nothing and the lock stays
    // as it was.
    const struct {
        const char* name;
        std::optional<long long> target;
        std::size_t lineCount;
        bool alt;
        bool startLocked;
        Actions expected;
        bool locked;
    } cases[] = {
        {"valid target", 4, 10, false, false,
         [] {
             Actions a;
             a.scrollLineToTop = 4;
             return a;
         }(),
         true},
        {"first line", 0, 1, false, true,
         [] {
             Actions a;
             a.scrollLineToTop = 0;
             return a;
         }(),
         true},
        {"no target", std::nullopt, 10, false, true,
         [] {
             Actions a;
             a.animateToBottom = true;
             return a;
         }(),
         false},
        {"negative", -1, 10, false, true,
         [] {
             Actions a;
             a.animateToBottom = true;
             return a;
         }(),
         false},
        {"trimmed away", 10, 10, false, true,
         [] {
             Actions a;
             a.animateToBottom = true;
             return a;
         }(),
         false},
        {"alternate screen", 4, 10, true, false, Actions{}, false},
        {"alternate screen keeps the lock", 4, 10, true, true, Actions{}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutputFollowState state;
        Snapshot s;
        s.isAlternateScreen = c.alt;
        // The state learns of the alternate screen only through a snapshot, so this has to come
        // before the jump.
        state.observe(s);
        state.setViewportHeight(kViewport);
        state.updateScrollLock(bottomWhenScrolledUp(c.startLocked ? 100 : 0));
        state.setPromptNavTarget(c.target);
        EXPECT_EQ(state.requestPromptJump(c.lineCount), c.expected);
        EXPECT_EQ(state.isScrollLocked(), c.locked);
        if (c.expected.scrollLineToTop) {
            // Output arriving while the jump animates leaves the view where it goes.
            s.committedLineCount = 1;
            s.lastLineID = 1;
            EXPECT_FALSE(state.observe(s).followToBottom);
            EXPECT_FALSE(state.observeCurrentLineChange().followToBottom);
            EXPECT_EQ(state.promptNavTarget(), c.target);
        }
    }
}

TEST(OutputFollowState, CapsuleClearsLockAndTarget)
{
    OutputFollowState state;
    state.observe(Snapshot{});
    state.setPromptNavTarget(3);
    ASSERT_TRUE(state.requestPromptJump(5).scrollLineToTop.has_value());
    Actions expected;
    expected.animateToBottom = true;
    EXPECT_EQ(state.pressScrollToBottom(), expected);
    EXPECT_FALSE(state.isScrollLocked());
    EXPECT_EQ(state.promptNavTarget(), std::nullopt);
}

TEST(OutputFollowState, AlternateScreenFocusesOnlyTheActivePane)
{
    for (bool active : {false, true}) {
        OutputFollowState state;
        state.setActive(active);
        Snapshot s;
        s.isAlternateScreen = true;
        // Focus is asked for on the change from normal to alternate screen, not for being there.
        // Hence the test leaves the alternate screen and enters it again, and leaving asks for
        // nothing.
        EXPECT_FALSE(state.observe(s).focusTerminal) << "already there when first shown";
        s.isAlternateScreen = false;
        EXPECT_FALSE(state.observe(s).focusTerminal);
        s.isAlternateScreen = true;
        EXPECT_EQ(state.observe(s).focusTerminal, active);
    }
}

TEST(ScrollCoalescer, ABurstEndsInOneScroll)
{
    // Declared before the coalescer, so the clock is still alive when the coalescer is destroyed.
    ManualClock clock;
    ScopedClock scoped(clock);
    int scrolls = 0;
    ScrollCoalescer coalescer([&] { ++scrolls; });
    OutputFollowState state;
    Snapshot s;
    state.observe(s);
    auto apply = [&](const Actions& a) {
        if (a.followToBottom)
            coalescer.request();
    };
    // Each round asks to follow twice, once for the commit and once for the live line, so 400
    // requests reach the coalescer.
    for (int i = 1; i <= 200; ++i) {
        s.committedLineCount = std::size_t(i);
        s.lastLineID = i;
        apply(state.observe(s));
        apply(state.observeCurrentLineChange());
    }
    EXPECT_EQ(scrolls, 0) << "nothing scrolls inside the burst";
    // Further requests join the scroll already waiting instead of queueing their own.
    EXPECT_EQ(clock.pendingCount(), 1u);
    // Advancing by zero is enough: the scroll waits for the clock's next turn, not for a delay.
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(scrolls, 1);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(scrolls, 1);
    // A new request after the burst has run is scheduled afresh, so cancel has something to drop
    // here.
    coalescer.request();
    coalescer.cancel();
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(scrolls, 1) << "a cancelled scroll does nothing";
}
