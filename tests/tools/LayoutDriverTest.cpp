// The store driver's layout and pane operations end to end, with the real
// shells of the panes it shows.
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

// Keeps one entry per pane, an empty string where a title is missing, so positions still match the
// dump. A missing list gives an empty result.
QStringList titles(const QJsonObject& dump, const char* list = "panes")
{
    QStringList result;
    for (const QJsonValue& pane : dump.value(list).toArray())
        result.append(pane.toObject().value("title").toString());
    return result;
}

// Runs one script in a single go and then reads the replies by position, one per script line.
// Adding or removing a script line shifts every later index and the expected total of 26.
TEST(LayoutDriverTest, LayoutsPanesAndSessions)
{
    QTemporaryDir home;
    const QString folder = home.path() + "/project";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray script = R"({"op":"set","property":"defaultShell","value":"/bin/sh"}
{"op":"show","pane":3}
{"op":"type","pane":3,"text":"echo typed"}
{"op":"type","pane":2,"text":"x"}
{"op":"selectLayout","layout":"2 Columns"}
{"op":"dump"}
{"op":"set","property":"pendingLayoutSwitch","value":null}
{"op":"set","property":"showLayoutSwitchAlert","value":false}
{"op":"selectLayout","layout":"2 Columns"}
{"op":"confirmPendingLayoutSwitch"}
{"op":"renamePane","pane":0,"newName":"Build"}
{"op":"newPane","after":0}
{"op":"togglePaneCollapse","pane":1}
{"op":"focusPane","direction":"next"}
{"op":"nextTerminalTitle"}
{"op":"openTerminalHere","folderPath":")"
        + folder.toUtf8() + R"(","title":"project"}
{"op":"closePane","pane":0}
{"op":"setTerminalDimensions","cols":10,"rows":2000,"layout":"2 Columns"}
{"op":"requestCustomGridSize","rows":0,"columns":12}
{"op":"focusPane","direction":"sideways"}
{"op":"selectLayout","layout":"Grid 5"}
{"op":"type","pane":0,"text":"x"}
{"op":"newTab"}
{"op":"dump"}
{"op":"resetTerminalDimensions","layout":"2 Columns"}
{"op":"quit"}
)";
    const auto run = Driver::run(home.path(), script);
    EXPECT_EQ(run.exitCode, 0);
    const QList<QJsonObject>& replies = run.replies;
    // Fatal, because the checks below index the list directly.
    ASSERT_EQ(replies.size(), 26);

    // Pane 2 was never shown. The refused request only answers with an error, and the script goes
    // on.
    EXPECT_EQ(replies[3], (QJsonObject{{"error", "the pane has no session; show it first"}}));
    // Dumped right after the first layout request, while pane 3 has a session with typed input:
    // the switch waits for an answer. The script then clears both pending fields, asks again and
    // confirms.
    const QJsonObject asking = replies[5];
    EXPECT_EQ(asking.value("pendingLayoutSwitch"),
              (QJsonObject{{"layout", "2 Columns"}, {"resetCustomGrid", false}, {"runningPaneCount", 1}}));
    EXPECT_EQ(asking.value("showLayoutSwitchAlert"), true);
    const QJsonObject session = asking.value("panes").toArray()[3].toObject().value("session").toObject();
    EXPECT_EQ(session.value("hasUserInput"), true);
    EXPECT_EQ(session.value("cols"), 88);
    EXPECT_EQ(session.value("rows"), 20);
    // The refused typing must not have started a session as a side effect.
    EXPECT_FALSE(asking.value("panes").toArray()[2].toObject().contains("session"));

    EXPECT_EQ(replies[14], (QJsonObject{{"result", "Terminal 3"}}));
    // Eleven characters cover the quoted word alone, nine letters and two quotes, so the rest of
    // the message is free to change.
    EXPECT_EQ(replies[19].value("error").toString().left(11), "\"direction\"");
    EXPECT_EQ(replies[20], (QJsonObject{{"error", "\"layout\" must name a layout"}}));
    EXPECT_TRUE(replies[21].contains("error")) << "pane 0 was never shown";

    const QJsonObject last = replies[23];
    EXPECT_EQ(last.value("currentLayout"), "2 Columns");
    // The untouched last pane gave its place to the folder's pane.
    EXPECT_EQ(titles(last), (QStringList{"Terminal 1", "project", "Terminal 2"}));
    EXPECT_EQ(titles(last, "displayedPanes"), titles(last));
    const QJsonArray panes = last.value("panes").toArray();
    // Collapsed as pane 1, it became pane 0 when the renamed first pane was closed.
    EXPECT_EQ(panes[0].toObject().value("isCollapsed"), true);
    EXPECT_EQ(panes[1].toObject().value("workingDirectory"), folder);
    // A new tab starts where the active pane started.
    EXPECT_EQ(panes[2].toObject().value("workingDirectory"), folder);
    EXPECT_EQ(panes[2].toObject().value("sessionName"), "Local");
    EXPECT_EQ(last.value("activePaneID"), panes[2].toObject().value("id"));
    // Sizes out of range are clamped, not refused: 0 rows become 1 and 12 columns become 8.
    // Likewise the terminal size of 10 by 2000 becomes 40 by 999.
    EXPECT_EQ(last.value("customGridRows"), 1);
    EXPECT_EQ(last.value("customGridColumns"), 8);
    EXPECT_EQ(last.value("currentTerminalCols"), 40);
    EXPECT_EQ(last.value("currentTerminalRows"), 999);
    // The product, 10.8, has no exact binary form, so the comparison allows for rounding.
    EXPECT_DOUBLE_EQ(last.value("effectiveTerminalFontSize").toDouble(), 12 * 0.9);
    EXPECT_EQ(last.value("beeps"), 0);

    QFile file(Driver::defaultsFile(home.path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    // The reset comes after the second dump, so the dump still shows the clamped size while the
    // file no longer holds an entry for this layout.
    EXPECT_EQ(stored.value("layoutTerminalCols"), QJsonObject());
    // One proportion for each of the three panes left at the end.
    EXPECT_EQ(stored.value("paneProportions_2 Columns").toArray().size(), 3);
}

} // namespace
