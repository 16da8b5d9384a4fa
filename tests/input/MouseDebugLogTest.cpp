/*
 * Checks the mouse log at two levels. The formatting functions get a fixed time and geometry and
 * their whole lines are compared, with no file involved. The fixture tests instead switch the log
 * through its environment variable, point XDG_STATE_HOME at a temporary folder, log, and look at
 * the disk. They call resetForTesting after setting the variable, and flush or reset before
 * reading what was written.
 */
#include "input/MouseDebugLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>

namespace vantile {
namespace {

using namespace std::chrono_literals;

// 2026-03-04 05:06:07 UTC
const MouseDebugLog::WallTime kTime = MouseDebugLog::WallTime(std::chrono::seconds(1772600767));

// The match is on the whole string: "11" rules out a prefix match, " 1" and "1 " rule out
// trimming. The null entry stands for a variable that isn't set.
TEST(MouseDebugLogTest, OnlyExactlyOneTurnsItOn)
{
    const struct {
        const char* value;
        bool on;
    } cases[] = {{nullptr, false}, {"", false},   {"1", true},   {"0", false},
                 {"true", false},  {"11", false}, {" 1", false}, {"1 ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(MouseDebugLog::isEnabledValue(c.value), c.on) << (c.value ? c.value : "<unset>");
}

TEST(MouseDebugLogTest, LineFormats)
{
    TerminalGridGeometry grid;
    // Lies exactly between two one-decimal values and prints as 7.2, since the tie goes to the
    // even digit; -1.25 below gives -1.2 likewise. 5.05 prints as 5.0 because the nearest double
    // is slightly smaller.
    grid.cellWidth = 7.25;
    grid.cellHeight = 16;
    grid.cols = 80;
    grid.rows = 24;
    grid.contentInset = 10;
    EXPECT_EQ(MouseDebugLog::timeStamp(kTime), "2026-03-04 05:06:07 +0000");
    EXPECT_EQ(MouseDebugLog::noteLine(kTime, "press", true, false, {12.34, -0.04}, 5.05, grid, std::nullopt),
              "2026-03-04 05:06:07 +0000 EVENT press tracking=true sgr=false pointer=(12.3,-0.0) yFromTop=5.0 "
              "cell=MISS cellSize=(7.2x16.0) grid=80x24 inset=10.0 liveTop=nil liveBottom=nil\n");
    grid.liveTopY = 20.5;
    grid.liveBottomY = 404;
    EXPECT_EQ(MouseDebugLog::noteLine(kTime, "release", false, true, {1, 2}, 2, grid, GridCell{3, 4}),
              "2026-03-04 05:06:07 +0000 EVENT release tracking=false sgr=true pointer=(1.0,2.0) yFromTop=2.0 "
              "cell=(3,4) cellSize=(7.2x16.0) grid=80x24 inset=10.0 liveTop=20.5 liveBottom=404.0\n");
    // Both ESC bytes must come out as <ESC>, the lone one at the end too, while the printable
    // bytes stay as they are.
    EXPECT_EQ(
        MouseDebugLog::logLine(kTime, "drag-monitor", 0, true, true, {6, 3}, {-1.25, 40}, grid, "\x1b[<32;6;3M\x1b"),
        "2026-03-04 05:06:07 +0000 drag-monitor btn=0 down motion pointer=(-1.2,40.0) cell=(6,3) "
        "cellSize=(7.2x16.0) grid=80x24 inset=10.0 liveTop=20.5 liveBottom=404.0 "
        "bytes=<ESC>[<32;6;3M<ESC>\n");
    // The default geometry is part of what is checked: 8 by 16 cells, 80x24, inset 10 and no live
    // edges.
    EXPECT_EQ(MouseDebugLog::logLine(kTime, "up", 2, false, false, {1, 1}, {0, 0}, TerminalGridGeometry(), "\x1b[M#!!"),
              "2026-03-04 05:06:07 +0000 up btn=2 up pointer=(0.0,0.0) cell=(1,1) cellSize=(8.0x16.0) grid=80x24 "
              "inset=10.0 liveTop=nil liveBottom=nil bytes=<ESC>[M#!!\n");
}

class MouseDebugLogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* state = std::getenv("XDG_STATE_HOME");
        if (state)
            savedState = state;
        // Kept apart from savedState, so that TearDown can tell an unset variable from an empty
        // one.
        hadState = state != nullptr;
        qputenv("XDG_STATE_HOME", dir.path().toUtf8());
    }
    void TearDown() override
    {
        qunsetenv(MouseDebugLog::kEnvironmentVariable);
        if (hadState)
            qputenv("XDG_STATE_HOME", savedState.c_str());
        else
            qunsetenv("XDG_STATE_HOME");
        // Runs while dir still exists, as the fixture's members are destroyed only after TearDown.
        MouseDebugLog::resetForTesting();
    }
    QString logsFolder() const { return dir.path() + "/com.keldrin.vantile/logs"; }

    QTemporaryDir dir;
    std::string savedState;
    bool hadState = false;
};

TEST_F(MouseDebugLogFileTest, OffCreatesNothing)
{
    // The cast gives the list one element type; a bare nullptr next to string literals would not
    // compile.
    for (const char* value : {static_cast<const char*>(nullptr), "true", "0"}) {
        if (value)
            qputenv(MouseDebugLog::kEnvironmentVariable, value);
        else
            qunsetenv(MouseDebugLog::kEnvironmentVariable);
        MouseDebugLog::resetForTesting();
        MouseDebugLog::note("press", true, true, {1, 1}, 1, TerminalGridGeometry(), GridCell{1, 1});
        MouseDebugLog::log("down", 0, true, false, {1, 1}, {1, 1}, TerminalGridGeometry(), "x");
        MouseDebugLog::flush();
        EXPECT_FALSE(MouseDebugLog::isEnabled());
        EXPECT_FALSE(MouseDebugLog::hasQueue());
        // Looks at the top folder, so even an empty folder left behind fails the test.
        EXPECT_FALSE(QDir(dir.path() + "/com.keldrin.vantile").exists());
    }
}

TEST_F(MouseDebugLogFileTest, OnAppendsAcrossRuns)
{
    qputenv(MouseDebugLog::kEnvironmentVariable, "1");
    MouseDebugLog::resetForTesting();
    EXPECT_FALSE(MouseDebugLog::hasQueue()); // made at the first line
    MouseDebugLog::log("down", 0, true, false, {1, 1}, {1, 1}, TerminalGridGeometry(), "a");
    EXPECT_TRUE(MouseDebugLog::hasQueue());
    MouseDebugLog::flush();
    const QString path = logsFolder() + "/mouse.log";
    EXPECT_EQ(MouseDebugLog::logPath(), path);
    // A new run keeps appending to the same file.
    MouseDebugLog::resetForTesting();
    for (int i = 0; i < 100; ++i)
        MouseDebugLog::log("drag", 0, true, true, {i, 1}, {1, 1}, TerminalGridGeometry(), "b");
    MouseDebugLog::resetForTesting(); // drains: no submitted line is lost
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 102); // and the empty piece after the last line feed
    // Index 0 is the first run's line; 1 to 100 are the drags with columns 0 to 99. Finding column
    // 99 at index 100 shows that the order held as well.
    EXPECT_TRUE(lines[0].endsWith(" bytes=a"));
    EXPECT_TRUE(lines[100].contains(" cell=(99,1) "));
}

TEST_F(MouseDebugLogFileTest, TheLogIsTheUsersAlone)
{
    const auto mode = [](const QString& path) {
        struct stat info {};
        // The mask drops the file type but keeps the special bits, so a stray one fails the
        // comparison. A path that can't be read gives 0, which matches no expected mode.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    qputenv(MouseDebugLog::kEnvironmentVariable, "1");
    MouseDebugLog::resetForTesting();
    MouseDebugLog::log("down", 0, true, false, {1, 1}, {1, 1}, TerminalGridGeometry(), "a");
    MouseDebugLog::flush();
    const QString path = logsFolder() + "/mouse.log";
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(logsFolder()), 0700u);
    EXPECT_EQ(mode(dir.path() + "/com.keldrin.vantile"), 0700u);

    // A file an older version left readable by others is tightened at the next line.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // Starts a new run, so the next line meets a file that already exists with mode 0644.
    MouseDebugLog::resetForTesting();
    MouseDebugLog::log("up", 0, false, false, {1, 1}, {1, 1}, TerminalGridGeometry(), "b");
    MouseDebugLog::flush();
    EXPECT_EQ(mode(path), 0600u);
}

} // namespace
} // namespace vantile
