// The cost of large stored values: a settings file holding a note of the
// given size (default 1 MiB, the note's cap) beside a long-used install's
// other values, timed from reading the file to the notes card shown, and one
// saved setting until the file is written. With "caps" in place of the size,
// every stored value is at its cap (StoredValueCaps): the note, each text and
// path, and every list at its longest. A plain program: the file follows the
// event loop. Run offscreen:
//   QT_QPA_PLATFORM=offscreen ./stored_values_bench [NOTE_BYTES|caps] [RUNS]
#include "BenchSupport.h"
#include "model/AppState.h"
#include "model/PresetStore.h"
#include "model/StoredValueCaps.h"
#include "model/TerminalSettingsStore.h"
#include "model/WidgetDataStore.h"
#include "platform/qt/DefaultsStore.h"
#include "widgets/NotesWidget.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
                        {"category", "git"},
                        {"paneTitle", "Terminal 1"},
                        {"timestamp", 1700000000.0 + i}});
    values.insert("recentCommands", commands);
    return values;
}

// Words up to exactly `bytes` bytes: a text at its cap that reads as text.
QString textOf(std::size_t bytes, const QString& start = {})
{
    QString text = start;
    while (std::size_t(text.size()) + 5 <= bytes)
        text += QStringLiteral(" word");
    return text + QString(qsizetype(bytes) - text.size(), u'x');
}

QString newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Every value but the note at its cap.
QJsonObject valuesAtCaps()
{
    using namespace StoredValueCaps;
    QJsonObject values{{"recentCommandsStorageVersion", 1},
                       {"defaultShell", textOf(kMaxPathBytes, "/bin/")},
                       {"terminalFontName", textOf(kMaxTextBytes)},
                       {"terminalFontSize", 13}};
    QJsonArray commands;
    for (std::size_t i = 0; i < WidgetDataStore::kMaxRecentCommands; ++i)
        commands.append(QJsonObject{{"id", newID()},
                                    {"command", textOf(kMaxCommandBytes, QStringLiteral("echo %1").arg(i))},
                                    {"category", "other"},
                                    {"paneTitle", textOf(kMaxTextBytes)},
                                    {"timestamp", 700000000.0 + double(i)}});
    values.insert("recentCommands", commands);
    QJsonArray presets;
    for (std::size_t i = 0; i < kMaxPresets; ++i)
        presets.append(QJsonObject{
            {"id", newID()}, {"name", textOf(kMaxTextBytes, QString::number(i))}, {"rows", 2}, {"columns", 3}});
    values.insert("savedGridPresets", presets);
    QJsonArray folders;
    for (std::size_t i = 0; i < kMaxQuickActionFolders; ++i)
        folders.append(QJsonObject{{"id", newID()},
                                   {"label", textOf(kMaxTextBytes)},
                                   {"path", textOf(kMaxPathBytes, QStringLiteral("/tmp/%1/").arg(i))}});
    values.insert("quickActionFolders", folders);
    QJsonObject calendar;
    const QDate today = calendarLocalDateNow();
    for (std::size_t day = 0; day < kMaxCalendarEvents / kMaxEventsPerDay; ++day) {
        QJsonArray events;
        for (std::size_t i = 0; i < kMaxEventsPerDay; ++i)
            events.append(QJsonObject{{"id", newID()}, {"title", textOf(kMaxTextBytes)}, {"color", "blue"}});
        calendar.insert(QString::fromStdString(calendarDateKey(today.addDays(qint64(day)))), events);
    }
    values.insert("calendarEvents", calendar);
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
    const bool atCaps = argc > 1 && std::strcmp(argv[1], "caps") == 0;
    const qint64 noteBytes = argc > 1 && !atCaps ? std::atoll(argv[1]) : qint64(WidgetDataStore::kMaxNoteBytes);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const QString path = folder.path() + "/defaults.json";
    const auto seed = [&] {
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        DefaultsStore store(path);
        QJsonObject values = atCaps ? valuesAtCaps() : otherValues();
        values.insert("noteContent", markdownNote(noteBytes));
        store.setValues(values);
        store.flush();
    };
    seed();
    std::printf("%snote %.1f MiB, settings file %.1f MiB\n", atCaps ? "every value at its cap, " : "", double(noteBytes) / (1024 * 1024),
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
        if (run == 0 && atCaps) {
            // Every list loaded whole: nothing was over a cap and refused.
            const WidgetDataStore& data = state->widgetData();
            std::size_t events = 0;
            for (const auto& [day, list] : data.calendarEvents())
                events += list.size();
            std::printf("loaded: %zu commands, %zu presets, %zu folders, %zu events, shell %zu bytes, font %zu bytes\n",
                        data.recentCommands().size(), state->presets().savedPresets().size(),
                        data.quickActionFolders().size(), events, state->terminalSettings().defaultShell().size(),
                        state->terminalSettings().terminalFontName().size());
        }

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
