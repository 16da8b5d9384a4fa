#include "sessions/CommitBudget.h"

#include "platform/qt/Clock.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantile;
using namespace std::chrono_literals;

// Commits run at once while the frame period has time; past the budget they
// wait for the next period in the order they came, a committer that asks
// again keeping its place, and a period always runs at least one.
TEST(CommitBudgetTest, SharesEachFrameAndDefersTheRestInOrder)
{
    static_assert(CommitBudget::kFramePeriod == 16ms && CommitBudget::kFrameBudget == 5ms);
    ManualClock clock;
    ScopedClock scope(clock);
    CommitBudget budget;
    std::string ran;
    std::chrono::microseconds cost = 3ms;
    budget.setMeter([&](const std::function<void()>& commit) {
        commit();
        return cost;
    });
    const auto commit = [&](char name) { return [&ran, name] { ran.push_back(name); }; };
    int a, b, c, d;

    budget.run(&a, commit('a'));
    budget.run(&b, commit('b')); // 3 ms used: still time left
    budget.run(&c, commit('c')); // 6 ms used: waits
    budget.run(&d, commit('d'));
    budget.run(&c, commit('C')); // asks again: keeps its place, the newer commit runs
    budget.run(&a, commit('A')); // others wait: behind them
    EXPECT_EQ(ran, "ab");
    EXPECT_EQ(budget.waitingCount(), 3u);

    clock.advance(15ms);
    EXPECT_EQ(ran, "ab") << "the period is not over";
    clock.advance(1ms); // 3 ms, 6 ms, then the rest waits
    EXPECT_EQ(ran, "abCd");
    clock.advance(16ms);
    EXPECT_EQ(ran, "abCdA");
    EXPECT_EQ(budget.waitingCount(), 0u);

    cost = 10ms; // one commit above the whole budget
    clock.advance(16ms);
    budget.run(&a, commit('x'));
    budget.run(&b, commit('y'));
    EXPECT_EQ(ran, "abCdAx");
    clock.advance(16ms);
    EXPECT_EQ(ran, "abCdAxy");
    EXPECT_EQ(budget.waitingCount(), 0u);

    // The committer typed into goes at once, whatever the budget, for a while.
    budget.run(&a, commit('1')); // the period's budget went to 'y': waits
    budget.prefer(&c);
    budget.run(&c, commit('2'));
    EXPECT_EQ(ran, "abCdAxy2");
    clock.advance(CommitBudget::kPreferredFor);
    EXPECT_EQ(ran, "abCdAxy21");
    budget.run(&a, commit('3')); // a new period: runs, and uses it up
    budget.run(&c, commit('4'));
    EXPECT_EQ(ran, "abCdAxy213") << "no longer preferred: waits for the next period";
    clock.advance(16ms);
    EXPECT_EQ(ran, "abCdAxy2134");
}
