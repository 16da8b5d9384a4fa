#include "platform/BackgroundQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace vantile;

// Blocks submitted together run side by side: each of the first two waits
// for the other to start, which only threads of their own let happen.
TEST(BackgroundQueueTest, RunsBlocksSideBySideAndWaitsForAllOfThem)
{
    ASSERT_GE(BackgroundQueue::threadCount(), 2u);
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    std::atomic<int> metEachOther{0}, finished{0};
    constexpr int kBlocks = 24;
    for (int i = 0; i < kBlocks; ++i) {
        BackgroundQueue::async([&, i] {
            if (i < 2) {
                std::unique_lock lock(mutex);
                ++started;
                changed.notify_all();
                if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return started >= 2; }))
                    ++metEachOther;
            }
            ++finished;
        });
    }
    BackgroundQueue::waitUntilIdle();
    EXPECT_EQ(finished.load(), kBlocks);
    EXPECT_EQ(metEachOther.load(), 2);
}
