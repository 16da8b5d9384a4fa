#include "sessions/ShellProcess.h"

#include "common/Pipe.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vantile;

// A flood already waiting in the descriptor is read whole and in order, but a
// wake-up hands on at most the bound and then lets the queue's other blocks
// run before it reads on.
TEST(ShellProcessTest, AFloodIsReadWholeAndInOrderAtMostTheBoundAWakeUp)
{
    constexpr std::size_t kBound = ShellProcess::kMaxReadPerWakeup;
    constexpr std::size_t kFlood = 4 * kBound;
    test::Pipe pipe{int(kFlood)};
    std::string flood(kFlood, '\0');
    for (std::size_t i = 0; i < kFlood; ++i)
        flood[i] = char('a' + (i * 7 + i / 251) % 26);
    std::size_t written = 0;
    while (written < kFlood) {
        const ssize_t n = ::write(pipe.fds[1], flood.data() + written, kFlood - written);
        ASSERT_GT(n, 0) << "the pipe holds the whole flood";
        written += std::size_t(n);
    }
    pipe.close(1);

    std::mutex lock;
    std::condition_variable endSignal;
    std::string received;
    std::vector<std::string> events;
    bool ended = false;
    std::optional<int> endError = -1;

    ShellProcess process("test.read", "test.write");
    process.startReading(
        pipe.fds[0],
        [&](const char* bytes, std::size_t length) {
            std::lock_guard guard(lock);
            received.append(bytes, length);
            events.push_back("read " + std::to_string(length));
            process.readQueue().async([&] {
                std::lock_guard blockGuard(lock);
                events.emplace_back("block");
            });
        },
        [&](std::optional<int> readError) {
            std::lock_guard guard(lock);
            ended = true;
            endError = readError;
            events.emplace_back("end");
            endSignal.notify_all();
        });
    pipe.fds[0] = -1; // the process closes it now

    std::unique_lock guard(lock);
    ASSERT_TRUE(endSignal.wait_for(guard, std::chrono::seconds(10), [&] { return ended; }));
    EXPECT_EQ(endError, std::nullopt);
    EXPECT_TRUE(received == flood) << received.size() << " bytes of " << flood.size();
    const std::string read = "read " + std::to_string(kBound);
    EXPECT_EQ(events, (std::vector<std::string>{read, "block", read, "block", read, "block", read, "block", "end"}));
}
