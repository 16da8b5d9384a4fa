#include "sessions/ShellProcess.h"

#include "common/Pipe.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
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

// Writes go to the descriptor at once while nothing waits before them, and to
// the write queue once it is full: what the shell reads keeps the order of the
// calls, and each call's outcome is told once.
TEST(ShellProcessTest, WritesKeepTheirOrderWhenTheDescriptorFills)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
    const int small = 4096;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ShellProcess process("test.read", "test.write");
    // The far end is the "shell"; its reads come below, not from the process.
    process.startReading(ends[0], [](const char*, std::size_t) {}, [](std::optional<int>) {});
    process.pauseReading();

    std::mutex lock;
    std::vector<ShellProcess::WriteResult::Outcome> outcomes;
    const auto told = [&](const ShellProcess::WriteResult& result) {
        std::lock_guard guard(lock);
        outcomes.push_back(result.outcome);
    };
    const std::string big(256 * 1024, 'a');
    std::string expected;
    process.write(big, told); // fills the descriptor: the rest is queued
    expected += big;
    for (const std::string& text : {std::string("b"), std::string("cd"), std::string(3000, 'e'), std::string("f")}) {
        process.write(text, told);
        expected += text;
    }
    process.writeRaw("g", told);
    expected += "g";

    std::string read;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (read.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        char buffer[65536];
        const ssize_t n = ::read(ends[1], buffer, sizeof buffer);
        if (n > 0)
            read.append(buffer, std::size_t(n));
        else
            ::usleep(1000);
    }
    ::close(ends[1]);
    EXPECT_EQ(read.size(), expected.size());
    EXPECT_TRUE(read == expected) << "the calls' bytes came out of order";
    ASSERT_TRUE(process.writeQueue().sync([] {}));
    std::lock_guard guard(lock);
    EXPECT_EQ(outcomes, std::vector<ShellProcess::WriteResult::Outcome>(6, ShellProcess::WriteResult::Outcome::Written));
}
