#include "sessions/PTYSession.h"

#include "common/TestSupport.h"
#include "sessions/SessionOutputFixture.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include <unistd.h>

using namespace vantile;
using namespace std::chrono_literals;
using test::handOffs;
using test::plain;

namespace {

constexpr const char* kEnter = "\x1b[?1049h";
constexpr const char* kLeave = "\x1b[?1049l";

class AltScreenTest : public ::testing::Test, protected test::SessionOutputFixture {
protected:
    AltScreenTest() { restart(); }

    void restart(bool displayed = true)
    {
        PTYSession::Options options;
        options.autoSpawn = false;
        session = PTYSession::create(options);
        session->outputRoad().setModelSize(24, 80);
        session->shell().setWriteSink([this](std::string_view bytes, bool typed) {
            std::lock_guard guard(m_lock);
            writes.append(bytes);
            EXPECT_FALSE(typed);
        });
        session->setDisplayed(displayed);
    }

    // The batching delay passes: the read queue interprets, the main thread
    // publishes, and so on while output waits.
    void publish()
    {
        for (int round = 0; round < 4; ++round) {
            handOffs();
            clock.advance(SessionAltScreen::kAltScreenFlushDelay);
            session->shell().readQueue().sync([] {});
            handOffs();
            if (!session->altScreen().isAltScreenPublicationPending())
                break;
        }
        ASSERT_FALSE(session->altScreen().isAltScreenPublicationPending());
    }

    std::string takeWrites()
    {
        std::lock_guard guard(m_lock);
        return std::exchange(writes, {});
    }

    std::string row(std::size_t index) const
    {
        const auto& rows = session->altScreen().screenBufferLines();
        if (index >= rows.size())
            return "<missing>";
        std::string text = rows[index].text();
        text.erase(text.find_last_not_of(' ') + 1);
        return text;
    }

    std::vector<std::string> scrollback() const
    {
        std::vector<std::string> result;
        for (const auto& line : session->altScreen().screenBufferScrollbackLines()) {
            std::string text = line.text();
            text.erase(text.find_last_not_of(' ') + 1);
            result.push_back(text);
        }
        return result;
    }

    std::string writes;

private:
    std::mutex m_lock;
};

} // namespace

TEST_F(AltScreenTest, LinesWaitingForAFlushJoinTheNormalScreenPutAside)
{
    feed("one\r\ntwo\r\n");
    settle();
    ASSERT_EQ(session->rawLines().size(), 2u);
    // Three lines completed and not yet committed when the program switches.
    feed(std::string("three\r\nfour\r\nfive\r\n$ vim") + kEnter + "\x1b[Hdrawn");
    EXPECT_TRUE(session->isAlternateScreen());
    EXPECT_TRUE(session->rawLines().empty());
    EXPECT_TRUE(session->lines().empty());
    EXPECT_TRUE(session->rawCurrentLine().empty());
    settle(); // the normal flush finds nothing to commit
    EXPECT_TRUE(session->rawLines().empty());
    publish();
    EXPECT_EQ(row(0), "drawn");

    feed(kLeave);
    EXPECT_FALSE(session->isAlternateScreen());
    EXPECT_EQ(plainRawLines(), (std::vector<std::string>{"one", "two", "three", "four", "five"}));
    EXPECT_EQ(std::vector<std::int64_t>(session->outputRoad().lineIDs().begin(), session->outputRoad().lineIDs().end()),
              (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(plain(session->rawCurrentLine()), "$ vim");
    EXPECT_EQ(session->outputRoad().pendingCursorColumn(), 5);
    expectLinesInOrder();
    EXPECT_EQ(session->lines().size(), 5u);
    EXPECT_TRUE(session->altScreen().screenBufferLines().empty());

    // The ids go on after the three the switch handed out.
    feed("\r\nsix\r\n");
    settle();
    ASSERT_FALSE(session->outputRoad().lineIDs().empty());
    EXPECT_EQ(session->outputRoad().lineIDs().back(), 6);
}

// The main thread may run a flush whose timer came due before it took the
// switch back, or even the switch itself, from the read queue: lines completed
// after the way back are then committed while the normal screen is still put
// aside (or not yet). They stay, in their order, once it comes back.
TEST_F(AltScreenTest, LinesCommittedBeforeTheMainThreadTakesTheSwitchBackStay)
{
    for (const bool takesTheEnter : {true, false}) {
        SCOPED_TRACE(takesTheEnter ? "the main thread has switched" : "the switch is still on its way");
        restart();
        feed("before\r\n$ ");
        settle();
        const auto onReadQueue = [&](const std::string& bytes) {
            session->shell().readQueue().sync(
                [&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
        };
        feed("a"); // a flush is due, not yet run
        if (takesTheEnter)
            feed(std::string("\r\nb") + kEnter + "X");
        else
            onReadQueue(std::string("\r\nb") + kEnter + "X");
        onReadQueue(std::string(kLeave) + "Y\r\nnext");
        clock.advance(1s); // the flush runs first
        settle();
        EXPECT_FALSE(session->isAlternateScreen());
        EXPECT_EQ(plainRawLines(), (std::vector<std::string>{"before", "$ a", "bY"}));
        EXPECT_EQ(plain(session->rawCurrentLine()), "next");
        const auto& ids = session->outputRoad().lineIDs();
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        expectLinesInOrder();
    }
}

// A prompt's line handed over by the switch to the alternate screen may reach
// the main thread after a flush that was due commits a newer line: the
// prompt's mark waits for its line instead of taking it for one trimmed away.
TEST_F(AltScreenTest, APromptMarkWaitsForItsLineWhenANewerLineIsCommittedFirst)
{
    feed("\x1b]133;A\a$ ");
    feed("a\r\n"); // right after a commit: a flush is due, not yet run
    const auto onReadQueue = [&](const std::string& bytes) {
        session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
    };
    onReadQueue(std::string(kEnter) + "X"); // takes "$ a" along
    onReadQueue(std::string(kLeave) + "Y\r\n");
    clock.advance(1s); // the flush commits "Y" before the switch arrives
    settle();
    EXPECT_EQ(plainRawLines(), (std::vector<std::string>{"$ a", "Y"}));
    EXPECT_EQ(session->outputRoad().promptMarkers(), std::vector<int>{0});
}

// Showing and hiding the cursor belongs to the terminal, not to a screen: a
// program that hides it and leaves leaves it hidden, whether or not its last
// frame was shown, and one that hides it before switching finds it hidden.
TEST_F(AltScreenTest, TheCursorStaysAsTheProgramLeftItAcrossTheSwitch)
{
    for (const bool published : {true, false}) {
        SCOPED_TRACE(published ? "last frame published" : "left before a publication");
        restart();
        feed(std::string("a") + kEnter + "\x1b[?25h" + "X");
        if (published)
            publish();
        feed("\x1b[?25l" + std::string(kLeave) + "Y\r\n");
        settle();
        EXPECT_FALSE(session->isAlternateScreen());
        EXPECT_FALSE(session->isCursorVisible());

        feed(kEnter);
        publish();
        EXPECT_FALSE(session->altScreen().screenBufferCursor().visible);
        EXPECT_FALSE(session->isCursorVisible());
        feed("\x1b[?25h" + std::string(kLeave));
        settle();
        EXPECT_TRUE(session->isCursorVisible());
    }
}

TEST_F(AltScreenTest, SwitchingIsPublishedWithSignals)
{
    QSignalSpy alternate(&session->altScreen(), &SessionAltScreen::isAlternateScreenChanged);
    QSignalSpy rows(&session->altScreen(), &SessionAltScreen::screenBufferLinesChanged);
    feed(kEnter);
    EXPECT_EQ(alternate.count(), 1);
    EXPECT_EQ(rows.count(), 1);
    EXPECT_EQ(session->altScreen().screenBufferLines().size(), 24u);
    publish();
    EXPECT_EQ(rows.count(), 1) << "nothing changed";
    feed("x");
    publish();
    EXPECT_EQ(rows.count(), 2);
    feed(kLeave);
    EXPECT_EQ(alternate.count(), 2);
    EXPECT_EQ(rows.count(), 3);
    EXPECT_FALSE(session->isAlternateScreen());
}

TEST_F(AltScreenTest, ModesAreTakenOutOfTheGridsOutput)
{
    feed(kEnter);
    publish();

    feed("\x1b[?2004h");
    EXPECT_TRUE(session->isBracketedPasteEnabled());
    EXPECT_FALSE(session->altScreen().isAltScreenPublicationPending()) << "nothing left for the grid";
    EXPECT_EQ(session->altScreen().altScreenRawBufferBytes(), 0u);

    feed("\x1b[?1h");
    EXPECT_TRUE(session->isApplicationCursorKeysMode());
    EXPECT_FALSE(session->altScreen().isAltScreenPublicationPending());

    feed("\x1b[?25l");
    publish();
    EXPECT_FALSE(session->isCursorVisible());
    // The mouse mode goes to the session, the cursor mode stays for the grid.
    feed("\x1b[?25;1000h");
    EXPECT_EQ(session->mouseTrackingLevel(), 1000);
    publish();
    EXPECT_TRUE(session->isCursorVisible());
    EXPECT_TRUE(session->altScreen().screenBufferCursor().visible);

    feed("\x1b[?1002h text \x1b[?1002l\x1b[?1006h");
    EXPECT_EQ(session->mouseTrackingLevel(), 1000);
    EXPECT_TRUE(session->mouseSGREncoding());
    publish();
    EXPECT_EQ(row(0), " text");

    // A switch cut by the end of a read is still the session's.
    feed("\x1b[?20");
    feed("04l\x1b");
    feed("[?1");
    feed("l\x1b[?1000l");
    EXPECT_EQ(row(0), " text");
    EXPECT_FALSE(session->isApplicationCursorKeysMode());
    EXPECT_FALSE(session->isBracketedPasteEnabled());
    EXPECT_EQ(session->mouseTrackingLevel(), 0);
}

TEST_F(AltScreenTest, PositionRepliesFollowWhatCameBeforeWholeAndSplit)
{
    // The move waits in the raw buffer when the query comes: the reply must
    // still count it, and the second query counts the move between them.
    const std::string stream = std::string(kEnter) + "\x1b[5;10Hab\x1b[6n\x1b[2;3Hxy\x1b[6n\x1b[1;1H\x1b[6n";
    const std::string expected = "\x1b[5;12R\x1b[2;5R\x1b[1;1R";
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        restart();
        feed(stream.substr(0, cut));
        feed(stream.substr(cut));
        publish();
        EXPECT_EQ(takeWrites(), expected);
        EXPECT_EQ(row(1), "  xy");
        EXPECT_EQ(row(4), "         ab");
    }
}

TEST_F(AltScreenTest, AReplyComesBeforeThePublication)
{
    feed(std::string(kEnter) + "\x1b[3;4H");
    EXPECT_EQ(session->altScreen().altScreenRawBufferBytes(), 6u);
    feed("\x1b[6n");
    EXPECT_EQ(takeWrites(), "\x1b[3;4R") << "answered at once, not after the delay";
    EXPECT_EQ(session->altScreen().altScreenRawBufferBytes(), 0u);
    publish();
    EXPECT_EQ(session->altScreen().screenBufferCursor(), (SessionAltScreen::ScreenCursor{2, 3, true}));
}

// A program waits for its answer: a query is answered at its last byte
// however the reads cut it, and one the screen's batching delay split is
// still answered when the program leaves the screen right after it.
TEST_F(AltScreenTest, AQueryIsAnsweredHoweverReadsCutItAndBeforeTheScreenIsLeft)
{
    for (const std::string query : {"\x1b[6n", "\x1b[c", "\x1b]10;?\x07", "\x1b]4;1;?\x1b\\"}) {
        SCOPED_TRACE(testing::PrintToString(query));
        restart();
        feed(kEnter + query);
        const std::string expected = takeWrites();
        ASSERT_FALSE(expected.empty());

        restart();
        feed(kEnter);
        for (const char byte : query)
            feed(std::string(1, byte));
        EXPECT_EQ(takeWrites(), expected) << "read byte by byte";

        for (std::size_t cut = 1; cut < query.size(); ++cut) {
            SCOPED_TRACE(cut);
            restart();
            feed(kEnter);
            feed(query.substr(0, cut));
            publish();
            feed(query.substr(cut) + kLeave);
            handOffs();
            EXPECT_EQ(takeWrites(), expected) << "cut, a publication between, then left";
        }
    }
}

TEST_F(AltScreenTest, TheRawBufferIsBounded)
{
    feed(kEnter);
    publish();
    // A runaway program writes megabytes within one batching delay.
    const std::string block(100000, 'x');
    for (int i = 0; i < 20; ++i) {
        feed(block);
        EXPECT_LE(session->altScreen().altScreenRawBufferBytes(), std::size_t(SessionAltScreen::kMaxAltRawBufferBytes));
    }
    feed("\x1b[H\x1b[2Jlast");
    EXPECT_LE(session->altScreen().altScreenRawBufferBytes(), std::size_t(SessionAltScreen::kMaxAltRawBufferBytes));
    publish();
    EXPECT_EQ(row(0), "last");
    EXPECT_EQ(session->altScreen().altScreenRawBufferBytes(), 0u);
}

TEST_F(AltScreenTest, LeavingWhileAPublicationIsPendingDropsIt)
{
    feed(kEnter);
    publish();
    feed("never shown");
    ASSERT_TRUE(session->altScreen().isAltScreenPublicationPending());
    QSignalSpy rows(&session->altScreen(), &SessionAltScreen::screenBufferLinesChanged);
    feed(kLeave);
    EXPECT_FALSE(session->isAlternateScreen());
    EXPECT_FALSE(session->altScreen().isAltScreenPublicationPending());
    EXPECT_EQ(session->altScreen().altScreenRawBufferBytes(), 0u);
    EXPECT_EQ(session->altScreen().screenBuffer(), nullptr);
    const int afterLeaving = rows.count();
    settle();
    EXPECT_EQ(rows.count(), afterLeaving);
    EXPECT_TRUE(session->altScreen().screenBufferLines().empty());

    // A new program starts on a fresh grid.
    feed(std::string(kEnter) + "fresh");
    publish();
    EXPECT_EQ(row(0), "fresh");
}

TEST_F(AltScreenTest, AZeroSizeLeavesTheGridAndAnEndedSessionPublishesNoMore)
{
    feed(std::string(kEnter) + "top");
    publish();
    for (auto [rows, cols] : {std::pair(0, 80), std::pair(24, 0)}) {
        session->outputRoad().setModelSize(std::uint16_t(rows), std::uint16_t(cols));
        publish();
        EXPECT_EQ(session->altScreen().screenBufferLines().size(), 24u);
        EXPECT_EQ(row(0), "top");
    }
    feed("more");
    ASSERT_TRUE(session->altScreen().isAltScreenPublicationPending());
    session->shell().terminate();
    EXPECT_FALSE(session->altScreen().isAltScreenPublicationPending());
    QSignalSpy rows(&session->altScreen(), &SessionAltScreen::screenBufferLinesChanged);
    settle();
    EXPECT_EQ(rows.count(), 0);
}

TEST_F(AltScreenTest, AQuickEnterAndLeavePassesThroughEveryState)
{
    feed("kept\r\n");
    settle();
    QSignalSpy alternate(&session->altScreen(), &SessionAltScreen::isAlternateScreenChanged);
    feed(std::string(kEnter) + "drawn" + kLeave);
    EXPECT_EQ(alternate.count(), 2);
    EXPECT_FALSE(session->isAlternateScreen());
    EXPECT_EQ(plainRawLines(), std::vector<std::string>{"kept"});
    EXPECT_TRUE(session->altScreen().screenBufferLines().empty());
}

TEST_F(AltScreenTest, TheNormalScreenComesBackWholeShownOrHidden)
{
    for (const bool displayed : {true, false}) {
        SCOPED_TRACE(displayed);
        restart(displayed);
        feed("\x1b[31mred\x1b[0m\r\nplain\r\n$ less");
        settle();
        feed(std::string("\r\n") + kEnter + "\x1b[Hpage");
        publish();
        feed(kLeave);
        EXPECT_EQ(plainRawLines(), (std::vector<std::string>{"red", "plain", "$ less"}));
        EXPECT_EQ(session->outputRoad().lineIDs().size(), 3u);
        if (displayed) {
            EXPECT_FALSE(session->outputRoad().needsReparse());
            expectLinesInOrder();
            EXPECT_EQ(session->lines().size(), 3u);
        } else {
            EXPECT_TRUE(session->lines().empty());
            EXPECT_TRUE(session->outputRoad().needsReparse());
            show();
            waitForRendering();
            expectLinesInOrder();
        }
    }
}

TEST_F(AltScreenTest, PublicationTouchesOnlyChangedRowsAndNewScrollback)
{
    feed(std::string(kEnter) + "\x1b[?25l");
    for (int i = 0; i < 24; ++i)
        feed("\x1b[" + std::to_string(i + 1) + ";1Hrow " + std::to_string(i));
    publish();
    const std::vector<StyledText> before = session->altScreen().screenBufferLines();
    ASSERT_EQ(before.size(), 24u);

    feed("\x1b[3;1HX\x1b[7;1HY");
    publish();
    const std::vector<StyledText>& after = session->altScreen().screenBufferLines();
    ASSERT_EQ(after.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        if (i == 2 || i == 6)
            EXPECT_NE(after[i], before[i]) << i;
        else
            EXPECT_EQ(after[i], before[i]) << i;
    }
    EXPECT_EQ(row(2), "Xow 2");
    EXPECT_EQ(row(6), "Yow 6");

    // Scrolling: only the rows new to the scrollback are appended.
    QSignalSpy scrollbackSignal(&session->altScreen(), &SessionAltScreen::screenBufferScrollbackLinesChanged);
    QSignalSpy revisionSignal(&session->altScreen(), &SessionAltScreen::screenBufferScrollbackRevisionChanged);
    feed("\x1b[24;1H\r\n\r\n");
    publish();
    EXPECT_EQ(scrollback(), (std::vector<std::string>{"row 0", "row 1"}));
    EXPECT_EQ(scrollbackSignal.count(), 1);
    EXPECT_EQ(revisionSignal.count(), 1);
    const StyledText first = session->altScreen().screenBufferScrollbackLines().front();
    feed("\r\n");
    publish();
    EXPECT_EQ(scrollback(), (std::vector<std::string>{"row 0", "row 1", "Xow 2"}));
    EXPECT_EQ(session->altScreen().screenBufferScrollbackLines().front(), first);
    EXPECT_EQ(row(0), "row 3");

    // A smaller cap drops the oldest; a clear empties it and new rows still
    // arrive after it.
    session->outputRoad().adjustMaxLines(2);
    EXPECT_EQ(session->altScreen().screenBuffer()->scrollbackLimit(), 2);
    EXPECT_EQ(scrollback(), (std::vector<std::string>{"row 1", "Xow 2"}));
    feed("\x1b[3J");
    publish();
    EXPECT_TRUE(scrollback().empty());
    feed("\x1b[24;1H\r\n");
    publish();
    EXPECT_EQ(scrollback(), std::vector<std::string>{"row 3"});
    session->outputRoad().clearAllScrollback();
    EXPECT_TRUE(scrollback().empty());
    feed("\r\n");
    publish();
    EXPECT_EQ(scrollback(), std::vector<std::string>{"row 4"});
}

TEST_F(AltScreenTest, TheGridFollowsSizeAndCap)
{
    EXPECT_EQ(SessionAltScreen::altScreenScrollbackLimit(1000), 500);
    EXPECT_EQ(SessionAltScreen::altScreenScrollbackLimit(200), 200);
    EXPECT_EQ(SessionAltScreen::altScreenScrollbackLimit(0), 0);
    EXPECT_EQ(SessionAltScreen::altScreenScrollbackLimit(-5), 0);

    session->outputRoad().setModelSize(0, 0);
    feed(kEnter);
    ASSERT_NE(session->altScreen().screenBuffer(), nullptr);
    EXPECT_EQ(session->altScreen().screenBuffer()->rows(), 1);
    EXPECT_EQ(session->altScreen().screenBuffer()->cols(), 1);
    EXPECT_EQ(session->altScreen().screenBuffer()->scrollbackLimit(), 500);

    session->outputRoad().setModelSize(10, 40);
    publish();
    EXPECT_EQ(session->altScreen().screenBuffer()->rows(), 10);
    EXPECT_EQ(session->altScreen().screenBuffer()->cols(), 40);
    EXPECT_EQ(session->altScreen().screenBufferLines().size(), 10u);
    session->outputRoad().adjustMaxLines(200);
    EXPECT_EQ(session->altScreen().screenBuffer()->scrollbackLimit(), 200);
    session->outputRoad().adjustMaxLines(-1);
    EXPECT_EQ(session->altScreen().screenBuffer()->scrollbackLimit(), 0);
}

namespace {

std::string trimmedRow(const PTYSession& session, std::size_t index)
{
    const auto& rows = session.altScreen().screenBufferLines();
    if (index >= rows.size())
        return {};
    std::string text = rows[index].text();
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool hasLine(const PTYSession& session, const std::string& wanted)
{
    for (const auto& raw : session.rawLines())
        if (plain(raw) == wanted)
            return true;
    return false;
}

} // namespace

// A pager and an editor on a real pseudo-terminal at 80 by 24: after each
// step the published rows hold what they drew, and after they quit the lines
// from before are back.
TEST(AltScreenRealProgramTest, LessAndVimDrawAndTheNormalScreenComesBack)
{
    for (const char* path : {"/bin/bash", "/usr/bin/less", "/usr/bin/vim"})
        if (::access(path, X_OK) != 0)
            GTEST_SKIP() << path << " is not installed";
    test::ScopedXdgHome xdg;
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const QString home = xdg.path() + "/home";
    QDir().mkpath(home);
    qputenv("HOME", home.toUtf8());
    {
        QFile file(home + "/long.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 300; ++i)
            file.write(QByteArray("line number ") + QByteArray::number(i) + "\n");
        QFile edit(home + "/edit.txt");
        ASSERT_TRUE(edit.open(QIODevice::WriteOnly));
        edit.write("first\nsecond\n");
    }

    PTYSession::Options options;
    options.shellPath = "/bin/bash";
    options.workingDirectory = home.toStdString();
    options.terminalCols = 80;
    options.terminalRows = 24;
    auto session = PTYSession::create(options);
    session->outputRoad().flushNow();
    session->setDisplayed(true);
    const auto waitFor = [&](const std::function<bool()>& condition, const char* what) {
        const bool met = test::waitUntil(condition, 10000);
        EXPECT_TRUE(met) << what << "; row 0: " << ::testing::PrintToString(trimmedRow(*session, 0))
                         << ", row 22: " << ::testing::PrintToString(trimmedRow(*session, 22));
        return met;
    };
    ASSERT_TRUE(waitFor([&] { return !session->outputRoad().promptMarkers().empty(); }, "a first prompt"));
    session->writeInput("echo before-$((6*7))\r", true);
    ASSERT_TRUE(waitFor([&] { return hasLine(*session, "before-42"); }, "echo"));

    session->writeInput("LESS= less long.txt\r", true);
    // A page can arrive in more than one read: wait for its last row too.
    ASSERT_TRUE(waitFor(
        [&] {
            return session->isAlternateScreen() && trimmedRow(*session, 0) == "line number 1"
                && trimmedRow(*session, 22) == "line number 23";
        },
        "less shows the file"));
    session->writeInput(" ", true);
    ASSERT_TRUE(waitFor([&] { return trimmedRow(*session, 0) == "line number 24"; }, "a page down"));
    session->writeInput("/number 77\r", true);
    ASSERT_TRUE(waitFor(
        [&] { return trimmedRow(*session, 0) == "line number 77" && trimmedRow(*session, 22) == "line number 99"; },
        "the search"));
    session->writeInput("q", true);
    ASSERT_TRUE(waitFor([&] { return !session->isAlternateScreen(); }, "less quits"));
    EXPECT_TRUE(hasLine(*session, "before-42"));
    EXPECT_TRUE(session->altScreen().screenBufferLines().empty());

    session->writeInput("vim -u NONE -i NONE -N edit.txt\r", true);
    ASSERT_TRUE(waitFor(
        [&] {
            return session->isAlternateScreen() && trimmedRow(*session, 0) == "first"
                && trimmedRow(*session, 1) == "second" && trimmedRow(*session, 2) == "~";
        },
        "vim shows the file"));
    session->writeInput("jA appended\x1b", true);
    ASSERT_TRUE(waitFor([&] { return trimmedRow(*session, 1) == "second appended"; }, "the insert"));
    session->writeInput(":wq\r", true);
    ASSERT_TRUE(waitFor([&] { return !session->isAlternateScreen(); }, "vim quits"));
    EXPECT_TRUE(hasLine(*session, "before-42"));
    QFile edited(home + "/edit.txt");
    ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
    EXPECT_EQ(edited.readAll(), QByteArray("first\nsecond appended\n"));

    session->shell().terminate();
    qputenv("HOME", savedHome.c_str());
}

// A full-screen program's first frame after a pause shows at once; frames
// that keep coming show at most once per batching interval, each interval's
// newest, so a program drawing 60 frames a second is shown at its own pace.
TEST_F(AltScreenTest, OutputAfterAPauseShowsAtOnceAndAStreamOncePerInterval)
{
    feed(std::string(kEnter) + "\x1b[Hframe 1");
    publish();
    ASSERT_EQ(row(0), "frame 1");

    clock.advance(100ms); // a pause
    const auto step = [&](Clock::Duration time) {
        handOffs();
        clock.advance(time);
        session->shell().readQueue().sync([] {});
        handOffs();
    };
    feed("\x1b[Hframe 2");
    step(SessionAltScreen::kAltScreenSettleDelay);
    EXPECT_EQ(row(0), "frame 2") << "after a pause, no batching delay";

    // The next frame comes within the interval: it waits for the interval's end.
    feed("\x1b[Hframe 3");
    step(SessionAltScreen::kAltScreenSettleDelay);
    EXPECT_EQ(row(0), "frame 2");
    step(SessionAltScreen::kAltScreenFlushDelay - 2 * SessionAltScreen::kAltScreenSettleDelay);
    EXPECT_EQ(row(0), "frame 2");
    step(SessionAltScreen::kAltScreenSettleDelay);
    EXPECT_EQ(row(0), "frame 3");
    EXPECT_FALSE(session->altScreen().isAltScreenPublicationPending());
}
