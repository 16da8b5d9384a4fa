// Figures of the live line through real pseudo-terminals. A plain program:
// shells running for seconds do not fit Google Benchmark's repeat loop.
//
//   live_line_bench echo [N]      N keystrokes (default 1000) echoed by the
//                                 terminal into a shown pane: the time from
//                                 the write to the published live line,
//                                 median and 99th percentile, alone and with
//                                 15 other panes streaming output, and
//                                 alone at a prompt our shell integration
//                                 marked (edited in place)
//   live_line_bench bound [MB]    a live line held at its bound (a minified
//                                 file with no newline, default 8 MB): MB/s,
//                                 and the main thread's time per publication

#include "platform/qt/MainThread.h"
#include "sessions/PTYSession.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vantile;
using SteadyClock = std::chrono::steady_clock;

namespace {

double threadCPUSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::string writeScript(const QTemporaryDir& folder, const std::string& name, const std::string& body)
{
    const std::string path = (folder.path() + QLatin1Char('/') + QString::fromStdString(name)).toStdString();
    std::ofstream(path, std::ios::binary) << "#!/bin/sh\n# -l is passed as to a login shell: ignored.\n" << body;
    std::error_code error;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
    return path;
}

std::shared_ptr<PTYSession> shownSession(const std::string& program)
{
    PTYSession::Options options;
    options.shellPath = program;
    options.terminalCols = 80;
    options.terminalRows = 24;
    auto session = PTYSession::create(options);
    session->outputRoad().flushNow();
    session->setDisplayed(true);
    return session;
}

std::size_t liveCharacters(const PTYSession& session)
{
    return session.currentLine().text().size();
}

// keystroke echo

void echoRun(int keystrokes, int streaming, bool markedPrompt = false)
{
    QTemporaryDir folder;
    // The terminal echoes what is typed while cat waits for a line that
    // never ends: the echo is the kernel's, as a shell's line editor's
    // echo would be.
    const std::string echo = writeScript(
        folder, "echo", markedPrompt ? "printf '\\033]133;A\\007$ '\nexec cat >/dev/null\n" : "exec cat >/dev/null\n");
    const std::string stream = writeScript(folder, "stream", "while :; do seq 1 200; sleep 0.02; done\n");
    std::vector<std::shared_ptr<PTYSession>> others;
    for (int i = 0; i < streaming; ++i)
        others.push_back(shownSession(stream));
    auto session = shownSession(echo);
    bench::runUntil([] { return false; }, std::chrono::milliseconds(500)); // start-up settles

    std::vector<double> latencies;
    for (int i = 0; i < keystrokes; ++i) {
        // Wrap well before the live line gets long: Enter commits it.
        if (i % 60 == 59) {
            session->writeInput("\r", false);
            bench::runUntil([&] { return liveCharacters(*session) == 0; }, std::chrono::seconds(5));
        }
        const std::size_t before = liveCharacters(*session);
        const auto started = SteadyClock::now();
        session->writeInput("x", false);
        if (!bench::runUntil([&] { return liveCharacters(*session) > before; }, std::chrono::seconds(5))) {
            std::fprintf(stderr, "live_line_bench: an echo did not arrive\n");
            std::exit(1);
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - started).count());
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("echo %s: median %.2f ms, p99 %.2f ms (%d keystrokes)\n",
                markedPrompt ? "at a marked prompt      "
                             : (streaming ? "with 15 streaming panes" : "with  0 streaming panes"),
                latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100], keystrokes);
    for (auto& other : others)
        other->shell().terminate();
    session->shell().terminate();
}

// a live line at its bound

int boundRun(int megabytes)
{
    QTemporaryDir folder;
    const std::string data = (folder.path() + QStringLiteral("/minified.js")).toStdString();
    {
        std::ofstream file(data, std::ios::binary);
        const std::string piece = "function f(a,b){return a.map(function(x){return x*b+1;});};var v=[1,2,3];";
        for (std::size_t written = 0; written < std::size_t(megabytes) * 1000000; written += piece.size())
            file << piece;
    }
    const auto bytes = std::filesystem::file_size(data);
    const std::string program = writeScript(
        folder, "bound", "stty raw -echo\nprintf 'START\\r\\n'\nsleep 0.3\ncat '" + data + "'\nprintf 'ROAD-END'\n");
    auto session = shownSession(program);
    if (!bench::runUntil([&] { return !session->rawLines().empty(); }, std::chrono::seconds(10)))
        return 1;
    int publications = 0;
    QObject::connect(session.get(), &PTYSession::currentLineChanged, [&] { ++publications; });
    const double cpuBefore = threadCPUSeconds();
    const auto started = SteadyClock::now();
    const bool done = bench::runUntil(
        [&] { return session->rawCurrentLine().ends_with("ROAD-END") && !session->outputRoad().isFlushScheduled(); },
        std::chrono::seconds(120));
    const double seconds = std::chrono::duration<double>(SteadyClock::now() - started).count();
    const double mainCPU = threadCPUSeconds() - cpuBefore;
    if (!done) {
        std::fprintf(stderr, "live_line_bench: the line did not arrive\n");
        return 1;
    }
    std::printf("live line at its bound: %.1f MB/s (%ju bytes in %.3f s), main thread %.3f ms per publication "
                "(%d publications, live line %zu bytes)\n",
                double(bytes) / 1e6 / seconds, std::uintmax_t(bytes), seconds,
                publications ? mainCPU * 1e3 / publications : 0.0, publications, session->rawCurrentLine().size());
    session->shell().terminate();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::ScopedUserFolders userFolders;
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "echo") {
        const int keystrokes = argc > 2 ? std::max(std::atoi(argv[2]), 10) : 1000;
        echoRun(keystrokes, 0);
        echoRun(keystrokes, 15);
        echoRun(keystrokes, 0, true);
        return 0;
    }
    if (mode == "bound")
        return boundRun(argc > 2 ? std::max(std::atoi(argv[2]), 1) : 8);
    std::fprintf(stderr, "usage: live_line_bench echo [N] | bound [MB]\n");
    return 2;
}
