// Figures of the session manager with real shells. A plain program: shells
// that start and fill for seconds do not fit Google Benchmark's repeat loop.
//
//   session_manager_bench          both figures below
//   session_manager_bench prompt   time from asking for a new pane's session
//                                  to its prompt in the published live line
//                                  once the pane shows it, with the warm
//                                  spare and without, for zsh and bash
//                                  (median of 20)
//   session_manager_bench memory [COUNT CAP]
//                                  resident memory of this process per
//                                  session: idle at the prompt, and filled to
//                                  the cap after `seq 1 100000` (5 sessions at
//                                  1000 lines, 16 at 400; or one round of
//                                  COUNT sessions, whose cap is CAP)
//
// The shells start from an empty home whose start-up files only set a
// recognisable prompt, so no user configuration is timed.

#include "platform/BackgroundQueue.h"
#include "platform/qt/MainThread.h"
#include "sessions/PTYSessionManager.h"

#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace vantile;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kPrompt = "vantile-ready";
constexpr int kPromptSamples = 20;

void settle(std::chrono::milliseconds time)
{
    bench::runUntil([] { return false; }, time);
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool writeFile(const QString& path, const char* text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) >= 0;
}

bool showsPrompt(const PTYSession& session)
{
    return session.currentLine().text().find(kPrompt) != std::string::npos;
}

void show(PTYSession& session)
{
    session.outputRoad().flushNow();
    session.setDisplayed(true);
    session.outputRoad().reparseIfNeeded();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// time to prompt

int promptTimes()
{
    std::printf("%-6s %-12s %10s %10s %10s\n", "shell", "spare", "median ms", "min ms", "max ms");
    for (const char* shell : {"/bin/zsh", "/bin/bash"}) {
        for (const bool withSpare : {true, false}) {
            PTYSessionManager manager;
            manager.setDefaultShell(shell);
            manager.setWarmPoolTargetSize(withSpare ? 1 : 0);
            manager.refillWarmPool();
            std::vector<double> samples;
            for (int i = 0; i < kPromptSamples; ++i) {
                if (withSpare) {
                    // The spare has been waiting a while, as it does between panes:
                    // its prompt reached it through the hidden pane's flushes.
                    const auto pool = manager.warmPool();
                    if (pool.empty()
                        || !bench::runUntil(
                            [&] { return pool[0]->rawCurrentLine().find(kPrompt) != std::string::npos; },
                            std::chrono::seconds(10))) {
                        std::fprintf(stderr, "%s: the spare shows no prompt\n", shell);
                        return 1;
                    }
                }
                const QUuid pane = QUuid::createUuid();
                const auto start = SteadyClock::now();
                auto session = manager.session(pane, std::nullopt);
                show(*session);
                if (!bench::runUntil([&] { return showsPrompt(*session); }, std::chrono::seconds(10))) {
                    std::fprintf(stderr, "%s: no prompt within 10 s\n", shell);
                    return 1;
                }
                samples.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
                manager.releaseSession(pane);
                settle(std::chrono::milliseconds(50));
            }
            manager.releaseAll();
            settle(std::chrono::milliseconds(200));
            std::printf("%-6s %-12s %10.2f %10.2f %10.2f\n", shell + 5, withSpare ? "warm spare" : "none",
                        median(samples), *std::min_element(samples.begin(), samples.end()),
                        *std::max_element(samples.begin(), samples.end()));
            std::fflush(stdout);
        }
    }
    return 0;
}

// memory per session

bool filled(const PTYSession& session, int cap)
{
    if (int(session.rawLines().size()) != cap || session.lines().size() != session.rawLines().size())
        return false;
    for (auto it = session.rawLines().rbegin(); it != session.rawLines().rend(); ++it)
        if (*it == "100000")
            return true;
    return false;
}

int memoryRound(int count, int expectedCap)
{
    PTYSessionManager manager;
    manager.setWarmPoolTargetSize(0); // the sessions alone
    bench::drainMainThread();
    BackgroundQueue::waitUntilIdle();
    ::malloc_trim(0);
    const double rss0 = double(bench::residentBytes());
    const double heap0 = double(heapInUse());

    std::vector<std::shared_ptr<PTYSession>> sessions;
    for (int i = 0; i < count; ++i) {
        sessions.push_back(manager.session(QUuid::createUuid(), std::nullopt));
        show(*sessions.back()); // every pane of a grid is shown
    }
    if (!bench::runUntil(
            [&] { return std::all_of(sessions.begin(), sessions.end(), [](auto& s) { return showsPrompt(*s); }); },
            std::chrono::seconds(20))) {
        std::fprintf(stderr, "no prompt in every session\n");
        return 1;
    }
    settle(std::chrono::milliseconds(300));
    ::malloc_trim(0);
    const double idleRss = (double(bench::residentBytes()) - rss0) / count;
    const double idleHeap = (double(heapInUse()) - heap0) / count;

    for (auto& session : sessions)
        session->writeInput("seq 1 100000\n", true);
    if (!bench::runUntil(
            [&] {
                return std::all_of(sessions.begin(), sessions.end(), [&](auto& s) { return filled(*s, expectedCap); });
            },
            std::chrono::seconds(120))) {
        std::fprintf(stderr, "the sessions did not fill to %d lines\n", expectedCap);
        return 1;
    }
    BackgroundQueue::waitUntilIdle();
    bench::drainMainThread();
    const double fullRssUntrimmed = (double(bench::residentBytes()) - rss0) / count;
    ::malloc_trim(0);
    const double fullRss = (double(bench::residentBytes()) - rss0) / count;
    const double fullHeap = (double(heapInUse()) - heap0) / count;

    const double mib = 1024.0 * 1024.0;
    std::printf("%2d sessions, cap %4d: idle %.2f MiB RSS (%.2f MiB heap); full %.2f MiB RSS (%.2f before "
                "malloc_trim), %.2f MiB heap per session\n",
                count, expectedCap, idleRss / mib, idleHeap / mib, fullRss / mib, fullRssUntrimmed / mib,
                fullHeap / mib);
    std::fflush(stdout);
    manager.forceKillAll();
    sessions.clear();
    settle(std::chrono::milliseconds(300));
    return 0;
}

int memoryPerSession()
{
    if (int status = memoryRound(5, 1000))
        return status;
    return memoryRound(16, 400);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::ScopedUserFolders userFolders;
    const QString home = userFolders.path() + "/home";
    if (!QDir().mkpath(home) || !writeFile(home + "/.zshrc", "PROMPT='vantile-ready%# '\n")
        || !writeFile(home + "/.bashrc", "PS1='vantile-ready\\$ '\n")) {
        std::fprintf(stderr, "cannot prepare the shells' home\n");
        return 1;
    }
    qputenv("HOME", home.toUtf8());
    QCoreApplication app(argc, argv);

    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "prompt")
        return promptTimes();
    if (mode == "memory" && argc == 4) {
        // One round alone, so no earlier round's freed memory is reused.
        const int count = std::atoi(argv[2]), cap = std::atoi(argv[3]);
        if (count < 1 || PTYSessionManager::tier(std::size_t(count)) != cap) {
            std::fprintf(stderr, "%d sessions have a cap of %d lines\n", count,
                         PTYSessionManager::tier(std::size_t(std::max(count, 0))));
            return 2;
        }
        return memoryRound(count, cap);
    }
    if (mode == "memory")
        return memoryPerSession();
    if (mode.empty()) {
        if (int status = promptTimes())
            return status;
        return memoryPerSession();
    }
    std::fprintf(stderr, "usage: session_manager_bench [prompt | memory [COUNT CAP]]\n");
    return 2;
}
