// Figures of one session's whole output road, one line each: throughput of a
// real shell on a real pseudo-terminal, memory per committed line, and the
// CPU cost of idle sessions. A plain program: a shell that runs for seconds
// does not fit Google Benchmark's repeat loop.
//
//   session_bench [--quick]     (--quick: inputs of 1 MB instead of 8 MB)
//
// The inputs are made here with a fixed seed; bench/output-road.sh makes the
// same bytes for vantile-replay.

#include "platform/BackgroundQueue.h"
#include "platform/SerialQueue.h"
#include "platform/qt/MainThread.h"
#include "sessions/PTYSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace vantile;
using SteadyClock = std::chrono::steady_clock;

namespace {

// splitmix64; bench/output-road.sh has the same generator.
class Random {
public:
    explicit Random(std::uint64_t seed)
        : m_state(seed)
    {
    }
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t m_state;
};

constexpr std::uint64_t kSeed = 42;
constexpr std::string_view kAlphabet = "the quick brown fox jumps over the lazy dog 0123456789 "
                                       "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS -_./:=+,;()[]{}";

// Any slice of up to the alphabet's length, without wrapping.
std::string_view slice(std::uint64_t offset, std::size_t length)
{
    static const std::string doubled = std::string(kAlphabet) + std::string(kAlphabet);
    return std::string_view(doubled).substr(offset % kAlphabet.size(), length);
}

// (a) plain lines of 5 to 75 characters.
std::string asciiLines(std::size_t atLeast)
{
    Random random(kSeed);
    std::string out;
    while (out.size() < atLeast) {
        const std::uint64_t r = random.next();
        out.append(slice(r >> 8, 5 + r % 71)).push_back('\n');
    }
    return out;
}

// (b) `ls --color` style: a colour for every short word.
std::string colouredLines(std::size_t atLeast)
{
    static constexpr std::string_view colours[] = {"01;34", "01;32", "01;36", "00;33", "01;31", "35"};
    Random random(kSeed);
    std::string out;
    while (out.size() < atLeast) {
        const std::uint64_t words = 2 + random.next() % 7;
        for (std::uint64_t i = 0; i < words; ++i) {
            const std::uint64_t r = random.next();
            out.append("\x1b[").append(colours[r % 6]).append("m");
            out.append(slice(r >> 16, 2 + (r >> 8) % 7)).append("\x1b[0m  ");
        }
        out.push_back('\n');
    }
    return out;
}

// (c) CJK, emoji (with modifiers and joiners) and combining marks.
std::string wideLines(std::size_t atLeast)
{
    static constexpr std::string_view tokens[] = {
        "\u4E2D\u6587",
        "\u65E5\u672C\u8A9E",
        "\uD55C\uAD6D\uC5B4",
        "\u6F22\u5B57\u30C6\u30AD\u30B9\u30C8",
        "\U0001F600",
        "\U0001F44D\U0001F3FD",
        "\U0001F468\u200D\U0001F469\u200D\U0001F467",
        "\U0001F389",
        "e\u0301",
        "a\u0308",
        "n\u0303",
        "o\u0302\u0323",
        "ok",
    };
    constexpr std::size_t tokenCount = std::size(tokens);
    Random random(kSeed);
    std::string out;
    while (out.size() < atLeast) {
        const std::uint64_t count = 3 + random.next() % 10;
        std::uint64_t bits = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (i % 4 == 0)
                bits = random.next();
            if (i > 0)
                out.push_back(' ');
            out.append(tokens[((bits >> (16 * (i % 4))) & 0xFFFF) % tokenCount]);
        }
        out.push_back('\n');
    }
    return out;
}

// Turns the event loop, sleeping in it, until the condition holds; a timer
// wakes it now and then so a condition set off the main thread is seen.
bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    QTimer wake;
    wake.start(20);
    const auto deadline = SteadyClock::now() + limit;
    while (!condition()) {
        if (SteadyClock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Returns once every block queued for the main thread so far has run.
void drainMainThread()
{
    bool reached = false;
    MainThread::async([&reached] { reached = true; });
    runUntil([&] { return reached; }, std::chrono::seconds(10));
}

// A bash session shown in a pane, ready at its prompt, whose tap notes when
// a text passes on the normal screen.
class ShellUnderTest {
public:
    ShellUnderTest()
    {
        PTYSession::Options options;
        options.shellPath = "/bin/bash";
        session = PTYSession::create(options);
        session->setDisplayed(true);
        session->setOutputTap([this](PTYSession::Route route, std::string_view text) { observe(route, text); });
    }

    // The tap goes before the members it writes.
    ~ShellUnderTest()
    {
        session->setOutputTap({});
        session.reset();
    }

    bool waitUntilReady()
    {
        if (!runUntil([&] { return session->isRunning(); }, std::chrono::seconds(10)))
            return false;
        // Start-up files and the first prompt are done once the shell has been
        // quiet for a while.
        return runUntil(
            [&] {
                return !session->rawCurrentLine().empty()
                    && SteadyClock::now() - SteadyClock::time_point(SteadyClock::duration(lastOutput.load())) > kQuiet;
            },
            std::chrono::seconds(15));
    }

    void expect(std::string marker)
    {
        session->readQueue().sync([&] {
            m_marker = std::move(marker);
            m_tail.clear();
            seen = false;
        });
    }

    // The marker is in the published model: committed, or still live.
    bool published(std::string_view marker) const
    {
        if (session->rawCurrentLine().find(marker) != std::string::npos)
            return true;
        const auto& raws = session->rawLines();
        for (auto it = raws.rbegin(); it != raws.rend() && it - raws.rbegin() < 4; ++it)
            if (it->find(marker) != std::string::npos)
                return true;
        return false;
    }

    static constexpr auto kQuiet = std::chrono::milliseconds(300);
    std::shared_ptr<PTYSession> session;
    std::atomic<bool> seen{false};
    std::atomic<SteadyClock::rep> lastOutput{SteadyClock::now().time_since_epoch().count()};

private:
    // Read queue: looks for the marker, also across two chunks.
    void observe(PTYSession::Route route, std::string_view text)
    {
        lastOutput = SteadyClock::now().time_since_epoch().count();
        if (route != PTYSession::Route::Normal || m_marker.empty() || seen)
            return;
        const std::size_t keep = m_marker.size() - 1;
        m_tail.append(text.substr(0, std::min(text.size(), keep)));
        if (m_tail.find(m_marker) != std::string::npos || text.find(m_marker) != std::string_view::npos) {
            seen = true;
            return;
        }
        if (text.size() >= keep)
            m_tail.assign(text.substr(text.size() - keep));
        else if (m_tail.size() > keep)
            m_tail.erase(0, m_tail.size() - keep);
    }

    std::string m_marker; // read queue
    std::string m_tail; // read queue
};

// Seconds from typing the command until its output has gone the whole road
// (split, committed, rendered, published), or a negative number on failure.
double catSeconds(const std::string& path)
{
    ShellUnderTest shell;
    if (!shell.waitUntilReady())
        return -1;
    // The shell computes the marker, so the echoed command line cannot match.
    const std::string marker = "END-42";
    shell.expect(marker);
    const auto started = SteadyClock::now();
    shell.session->writeInput("cat '" + path + "'; echo END-$((6*7))\n", true);
    const bool done = runUntil(
        [&] {
            const auto& session = *shell.session;
            if (!shell.seen || !shell.published(marker) || session.isFlushScheduled())
                return false;
            drainMainThread();
            // Every committed line styled too, none left to a background pass.
            return !session.isFlushScheduled() && session.lines().size() == session.rawLines().size()
                && !session.needsReparse();
        },
        std::chrono::seconds(120));
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
    return done ? seconds : -1;
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd; // small blocks, and big ones mapped on their own
}

// Heap the session holds for 1000 committed lines of 80 characters, less the
// 80000 bytes of their text.
long long memoryBeyondRawText(bool displayed)
{
    constexpr int kLines = 1000;
    constexpr std::size_t kWidth = 80;
    std::string text;
    Random random(kSeed);
    for (int i = 0; i < kLines; ++i)
        text.append(slice(random.next(), kWidth)).append("\r\n");

    PTYSession::Options options;
    options.autoSpawn = false;
    auto session = PTYSession::create(options);
    session->setDisplayed(displayed);
    session->readQueue(); // made on first use: a cost of the session, not of its lines
    QCoreApplication::processEvents();

    const std::size_t before = heapInUse();
    for (std::size_t offset = 0; offset < text.size(); offset += PTYSession::kReadBufferSize) {
        const std::size_t length = std::min(PTYSession::kReadBufferSize, text.size() - offset);
        session->readQueue().sync([&] { session->ingestOutput(text.data() + offset, length); });
    }
    runUntil([&] { return !session->isFlushScheduled(); }, std::chrono::seconds(10));
    BackgroundQueue::waitUntilIdle();
    drainMainThread();
    const std::size_t after = heapInUse();

    if (session->rawLines().size() != std::size_t(kLines)
        || session->lines().size() != (displayed ? std::size_t(kLines) : 0)) {
        std::fprintf(stderr, "memory: %zu raw and %zu styled lines, expected %d\n", session->rawLines().size(),
                     session->lines().size(), kLines);
        return -1;
    }
    return static_cast<long long>(after) - static_cast<long long>(before) - static_cast<long long>(kLines * kWidth);
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU milliseconds a second that 8 shells at their prompts cost this process.
double idleCpuMsPerSecond()
{
    constexpr int kShells = 8;
    std::vector<std::unique_ptr<ShellUnderTest>> shells;
    shells.reserve(kShells);
    for (int i = 0; i < kShells; ++i)
        shells.push_back(std::make_unique<ShellUnderTest>());
    for (auto& shell : shells)
        if (!shell->waitUntilReady())
            return -1;
    runUntil([] { return false; }, std::chrono::seconds(1)); // the last flushes and renders settle

    constexpr int kWindowMs = 3000;
    const double before = cpuSeconds();
    QEventLoop idle;
    QTimer::singleShot(kWindowMs, &idle, &QEventLoop::quit);
    idle.exec();
    return (cpuSeconds() - before) * 1000.0 / (kWindowMs / 1000.0);
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

} // namespace

int main(int argc, char** argv)
{
    // The shells' start-up files are staged under XDG_DATA_HOME: keep them,
    // and everything else per-user, out of the user's own folders.
    QTemporaryDir userFolders;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qputenv(name, (userFolders.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && !std::strcmp(argv[1], "--quick");
    const std::size_t inputSize = quick ? (1u << 20) : (8u << 20);

    QTemporaryDir inputs;
    const struct {
        const char* name;
        std::string (*make)(std::size_t);
    } kinds[] = {{"ascii", asciiLines}, {"coloured", colouredLines}, {"wide", wideLines}};
    int failures = 0;
    for (const auto& kind : kinds) {
        const std::string path = (inputs.path() + QLatin1Char('/') + QLatin1String(kind.name)).toStdString();
        const std::string bytes = kind.make(inputSize);
        if (!writeFile(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        double best = -1;
        for (int run = 0; run < 2; ++run) {
            const double seconds = catSeconds(path);
            if (seconds > 0 && (best < 0 || seconds < best))
                best = seconds;
        }
        if (best < 0) {
            std::printf("session %-9s failed: the output did not arrive\n", kind.name);
            ++failures;
            continue;
        }
        std::printf("session %-9s %8.1f MB/s   (%.2f MB through bash and cat, best of 2)\n", kind.name,
                    double(bytes.size()) / 1e6 / best, double(bytes.size()) / 1e6);
        std::fflush(stdout);
    }

    // A first session pays for what every later one shares (styling tables,
    // theme colours, the thread pool), so the figures hold one session's cost.
    memoryBeyondRawText(true);
    for (const bool displayed : {true, false}) {
        const long long beyond = memoryBeyondRawText(displayed);
        if (beyond == -1) {
            ++failures;
            continue;
        }
        std::printf("memory  %-9s %8lld bytes beyond the raw text   (1000 lines of 80 characters; target <= 409600)\n",
                    displayed ? "displayed" : "hidden", beyond);
        std::fflush(stdout);
    }

    const double idle = idleCpuMsPerSecond();
    if (idle < 0) {
        std::printf("idle    failed: the shells did not start\n");
        ++failures;
    } else {
        std::printf("idle    %-9s %8.2f CPU ms per second   (8 bash sessions at their prompts, over 3 s)\n", "8 shells",
                    idle);
    }
    return failures ? 1 : 0;
}
