#include "platform/ReadAheadSource.h"

#include "common/Eventually.h"
#include "common/Pipe.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vantile;
using test::eventually;
using test::Pipe;

namespace {

// Bytes waiting in the pipe.
int waiting(int fd)
{
    int count = 0;
    return ::ioctl(fd, FIONREAD, &count) == 0 ? count : -1;
}

std::string pattern(std::size_t size)
{
    std::string text(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = char('a' + (i * 7 + i / 251) % 26);
    return text;
}

// What the handlers saw, in order, and on which thread.
struct Record {
    std::mutex mutex;
    std::condition_variable changed;
    std::string received;
    std::vector<std::size_t> batches;
    int ends = 0;
    int endError = -1;
    int cancels = 0;
    bool offQueue = false;
};

} // namespace

// The thread reads on while the queue is busy, stops at the bound, and the
// queue then gets every byte in order, never more than a batch at a time,
// followed by the end once.
TEST(ReadAheadSourceTest, ReadsAheadOfABusyQueueUpToTheBoundThenDeliversInOrderAndEndsOnce)
{
    constexpr std::size_t kBatch = 4096;
    constexpr std::size_t kAhead = 3 * kBatch;
    const std::string flood = pattern(8 * kBatch + 100);
    Pipe pipe{int(flood.size() * 2)};
    SerialQueue queue("com.vantile.test.readahead");

    // The queue is held until the reading thread has filled its bound.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    queue.async([gate] { gate.wait(); });

    Record record;
    auto source = ReadAheadSource::start(
        queue, pipe.fds[0], {.maxBatch = kBatch, .maxAhead = kAhead},
        [&](const char* bytes, std::size_t length) {
            std::lock_guard lock(record.mutex);
            record.offQueue = record.offQueue || !queue.isCurrent();
            record.received.append(bytes, length);
            record.batches.push_back(length);
        },
        [&](int error) {
            std::lock_guard lock(record.mutex);
            record.offQueue = record.offQueue || !queue.isCurrent();
            ++record.ends;
            record.endError = error;
            record.changed.notify_all();
        },
        [&] {
            std::lock_guard lock(record.mutex);
            ++record.cancels;
            record.changed.notify_all();
        });

    ASSERT_EQ(::write(pipe.fds[1], flood.data(), flood.size()), ssize_t(flood.size()));
    pipe.close(1);
    // Read ahead while the queue is held, up to the bound and no further.
    ASSERT_TRUE(eventually([&] { return waiting(pipe.fds[0]) == int(flood.size() - kAhead); }))
        << waiting(pipe.fds[0]) << " bytes still in the pipe";
    {
        std::lock_guard lock(record.mutex);
        EXPECT_TRUE(record.batches.empty());
    }
    release.set_value();

    {
        std::unique_lock lock(record.mutex);
        ASSERT_TRUE(record.changed.wait_for(lock, std::chrono::seconds(10), [&] { return record.ends > 0; }));
        EXPECT_EQ(record.endError, 0);
        EXPECT_TRUE(record.received == flood) << record.received.size() << " bytes of " << flood.size();
        for (std::size_t batch : record.batches)
            EXPECT_LE(batch, kBatch);
    }
    source->cancel();
    queue.sync([] {});
    std::lock_guard lock(record.mutex);
    EXPECT_EQ(record.ends, 1);
    EXPECT_EQ(record.cancels, 1);
    EXPECT_FALSE(record.offQueue);
}

// A small read finding the queue idle is handed on by the reading thread
// itself, as the queue's own block; one finding it busy waits for the
// queue's thread. Either way the bytes come in order.
TEST(ReadAheadSourceTest, ASmallReadReachingAnIdleQueueIsHandedOnWithoutWakingTheQueue)
{
    Pipe pipe;
    SerialQueue queue("com.vantile.test.echo");
    std::mutex mutex;
    std::string received;
    std::vector<std::string> threads;
    bool offQueue = false;
    auto source = ReadAheadSource::start(
        queue, pipe.fds[0], {},
        [&](const char* bytes, std::size_t length) {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard lock(mutex);
            offQueue = offQueue || !queue.isCurrent();
            received.append(bytes, length);
            threads.emplace_back(name);
        },
        [](int) {}, [] {});
    const auto got = [&](const std::string& text) {
        return eventually([&] {
            std::lock_guard lock(mutex);
            return received == text;
        });
    };
    ASSERT_EQ(::write(pipe.fds[1], "a", 1), 1);
    ASSERT_TRUE(got("a"));

    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::promise<void> held;
    queue.async([&held, gate] {
        held.set_value();
        gate.wait();
    });
    held.get_future().wait();
    ASSERT_EQ(::write(pipe.fds[1], "b", 1), 1);
    ASSERT_TRUE(eventually([&] { return waiting(pipe.fds[0]) == 0; }));
    release.set_value();
    ASSERT_TRUE(got("ab"));
    source->cancel();
    queue.sync([] {});
    std::lock_guard lock(mutex);
    EXPECT_FALSE(offQueue);
    EXPECT_EQ(threads, (std::vector<std::string>{"vantile.readahd", "com.vantile.tes"}));
}

// Once cancelled nothing more is handed on, even bytes already read ahead;
// the cancel handler runs once.
TEST(ReadAheadSourceTest, CancelStopsDeliveryOfBytesReadAheadAndRunsTheCancelHandlerOnce)
{
    Pipe pipe;
    SerialQueue queue("com.vantile.test.readahead");
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    queue.async([gate] { gate.wait(); });

    Record record;
    auto source = ReadAheadSource::start(
        queue, pipe.fds[0], {.maxBatch = 64, .maxAhead = 256},
        [&](const char* bytes, std::size_t length) {
            std::lock_guard lock(record.mutex);
            record.received.append(bytes, length);
        },
        [&](int) {
            std::lock_guard lock(record.mutex);
            ++record.ends;
        },
        [&] {
            std::lock_guard lock(record.mutex);
            ++record.cancels;
            record.changed.notify_all();
        });

    ASSERT_EQ(::write(pipe.fds[1], "read ahead", 10), 10);
    ASSERT_TRUE(eventually([&] { return waiting(pipe.fds[0]) == 0; }));
    source->cancel();
    source->cancel();
    release.set_value();
    ASSERT_EQ(::write(pipe.fds[1], "late", 4), 4);
    {
        std::unique_lock lock(record.mutex);
        ASSERT_TRUE(record.changed.wait_for(lock, std::chrono::seconds(10), [&] { return record.cancels > 0; }));
    }
    queue.sync([] {});
    std::lock_guard lock(record.mutex);
    EXPECT_EQ(record.received, "");
    EXPECT_EQ(record.ends, 0);
    EXPECT_EQ(record.cancels, 1);
}

// Paused, nothing is handed on and the thread stops reading at the bound,
// the rest waiting in the descriptor; resumed, every byte follows in order,
// then the end.
TEST(ReadAheadSourceTest, PauseHoldsDeliveryAndReadingAtTheBoundAndResumeHandsOnEverythingInOrder)
{
    constexpr std::size_t kBatch = 1024;
    constexpr std::size_t kAhead = 4 * kBatch;
    const std::string flood = pattern(16 * kBatch + 7);
    Pipe pipe{int(flood.size() * 2)};
    SerialQueue queue("com.vantile.test.readahead");

    Record record;
    std::shared_ptr<ReadAheadSource> source;
    std::unique_lock starting(record.mutex); // the handler reads `source` under it
    source = ReadAheadSource::start(
        queue, pipe.fds[0], {.maxBatch = kBatch, .maxAhead = kAhead},
        [&](const char* bytes, std::size_t length) {
            std::lock_guard lock(record.mutex);
            record.received.append(bytes, length);
            // The consumer falls behind after two batches' worth.
            if (record.received.size() >= 2 * kBatch && !source->isPaused() && record.batches.empty()) {
                record.batches.push_back(record.received.size()); // where it paused
                source->pause();
            }
            record.changed.notify_all();
        },
        [&](int error) {
            std::lock_guard lock(record.mutex);
            ++record.ends;
            record.endError = error;
            record.changed.notify_all();
        },
        [] {});
    starting.unlock();
    ASSERT_EQ(::write(pipe.fds[1], flood.data(), flood.size()), ssize_t(flood.size()));
    pipe.close(1);

    const auto pausedAt = [&] {
        std::lock_guard lock(record.mutex);
        return record.batches.empty() ? flood.size() : record.batches.front();
    };
    ASSERT_TRUE(eventually([&] { return waiting(pipe.fds[0]) == int(flood.size() - pausedAt() - kAhead); }))
        << waiting(pipe.fds[0]) << " bytes still in the pipe";
    queue.sync([] {});
    EXPECT_TRUE(source->isPaused());
    {
        std::lock_guard lock(record.mutex);
        EXPECT_EQ(record.received.size(), record.batches.front()) << "nothing handed on while paused";
        EXPECT_EQ(record.ends, 0);
    }

    source->resume();
    std::unique_lock lock(record.mutex);
    ASSERT_TRUE(record.changed.wait_for(lock, std::chrono::seconds(10), [&] { return record.ends > 0; }));
    EXPECT_EQ(record.ends, 1);
    EXPECT_EQ(record.endError, 0);
    EXPECT_TRUE(record.received == flood) << record.received.size() << " bytes of " << flood.size();
}
