// The program's main road with real shells, timed: from the start to a prompt
// in every pane of the default layout (with and without the warm spare), and
// "Quit" with sixteen idle shells until the quit flow lets the program end.
//   app_launch_bench [SHELL] [RUNS]      (default /bin/zsh, 5 runs)
#include "app/AppDelegate.h"
#include "app/MainWindow.h"
#include "app/QuitController.h"
#include "model/AppState.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vantile;

namespace {

// Launches and quits the application over throwaway settings files, run after run, and prints the
// median times. Waiting is done by polling a condition between short turns of the event loop, so
// that the window and the sessions go on working meanwhile. The condition is tested before the
// clock, so one that already holds succeeds at once. When the limit passes first, main prints a
// message and exits with 1, without figures for that stage.
bool waitUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A prompt counts as there once the session's current line holds some text; a pane without a
// registered session is not ready yet. With no displayed panes the answer is true, so the pane
// count has to be checked separately where it matters.
bool everyPaneAtPrompt(AppState& state)
{
    for (const auto& pane : state.layouts().displayedPanes()) {
        const auto session = state.sessionManager().registeredSession(pane.id);
        if (!session || session->rawCurrentLine().empty())
            return false;
    }
    return true;
}

// Needs at least one value. An even count gives the upper of the two middle values: four runs pick
// index 2, the third smallest.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string shell = argc > 1 ? argv[1] : "/bin/zsh";
    // Zero, a negative number or text that is no number becomes one run, so median has a value to
    // pick.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", (dir.path() + "/cache").toUtf8());

    for (const int spare : {0, 1}) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            // Each run gets its own settings file, launch-1-0.json for the first run with a spare,
            // so no run reads what another saved.
            DefaultsStore defaults(dir.path() + QStringLiteral("/launch-%1-%2.json").arg(spare).arg(run));
            defaults.setValues({{"defaultShell", QString::fromStdString(shell)}, {"recentCommandsStorageVersion", 1}});
            AppState::Options options;
            options.warmPoolTargetSize = spare;
            auto state = AppState::create(defaults, options);
            // A spare made ready before the window, as a second launch finds one.
            if (spare)
                state->sessionManager().refillWarmPool();
            MainWindow window(state);
            window.show();
            state->completeLaunchAfterFirstFrame();
            if (!waitUntil([&] { return everyPaneAtPrompt(*state); })) {
                std::fprintf(stderr, "no prompt in every pane\n");
                return 1;
            }
            // Read before the shells are killed, which keeps the tear-down out of the figure.
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
            state->sessionManager().forceKillAll();
        }
        std::printf("launch to a prompt in all %s panes, warm spare %s: median %.1f ms (of %d)\n", "default layout",
                    spare ? "on" : "off", median(times), runs);
    }

    std::vector<double> quits;
    for (int run = 0; run < runs; ++run) {
        DefaultsStore defaults(dir.path() + QStringLiteral("/quit-%1.json").arg(run));
        defaults.setValues({{"defaultShell", QString::fromStdString(shell)}, {"recentCommandsStorageVersion", 1}});
        AppState::Options options;
        options.warmPoolTargetSize = 0;
        auto state = AppState::create(defaults, options);
        state->layouts().selectLayout(LayoutType::custom, true);
        state->layouts().requestCustomGridSize(4, 4);
        // The quit runs build no window, so the sessions are requested here, pane by pane.
        for (const auto& pane : state->layouts().displayedPanes())
            state->sessionManager().session(pane.id, pane.workingDirectory);
        if (state->layouts().displayedPanes().size() != 16 || !waitUntil([&] { return everyPaneAtPrompt(*state); })) {
            std::fprintf(stderr, "sixteen shells did not start\n");
            return 1;
        }
        ScriptedAlertPresenter alerts;
        ScopedAlertPresenter scope(alerts);
        // Queued before requestQuit because the question must be answered inside that call: the
        // event loop is not turned between it and the check of ended.
        alerts.queueButton(QStringLiteral("Quit"));
        QuitController quit;
        quit.setAppState(state);
        bool ended = false;
        // Sets a flag in place of ending the process, so the remaining runs can follow.
        quit.setTerminateHandler([&] { ended = true; });
        QElapsedTimer timer;
        timer.start();
        quit.requestQuit();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!ended || alerts.requests().size() != 1) {
            std::fprintf(stderr, "the quit did not end at the first wait\n");
            return 1;
        }
        quits.push_back(ms);
    }
    std::printf("Quit with 16 idle shells to the program's end: median %.1f ms (of %d)\n", median(quits), runs);
    return 0;
}
