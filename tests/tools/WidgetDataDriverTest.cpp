/*
 * Feeds scripted requests to the store driver and checks the sidebar's data in two places: the
 * answers it gives and the settings file it leaves behind. A helper runs one process per script
 * and reads the file after the exit. The test calls it twice on the same home folder, so the
 * second run starts from what the first one saved. Ids from the first run's dump go into the
 * second script, which shows which of them outlive a launch.
 */
#include "tools/ModelDriverProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the store driver over the lines on a fresh settings folder; gives its
// answers and the settings file it leaves.
std::pair<std::vector<QJsonObject>, QJsonObject> runDriver(const QTemporaryDir& home, const QByteArray& script)
{
    using Driver = vantile::test::ModelDriverProcess;
    // The run is complete when this returns, so the file opened below holds the final settings.
    const auto run = Driver::run(home.path(), script);
    // The checks here are EXPECT because GoogleTest's ASSERT macros return without a value and
    // can't be used in a function that returns one.
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<QJsonObject> answers(run.replies.begin(), run.replies.end());
    QFile file(Driver::defaultsFile(home.path()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return {answers, QJsonDocument::fromJson(file.readAll()).object()};
}

TEST(WidgetDataDriverTest, OperationsOnTheSidebarsData)
{
    QTemporaryDir home;
    // The input is chosen to be altered or refused. The prompt before "git status" is stripped,
    // the export line with API_KEY leaves no entry, the blanks around "Launch" are trimmed, and
    // "teal" is no event colour.
    const auto [answers, file] = runDriver(home,
                                           R"({"op":"addRecentCommand","line":"box ~ % git status","paneTitle":"T1"}
{"op":"addRecentCommand","line":"export API_KEY=x","paneTitle":"T1"}
{"op":"addRecentCommand","line":"ls","paneTitle":"T2"}
{"op":"addCalendarEvent","dateKey":"2999-01-01","title":" Launch ","color":"blue"}
{"op":"addCalendarEvent","dateKey":"2999-01-01","title":"x","color":"teal"}
{"op":"addQuickActionFolder","label":"Code","path":"/srv/code"}
{"op":"set","property":"widgetOrder","value":["calendar","notes"]}
{"op":"removeRecentCommand","id":"nope"}
{"op":"dump"}
{"op":"stats"}
{"op":"quit"}
)");
    // There is one answer per request, so an index below is the request's position in the script,
    // counted from 0.
    ASSERT_EQ(answers.size(), 11u);
    EXPECT_EQ(answers[4], (QJsonObject{{"error", "\"color\" must name an event colour"}}));
    EXPECT_EQ(answers[7], (QJsonObject{{"error", "\"id\" must be an id"}}));
    const QJsonObject dump = answers[8];
    const QJsonArray commands = dump.value("recentCommands").toArray();
    ASSERT_EQ(commands.size(), 2);
    // The newest command comes first: "ls" was added last and stands ahead of "git status".
    EXPECT_EQ(commands[0].toObject().value("command"), "ls");
    EXPECT_EQ(commands[1].toObject().value("command"), "git status");
    EXPECT_EQ(commands[1].toObject().value("category"), "Git");
    const QJsonArray day = dump.value("calendarEvents").toObject().value("2999-01-01").toArray();
    ASSERT_EQ(day.size(), 1);
    EXPECT_EQ(day[0].toObject().value("title"), "Launch");
    const QJsonArray folders = dump.value("quickActionFolders").toArray();
    // The new folder is looked up as the last entry, so the list may hold others before it.
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.last().toObject().value("label"), "Code");
    EXPECT_EQ(folders.last().toObject().value("iconName"), "folder.circle");
    // Only two widgets were named. They lead in the order given, and the other three are appended,
    // so no widget drops out of the sidebar.
    EXPECT_EQ(dump.value("widgetOrder"),
              (QJsonArray{"calendar", "notes", "systemStats", "shortcuts", "recentCommands"}));
    const QJsonObject stats = answers[9].value("result").toObject();
    for (const char* field : {"cpuPercent", "ramFraction", "ramUsedGB", "ramTotalGB", "ramLabel", "diskFraction",
                              "diskUsedGB", "diskTotalGB", "diskLabel", "osVersionString", "machineName"})
        EXPECT_TRUE(stats.contains(field)) << field;
    EXPECT_TRUE(stats.value("ramLabel").toString().endsWith(" GB"));

    EXPECT_EQ(file.value("recentCommands").toArray().size(), 2);
    EXPECT_EQ(file.value("calendarEvents").toObject().value("2999-01-01").toArray().size(), 1);
    // The file stores the completed order of five, not the two names that were sent.
    EXPECT_EQ(file.value("widgetOrder"), dump.value("widgetOrder"));
    EXPECT_EQ(file.value("quickActionFolders").toArray().size(), folders.size());

    // Removal and clearing by id, on the next launch's list.
    const QString commandID = commands[0].toObject().value("id").toString();
    const QString eventID = day[0].toObject().value("id").toString();
    const QString folderID = folders.last().toObject().value("id").toString();
    // The three-argument arg fills all the markers in one pass, and %2 serves both the update and
    // the removal. The dump stands between those two requests, so it still shows the event,
    // already recoloured.
    const auto [later, after] = runDriver(home,
                                          QStringLiteral(R"({"op":"removeRecentCommand","id":"%1"}
{"op":"updateCalendarEvent","dateKey":"2999-01-01","eventID":"%2","newTitle":"Moved","newColor":"red"}
{"op":"removeQuickActionFolder","id":"%3"}
{"op":"dump"}
{"op":"removeCalendarEvent","dateKey":"2999-01-01","eventID":"%2"}
{"op":"clearRecentCommands"}
{"op":"quit"}
)")
                                              .arg(commandID, eventID, folderID)
                                              .toUtf8());
    ASSERT_EQ(later.size(), 7u);
    EXPECT_EQ(later[3].value("recentCommands").toArray().size(), 2)
        << "ids are fresh at each launch: the old one names none";
    // Unlike a command's id, the event's id from the earlier launch still finds its entry, and so
    // does the folder's id in the check below.
    EXPECT_EQ(later[3].value("calendarEvents").toObject().value("2999-01-01").toArray()[0].toObject().value("color"),
              "red");
    EXPECT_EQ(later[3].value("quickActionFolders").toArray().size(), folders.size() - 1);
    // Clearing needs no id, so it empties the list that the outdated id could not touch.
    EXPECT_EQ(after.value("recentCommands"), QJsonArray());
    // Removing a day's last event removes the date key too; otherwise the object would still hold
    // "2999-01-01" with an empty list.
    EXPECT_EQ(after.value("calendarEvents"), QJsonObject());
}

} // namespace
