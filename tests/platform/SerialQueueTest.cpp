#include "platform/Log.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <pthread.h>
#include <thread>
#include <vector>

using namespace vantile;

TEST(SerialQueueTest, AsyncRunsInSubmissionOrderFromManyThreads)
{
    std::vector<int> seen;
    {
        SerialQueue queue("com.vantile.test.order");
        // Each producer's own blocks must stay in its order.
        std::vector<std::thread> producers;
        for (int p = 0; p < 4; ++p)
            producers.emplace_back([&, p] {
                for (int i = 0; i < 1000; ++i)
                    queue.async([&seen, p, i] { seen.push_back(p * 10000 + i); });
            });
        for (auto& t : producers)
            t.join();
    } // the destructor drains
    ASSERT_EQ(seen.size(), 4000u);
    int last[4] = {-1, -1, -1, -1};
    for (int value : seen) {
        const int p = value / 10000, i = value % 10000;
        EXPECT_GT(i, last[p]);
        last[p] = i;
    }
}

TEST(SerialQueueTest, SyncWaitsForEarlierBlocksAndRunsOnTheQueue)
{
    SerialQueue queue("com.vantile.test.sync");
    std::atomic<bool> earlierDone{false};
    std::promise<void> release;
    auto gate = release.get_future().share();
    queue.async([&] {
        gate.wait();
        earlierDone = true;
    });
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.set_value();
    });
    bool ranOnQueue = false;
    bool sawEarlier = false;
    EXPECT_TRUE(queue.sync([&] {
        ranOnQueue = queue.isCurrent() && SerialQueue::current() == &queue;
        sawEarlier = earlierDone.load();
    }));
    releaser.join();
    EXPECT_TRUE(ranOnQueue);
    EXPECT_TRUE(sawEarlier);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(SerialQueue::current(), nullptr);
}

TEST(SerialQueueTest, SyncOnItsOwnQueueIsRefusedNotDeadlocked)
{
    LogCapture capture;
    SerialQueue queue("com.vantile.test.reentrant");
    bool innerRan = false;
    bool accepted = true;
    ASSERT_TRUE(queue.sync([&] { accepted = queue.sync([&] { innerRan = true; }); }));
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(innerRan);
    EXPECT_EQ(capture.records("SerialQueue").size(), 1u);
}

TEST(SerialQueueTest, ThreadCarriesTheLabelCutTo15Characters)
{
    SerialQueue queue("com.vantile.pty.read.0123");
    char name[32] = {};
    queue.sync([&] { pthread_getname_np(pthread_self(), name, sizeof name); });
    EXPECT_STREQ(name, "com.vantile.pty");
    EXPECT_EQ(queue.label(), "com.vantile.pty.read.0123");
}

TEST(SerialQueueTest, DestroyedFromItsOwnBlockFinishesTheRestWithoutDeadlock)
{
    auto queue = std::make_unique<SerialQueue>("com.vantile.test.self");
    std::promise<void> lastRan;
    auto done = lastRan.get_future();
    std::promise<void> open;
    auto gate = open.get_future().share();
    SerialQueue* raw = queue.get();
    raw->async([gate] { gate.wait(); }); // hold the queue until every block is in
    raw->async([q = queue.release()] { delete q; });
    raw->async([&] { lastRan.set_value(); });
    open.set_value();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}
