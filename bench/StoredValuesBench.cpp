// The cost of large stored values: a settings file holding a note of the
// given size (default 1 MiB, the note's cap) beside a long-used install's
// other values, timed from reading the file to the notes card shown, and one
// saved setting until the file is written. A plain program: the file follows
// the event loop. Run offscreen:
//   QT_QPA_PLATFORM=offscreen ./stored_values_bench [NOTE_BYTES] [RUNS]
#include "BenchSupport.h"
#include "model/AppState.h"
#include "model/WidgetDataStore.h"
#include "platform/qt/DefaultsStore.h"
#include "widgets/NotesWidget.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vantile;
using bench::median;
using bench::millisecondsSince;
using SteadyClock = std::chrono::steady_clock;

namespace {

QString markdownNote(qint64 bytes)
{
    const QString line = QStringLiteral(
        "- [ ] a **task** with `code` and a [link](https://example.com) to follow up\n");
    QString note;
    note.reserve(bytes);
    while (note.size() + line.size() <= bytes)
        note += line;
    return note;
}

// The values beside the note as a long-used install has them.
QJsonObject otherValues()
{
    QJsonObject values{{"recentCommandsStorageVersion", 1},
                       {"defaultShell", "/bin/bash"},
                       {"terminalFontName", "DejaVu Sans Mono"},
                       {"terminalFontSize", 13}};
    QJsonArray commands;
    for (int i = 0; i < 50; ++i)
        commands.append(
            QJsonObject{{"id", QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC9%1").arg(i, 4, 10, QChar(u'0'))},
                        {"command", QStringLiteral("git commit -m 'change number %1'").arg(i)},
                        {"paneTitle", "Terminal 1"},
                        {"timestamp", 1700000000.0 + i}});
    values.insert("recentCommands", commands);
    return values;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folder;
    qputenv("XDG_CONFIG_HOME", (folder.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (folder.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (folder.path() + "/cache").toUtf8());
    QApplication app(argc, argv);
    const qint64 noteBytes = argc > 1 ? std::atoll(argv[1]) : qint64(1024) * 1024;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const QString path = folder.path() + "/defaults.json";
    const auto seed = [&] {
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        DefaultsStore store(path);
        QJsonObject values = otherValues();
        values.insert("noteContent", markdownNote(noteBytes));
        store.setValues(values);
        store.flush();
    };
    seed();
    std::printf("note %.1f MiB, settings file %.1f MiB\n", double(noteBytes) / (1024 * 1024),
                double(QFileInfo(path).size()) / (1024 * 1024));

    std::vector<double> launch;
    std::vector<double> save;
    for (int run = 0; run < runs; ++run) {
        seed(); // a run may have cut the note
        AppState::Options options;
        options.warmPoolTargetSize = 0;
        auto start = SteadyClock::now();
        DefaultsStore defaults(path);
        const auto state = AppState::create(defaults, options);
        NotesWidget card(state->widgetData(), nullptr, [] {});
        card.resize(260, 400);
        card.show();
        QApplication::processEvents();
        launch.push_back(millisecondsSince(start));

        const int writes = defaults.writeCount();
        start = SteadyClock::now();
        defaults.setValue("terminalFontSize", 14 + run);
        while (defaults.writeCount() == writes)
            QApplication::processEvents();
        save.push_back(millisecondsSince(start));
    }
    std::printf("launch (file read, store built, notes card shown): %.0f ms; one saved setting: %.0f ms "
                "(medians of %d)\n",
                median(launch), median(save), runs);
    return 0;
}
