#include "platform/SerialQueue.h"
#include "platform/Log.h"

#include "common/Eventually.h"
#include "common/Pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vantile;

TEST(SerialQueueTest, AsyncRunsInSubmissionOrderFromManyThreads)
{
    std::vector<int> seen;
    {
        SerialQueue queue("com.vantile.test.order");
        // Each producer's own blocks must stay in its order.
        std::vector<std::thread> producers;
        producers.reserve(4);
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
    // The earlier block holds the queue until the sync is asked for, so the
    // sync finds it still running.
    std::atomic<bool> syncAsked{false};
    queue.async([&] {
        syncAsked.wait(false);
        earlierDone = true;
    });
    bool ranOnQueue = false;
    bool sawEarlier = false;
    syncAsked = true;
    syncAsked.notify_one();
    EXPECT_TRUE(queue.sync([&] {
        ranOnQueue = queue.isCurrent() && SerialQueue::current() == &queue;
        sawEarlier = earlierDone.load();
    }));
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

using test::Pipe;

TEST(SerialQueueTest, ReadSourceDeliversOnTheQueueUntilCancelledThenRunsCancelOnce)
{
    Pipe pipe;
    SerialQueue queue("com.vantile.test.source");
    std::mutex mutex;
    std::string received;
    std::atomic<int> cancels{0};
    std::atomic<bool> offQueue{false};
    std::promise<void> cancelled;
    auto source = queue.makeReadSource(
        pipe.fds[0],
        [&] {
            offQueue = offQueue || !queue.isCurrent();
            char buffer[4]; // small on purpose: the source must fire again while data remains
            const ssize_t n = ::read(pipe.fds[0], buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(mutex);
                received.append(buffer, size_t(n));
            }
        },
        [&] {
            ++cancels;
            cancelled.set_value();
        });
    ASSERT_EQ(::write(pipe.fds[1], "early", 5), 5); // waits for resume
    source->resume();
    ASSERT_EQ(::write(pipe.fds[1], " and more text", 14), 14);
    EXPECT_TRUE(test::eventually([&] {
        std::lock_guard lock(mutex);
        return received.size() == 19;
    }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(received, "early and more text");
    }
    source->cancel();
    source->cancel();
    ASSERT_EQ(cancelled.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    ASSERT_EQ(::write(pipe.fds[1], "late", 4), 4);
    queue.sync([] {}); // a turn of the queue: a live source would have read "late"
    std::lock_guard lock(mutex);
    EXPECT_EQ(received, "early and more text");
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(offQueue);
    EXPECT_TRUE(source->isCancelled());
}

TEST(SerialQueueTest, BlocksStillRunWhileASourceWaitsAndCancelFromTheHandlerIsClean)
{
    Pipe pipe;
    SerialQueue queue("com.vantile.test.mixed");
    std::atomic<int> events{0};
    std::atomic<int> cancels{0};
    std::shared_ptr<ReadSource> source;
    source = queue.makeReadSource(
        pipe.fds[0],
        [&] {
            ++events;
            source->cancel(); // as a handler does at end of file
        },
        [&] { ++cancels; });
    source->resume();
    bool ran = false;
    EXPECT_TRUE(queue.sync([&] { ran = true; })); // not starved by the idle source
    EXPECT_TRUE(ran);
    pipe.close(1); // hang-up wakes the source
    EXPECT_TRUE(test::eventually([&] { return cancels != 0; }));
    queue.sync([] {});
    EXPECT_EQ(events, 1);
    EXPECT_EQ(cancels, 1);
}
