// Figures of one session's whole output road. A plain program: a shell that
// runs for seconds does not fit Google Benchmark's repeat loop.
//
//   session_bench                 memory per 1000 committed lines, idle CPU
//   session_bench cat FILE        FILE through a real pseudo-terminal in raw
//                                 mode: MB/s and CPU seconds per MB (one run)
//   session_bench lines FILE [CAP]
//                                 heap and RSS per committed line once FILE
//                                 has gone through a session capped at CAP
//                                 lines (default 10000)
//
// bench/output-road.sh makes the inputs and puts these figures beside the
// replay, libvterm, tmux and a bare reader of the same pseudo-terminal.

#include "platform/BackgroundQueue.h"
#include "platform/SerialQueue.h"
#include "platform/qt/MainThread.h"
#include "sessions/PTYSession.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace vantile;
using SteadyClock = std::chrono::steady_clock;

namespace {

// splitmix64, the generator bench/output-road.sh makes its inputs with.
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

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage); // every thread of this process
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd; // small blocks, and big ones mapped on their own
}

// Every committed line styled too, none left to a background pass, nothing
// waiting for the main thread.
bool roadIsDone(const PTYSession& session)
{
    if (session.outputRoad().isFlushScheduled())
        return false;
    bench::drainMainThread();
    return !session.outputRoad().isFlushScheduled() && session.lines().size() == session.rawLines().size()
        && !session.outputRoad().needsReparse();
}

// a file through a real pseudo-terminal

// The session's program is a script that turns the terminal raw (no \n to
// \r\n, no echo: the bytes arrive as the replay feeds them), prints a start
// marker, pauses so the session is idle when the file comes, then cats it.
// No shell start-up files run, so none are timed.
constexpr std::string_view kStartMarker = "ROAD-START";
constexpr std::string_view kEndMarker = "ROAD-END";

std::string catScript(const std::string& path)
{
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    return "#!/bin/sh\n"
           "# The session passes -l, as to a login shell: ignored.\n"
           "stty raw -echo\n"
           "printf '"
        + std::string(kStartMarker)
        + "\\r\\n'\n"
          "sleep 0.3\n"
          "cat "
        + quoted + "\nprintf '" + std::string(kEndMarker) + "\\r\\n'\n";
}

// Read queue: notes the first chunk after the start marker and the end
// marker, also when a marker straddles two chunks.
class RoadClock {
public:
    void observe(std::string_view text)
    {
        if (m_phase == Phase::WaitingForStart) {
            const std::size_t at = find(text, kStartMarker);
            if (at == std::string_view::npos)
                return;
            m_phase = Phase::WaitingForData;
            m_tail.clear();
            // Data in the same chunk as the marker: the clock starts here.
            const std::size_t after = at == kFoundInTail ? 0 : at + kStartMarker.size();
            if (text.substr(std::min(after, text.size())).find_first_not_of("\r\n") == std::string_view::npos)
                return;
        }
        if (m_phase == Phase::WaitingForData) {
            startedAt = SteadyClock::now();
            startedCPU = cpuSeconds();
            m_phase = Phase::Running;
        }
        if (m_phase == Phase::Running && find(text, kEndMarker) != std::string_view::npos) {
            m_phase = Phase::Ended;
            ended = true;
        }
    }

    std::atomic<bool> ended{false};
    SteadyClock::time_point startedAt; // written before `ended`
    double startedCPU = 0;

private:
    static constexpr std::size_t kFoundInTail = std::string_view::npos - 1;

    // Where the marker starts in this chunk, kFoundInTail when it began in
    // the one before, or npos; keeps the chunk's end for the next call.
    std::size_t find(std::string_view text, std::string_view marker)
    {
        std::size_t at = text.find(marker);
        if (at == std::string_view::npos) {
            m_tail.append(text.substr(0, std::min(text.size(), marker.size() - 1)));
            if (m_tail.find(marker) != std::string::npos)
                at = kFoundInTail;
        }
        const std::size_t keep = marker.size() - 1;
        if (text.size() >= keep)
            m_tail.assign(text.substr(text.size() - keep));
        else if (m_tail.size() > keep)
            m_tail.erase(0, m_tail.size() - keep);
        return at;
    }

    enum class Phase { WaitingForStart, WaitingForData, Running, Ended };
    Phase m_phase = Phase::WaitingForStart;
    std::string m_tail;
};

// One run of the file through a session shown in an 80x24 pane: from the
// first chunk of the file until its last line is committed, styled and
// published. Prints MB/s, CPU seconds per MB (every thread), seconds, bytes.
int catRun(const std::string& path)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    if (error || bytes == 0) {
        std::fprintf(stderr, "session_bench: cannot read %s\n", path.c_str());
        return 1;
    }
    QTemporaryDir folder;
    const std::string script = (folder.path() + QStringLiteral("/road")).toStdString();
    {
        std::ofstream file(script, std::ios::binary);
        file << catScript(std::filesystem::absolute(path).string());
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all, error);

    RoadClock clock;
    PTYSession::Options options;
    options.shellPath = script;
    options.terminalCols = 80;
    options.terminalRows = 24;
    auto session = PTYSession::create(options);
    session->outputRoad().setModelSize(24, 80);
    session->setDisplayed(true);
    session->outputRoad().setOutputTap([&clock](PTYSession::Route route, std::string_view text) {
        if (route == PTYSession::Route::Normal)
            clock.observe(text);
    });

    const auto published = [&] {
        if (session->rawCurrentLine().find(kEndMarker) != std::string::npos)
            return true;
        const auto& raws = session->rawLines();
        for (auto it = raws.rbegin(); it != raws.rend() && it - raws.rbegin() < 4; ++it)
            if (it->find(kEndMarker) != std::string::npos)
                return true;
        return false;
    };
    const bool done = bench::runUntil([&] { return clock.ended && published() && roadIsDone(*session); },
                                      std::chrono::seconds(120), std::chrono::milliseconds(20));
    const auto finished = SteadyClock::now();
    const double cpu = cpuSeconds() - clock.startedCPU;
    session->outputRoad().setOutputTap({});
    if (!done) {
        std::fprintf(stderr, "session_bench: the output of %s did not arrive\n", path.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(finished - clock.startedAt).count();
    const double megabytes = double(bytes) / 1e6;
    std::printf("%.1f MB/s %.4f CPU s/MB (%ju bytes in %.3f s)\n", megabytes / seconds, cpu / megabytes,
                std::uintmax_t(bytes), seconds);
    return 0;
}

// memory

// Feeds bytes to the session as reads of the pseudo-terminal would come,
// letting the main thread commit as it goes, and waits for the whole road.
void feed(PTYSession& session, std::string_view text)
{
    for (std::size_t offset = 0; offset < text.size(); offset += PTYSession::kReadBufferSize) {
        const std::string_view chunk = text.substr(offset, PTYSession::kReadBufferSize);
        session.shell().readQueue().sync([&] { session.outputRoad().ingestOutput(chunk.data(), chunk.size()); });
        QCoreApplication::processEvents();
    }
    bench::runUntil([&] { return !session.outputRoad().isFlushScheduled(); }, std::chrono::seconds(30),
                    std::chrono::milliseconds(20));
    BackgroundQueue::waitUntilIdle();
    bench::drainMainThread();
    // Memory is measured at rest: the batches a flood keeps for its next
    // reads go once it has been quiet a while.
    const auto quietUntil = SteadyClock::now() + PTYSession::kSpareLifetime + std::chrono::milliseconds(100);
    bench::runUntil([&] { return SteadyClock::now() > quietUntil; }, std::chrono::seconds(5),
                    std::chrono::milliseconds(20));
    session.shell().readQueue().sync([] {});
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
    session->shell().readQueue(); // made on first use: a cost of the session, not of its lines
    QCoreApplication::processEvents();

    const std::size_t before = heapInUse();
    feed(*session, text);
    const std::size_t after = heapInUse();

    if (session->rawLines().size() != std::size_t(kLines)
        || session->lines().size() != (displayed ? std::size_t(kLines) : 0)) {
        std::fprintf(stderr, "memory: %zu raw and %zu styled lines, expected %d\n", session->rawLines().size(),
                     session->lines().size(), kLines);
        return -1;
    }
    return static_cast<long long>(after) - static_cast<long long>(before) - static_cast<long long>(kLines * kWidth);
}

// Per committed line, once the file has gone through a pane shown at 80x24
// with `cap` lines of history: heap in all, heap beyond the raw text, and
// resident memory (the figure to set beside another program's RSS).
int linesMemory(const std::string& path, int cap)
{
    std::ifstream file(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    if (!file || text.empty()) {
        std::fprintf(stderr, "session_bench: cannot read %s\n", path.c_str());
        return 1;
    }
    const auto measure = [&](bool print) {
        PTYSession::Options options;
        options.autoSpawn = false;
        options.maxLines = cap;
        options.terminalCols = 80;
        options.terminalRows = 24;
        auto session = PTYSession::create(options);
        session->outputRoad().setModelSize(24, 80);
        session->setDisplayed(true);
        session->shell().readQueue();
        QCoreApplication::processEvents();
        malloc_trim(0);

        const std::size_t heapBefore = heapInUse();
        const std::size_t residentBefore = bench::residentBytes();
        feed(*session, text);
        malloc_trim(0);
        const double heap = double(heapInUse()) - double(heapBefore);
        const double resident = double(bench::residentBytes()) - double(residentBefore);

        const std::size_t lines = session->rawLines().size();
        std::size_t rawText = 0;
        for (const auto& raw : session->rawLines())
            rawText += raw.size();
        if (lines == 0 || session->lines().size() != lines) {
            std::fprintf(stderr, "memory: %zu raw and %zu styled lines\n", lines, session->lines().size());
            return false;
        }
        if (print)
            std::printf("%zu lines: %.0f heap bytes a line, %.0f beyond its %.0f bytes of text, %.0f resident\n", lines,
                        heap / double(lines), (heap - double(rawText)) / double(lines), double(rawText) / double(lines),
                        resident / double(lines));
        return true;
    };
    // A first session pays for what every later one shares (styling tables,
    // theme colours, the thread pool): the second holds one session's cost.
    return measure(false) && measure(true) ? 0 : 1;
}

// idle

// A bash session shown in a pane, waiting at its prompt.
class ShellUnderTest {
public:
    ShellUnderTest()
    {
        PTYSession::Options options;
        options.shellPath = "/bin/bash";
        session = PTYSession::create(options);
        session->setDisplayed(true);
        session->outputRoad().setOutputTap([this](PTYSession::Route, std::string_view) {
            lastOutput = SteadyClock::now().time_since_epoch().count();
        });
    }

    // The tap goes before the member it writes.
    ~ShellUnderTest()
    {
        session->outputRoad().setOutputTap({});
        session.reset();
    }

    bool waitUntilReady()
    {
        if (!bench::runUntil([&] { return session->isRunning(); }, std::chrono::seconds(10),
                             std::chrono::milliseconds(20)))
            return false;
        // Start-up files and the first prompt are done once the shell has been
        // quiet for a while.
        return bench::runUntil(
            [&] {
                return !session->rawCurrentLine().empty()
                    && SteadyClock::now() - SteadyClock::time_point(SteadyClock::duration(lastOutput.load())) > kQuiet;
            },
            std::chrono::seconds(15));
    }

    static constexpr auto kQuiet = std::chrono::milliseconds(300);
    std::shared_ptr<PTYSession> session;
    std::atomic<SteadyClock::rep> lastOutput{SteadyClock::now().time_since_epoch().count()};
};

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
    bench::runUntil([] { return false; }, std::chrono::seconds(1),
                    std::chrono::milliseconds(20)); // the last flushes and renders settle

    constexpr int kWindowMs = 3000;
    const double before = cpuSeconds();
    QEventLoop idle;
    QTimer::singleShot(kWindowMs, &idle, &QEventLoop::quit);
    idle.exec();
    return (cpuSeconds() - before) * 1000.0 / (kWindowMs / 1000.0);
}

int memoryAndIdle()
{
    int failures = 0;
    memoryBeyondRawText(true); // the shared costs, as in linesMemory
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

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: session_bench [cat FILE | lines FILE [CAP]]\n");
    std::exit(2); // NOLINT(concurrency-mt-unsafe): before any thread starts
}

} // namespace

int main(int argc, char** argv)
{
    const bench::ScopedUserFolders userFolders;
    QCoreApplication app(argc, argv);
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode.empty())
        return memoryAndIdle();
    if (mode == "cat" && argc == 3)
        return catRun(argv[2]);
    if (mode == "lines" && (argc == 3 || argc == 4)) {
        const int cap = argc == 4 ? std::atoi(argv[3]) : 10000;
        if (cap <= 0)
            usage();
        return linesMemory(argv[2], cap);
    }
    usage();
}
