// vantile-model's shortcut operations: a binding recorded in place, the
// clashes in the dump, and the set saved for the next launch.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QList<QJsonObject> drive(const QTemporaryDir& config, const QByteArray& requests)
{
    QProcess driver;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    driver.setProcessEnvironment(environment);
    driver.start(VANTILE_MODEL_PATH, {});
    EXPECT_TRUE(driver.waitForStarted());
    driver.write(requests);
    driver.closeWriteChannel();
    EXPECT_TRUE(driver.waitForFinished(20000));
    QList<QJsonObject> answers;
    for (const QByteArray& line : driver.readAllStandardOutput().trimmed().split('\n'))
        answers.append(QJsonDocument::fromJson(line).object());
    return answers;
}

TEST(ShortcutDriverTest, RecordsABindingAndShowsTheClash)
{
    QTemporaryDir config;
    auto answers = drive(config, R"({"op":"setShortcut","action":"newTab","key":"s","modifiers":["command"]}
{"op":"setShortcut","action":"newTab","key":"s","modifiers":["cmd"]}
{"op":"setShortcut","action":"nope","key":"s","modifiers":[]}
{"op":"dump"}
{"op":"quit"}
)");
    ASSERT_EQ(answers.size(), 5);
    EXPECT_EQ(answers[0], (QJsonObject{{"ok", true}}));
    EXPECT_TRUE(answers[1].contains("error"));
    EXPECT_TRUE(answers[2].contains("error"));
    EXPECT_EQ(
        answers[3].value("shortcutConflicts").toObject(),
        (QJsonObject{{"New Tab", QJsonArray{"Save Note (Cmd+S)"}}, {"Save Note (Cmd+S)", QJsonArray{"New Tab"}}}));

    answers = drive(config, "{\"op\":\"dump\"}\n");
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].value("shortcutConfig").toObject().value("newTab"),
              (QJsonObject{{"key", "s"}, {"modifiers", QJsonArray{"command"}}}));
}

// A bare binding that reached the defaults file before the rule is dropped
// at load, and none gets in through the driver, so a backup always imports.
TEST(ShortcutDriverTest, ABackupWithABareBindingNeverLeavesTheStore)
{
    QTemporaryDir config;
    QDir().mkpath(config.path() + "/com.keldrin.vantile");
    QFile defaults(config.path() + "/com.keldrin.vantile/defaults.json");
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    QJsonObject shortcuts;
    shortcuts.insert("clearTerminal", QJsonObject{{"key", "k"}, {"modifiers", QJsonArray{}}});
    defaults.write(QJsonDocument(QJsonObject{{"customShortcuts", shortcuts}}).toJson());
    defaults.close();
    const QString backup = config.path() + "/backup.json";

    const auto answers = drive(config,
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
    EXPECT_EQ(answers[0].value("error"), "The shortcut for \u201CNew Tab\u201D needs a key and at least one modifier.");
    EXPECT_EQ(answers[2].value("result"), "written");
    EXPECT_EQ(answers[4].value("result"), (QJsonObject{{"success", true}}));
}

} // namespace
