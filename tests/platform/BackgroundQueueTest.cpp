#include "platform/BackgroundQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vantile;

TEST(BackgroundQueueTest, RunsBlocksSideBySideAndWaitsForAllOfThem)
{
    std::atomic<int> running{0}, most{0}, finished{0};
    constexpr int kBlocks = 24;
    for (int i = 0; i < kBlocks; ++i) {
        BackgroundQueue::async([&] {
            const int now = ++running;
            for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            --running;
            ++finished;
        });
    }
    BackgroundQueue::waitUntilIdle();
    EXPECT_EQ(finished.load(), kBlocks);
    EXPECT_GE(most.load(), 2) << "blocks ran side by side";
    EXPECT_LE(most.load(), int(BackgroundQueue::threadCount()));
}
