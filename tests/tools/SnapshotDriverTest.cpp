// The store driver's snapshot and preset operations end to end: a real zsh
// quits and comes back in its folder above its old output.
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

// A reply without a result, such as an error, gives an empty list here, because Qt's JSON
// conversions fall back to empty values. Callers can't tell that from a session that has no lines.
QStringList lines(const QJsonObject& reply)
{
    QStringList result;
    const QJsonArray list = reply.value("result").toObject().value("rawLines").toArray();
    for (const auto& line : list)
        result.append(line.toString());
    return result;
}

TEST(SnapshotDriverTest, ZshComesBackInItsFolderAboveItsOutput)
{
    QTemporaryDir home;
    QTemporaryDir work;
    // The folder is later compared as text with what the shell reports, so symbolic links in the
    // temporary path are resolved up front.
    const QString folder = QDir(work.path()).canonicalPath() + "/project";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString snapshot = home.path() + "/XDG_CACHE_HOME/com.vantile.sessionrestore.json";
    QString paneID;
    {
        // The inner scope ends the first driver before a second one starts on the same home
        // folder.
        Driver driver(home.path());
        driver.ask(R"({"op":"set","property":"defaultShell","value":"/bin/zsh"})");
        ASSERT_EQ(driver.ask(R"({"op":"show","pane":0})"), (QJsonObject{{"ok", true}}));
        // The \r is a JSON escape inside the raw string and arrives as the Enter key. The 150
        // lines are more than the 100 that are kept, so the cut can be seen after the relaunch.
        driver.ask(R"({"op":"type","pane":0,"text":"cd ')" + folder.toUtf8() + R"(' && seq 1 150\r"})");
        // The list's contains matches whole lines, so the echoed command, which has 150 inside a
        // longer line, does not end the wait early. The folder is awaited too, because the quit
        // must save the new one.
        const QJsonObject shown = driver.askUntil(R"({"op":"sessionLines","pane":0})", [&](const QJsonObject& r) {
            return lines(r).contains("150")
                && r.value("result").toObject().value("currentWorkingDirectory").toString() == folder;
        });
        ASSERT_TRUE(lines(shown).contains("150")) << QJsonDocument(shown).toJson().toStdString();
        // The id is noted before the quit, to check that the pane keeps it across launches.
        paneID = driver.ask(R"({"op":"dump"})").value("panes").toArray()[0].toObject().value("id").toString();
        EXPECT_EQ(driver.ask(R"({"op":"quit"})"), (QJsonObject{{"ok", true}}));
        EXPECT_EQ(driver.exitCode(), 0);
    }
    ASSERT_TRUE(QFile::exists(snapshot));

    Driver driver(home.path());
    const QJsonObject dump = driver.ask(R"({"op":"dump"})");
    EXPECT_FALSE(QFile::exists(snapshot)) << "read and deleted at launch";
    const QJsonObject pane = dump.value("panes").toArray()[0].toObject();
    EXPECT_EQ(pane.value("id"), paneID);
    EXPECT_EQ(pane.value("workingDirectory"), folder);
    // In the dump rawLines is a count, whereas sessionLines and the snapshot file give the lines
    // themselves.
    EXPECT_EQ(dump.value("pendingRestoreData").toObject().value(paneID).toObject().value("rawLines"), 100);

    // The saved lines are still pending at launch; they are looked for in the session once the
    // pane has been shown.
    driver.ask(R"({"op":"show","pane":0})");
    const QStringList restored = lines(driver.ask(R"({"op":"sessionLines","pane":0})"));
    ASSERT_GE(restored.size(), 100);
    // The restored lines come first. If 150 were the very last line saved, the 100 kept would
    // start at 51, and any prompt after it moves the start further down. So 50 is gone in either
    // case, while 100 and 150 remain.
    const QStringList old = restored.mid(0, 100);
    EXPECT_TRUE(old.contains("150"));
    EXPECT_TRUE(old.contains("100"));
    EXPECT_FALSE(old.contains("50")) << "only the last 100 lines are kept";
    // The new shell starts in the folder, below the old output.
    driver.ask(R"({"op":"type","pane":0,"text":"pwd\r"})");
    // Skipping the first 100 lines leaves the new shell's output. The folder must be a whole line
    // there, so a prompt that merely includes the path does not count as pwd's answer.
    const QJsonObject after = driver.askUntil(R"({"op":"sessionLines","pane":0})",
                                              [&](const QJsonObject& r) { return lines(r).mid(100).contains(folder); });
    EXPECT_TRUE(after.value("result").toObject().value("isRestoredSession").toBool());
    EXPECT_TRUE(lines(after).mid(100).contains(folder)) << lines(after).join('\n').toStdString();
}

// Quitting while a full-screen program is up keeps the output above it: the
// program's own screen is not saved, the lines the user saw before it are.
TEST(SnapshotDriverTest, AQuitWhileLessIsOpenKeepsTheLinesAboveIt)
{
    QTemporaryDir home;
    const QString snapshot = home.path() + "/XDG_CACHE_HOME/com.vantile.sessionrestore.json";
    // These are the lines in the order the command prints them. The typed command also contains
    // both markers, but the searches match whole lines and pass over it.
    const QStringList expected{"keep-me-1", "1", "2", "3", "4", "5", "keep-me-2"};
    {
        Driver driver(home.path());
        driver.ask(R"({"op":"set","property":"defaultShell","value":"/bin/zsh"})");
        ASSERT_EQ(driver.ask(R"({"op":"show","pane":0})"), (QJsonObject{{"ok", true}}));
        driver.ask(R"({"op":"type","pane":0,"text":"echo keep-me-1; seq 1 5; echo keep-me-2\r"})");
        // The output has to be on the normal screen before the pager opens, or there would be
        // nothing above it to keep.
        const QJsonObject shown = driver.askUntil(R"({"op":"sessionLines","pane":0})",
                                                  [](const QJsonObject& r) { return lines(r).contains("keep-me-2"); });
        ASSERT_TRUE(lines(shown).contains("keep-me-2")) << QJsonDocument(shown).toJson().toStdString();
        driver.ask(R"({"op":"type","pane":0,"text":"less /etc/services\r"})");
        // The normal screen's lines are put aside while the pager's screen is up.
        const QJsonObject paged = driver.askUntil(R"({"op":"sessionLines","pane":0})",
                                                  [](const QJsonObject& r) { return lines(r).isEmpty(); });
        ASSERT_TRUE(lines(paged).isEmpty()) << QJsonDocument(paged).toJson().toStdString();
        // The pager is still open at this point, so the save has to take the lines that were put
        // aside and not the visible screen.
        EXPECT_EQ(driver.ask(R"({"op":"quit"})"), (QJsonObject{{"ok", true}}));
    }
    // The file is read before the next driver starts, because a launch deletes it.
    QFile file(snapshot);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QStringList savedLines;
    for (const auto& line : saved.value("panes").toArray()[0].toObject().value("rawLines").toArray())
        savedLines.append(line.toString());
    ASSERT_GE(savedLines.size(), expected.size()) << savedLines.join('\n').toStdString();
    // If the marker were missing, indexOf would give -1 and the slice could not equal the expected
    // lines, so the check still fails as it should.
    EXPECT_EQ(savedLines.mid(savedLines.indexOf("keep-me-1"), expected.size()), expected)
        << savedLines.join('\n').toStdString();
    EXPECT_FALSE(savedLines.join('\n').contains("Network services")) << "the pager's own screen is not kept";

    // The second launch checks the other half: the saved lines also come back into the session, in
    // the same order.
    Driver driver(home.path());
    driver.ask(R"({"op":"show","pane":0})");
    const QStringList restored = lines(driver.ask(R"({"op":"sessionLines","pane":0})"));
    EXPECT_EQ(restored.mid(restored.indexOf("keep-me-1"), expected.size()), expected);
}

TEST(SnapshotDriverTest, PresetsAndTheQuitAttempts)
{
    QTemporaryDir home;
    const QString exported = home.path() + "/presets.json";
    Driver driver(home.path());
    driver.ask(R"({"op":"selectLayout","layout":"Custom","resetCustomGrid":true})");
    // The grid size is set before the save because the preset takes its rows and columns from the
    // current layout.
    driver.ask(R"({"op":"requestCustomGridSize","rows":2,"columns":3})");
    driver.ask(R"({"op":"savePreset","name":"Two by three"})");
    // Saving the same name and grid again adds no second entry: the list below has exactly one.
    driver.ask(R"({"op":"savePreset","name":"Two by three"})");
    QJsonArray presets = driver.ask(R"({"op":"dump"})").value("savedPresets").toArray();
    ASSERT_EQ(presets.size(), 1);
    const QString id = presets[0].toObject().value("id").toString();
    EXPECT_EQ(presets[0].toObject().value("rows"), 2);
    EXPECT_EQ(presets[0].toObject().value("columns"), 3);
    EXPECT_EQ(id, id.toUpper());

    // The rename comes before the export so that the file carries the new name, which the import
    // is checked for later.
    driver.ask(R"({"op":"renamePreset","id":")" + id.toUtf8() + R"(","newName":"Wide"})");
    driver.ask(R"({"op":"panel","answer":")" + exported.toUtf8() + R"("})");
    EXPECT_EQ(driver.ask(R"({"op":"exportPresets"})"), (QJsonObject{{"ok", true}}));
    // The preset is deleted so that the import has something to bring back. The cancelled import
    // comes first and must leave the list empty.
    driver.ask(R"({"op":"deletePreset","id":")" + id.toUtf8() + R"("})");
    driver.ask(R"({"op":"panel","answer":"cancel"})");
    driver.ask(R"({"op":"importPresets"})");
    EXPECT_EQ(driver.ask(R"({"op":"dump"})").value("savedPresets"), QJsonArray());
    driver.ask(R"({"op":"panel","answer":")" + exported.toUtf8() + R"("})");
    driver.ask(R"({"op":"importPresets"})");
    presets = driver.ask(R"({"op":"dump"})").value("savedPresets").toArray();
    ASSERT_EQ(presets.size(), 1);
    EXPECT_EQ(presets[0].toObject().value("name"), "Wide");
    EXPECT_EQ(driver.ask(R"({"op":"deletePreset","id":"nope"})"), (QJsonObject{{"error", "\"id\" must be an id"}}));

    // The first save of an attempt writes; after a cancel the next one does again.
    driver.ask(R"({"op":"saveSessionState"})");
    EXPECT_EQ(driver.ask(R"({"op":"dump"})").value("didSaveSessionThisQuit"), true);
    // The layout changes after the attempt's first save, so the snapshot on disk is now out of
    // date. The cancel that follows lets the quit write again.
    driver.ask(R"({"op":"selectLayout","layout":"2 Rows"})");
    driver.ask(R"({"op":"quitCancelled"})");
    // Three panels were asked for: the export, the cancelled import and the import that went
    // through. A cancelled one counts as well.
    EXPECT_EQ(driver.ask(R"({"op":"dump"})").value("panelsAsked"), 3);
    EXPECT_EQ(driver.ask(R"({"op":"quit"})"), (QJsonObject{{"ok", true}}));
    EXPECT_EQ(driver.exitCode(), 0);
    QFile file(home.path() + "/XDG_CACHE_HOME/com.vantile.sessionrestore.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the layout chosen after the first save, which shows that the final quit wrote
    // a new snapshot.
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value("layoutType"), "2 Rows");
}

} // namespace
