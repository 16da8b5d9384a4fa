/*
 * Runs one script through the store driver and checks it from three sides: the raw reply lines,
 * the dumped state and the settings file left on disk. The home folder starts empty, so whatever
 * the script does not set shows its default. The file is read only after the run has returned,
 * when the driver has ended and its quit has written everything.
 */
#include "tools/ModelDriverProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Driver = vantile::test::ModelDriverProcess;

TEST(ModelDriverTest, ScriptGivesTheExpectedDumpAndFile)
{
    QTemporaryDir home;
    // Nine requests, three of them bad. A bad one costs only an error reply: the later requests
    // still run and the exit code stays 0.
    const auto run = Driver::run(home.path(), R"({"op":"set","property":"leftSidebarWidth","value":300}
{"op":"toggleRightSidebar"}
not json
{"op":"nope"}
{"op":"set","property":"showLeftSidebar","value":"yes"}
{"op":"dismissWelcome"}
{"op":"dump"}
{"op":"wait","seconds":0.4}
{"op":"quit"}
)");
    EXPECT_EQ(run.exitCode, 0);

    const QList<QByteArray>& lines = run.lines;
    ASSERT_EQ(lines.size(), 9);
    // Compared as raw bytes, which pins the compact spacing and the exact error wording as well as
    // the meaning.
    const std::vector<QByteArray> simple = {
        R"({"ok":true})",
        R"({"ok":true})",
        R"({"error":"not a JSON object"})",
        R"({"error":"unknown operation \"nope\""})",
        R"({"error":"value of the wrong form for showLeftSidebar"})",
        R"({"ok":true})",
    };
    for (std::size_t i = 0; i < simple.size(); ++i)
        EXPECT_EQ(lines[qsizetype(i)], simple[i]) << i;
    const QJsonObject dump = QJsonDocument::fromJson(lines[6]).object();
    EXPECT_EQ(dump.value("leftSidebarWidth"), 300);
    // The toggle started from a visible sidebar, so one call hides it.
    EXPECT_EQ(dump.value("showRightSidebar"), false);
    // The refused value "yes" left the setting as it was.
    EXPECT_EQ(dump.value("showLeftSidebar"), true);
    EXPECT_EQ(dump.value("showWelcome"), false);
    EXPECT_EQ(dump.value("beeps"), 0);
    EXPECT_EQ(dump.value("accentPreset"), "green");
    EXPECT_FALSE(dump.contains("ringColorPreset"));
    EXPECT_EQ(lines[7], R"({"ok":true})");
    EXPECT_EQ(lines[8], R"({"ok":true})");

    QFile file(Driver::defaultsFile(home.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Not const, since take removes the date from the object before the rest is compared.
    QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    // The quit flush writes every debounced value; the note's date is the launch's.
    EXPECT_TRUE(written.take("noteLastEdited").isDouble());
    // Compares the whole object, so an extra key fails just as a missing one does. A newly stored
    // setting has to be added here.
    EXPECT_EQ(written,
              (QJsonObject{{"hasLaunchedBefore", true},
                           {"recentCommandsStorageVersion", 1},
                           {"sidebarRightVisible", false},
                           {"sidebarLeftWidth", 300},
                           // The quit writes every debounced value, pending or not.
                           {"layoutTerminalCols", QJsonObject()},
                           {"layoutTerminalRows", QJsonObject()},
                           {"paneProportions_Grid 4", QJsonArray{1, 1, 1, 1}},
                           {"rowProportions_Grid 4", QJsonArray{1, 1}},
                           {"noteContent", "Remember to deploy the new version to production today."},
                           {"recentCommands", QJsonArray()},
                           {"calendarEvents", QJsonObject()},
                           // The launch writes the presets list back, an empty one too.
                           {"savedGridPresets", QJsonArray()}}));
    // The quit also leaves the session snapshot in the cache folder.
    EXPECT_TRUE(QFile::exists(Driver::cacheHome(home.path()) + "/com.vantile.sessionrestore.json"));
}

} // namespace
