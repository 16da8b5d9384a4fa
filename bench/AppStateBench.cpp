// Figures of the application store and its settings file. A plain program:
// the file follows the event loop, which Google Benchmark's loop does not turn.
//
//   app_state_bench     main-thread time of 100 key writes in one turn and of
//                       one write, with a settings file of about 200 KB (each
//                       until the file is written), and the time to build the
//                       store from that file without shells

#include "BenchSupport.h"
#include "model/AppState.h"
#include "platform/qt/DefaultsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vantile;
using bench::median;
using bench::millisecondsSince;
using SteadyClock = std::chrono::steady_clock;

namespace {

// A settings file as a long-used install has it: the documented keys, and
// widget data (recent commands, notes, presets) making it about 200 KB.
QJsonObject fullSettings()
{
    QJsonObject values{{"defaultShell", "/bin/bash"}, {"terminalFontName", "DejaVu Sans Mono"},
                       {"terminalFontSize", 13},      {"sidebarLeftVisible", true},
                       {"sidebarRightVisible", true}, {"leftSidebarWidth", 260},
                       {"rightSidebarWidth", 240}};
    QJsonArray commands;
    for (int i = 0; i < 2000; ++i)
        commands.append(QJsonObject{{"id", QString::number(i)},
                                    {"command", QStringLiteral("git commit -m 'change number %1'").arg(i)},
                                    {"paneTitle", "Terminal 1"}});
    values.insert("benchWidgetData", commands);
    return values;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", (folder.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (folder.path() + "/data").toUtf8());
    QCoreApplication app(argc, argv);
    const QString path = folder.path() + "/defaults.json";
    {
        DefaultsStore seed(path);
        seed.setValues(fullSettings());
        seed.flush();
    }
    std::printf("settings file: %lld bytes\n", static_cast<long long>(QFileInfo(path).size()));

    DefaultsStore defaults(path);
    std::vector<double> many;
    std::vector<double> one;
    for (int round = 0; round < 20; ++round) {
        const int writesBefore = defaults.writeCount();
        auto start = SteadyClock::now();
        for (int key = 0; key < 100; ++key)
            defaults.setValue(QStringLiteral("benchKey%1").arg(key), round * 100 + key);
        QCoreApplication::processEvents(); // the turn ends: the file is written
        many.push_back(millisecondsSince(start));
        if (defaults.writeCount() != writesBefore + 1)
            std::fprintf(stderr, "app_state_bench: %d file writes for one turn\n",
                         defaults.writeCount() - writesBefore);
        start = SteadyClock::now();
        defaults.setValue("benchSingleKey", round);
        QCoreApplication::processEvents();
        one.push_back(millisecondsSince(start));
    }
    std::printf("100 key writes in one turn: %.2f ms (one file write); one key write: %.2f ms (medians of 20)\n",
                median(many), median(one));

    std::vector<double> construction;
    for (int round = 0; round < 10; ++round) {
        AppState::Options options;
        options.warmPoolTargetSize = 0;
        const auto start = SteadyClock::now();
        const auto state = AppState::create(defaults, options);
        construction.push_back(millisecondsSince(start));
    }
    std::printf("store built from the loaded file, no shells: %.1f µs (median of 10)\n", median(construction) * 1000);

    std::vector<double> launch;
    for (int round = 0; round < 10; ++round) {
        AppState::Options options;
        options.warmPoolTargetSize = 0;
        const auto start = SteadyClock::now();
        DefaultsStore fresh(path);
        const auto state = AppState::create(fresh, options);
        launch.push_back(millisecondsSince(start));
    }
    std::printf("file read and store built, no shells: %.2f ms (median of 10)\n", median(launch));
    return 0;
}
