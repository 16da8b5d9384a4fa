// vantile-model's shortcut operations: a binding recorded in place, the
// clashes in the dump, and the set saved for the next launch.

#include "tools/ModelDriverProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Driver = vantile::test::ModelDriverProcess;

// Each call is a separate launch over newline-separated requests, with the replies in request
// order. Calls that share a home folder share what is stored there, which is how a test checks
// that something outlives the process.
QList<QJsonObject> drive(const QTemporaryDir& home, const QByteArray& requests)
{
    return Driver::run(home.path(), requests).replies;
}

TEST(ShortcutDriverTest, RecordsABindingAndShowsTheClash)
{
    QTemporaryDir home;
    // The second request fails on the modifier name, as "cmd" is not accepted for "command", and
    // the third on an unknown action. Neither disturbs the binding made by the first.
    auto answers = drive(home, R"({"op":"setShortcut","action":"newTab","key":"s","modifiers":["command"]}
{"op":"setShortcut","action":"newTab","key":"s","modifiers":["cmd"]}
{"op":"setShortcut","action":"nope","key":"s","modifiers":[]}
{"op":"dump"}
{"op":"quit"}
)");
    // The size is asserted because the checks below index into the list.
    ASSERT_EQ(answers.size(), 5);
    EXPECT_EQ(answers[0], (QJsonObject{{"ok", true}}));
    EXPECT_TRUE(answers[1].contains("error"));
    EXPECT_TRUE(answers[2].contains("error"));
    // A clash is listed from both sides: each of the two shortcuts names the other.
    EXPECT_EQ(
        answers[3].value("shortcutConflicts").toObject(),
        (QJsonObject{{"New Tab", QJsonArray{"Save Note (Cmd+S)"}}, {"Save Note (Cmd+S)", QJsonArray{"New Tab"}}}));

    // This launch sets no shortcut, so the binding it reports can only have been read back from
    // disk.
    answers = drive(home, "{\"op\":\"dump\"}\n");
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].value("shortcutConfig").toObject().value("newTab"),
              (QJsonObject{{"key", "s"}, {"modifiers", QJsonArray{"command"}}}));
}

// A bare binding that reached the defaults file before the rule is dropped
// at load, and none gets in through the driver, so a backup always imports.
TEST(ShortcutDriverTest, ABackupWithABareBindingNeverLeavesTheStore)
{
    QTemporaryDir home;
    // Opening a file for writing does not create its parent folders, so the folder has to be made
    // first.
    QDir().mkpath(Driver::configHome(home.path()) + "/com.keldrin.vantile");
    QFile defaults(Driver::defaultsFile(home.path()));
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    QJsonObject shortcuts;
    // An empty modifiers list makes this a bare binding, put in the file before the driver ever
    // starts.
    shortcuts.insert("clearTerminal", QJsonObject{{"key", "k"}, {"modifiers", QJsonArray{}}});
    defaults.write(QJsonDocument(QJsonObject{{"customShortcuts", shortcuts}}).toJson());
    defaults.close();
    const QString backup = home.path() + "/backup.json";

    // The marker %1 stands twice and a single arg call fills both, so the import reads the very
    // file the export wrote.
    const auto answers = drive(home,
                               QStringLiteral(R"({"op":"setShortcut","action":"newTab","key":"t","modifiers":[]}
{"op":"panel","answer":"%1"}
{"op":"exportSettingsData"}
{"op":"panel","answer":"%1"}
{"op":"importSettingsData"}
{"op":"quit"}
)")
                                   .arg(backup)
                                   .toUtf8());
    ASSERT_EQ(answers.size(), 6);
    EXPECT_EQ(answers[0].value("error"),
              "The shortcut for \u201CNew Tab\u201D needs Super, Ctrl or Alt (\u201Ccommand\u201D, \u201Ccontrol\u201D "
              "or \u201Coption\u201D); Shift alone goes only with an arrow.");
    EXPECT_EQ(answers[2].value("result"), "written");
    // The import accepts the backup although the defaults file began with a bare binding and
    // another was requested, so neither reached the exported file.
    EXPECT_EQ(answers[4].value("result"), (QJsonObject{{"success", true}}));
}

} // namespace
