// vantile-model's shortcut operations: a binding recorded in place, the
// clashes in the dump, and the set saved for the next launch.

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

} // namespace
