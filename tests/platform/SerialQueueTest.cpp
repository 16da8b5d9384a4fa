/*
 * Exercises SerialQueue from several threads: queued blocks, blocking sync calls, blocks lent to
 * the caller's thread, destruction from within, and read sources on a pipe. Promises and shared
 * futures act as gates that hold the queue in a known state while the test adds work or asks for a
 * loan. Plain variables written by blocks rely on the queue running one block at a time, and are
 * read after a sync, a join or the queue's destruction. Locals captured by reference must outlive
 * the blocks that use them.
 */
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
    // Has no lock: the queue's blocks are its sole writers, and it is read after the queue is
    // gone. It is declared outside the scope so that it outlives the blocks drained by the
    // destructor.
    std::vector<int> seen;
    {
        SerialQueue queue("com.vantile.test.order");
        // Each producer's own blocks must stay in its order.
        std::vector<std::thread> producers;
        producers.reserve(4);
        for (int p = 0; p < 4; ++p)
            producers.emplace_back([&, p] {
                // The value packs producer and index: p = 2, i = 37 gives 20037, and / and % by
                // 10000 give them back. Indexes stay below 1000, so producers cannot collide.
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
        // Strictly greater also catches a block that ran twice; starting at -1 lets index 0 pass.
        // Order between producers is left open.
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
        // Blocks while the flag is still false and returns at once if it is already true, so the
        // notify cannot be missed. The flag must be stored before notify_one().
        syncAsked.wait(false);
        earlierDone = true;
    });
    bool ranOnQueue = false;
    bool sawEarlier = false;
    syncAsked = true;
    syncAsked.notify_one();
    // The lambda may write plain bools because sync() returns after it has run.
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
    // The outer sync succeeds while the inner one, asked for on the queue's own thread, must
    // return false. `accepted` starts true so that an inner call that was never made would not
    // pass.
    ASSERT_TRUE(queue.sync([&] { accepted = queue.sync([&] { innerRan = true; }); }));
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(innerRan);
    // The refusal is also logged, exactly once.
    EXPECT_EQ(capture.records("SerialQueue").size(), 1u);
}

TEST(SerialQueueTest, ThreadCarriesTheLabelCutTo15Characters)
{
    SerialQueue queue("com.vantile.pty.read.0123");
    char name[32] = {};
    queue.sync([&] { pthread_getname_np(pthread_self(), name, sizeof name); });
    // Linux allows 16 bytes for a thread name including the terminating null, which leaves these
    // 15 characters; label() keeps the full text.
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
    // release() runs as the block is built, so from here the block owns the queue and deletes it
    // on the queue's own thread.
    raw->async([q = queue.release()] { delete q; });
    // Has to be queued before the gate opens: after that `raw` may point to a deleted queue. It
    // sits behind the deleting block, so it proves that the rest still runs.
    raw->async([&] { lastRan.set_value(); });
    open.set_value();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

// A block lent to an idle queue runs on the caller's thread as the queue's
// own; a queue with work (running or queued) refuses, and nothing it is given
// meanwhile starts before the lent block ends.
TEST(SerialQueueTest, RunHereIfIdleRunsOnTheCallerOnlyWhenTheQueueHasNothingElse)
{
    SerialQueue queue("com.vantile.test.lend");
    bool onCaller = false;
    bool current = false;
    ASSERT_TRUE(queue.runHereIfIdle([&] {
        onCaller = true;
        current = queue.isCurrent() && SerialQueue::current() == &queue;
        // Nested: the queue is taken.
        EXPECT_FALSE(queue.runHereIfIdle([] { ADD_FAILURE() << "ran while lent"; }));
    }));
    EXPECT_TRUE(onCaller);
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(SerialQueue::current(), nullptr);

    // A running block, then one queued behind it: refused both times.
    std::promise<void> release;
    auto gate = release.get_future().share();
    std::promise<void> started;
    queue.async([&started, gate] {
        started.set_value();
        gate.wait();
    });
    // Waits until the block is running, not merely queued, before asking for the loan.
    started.get_future().wait();
    EXPECT_FALSE(queue.runHereIfIdle([] { ADD_FAILURE() << "ran beside a running block"; }));
    std::atomic<bool> queuedRan{false};
    queue.async([&] { queuedRan = true; });
    release.set_value();
    EXPECT_TRUE(test::eventually([&] { return queuedRan.load(); }));

    // While lent, a block given from another thread waits for the loan.
    std::atomic<bool> lentDone{false};
    std::atomic<bool> afterSawLentDone{false};
    std::promise<void> afterRan;
    // Retried because the queue may not count as idle the moment `queuedRan` turns true. A refused
    // attempt does not run the block, so the promise inside is set once.
    ASSERT_TRUE(test::eventually([&] {
        return queue.runHereIfIdle([&] {
            // Joining inside the loan works because async() returns without waiting for its block,
            // which cannot start until the loan ends.
            std::thread([&] {
                queue.async([&] {
                    afterSawLentDone = lentDone.load();
                    afterRan.set_value();
                });
            }).join();
            // Gives the queue's thread time to start the block too early, in which case it would
            // find `lentDone` still false.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            lentDone = true;
        });
    }));
    EXPECT_EQ(afterRan.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(afterSawLentDone);
}

// Blocks lent and blocks queued from several threads never overlap.
TEST(SerialQueueTest, LentAndQueuedBlocksNeverRunTogether)
{
    SerialQueue queue("com.vantile.test.lendmix");
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    long total = 0; // guarded by the queue alone
    const auto work = [&] {
        // fetch_add returns the count before the addition, so anything but 0 means another block
        // was inside at the same moment.
        if (inside.fetch_add(1) != 0)
            ++overlaps;
        ++total;
        inside.fetch_sub(1);
    };
    std::atomic<int> lent{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Alternates by index, with odd and even threads out of step: each thread queues
                // 1000 blocks and lends 1000, which makes the 4000 loans and 8000 runs checked
                // below.
                if ((t + i) % 2 != 0) {
                    queue.async(work);
                    continue;
                }
                // A refusal means the queue had work, so the thread yields and tries again until
                // its block has run.
                while (!queue.runHereIfIdle(work))
                    std::this_thread::yield();
                ++lent;
            }
        });
    for (auto& thread : threads)
        thread.join();
    // Lets the blocks still queued finish, so that `total` can be read without a lock.
    queue.sync([] {});
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(total, 8000);
    EXPECT_EQ(lent.load(), 4000);
}

TEST(SerialQueueTest, DestroyedFromALentBlockFinishesTheRestWithoutDeadlock)
{
    auto queue = std::make_unique<SerialQueue>("com.vantile.test.lendself");
    std::promise<void> lastRan;
    auto done = lastRan.get_future();
    SerialQueue* raw = queue.get();
    auto future = std::async(std::launch::async, [&] {
        return raw->runHereIfIdle([&] {
            // The block is queued from another thread during the loan and joined first, so it is
            // certainly waiting when the queue is destroyed on the next line.
            std::thread([&] { raw->async([&] { lastRan.set_value(); }); }).join();
            queue.reset();
        });
    });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // runHereIfIdle() must still return true although the queue was destroyed inside its own
    // block.
    EXPECT_TRUE(future.get());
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
            // A second run would throw here, as a promise can be set once.
            cancelled.set_value();
        });
    ASSERT_EQ(::write(pipe.fds[1], "early", 5), 5); // waits for resume
    // The source starts suspended; "early" stays in the pipe until now. The 5 and 14 bytes add up
    // to the 19 awaited below, read at most 4 at a time.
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
    // The repeated cancel must have no effect, as the count of 1 below confirms.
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
    // Declared before it is assigned because the handler captures it by reference. No event can
    // arrive until resume(), when it is already set.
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
    // With the write end closed the read end stays readable at end of file, so a source that was
    // still live would fire again and raise `events` above 1.
    pipe.close(1); // hang-up wakes the source
    EXPECT_TRUE(test::eventually([&] { return cancels != 0; }));
    // A turn of the queue after the cancel, giving a stray second event or cancel time to be
    // counted.
    queue.sync([] {});
    EXPECT_EQ(events, 1);
    EXPECT_EQ(cancels, 1);
}
