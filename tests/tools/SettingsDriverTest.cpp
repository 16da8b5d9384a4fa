// The store driver's appearance, backup and reset operations end to end.
#include "tools/ModelDriverProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Driver = vantile::test::ModelDriverProcess;

// One driver process runs the whole sequence, so each block starts from the state the block before
// it left: the exported file holds the retro colours, the reset wipes them, and the import has to
// bring them back.
TEST(SettingsDriverTest, PresetsBackupAndReset)
{
    QTemporaryDir home;
    Driver driver(home.path());
    const QString file = home.path() + "/backup.json";

    // The cycle moves on from the preset set here: indigo steps to green, which the dump then
    // reports.
    driver.ask(R"({"op":"set","property":"accentPreset","value":"indigo"})");
    driver.ask(R"({"op":"cycleAccentPreset"})");
    QJsonObject dump = driver.ask(R"({"op":"dump"})");
    EXPECT_EQ(dump.value("accentPreset"), "green");
    // The whole theme object is compared, so a colour override that turned up without being asked
    // for would fail the test as well.
    EXPECT_EQ(dump.value("theme"), (QJsonObject{{"currentPreset", "green"}, {"userRingOpacityOverride", 1.0}}));

    // Pastel goes in first so that the exact comparison below also shows retro replacing it with
    // nothing of pastel left over. The accent stays green throughout.
    driver.ask(R"({"op":"applyRingColorPreset","preset":"pastel"})");
    driver.ask(R"({"op":"applyRingColorPreset","preset":"retro"})");
    dump = driver.ask(R"({"op":"dump"})");
    EXPECT_EQ(dump.value("ringColorPreset"), "retro");
    EXPECT_EQ(dump.value("theme"),
              (QJsonObject{{"currentPreset", "green"},
                           {"userCPUColorOverride", "#FF9500"},
                           {"userRAMColorOverride", "#34C759"},
                           {"userDiskColorOverride", "#BF5AF2"},
                           {"userRingOpacityOverride", 0.75}}));
    EXPECT_EQ(driver.ask(R"({"op":"applyRingColorPreset","preset":"Default"})"),
              (QJsonObject{{"error", "\"preset\" names no ring colour preset"}}));

    // The answer has to be queued before the operation that opens the file panel; the export then
    // takes it in place of a user's choice.
    driver.ask(R"({"op":"panel","answer":"cancel"})");
    EXPECT_EQ(driver.ask(R"({"op":"exportSettingsData"})"), (QJsonObject{{"result", "cancelled"}}));
    driver.ask(R"({"op":"panel","answer":")" + file.toUtf8() + R"("})");
    // This file is the one imported after the reset, so it must be written while retro is still
    // applied.
    EXPECT_EQ(driver.ask(R"({"op":"exportSettingsData"})"), (QJsonObject{{"result", "written"}}));
    EXPECT_TRUE(QFile::exists(file));
    // The parent folder does not exist, so the write itself fails. Only the fixed start of the
    // message is compared, up to the blank line, and the detail after it is left open.
    driver.ask(R"({"op":"panel","answer":")" + home.path().toUtf8() + R"(/no/such/folder/x.json"})");
    const QJsonObject failed = driver.ask(R"({"op":"exportSettingsData"})");
    EXPECT_TRUE(failed.value("result").toObject().value("error").toString().startsWith(
        "Could not write the settings file.\n\n"));

    driver.ask(R"({"op":"resetAllSettings"})");
    dump = driver.ask(R"({"op":"dump"})");
    // After the reset the preset key is absent rather than empty, and the theme loses its colour
    // and opacity overrides but still reports green.
    EXPECT_FALSE(dump.contains("ringColorPreset"));
    EXPECT_EQ(dump.value("theme"), (QJsonObject{{"currentPreset", "green"}}));

    driver.ask(R"({"op":"panel","answer":"cancel"})");
    // A cancelled import reports failure without an error message: the exact comparison would fail
    // if an errorMessage key came along.
    EXPECT_EQ(driver.ask(R"({"op":"importSettingsData"})"), (QJsonObject{{"result", QJsonObject{{"success", false}}}}));
    driver.ask(R"({"op":"panel","answer":")" + file.toUtf8() + R"("})");
    EXPECT_EQ(driver.ask(R"({"op":"importSettingsData"})"), (QJsonObject{{"result", QJsonObject{{"success", true}}}}));
    EXPECT_EQ(driver.ask(R"({"op":"dump"})").value("ringColorPreset"), "retro");

    QFile broken(home.path() + "/broken.json");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // An empty object is valid JSON, so the refusal comes from the check for the version key and
    // not from the parser.
    broken.write("{}");
    // Closing flushes the text to disk before the other process reads the file.
    broken.close();
    driver.ask(R"({"op":"panel","answer":")" + broken.fileName().toUtf8() + R"("})");
    const QJsonObject rejected = driver.ask(R"({"op":"importSettingsData"})").value("result").toObject();
    EXPECT_EQ(rejected.value("success"), false);
    EXPECT_EQ(rejected.value("errorMessage"),
              QString::fromUtf8(
                  "The selected file is not a valid settings backup.\nThe key \u201Cversion\u201D is missing."));
    EXPECT_EQ(driver.exitCode(), 0);
}

// The recent-commands card goes with the recent commands, which the reset
// keeps: it stays as the user left it while the other four cards come back.
TEST(SettingsDriverTest, TheResetKeepsTheRecentCommandsCardAsItWas)
{
    QTemporaryDir home;
    Driver driver(home.path());
    const std::vector<const char*> cards = {"showSystemStats", "showShortcuts", "showCalendar", "showNotes"};
    // Both passes share one process, so the second starts from what the first reset left. Each
    // pass sets all five cards again before its own reset and does not depend on that state.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        // The four cards are hidden first, so a true value after the reset can only be the reset's
        // work.
        for (const char* card : cards)
            driver.ask(QByteArray(R"({"op":"set","property":")") + card + R"(","value":false})");
        // The value is pasted in as a bare true or false, which makes it a JSON boolean and not a
        // string.
        driver.ask(QByteArray(R"({"op":"set","property":"showRecentCommands","value":)") + (shown ? "true" : "false")
                   + "}");
        driver.ask(R"({"op":"resetAllSettings"})");
        const QJsonObject dump = driver.ask(R"({"op":"dump"})");
        for (const char* card : cards)
            EXPECT_EQ(dump.value(card), true) << card;
        EXPECT_EQ(dump.value("showRecentCommands"), shown);
        EXPECT_EQ(dump.value("widgetOrder"),
                  (QJsonArray{"systemStats", "shortcuts", "notes", "calendar", "recentCommands"}));
    }
    EXPECT_EQ(driver.exitCode(), 0);
}

} // namespace
