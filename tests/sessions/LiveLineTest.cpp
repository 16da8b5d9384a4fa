#include "sessions/PTYSession.h"

#include "sessions/SessionOutputFixture.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace vantile;
using namespace std::chrono_literals;
using test::plain;

namespace {

class RecordingStore : public SessionAppState {
public:
    std::vector<SessionPane> panes() const override { return {}; }
    void addRecentCommand(const std::string& line, const std::string& paneTitle) override
    {
        commands.push_back(line);
        titles.push_back(paneTitle);
    }
    std::vector<std::string> commands;
    std::vector<std::string> titles;
};

// The harness with the session's writes recorded in place of a shell.
class LiveLineTest : public ::testing::Test, protected test::SessionOutputFixture {
protected:
    LiveLineTest() { restart(); }

    // A new session in place of the last one, its writes recorded.
    void restart()
    {
        PTYSession::Options options;
        options.autoSpawn = false;
        session = PTYSession::create(options);
        session->outputRoad().setModelSize(24, 80);
        session->shell().setWriteSink([this](std::string_view bytes, bool typed) {
            std::lock_guard guard(m_lock);
            writes.emplace_back(bytes, typed);
        });
        session->appState = store;
        session->setDisplayed(true);
    }

    std::string live() const { return plain(session->rawCurrentLine()); }
    std::vector<std::pair<std::string, bool>> takeWrites()
    {
        std::lock_guard guard(m_lock);
        return std::exchange(writes, {});
    }

    std::shared_ptr<RecordingStore> store = std::make_shared<RecordingStore>();
    std::vector<std::pair<std::string, bool>> writes;

private:
    std::mutex m_lock;
};

} // namespace

TEST_F(LiveLineTest, TheLiveLineIsEditedAsATerminalShowsIt)
{
    const struct {
        std::string stream;
        std::string live;
        int column;
    } cases[] = {
        {"$ gti\b\b\b   \b\b\bgit", "$ git", 5},
        {"$ ls -la\x1b[3D", "$ ls -la", 5}, // Left arrow moves the cursor only
        {"\x1b[1G\xE2\xA0\x8B\x1b[1G\xE2\xA0\x99\x1b[1G\xE2\xA0\xB9", "\xE2\xA0\xB9", 1}, // a spinner stays in place
        {"50%\r100%", "100%", 4},
        {"\xE6\xBC\xA2\xE5\xAD\x97\x1b[2D", "\xE6\xBC\xA2\xE5\xAD\x97", 2}, // back over one wide character
        {"old prompt\x1b[H\x1b[2J\x1b[3J$ ", "$ ", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stream));
        restart();
        feed(c.stream);
        settle();
        EXPECT_EQ(live(), c.live);
        EXPECT_EQ(session->outputRoad().pendingCursorColumn(), c.column);
        EXPECT_EQ(session->outputRoad().pendingCursorRow(), 0);
    }
}

TEST_F(LiveLineTest, ACursorMoveAloneIsPublished)
{
    feed("$ abc");
    settle();
    int changes = 0;
    QObject::connect(session.get(), &PTYSession::currentLineChanged, [&] { ++changes; });
    feed("\b");
    settle();
    EXPECT_EQ(session->outputRoad().pendingCursorColumn(), 4);
    EXPECT_EQ(changes, 1);
    feed(""); // nothing new: nothing announced
    settle();
    EXPECT_EQ(changes, 1);
}

// A resize moves the live line's cursor with its character at once: a
// program that redraws nothing (a prompt of `read`, a REPL) showed it at
// its old column. At the line's end on a row's edge it waits there, a wrap
// pending, as tmux keeps it, so a shell's redraw that goes back to the
// row's start lands on the line's last row.
TEST_F(LiveLineTest, AResizeMovesTheCursorWithItsCharacter)
{
    const struct {
        int length;
        int cols;
        int column, row;
    } cases[] = {
        {130, 70, 60, 1},
        {140, 70, 69, 1}, // at the edge
        {140, 140, 139, 0},
        {40, 30, 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " at " + std::to_string(c.cols));
        restart();
        session->outputRoad().setModelSize(24, 100);
        feed("above\r\n" + std::string(std::size_t(c.length), 'x'));
        settle();
        session->outputRoad().setModelSize(24, std::uint16_t(c.cols));
        settle();
        EXPECT_EQ(session->outputRoad().pendingCursorColumn(), c.column);
        EXPECT_EQ(session->outputRoad().pendingCursorRow(), c.row);
    }
    // From the edge, a return goes to the start of the line's last row.
    restart();
    session->outputRoad().setModelSize(24, 100);
    feed(std::string(140, 'x'));
    settle();
    session->outputRoad().setModelSize(24, 70);
    feed("\ry");
    settle();
    EXPECT_EQ(live(), std::string(70, 'x') + "y" + std::string(69, 'x'));
}

TEST_F(LiveLineTest, ModesAndTheCursorShapeFollowTheLastSequence)
{
    int visibleChanges = 0;
    QObject::connect(session.get(), &PTYSession::cursorVisibleChanged, [&] { ++visibleChanges; });
    // In the live line, then in committed lines.
    for (const std::string terminator : {"", "\r\n"}) {
        SCOPED_TRACE(terminator.empty() ? "live line" : "committed line");
        feed("\x1b[?1h\x1b[?2004h\x1b[?25h\x1b[?25l\x1b[?1000;1006h\x1b[?1003h\x1b[5 q$ " + terminator);
        settle();
        EXPECT_EQ(live(), terminator.empty() ? "$ " : "") << "mode sequences leave no trace";
        EXPECT_TRUE(session->isApplicationCursorKeysMode());
        EXPECT_TRUE(session->isBracketedPasteEnabled());
        EXPECT_FALSE(session->isCursorVisible()) << "the last of show and hide wins";
        EXPECT_EQ(session->mouseTrackingLevel(), 1003);
        EXPECT_TRUE(session->mouseSGREncoding());
        EXPECT_EQ(session->cursorStyle(), 5);
        feed("\x1b[?1l\x1b[?2004l\x1b[?25h\x1b[?1003l\x1b[?1006l\x1b[0 q" + terminator);
        settle();
        EXPECT_FALSE(session->isApplicationCursorKeysMode());
        EXPECT_FALSE(session->isBracketedPasteEnabled());
        EXPECT_TRUE(session->isCursorVisible());
        EXPECT_EQ(session->mouseTrackingLevel(), 1000);
        EXPECT_FALSE(session->mouseSGREncoding());
        EXPECT_EQ(session->cursorStyle(), 0);
        feed("\x1b[?1000l\x1b[7 q" + terminator);
        settle();
        EXPECT_EQ(session->mouseTrackingLevel(), 0);
        EXPECT_EQ(session->cursorStyle(), 0) << "7 is no cursor shape";
    }
    EXPECT_EQ(visibleChanges, 4);
}

TEST_F(LiveLineTest, PositionQueriesAreAnsweredInOrderInsideTheTerminal)
{
    const struct {
        std::string stream;
        std::vector<std::string> replies;
    } cases[] = {
        {"\x1b[6n", {"\x1b[1;1R"}},
        {"$ ab\x1b[6n", {"\x1b[1;5R"}},
        {"ab\x1b[6ncd\x1b[6n", {"\x1b[1;3R", "\x1b[1;5R"}}, // each query is answered, counting what came before
        {"\x1b[10;20H\x1b[6n", {"\x1b[10;20R"}},
        {"\x1b[999;999H\x1b[6n", {"\x1b[24;80R"}}, // a size probe stays inside
        {"\x1b[9999B\x1b[9999C\x1b[6n", {"\x1b[24;80R"}},
        {"\x1b[2;24r\x1b[6n", {"\x1b[1;1R"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stream));
        for (std::size_t cut = 0; cut <= c.stream.size(); ++cut) {
            restart();
            takeWrites();
            feed(c.stream.substr(0, cut));
            feed(c.stream.substr(cut));
            settle();
            std::vector<std::pair<std::string, bool>> expected;
            for (const auto& reply : c.replies)
                expected.emplace_back(reply, false);
            EXPECT_EQ(takeWrites(), expected);
        }
    }
}

TEST_F(LiveLineTest, TitlesAndDirectoriesAreTakenWhole)
{
    const struct {
        std::string stream;
        std::string title;
        std::string directory;
        std::string live;
    } cases[] = {
        {"\x1b]0;My title\x07$ ", "My title", "", "$ "},
        {"\x1b]2;two\x1b\\$ ", "two", "", "$ "},
        {"\x1b]0;first\x1b\\prompt\x07$ ", "first", "", "prompt$ "}, // ends at the first terminator
        {"\x1b]2;\x07$ ", "", "", "$ "},
        {"\x1b]104\x07$ ", "", "", "$ "}, // a colour reset is no title
        {"\x1b]0;a\x1b[31mb\x07$ ", "a", "", "b$ "}, // an ESC ends the string, as terminals read it
        {"\x1b]0;bad\x01\xC2\x9B\xE2\x80\xAEtitle\x07", "badtitle", "", ""},
        {"\x1b]7;file:///tmp/a%20b\x1b\\", "", "/tmp/a b", ""},
        {"\x1b]7;file://localhost/tmp\x07", "", "/tmp", ""},
        {"\x1b]7;file://" + SessionShell::localHostName() + "/srv\x07", "", "/srv", ""},
        {"\x1b]7;file://elsewhere.example/etc\x07", "", "", ""},
        {"\x1b]7;http:///tmp\x07", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stream));
        for (std::size_t cut = 1; cut <= c.stream.size(); ++cut) {
            restart();
            feed(c.stream.substr(0, cut));
            feed(c.stream.substr(cut));
            settle();
            EXPECT_EQ(session->terminalTitle(), c.title) << "cut at " << cut;
            EXPECT_EQ(session->currentWorkingDirectory(), c.directory) << "cut at " << cut;
            EXPECT_EQ(live(), c.live) << "cut at " << cut;
        }
    }
}

TEST_F(LiveLineTest, LongTitlesAreCut)
{
    feed("\x1b]0;" + std::string(5000, 't') + "\x07");
    settle();
    EXPECT_EQ(session->terminalTitle().size(), 1024u);
}

// ED 2 erases the screen's rows into the scrollback, as tmux keeps them;
// only ED 3 clears the scrollback, also of lines still waiting for a flush,
// and the rows on the screen stay.
TEST_F(LiveLineTest, ErasingTheScreenKeepsTheScrollbackUntilED3ClearsIt)
{
    feed(numberedLines(0, 5));
    settle();
    ASSERT_EQ(session->rawLines().size(), 5u);
    feed("$ \x1b[2J");
    settle();
    ASSERT_EQ(session->rawLines().size(), 6u) << "the erased rows are scrollback";
    EXPECT_EQ(plain(session->rawLines().back()), "$");
    feed("\x1b[Hx\r\n" + numberedLines(0, 2) + "\x1b[3J");
    settle();
    EXPECT_TRUE(session->rawLines().empty());
    // The rows on the screen stay, and commit in order after the clear.
    const auto region = session->inlineRegion().inlineRegionEnding();
    ASSERT_TRUE(region);
    EXPECT_EQ(region->lines.size(), 3u);
    feed(std::string(60, '\n'));
    settle();
    ASSERT_GE(session->rawLines().size(), 3u);
    EXPECT_EQ(plain(session->rawLines().front()), "x");
    EXPECT_FALSE(session->inlineRegion().inlineRegionEnding()) << "a screenful of plain output ends the region";
}

// ESC [ 3 J keeps the lines on the screen where it comes in the output: a
// live line wrapped past the bottom has scrolled one more off, and lines
// after it in the same read are not on the screen yet. The same whether
// the output comes whole or a byte a read.
TEST_F(LiveLineTest, AScrollbackClearKeepsTheLinesOnTheScreenWhereItComes)
{
    const struct {
        std::string stream;
        std::vector<std::string> lines;
        std::string live;
    } cases[] = {
        {"J\r\nK\r\nL\x1b[3J\r\nx", {"J", "K", "L"}, "x"},
        {"J\r\nK\r\n123456789012\x1b[3J\r\nx", {"K", "123456789012"}, "x"},
        {"a\r\nb\r\nc\r\nd\x1b[3J\r\ne\r\nf\r\ng", {"b", "c", "d", "e", "f"}, "g"},
    };
    for (const auto& c : cases) {
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(::testing::PrintToString(c.stream) + (byteByByte ? " a byte a read" : " whole"));
            restart();
            session->outputRoad().setModelSize(3, 9);
            if (byteByByte) {
                for (const char byte : c.stream)
                    feed(std::string(1, byte));
            } else {
                feed(c.stream);
            }
            settle();
            std::vector<std::string> lines;
            for (const auto& raw : session->rawLines())
                lines.push_back(plain(raw));
            EXPECT_EQ(lines, c.lines);
            EXPECT_EQ(live(), c.live);
        }
    }
}

TEST_F(LiveLineTest, PromptMarksCountFromTheLinesStillKept)
{
    session->outputRoad().adjustMaxLines(100);
    const std::string mark = "\x1b]133;A\x07";
    feed(numberedLines(0, 3) + mark + "$ ");
    settle();
    EXPECT_EQ(session->outputRoad().promptMarkers(), std::vector<int>{3});
    feed("\r\n" + numberedLines(0, 500) + mark + "$ \r\n" + mark + "$ ");
    settle();
    // 504 lines committed, the first 404 trimmed: the marked line 503 sits at 99.
    ASSERT_EQ(session->rawLines().size(), 100u);
    EXPECT_EQ(session->outputRoad().promptMarkers().back(), 504 - 404);

    // A mark in a committed line whose line is trimmed before its hand-off
    // runs is dropped, not placed on another line.
    auto& queue = session->shell().readQueue();
    queue.sync([&] {
        const std::string text = mark + "gone\r\n" + numberedLines(0, 300);
        session->outputRoad().ingestOutput(text.data(), text.size());
    });
    session->outputRoad().flushNow(); // hidden or shown, the lines are in before the marks
    settle();
    for (int marker : session->outputRoad().promptMarkers())
        EXPECT_TRUE(plain(session->rawLines()[std::size_t(marker)]).starts_with("$")
                    || plain(session->rawLines()[std::size_t(marker)]).starts_with("gone"));
}

TEST_F(LiveLineTest, TypedCommandsAndShellMarksAreRecordedOnce)
{
    session->paneTitle = "Pane 1";
    feed("$ ");
    settle();
    session->writeInput("gti\x7f\x7fit status\r", true);
    settle();
    EXPECT_EQ(store->commands, std::vector<std::string>{"git status"});
    EXPECT_EQ(store->titles, std::vector<std::string>{"Pane 1"});
    // The shell echoes it and marks the command: recorded once. Its next
    // prompt marks where the prompt ends: from then on the shell announces
    // its commands, and typed keys make none.
    feed("git status\r\n\x1b]133;C\x07On branch main\r\n\x1b]133;D;0\x07$ \x1b]133;B\x07");
    settle();
    EXPECT_EQ(store->commands.size(), 1u);

    // Recalled from history: the marks record what the shell echoed.
    session->writeInput("\x1b[A", true);
    feed("make test");
    settle();
    session->writeInput("\r", true);
    settle();
    EXPECT_EQ(store->commands.size(), 1u) << "the shell announces it";
    feed("\r\n\x1b]133;C\x07\x1b]133;D;0\x07$ \x1b]133;B\x07");
    settle();
    ASSERT_EQ(store->commands.size(), 2u);
    EXPECT_EQ(store->commands.back(), "make test");

    session->writeInput("export API_KEY=abc\r", true);
    settle();
    feed("export API_KEY=abc\r\n\x1b]133;C\x07\x1b]133;D;0\x07$ ");
    settle();
    EXPECT_EQ(store->commands.size(), 2u) << "secrets are never recorded";
    EXPECT_TRUE(session->hasUserInput());
}
