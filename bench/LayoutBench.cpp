// Main-thread time of the store's pane-list changes on a grid of 16 panes
// whose sessions are shown and hold 1000 lines each. A plain program: every
// round needs sessions refilled, which Google Benchmark's loop cannot leave
// out of the timing.
//
//   layout_bench   median and worst of 20 rounds, for each call below, with
//                  empty sessions (the store's own work and the manager's
//                  bookkeeping) and with full ones (the whole call, including
//                  the re-rendering a changed font size asks of the shown
//                  sessions):
//                  - newTab on a full 4 x 4 grid (it grows to 4 x 5; the font
//                    size stays)
//                  - newTab filling the free cell of a 4 x 4 grid of 15 panes
//                    (16 panes: the font size changes, 15 sessions re-render)
//                  - selectLayout "Grid 4" from the 4 x 4 grid (12 panes and
//                    sessions closed, 4 re-render)
//                  - selectLayout "Custom" again on the 4 x 4 grid (nothing
//                    closes; weights reset, size pushed)
//
// The sessions have no shells: their output is fed as a shell's would be
// read, so only the store and the sessions' own work is timed. A shown
// session re-renders on a worker: the main thread's part is handing its
// lines over.

#include "model/AppState.h"
#include "platform/SerialQueue.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"

#include "BenchSupport.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace vantile;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 20;
constexpr int kLines = 1000;

std::string output(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "drwxr-xr-x  5 user staff  160 Dec 14 10:" + std::to_string(i % 60) + " \x1b[1;34mproject-"
            + std::to_string(i) + "\x1b[0m and a little more text\r\n";
    return text;
}

// Every pane of the grid shown with its session, each holding `lines` lines.
void fill(AppState& state, int lines)
{
    static const std::string chunk = output(100);
    PTYSessionManager& manager = state.sessionManager();
    for (const PaneInfo& pane : state.layouts().paneList()) {
        if (manager.registeredSession(pane.id))
            continue;
        auto session = manager.session(pane.id, pane.workingDirectory);
        session->outputRoad().flushNow();
        session->setDisplayed(true);
        session->outputRoad().reparseIfNeeded();
    }
    for (const auto& entry : manager.sessions()) {
        PTYSession& session = *entry.session;
        // The grid's session count would cap them lower; the figures are for
        // sessions that hold the lines.
        session.outputRoad().adjustMaxLines(kLines);
        while (int(session.rawLines().size()) < lines) {
            session.shell().readQueue().sync([&] { session.outputRoad().ingestOutput(chunk.data(), chunk.size()); });
            session.outputRoad().commitBufferedOutput();
        }
        if (int(session.rawLines().size()) != lines || !session.isDisplayed()) {
            std::fprintf(stderr, "a session holds %zu lines, not %d\n", session.rawLines().size(), lines);
            std::exit(1);
        }
    }
}

struct Figures {
    double median;
    double worst;
};

Figures timeRounds(const std::function<void()>& prepare, const std::function<void()>& call)
{
    std::vector<double> samples;
    for (int i = 0; i < kRounds; ++i) {
        prepare();
        QCoreApplication::processEvents();
        const auto start = SteadyClock::now();
        call();
        samples.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

// The 4 x 4 grid, all 16 panes shown with their sessions.
void fullGrid(AppState& state, int lines)
{
    if (state.layouts().currentLayout() != LayoutType::custom)
        state.layouts().selectLayout(LayoutType::custom, false);
    state.layouts().requestCustomGridSize(4, 4);
    fill(state, lines);
}

} // namespace

int main(int argc, char** argv)
{
    bench::ScopedUserFolders folders;
    QCoreApplication app(argc, argv);
    DefaultsStore defaults(folders.path() + QStringLiteral("/defaults.json"));
    AppState::Options options;
    options.warmPoolTargetSize = 0;
    const std::shared_ptr<AppState> state = AppState::create(defaults, options);
    state->sessionManager().setSpawnsShells(false);
    AppState& s = *state;

    struct Case {
        const char* name;
        std::function<void(int lines)> prepare;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"newTab, full 4 x 4 grid (font stays)",
         [&](int lines) {
             fullGrid(s, lines);
             s.layouts().setActivePaneID(s.layouts().paneList().front().id);
         },
         [&] { s.layouts().newTab(); }},
        {"newTab into the free cell, 15 -> 16 panes (font changes)",
         [&](int lines) {
             fullGrid(s, lines);
             // A pane without a session closes without touching the others' caps.
             std::vector<PaneInfo> panes = s.layouts().paneList();
             s.sessionManager().releaseSession(panes.back().id);
             s.layouts().closePane(panes.back().id);
             fill(s, lines);
         },
         [&] { s.layouts().newTab(); }},
        {"selectLayout Grid 4 from 4 x 4 (12 close)", [&](int lines) { fullGrid(s, lines); },
         [&] { s.layouts().selectLayout(LayoutType::grid4, false); }},
        {"selectLayout Custom again on 4 x 4 (none close)", [&](int lines) { fullGrid(s, lines); },
         [&] { s.layouts().selectLayout(LayoutType::custom, false); }},
    };

    std::printf("%-58s %12s %12s %12s %12s\n", "call on 16 shown panes", "empty med", "empty max", "1000 med",
                "1000 max");
    for (const Case& c : cases) {
        Figures figures[2];
        for (int pass = 0; pass < 2; ++pass) {
            const int lines = pass == 0 ? 0 : kLines;
            // Empty passes start from empty sessions.
            s.sessionManager().releaseAll();
            figures[pass] = timeRounds([&] { c.prepare(lines); }, c.call);
        }
        std::printf("%-58s %9.3f ms %9.3f ms %9.3f ms %9.3f ms\n", c.name, figures[0].median, figures[0].worst,
                    figures[1].median, figures[1].worst);
        std::fflush(stdout);
    }
    s.sessionManager().releaseAll();
    return 0;
}
