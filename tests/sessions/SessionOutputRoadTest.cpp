#include "sessions/PTYSession.h"

#include "common/TestSupport.h"
#include "emulation/CommandText.h"
#include "platform/BackgroundQueue.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"
#include "platform/Unicode.h"
#include "sessions/SessionOutputFixture.h"

#include "common/Pipe.h"

#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

using test::plain;
using test::SessionOutputFixture;

class SessionOutputTest : public ::testing::Test, protected SessionOutputFixture {};

// Writes all of `bytes` into a non-blocking descriptor on a thread of its
// own, waiting whenever it is full; `written` counts what went in.
std::thread writeAll(int fd, const std::string& bytes, std::atomic<std::size_t>& written)
{
    return std::thread([fd, &bytes, &written] {
        while (written < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
            if (n > 0)
                written += std::size_t(n);
            else
                std::this_thread::sleep_for(1ms);
        }
    });
}

} // namespace

TEST_F(SessionOutputTest, SplitsChunksIntoCommittedLinesAndALiveLine)
{
    const struct {
        std::vector<std::string> chunks;
        std::vector<std::string> committed; // raw
        std::string live; // raw
    } cases[] = {
        {{"a\r", "\nb"}, {"a"}, "b"},
        {{"\n\n"}, {"", ""}, ""},
        {{"abc\rX\n"}, {"Xbc"}, ""},
        {{"50%\r100%\n"}, {"100%"}, ""},
        {{"abc\r\r\n"}, {"abc"}, ""},
        {{"a\rb\rc"}, {}, "c"}, // the live line shows what a terminal shows
        {{"x\r\ny"}, {"x"}, "y"},
        {{"\x1b[31mred\r\nstill\r\n"}, {"\x1b[31mred", "\x1b[31mstill"}, "\x1b[31m"},
        {{"\x1b[31mred\x1b[0m\r\nnext\r\n"}, {"\x1b[31mred\x1b[0m", "next"}, ""},
        {{"pro", "mpt$ ", "ls"}, {}, "prompt$ ls"},
        {{"\xE4\xB8", "\xAD\n"}, {"\xE4\xB8\xAD"}, ""},
    };
    for (const auto& c : cases) {
        SessionOutputFixture fixture; // a fresh session per row
        SCOPED_TRACE(::testing::PrintToString(c.chunks));
        for (const auto& chunk : c.chunks)
            fixture.feed(chunk);
        fixture.settle();
        EXPECT_EQ(std::vector<std::string>(fixture.session->rawLines().begin(), fixture.session->rawLines().end()),
                  c.committed);
        EXPECT_EQ(fixture.session->rawCurrentLine(), c.live);
    }
}

TEST_F(SessionOutputTest, CommittedLinesAreBoundedAndTheLiveLineKeepsItsTail)
{
    feed(std::string(20000, 'x') + "\r\n" + std::string(16384, 'y') + "\r\n");
    settle();
    ASSERT_EQ(session->rawLines().size(), 2u);
    EXPECT_EQ(session->rawLines()[0], std::string(16384, 'x') + "\xE2\x80\xA6");
    EXPECT_EQ(session->rawLines()[1], std::string(16384, 'y'));

    std::string huge;
    for (int i = 0; i < 100000; ++i)
        huge += "ab\xE4\xB8\xAD"; // 5 bytes a step: the cut must not split the CJK character
    feed(huge);
    settle();
    EXPECT_LE(session->rawCurrentLine().size(), std::size_t(PTYSession::kMaxPendingBytes));
    EXPECT_GE(session->rawCurrentLine().size(), std::size_t(PTYSession::kMaxPendingBytes) - 4);
    EXPECT_TRUE(huge.ends_with(session->rawCurrentLine()));
    EXPECT_EQ(Unicode::toUtf8(Unicode::toUtf32(session->rawCurrentLine())), session->rawCurrentLine());
}

// A shown pane publishes what follows a quiet interval at the main thread's
// next turn (the echo of a key); what comes sooner waits out the interval,
// so output that keeps coming makes one commit an interval.
TEST_F(SessionOutputTest, AShownPanePublishesAfterQuietAtOnceAndWhatKeepsComingOnceAnInterval)
{
    session->setDisplayed(true);
    int commits = 0;
    QObject::connect(session.get(), &PTYSession::currentLineChanged, [&] { ++commits; });
    feed("$ l");
    // Committed in the hand-off's own turn, with no clock task between.
    EXPECT_EQ(session->rawCurrentLine(), "$ l") << "an echo waits for no timer";
    EXPECT_EQ(commits, 1);
    settle(0ms);
    EXPECT_EQ(commits, 1);

    feed("s");
    settle(0ms);
    EXPECT_EQ(session->rawCurrentLine(), "$ l") << "within the interval of the last commit";
    settle(PTYSession::kVisibleFlushDelay - 1ms);
    EXPECT_EQ(session->rawCurrentLine(), "$ l");
    settle(1ms);
    EXPECT_EQ(session->rawCurrentLine(), "$ ls");
    EXPECT_EQ(commits, 2);

    settle(PTYSession::kVisibleFlushDelay);
    feed("\r\nout\r\n$ ");
    settle(0ms);
    EXPECT_EQ(session->rawCurrentLine(), "$ ");
    ASSERT_EQ(plainRawLines(), (std::vector<std::string>{"$ ls", "out"}));
    EXPECT_EQ(commits, 3);
}

// The echo's repaint is not left for another pass of the event loop: the
// update it asks for is painted in the turn that commits it.
TEST_F(SessionOutputTest, AnEchoIsPaintedInTheTurnThatCommitsIt)
{
    struct PaintCounter : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    } window;
    window.resize(100, 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle(1s);
    window.paints = 0;
    session->setDisplayed(true);
    QObject::connect(session.get(), &PTYSession::currentLineChanged, &window, [&] { window.update(); });
    // Only the hand-off runs, not the event loop: an update request still
    // posted would stay unpainted.
    const auto readAndHandOff = [&](std::string_view bytes) {
        session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    };
    readAndHandOff("$ l");
    ASSERT_EQ(session->rawCurrentLine(), "$ l");
    EXPECT_EQ(window.paints, 1);
    settle(PTYSession::kVisibleFlushDelay);
    EXPECT_EQ(window.paints, 1);
}

// Feeds a chunk every millisecond into a shown or hidden session; gives the
// commits made meanwhile.
static int commitsFeedingEveryMillisecond(SessionOutputFixture& fixture, bool displayed, int chunks,
                                          const std::function<std::string(int)>& chunk)
{
    fixture.session->setDisplayed(displayed);
    int commits = 0;
    QObject::connect(fixture.session.get(), &PTYSession::linesChanged, [&] { ++commits; });
    for (int i = 0; i < chunks; ++i) {
        fixture.feed(chunk(i));
        fixture.settle(1ms);
    }
    QObject::disconnect(fixture.session.get(), &PTYSession::linesChanged, nullptr, nullptr);
    return commits;
}

TEST_F(SessionOutputTest, OutputInSmallPiecesCommitsOnceAnIntervalShownAndLessHidden)
{
    for (const bool displayed : {true, false}) {
        SessionOutputFixture fixture;
        SCOPED_TRACE(displayed ? "shown" : "hidden");
        // A line and a piece of the next every millisecond.
        constexpr int kChunks = 100;
        const int commits = commitsFeedingEveryMillisecond(
            fixture, displayed, kChunks, [](int i) { return "line " + std::to_string(i) + "\r\npart"; });
        const auto interval = displayed ? std::chrono::milliseconds(PTYSession::kVisibleFlushDelay)
                                        : std::chrono::milliseconds(PTYSession::kHiddenFlushDelay);
        const int intervals = kChunks / int(interval.count());
        EXPECT_LE(commits, intervals + 1);
        EXPECT_GE(commits, intervals - 1);

        fixture.settle();
        ASSERT_EQ(fixture.session->rawLines().size(), std::size_t(kChunks));
        EXPECT_EQ(plain(fixture.session->rawLines().back()),
                  "part" + std::string("line ") + std::to_string(kChunks - 1));
        EXPECT_EQ(fixture.session->rawCurrentLine(), "part");
        fixture.expectLinesInOrder();
    }
}

TEST_F(SessionOutputTest, AHiddenPaneFlushesLaterAndABurstAtOnce)
{
    session->setDisplayed(true);
    feed("visible\r\n");
    settle(0ms);
    EXPECT_EQ(session->rawLines().size(), 1u);

    session->setDisplayed(false);
    feed("hidden\r\n");
    settle(400ms);
    EXPECT_EQ(session->rawLines().size(), 1u);
    settle(101ms);
    EXPECT_EQ(session->rawLines().size(), 2u);
    EXPECT_EQ(session->lines().size(), 1u) << "hidden panes render nothing";

    feed(numberedLines(0, 199));
    settle(0ms);
    EXPECT_EQ(session->rawLines().size(), 2u) << "199 lines wait for the timer";
    feed(numberedLines(199, 200));
    settle(0ms);
    EXPECT_EQ(session->rawLines().size(), 202u) << "the 200th line flushes at once";
}

TEST_F(SessionOutputTest, AFloodCommitsAtMostOncePerIntervalWhateverTheChunkSize)
{
    for (const bool displayed : {true, false}) {
        SessionOutputFixture fixture;
        SCOPED_TRACE(displayed ? "shown" : "hidden");
        // A burst's worth of lines in every chunk, a chunk every millisecond.
        constexpr int kChunks = 100;
        constexpr int kLinesPerChunk = PTYSession::kMaxCompletedBufferLines + 50;
        const int commits = commitsFeedingEveryMillisecond(fixture, displayed, kChunks, [](int i) {
            return numberedLines(i * kLinesPerChunk, (i + 1) * kLinesPerChunk);
        });
        const int intervals = kChunks / int(PTYSession::kBurstFlushInterval.count());
        EXPECT_LE(commits, intervals + 1);
        EXPECT_GE(commits, intervals - 1) << "a flood still shows as it comes";

        fixture.settle();
        const auto& ids = fixture.session->outputRoad().lineIDs();
        ASSERT_EQ(ids.size(), std::size_t(fixture.session->outputRoad().maxLines()));
        EXPECT_EQ(ids.back(), kChunks * kLinesPerChunk - 1);
        EXPECT_EQ(ids.back() - ids.front() + 1, std::int64_t(ids.size()));
        EXPECT_EQ(plain(fixture.session->rawLines().back()), "line " + std::to_string(kChunks * kLinesPerChunk - 1));
        fixture.expectLinesInOrder();
    }
}

// Frames redrawn from the cursor home on a screen too small for them, every
// cell in its own colours, fed whole and in cuts: the lines they commit are
// styled only once read, and read as the line styler makes them from their
// raw lines, as do lines committed at once.
TEST_F(SessionOutputTest, AFloodsLinesAreStyledWhenReadAsTheyWouldBeAtOnce)
{
    std::string frames;
    for (int frame = 0; frame < 6; ++frame) {
        frames += "\x1b[H";
        for (int row = 0; row < 24; ++row) {
            for (int col = 0; col < 80; ++col)
                frames += "\x1b[38;5;" + std::to_string((row * 80 + col + frame) % 256) + ";48;5;"
                    + std::to_string((col * 7 + frame) % 256) + "m" + char('!' + (row + col + frame) % 94);
            frames += row < 23 ? "\r\n" : "";
        }
    }
    frames += "\x1b[0m\r\ntab\tand caf\xC3\xA9\r\n$ ";
    for (const std::size_t cut : {frames.size(), std::size_t(4096), std::size_t(1000)}) {
        SessionOutputFixture fixture;
        SCOPED_TRACE("reads of " + std::to_string(cut));
        fixture.session->outputRoad().setModelSize(17, 56);
        fixture.session->setDisplayed(true);
        for (std::size_t at = 0; at < frames.size(); at += cut)
            fixture.feed(std::string_view(frames).substr(at, cut));
        fixture.settle();
        const CommittedLines& lines = fixture.session->lines();
        const auto& raw = fixture.session->rawLines();
        ASSERT_EQ(lines.size(), raw.size());
        ASSERT_GT(lines.size(), 24u);
        std::size_t unstyled = 0;
        std::size_t widthless = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines.isStyled(i))
                continue;
            ++unstyled;
            const StyledText expected = fixture.session->outputRoad().renderLine(raw[i]);
            if (const std::optional<int> width = lines.plainWidth(i)) {
                // One cell a character: printable ASCII, perhaps cut by "…".
                const std::string& text = expected.text();
                const bool marked = text.ends_with("\u2026");
                EXPECT_EQ(std::size_t(*width), text.size() - (marked ? 2 : 0)) << "line " << i;
            } else {
                ++widthless;
            }
            EXPECT_EQ(lines[i], expected) << "line " << i;
        }
        EXPECT_GT(unstyled, 24u);
        // The view wraps all but the TAB's line without styling it, the
        // long lines the region's bound cut included.
        EXPECT_EQ(widthless, 1u);
    }
}

// At the cap a dropped line's string may take a fresh line's text: lines of
// very different lengths come out whole and in order, and none keeps much
// more memory than its text.
TEST_F(SessionOutputTest, LinesAtTheCapKeepTheirTextWhateverTheLengthsBefore)
{
    session->outputRoad().adjustMaxLines(10);
    session->setDisplayed(true);
    std::vector<std::string> expected;
    for (int round = 0; round < 4; ++round) {
        std::string text;
        for (int i = 0; i < 12; ++i) {
            const std::size_t length = std::size_t((round * 12 + i) % 3 == 0       ? 300
                                                       : (round * 12 + i) % 3 == 1 ? 2
                                                                                   : 40);
            std::string line(length, char('a' + (round * 12 + i) % 26));
            text += line + "\r\n";
            expected.push_back(line);
        }
        feed(text);
        settle();
        const std::vector<std::string> last(expected.end() - 10, expected.end());
        ASSERT_EQ(std::vector<std::string>(session->rawLines().begin(), session->rawLines().end()), last) << round;
        for (const std::string& raw : session->rawLines())
            EXPECT_LE(raw.capacity(), raw.size() + 64) << raw.size();
    }
    expectLinesInOrder();
}

// A flood's emptied batches are kept for its next reads and let go once it
// has been quiet a while; lines come out whole either way.
TEST_F(SessionOutputTest, AFloodKeepsSpareBatchesOnlyWhileItLasts)
{
    session->setDisplayed(true);
    int next = 0;
    const auto floodRead = [&] {
        // Two reads before each flush: the commit takes two batches.
        for (int read = 0; read < 2; ++read) {
            feed(numberedLines(next, next + 3000));
            next += 3000;
        }
        settle(PTYSession::kBurstFlushInterval);
    };
    floodRead();
    floodRead();
    EXPECT_GT(session->outputRoad().spareLineBatchCount(), 0u);
    settle(PTYSession::kSpareLifetime / 2);
    floodRead();
    settle(PTYSession::kSpareLifetime / 2);
    EXPECT_GT(session->outputRoad().spareLineBatchCount(), 0u) << "the flood went on within the lifetime";
    settle(PTYSession::kSpareLifetime);
    EXPECT_EQ(session->outputRoad().spareLineBatchCount(), 0u);

    floodRead();
    settle();
    ASSERT_EQ(session->rawLines().size(), std::size_t(std::min(next, session->outputRoad().maxLines())));
    EXPECT_EQ(plain(session->rawLines().back()), "line " + std::to_string(next - 1));
    expectLinesInOrder();
}

TEST_F(SessionOutputTest, TheCapTrimsOldestLinesWhileIdsKeepGrowing)
{
    session->outputRoad().adjustMaxLines(100);
    session->setDisplayed(true);
    feed(numberedLines(0, 150));
    settle();
    ASSERT_EQ(session->rawLines().size(), 100u);
    EXPECT_EQ(session->outputRoad().lineIDs().front(), 50);
    EXPECT_EQ(session->outputRoad().lineIDs().back(), 149);
    EXPECT_EQ(plain(session->rawLines().front()), "line 50");
    EXPECT_EQ(session->lines().size(), 100u);
    expectLinesInOrder();

    // A flood keeps only what the cap allows, rendered and in order.
    feed(numberedLines(150, 5150));
    settle();
    EXPECT_EQ(session->rawLines().size(), 100u);
    EXPECT_EQ(plain(session->rawLines().back()), "line 5149");
    EXPECT_EQ(session->lines().size(), 100u);
    expectLinesInOrder();

    session->outputRoad().adjustMaxLines(20);
    EXPECT_EQ(session->rawLines().size(), 20u);
    EXPECT_EQ(session->outputRoad().lineIDs().front(), 5130);
    expectLinesInOrder();
}

TEST_F(SessionOutputTest, AHiddenPaneFallsBehindThenCatchesUpInOrderWhenShown)
{
    session->outputRoad().adjustMaxLines(30);
    session->setDisplayed(true);
    feed(numberedLines(0, 20));
    settle();
    ASSERT_EQ(session->lines().size(), 20u);

    session->setDisplayed(false);
    feed(numberedLines(20, 30));
    settle();
    EXPECT_EQ(session->lines().size(), 20u);
    feed(numberedLines(30, 40));
    settle();
    EXPECT_TRUE(session->lines().empty()) << "an out-of-step cache is dropped at the trim";
    EXPECT_TRUE(session->outputRoad().needsReparse());

    // Shown while output keeps streaming: never out of order, never blank for good.
    feed(numberedLines(40, 45));
    show();
    for (int i = 45; i < 60; ++i) {
        feed(numberedLines(i, i + 1));
        settle(10ms);
        expectLinesInOrder();
    }
    settle(); // the last flush, however late the read queue's hand-off arrived
    waitForRendering();
    expectLinesInOrder();
    EXPECT_EQ(plain(session->rawLines().back()), "line 59");
}

TEST_F(SessionOutputTest, HidingDiscardsTheCacheLaterUnlessShownAgainInTime)
{
    session->setDisplayed(true);
    feed("one\r\ntwo\r\nlive");
    settle();
    ASSERT_EQ(session->lines().size(), 2u);
    EXPECT_EQ(session->currentLine().text(), "live");

    session->setDisplayed(false);
    session->outputRoad().scheduleDeferredDiscard();
    settle(300ms);
    show();
    settle(100ms);
    EXPECT_EQ(session->lines().size(), 2u) << "shown again within the delay";

    session->setDisplayed(false);
    session->outputRoad().scheduleDeferredDiscard();
    settle(350ms);
    EXPECT_TRUE(session->lines().empty());
    EXPECT_TRUE(session->currentLine().empty());
    EXPECT_TRUE(session->outputRoad().needsReparse());
    show();
    waitForRendering();
    EXPECT_EQ(session->currentLine().text(), "live");
    expectLinesInOrder();
}

TEST_F(SessionOutputTest, ClearingStartsIdsAgainAndDropsRenderingsFromBefore)
{
    feed(numberedLines(0, 300));
    settle();
    show(); // starts a background rendering of the 300 lines
    session->outputRoad().clearAllScrollback();
    EXPECT_TRUE(session->rawLines().empty());
    EXPECT_TRUE(session->suppressShellPlaceholder());
    feed("\x1b[31mafter\r\n");
    settle();
    test::waitUntil([] { return false; }, 50); // let a stale rendering arrive
    QCoreApplication::processEvents();
    ASSERT_EQ(session->rawLines().size(), 1u);
    EXPECT_EQ(session->outputRoad().lineIDs(), std::deque<std::int64_t>{0});
    EXPECT_EQ(session->lines().size(), 1u);
    expectLinesInOrder();
    feed("plain\r\n");
    settle();
    EXPECT_TRUE(session->rawLines()[1].starts_with("\x1b[31m")) << "the pen carries on after a clear";
    EXPECT_EQ(plain(session->rawLines()[1]), "plain");
}

// The order that once lost output: the shell's clear and what follows it are
// read, and the pane is shown again (a layout switch) before the clear's
// main-thread part has run. The commit of the showing must not take the lines
// after the clear for the clear to wipe, nor may the clear wipe the prompt
// drawn after it: the welcome screen would then lie over a pane with output.
TEST_F(SessionOutputTest, AClearReadBeforeAPaneIsShownAgainKeepsWhatCameAfterIt)
{
    const std::string longLine(135, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> reads; // read one after another, no hand-off between
    };
    const std::vector<Case> cases = {
        {"one read", {"\x1b[H\x1b[2J\x1b[3J" + longLine + "\r\nbox% "}},
        {"the clear alone, then the rest", {"\x1b[H\x1b[2J\x1b[3J", longLine + "\r\nbox% "}},
        {"the line, then the prompt", {"\x1b[H\x1b[2J\x1b[3J" + longLine + "\r\n", "box% "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PTYSession::Options options;
        options.autoSpawn = false;
        session = PTYSession::create(options);
        feed("man page text\r\nbox% clear; echo x\r\n");
        settle();
        ASSERT_EQ(plainRawLines(), (std::vector<std::string>{"man page text", "box% clear; echo x"}));
        for (const std::string& read : c.reads)
            session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(read.data(), read.size()); });
        session->retainDisplay(); // the pane of the new layout appears
        settle();
        // The lines after the clear: committed, or on the screen the clear
        // left redrawn in place.
        std::vector<std::string> shown = plainRawLines();
        if (const auto region = session->inlineRegion().inlineRegionEnding())
            for (const std::string& line : region->lines)
                shown.push_back(plain(line));
        EXPECT_EQ(shown, std::vector<std::string>{longLine});
        EXPECT_EQ(plain(session->rawCurrentLine()), "box% ");
        EXPECT_FALSE(session->rawLines().empty() && session->rawCurrentLine().empty())
            << "the welcome screen would cover the pane";
        session->releaseDisplay();
    }
}

TEST_F(SessionOutputTest, AFlushDuringAChunkNeverPublishesTheUnsplitChunk)
{
    session->setDisplayed(true);
    const std::string chunk = numberedLines(0, 300) + "$ ";
    // The reads go on until the main thread has flushed while they ran a few
    // times, however the two threads happen to be scheduled.
    std::atomic<int> flushesWhileReading{0};
    std::atomic<bool> done{false};
    session->shell().readQueue().async([&] {
        for (int i = 0; i < 200 || (flushesWhileReading < 3 && i < 20000); ++i)
            session->outputRoad().ingestOutput(chunk.data(), chunk.size());
        done = true;
    });
    const auto lastID = [&] {
        return session->outputRoad().lineIDs().empty() ? std::int64_t(-1) : session->outputRoad().lineIDs().back();
    };
    std::size_t longest = 0;
    while (!done) {
        const std::int64_t before = lastID();
        settle(8ms);
        longest = std::max(longest, session->rawCurrentLine().size());
        if (!done && lastID() != before)
            ++flushesWhileReading;
    }
    EXPECT_GE(flushesWhileReading, 3) << "no flush ran while the chunks were read";
    EXPECT_LE(longest, 2u) << "the live line is only ever the prompt";
}

TEST_F(SessionOutputTest, ShowingAHiddenPaneKeepsTheCap)
{
    feed(numberedLines(0, 1000));
    settle();
    feed(numberedLines(1000, 1150)); // fewer than a burst: they wait for the hidden pane's timer
    show();
    waitForRendering();
    EXPECT_EQ(session->rawLines().size(), 1000u);
    EXPECT_EQ(plain(session->rawLines().front()), "line 150");
    EXPECT_EQ(session->outputRoad().lineIDs().front(), 150);
    expectLinesInOrder();
}

TEST_F(SessionOutputTest, SystemLinesTakeTheNextId)
{
    feed("a\nb\n");
    settle();
    session->outputRoad().appendSystemLine("\x1b[31m[Shell disconnected]\x1b[0m");
    EXPECT_EQ(session->outputRoad().lineIDs(), (std::deque<std::int64_t>{0, 1, 2}));
    // Hidden, nothing was rendered: the system line waits for the rebuild
    // instead of landing in the first row.
    EXPECT_TRUE(session->lines().empty());
    show();
    waitForRendering();
    ASSERT_EQ(session->lines().size(), 3u);
    EXPECT_EQ(session->lines().back().text(), "[Shell disconnected]");
    expectLinesInOrder();
}

TEST_F(SessionOutputTest, APaneShownAgainBeforeTheDiscardRendersWhatCameWhileHidden)
{
    show();
    feed(numberedLines(0, 20));
    settle(10ms);
    ASSERT_EQ(session->lines().size(), 20u);
    feed(numberedLines(20, 30)); // a flush is due when the pane goes
    session->setDisplayed(false);
    session->outputRoad().scheduleDeferredDiscard();
    settle(100ms); // the flush commits to the hidden pane; the cache stays
    ASSERT_EQ(session->rawLines().size(), 30u);
    show();
    EXPECT_EQ(session->lines().size(), 30u) << "the newest rows are rendered at once, quiet shell or not";
    expectLinesInOrder();
}

TEST_F(SessionOutputTest, ASystemLineWhileRenderedLinesLagLandsInItsOwnRow)
{
    show();
    feed(numberedLines(0, 20));
    settle(10ms);
    session->setDisplayed(false);
    feed(numberedLines(20, 30));
    settle(); // committed to the hidden pane: 30 raw lines, 20 rendered
    session->outputRoad().appendSystemLine("\x1b[33m[Input dropped: the shell stopped reading]\x1b[0m");
    EXPECT_EQ(session->lines().size(), 20u) << "left to the rebuild";
    show();
    waitForRendering();
    ASSERT_EQ(session->lines().size(), 31u);
    EXPECT_EQ(session->lines()[20].text(), "line 20");
    EXPECT_EQ(session->lines().back().text(), "[Input dropped: the shell stopped reading]");
    expectLinesInOrder();
}

// Feeds, flushes, shows, hides, caps, clears, settings and system lines in a
// seeded random order; after every step a shown pane's rendered lines match
// its raw lines one for one, and a hidden pane's never stand beside the
// wrong raw line.
TEST_F(SessionOutputTest, RenderedLinesFollowRawLinesThroughAnyInterleaving)
{
    std::uint64_t state = 20261214;
    const auto next = [&](std::uint64_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % bound;
    };
    const auto drain = [&] {
        for (int i = 0; i < 4; ++i) {
            BackgroundQueue::waitUntilIdle();
            QCoreApplication::processEvents();
        }
    };
    int counter = 0;
    for (int step = 0; step < 600; ++step) {
        const auto action = next(10);
        SCOPED_TRACE("step " + std::to_string(step) + " action " + std::to_string(action));
        switch (action) {
        case 0:
        case 1: {
            std::string text;
            for (auto n = next(40); n > 0; --n) {
                const auto kind = next(4);
                text += kind == 0 ? "\x1b[3" + std::to_string(next(8)) + "m" : "";
                text += "row " + std::to_string(counter++);
                text += kind == 1 ? "\rR" : "";
                text += "\r\n";
            }
            feed(text + "$ ");
            break;
        }
        case 2: settle(std::chrono::milliseconds(next(600))); break;
        case 3: show(); break;
        case 4:
            session->setDisplayed(false);
            session->outputRoad().scheduleDeferredDiscard();
            break;
        case 5: session->outputRoad().adjustMaxLines(int(5 + next(300))); break;
        case 6:
            if (next(4) == 0)
                session->outputRoad().clearAllScrollback();
            break;
        case 7:
            session->outputRoad().setRenderingSettings(next(2) ? "#FFFFFF" : "#00FF00", "Mono", 11 + double(next(3)));
            break;
        case 8: session->outputRoad().appendSystemLine("\x1b[31m[Shell disconnected]\x1b[0m"); break;
        case 9: session->outputRoad().flushNow(); break;
        }
        drain();
        ASSERT_EQ(session->outputRoad().lineIDs().size(), session->rawLines().size());
        expectLinesInOrder();
        if (session->isDisplayed()) {
            ASSERT_EQ(session->lines().size(), session->rawLines().size()) << "a shown pane is rendered whole";
        }
    }
}

using test::Pipe;

TEST(WriteAllTest, WritesEverythingToASlowReaderInOrder)
{
    Pipe pipe(4096);
    PTYMasterFD master;
    master.fd = pipe.fds[1];
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i) + ",";
    std::string received;
    std::thread reader([&] {
        char buffer[1000];
        while (received.size() < text.size()) {
            const ssize_t n = ::read(pipe.fds[0], buffer, sizeof buffer);
            if (n > 0)
                received.append(buffer, std::size_t(n));
            else
                std::this_thread::sleep_for(1ms);
        }
    });
    const auto result = ShellProcess::writeAll(text, master, 2s);
    reader.join();
    master.fd = -1;
    EXPECT_EQ(result.outcome, PTYSession::WriteResult::Outcome::Written);
    EXPECT_EQ(received, text);
}

TEST(WriteAllTest, GivesUpOnAStalledReaderBetweenCharactersAndReportsFailures)
{
    using Outcome = PTYSession::WriteResult::Outcome;
    {
        Pipe pipe(4096);
        PTYMasterFD master;
        master.fd = pipe.fds[1];
        std::string text;
        for (int i = 0; i < 10000; ++i)
            text += "\xE4\xB8\xAD"; // not read for a while: the pipe fills up
        std::string owed;
        const auto result = ShellProcess::writeText(text, owed, master, 100ms);
        EXPECT_EQ(result.outcome, Outcome::Stalled);
        EXPECT_GT(result.written, 0u);
        EXPECT_LT(result.written, text.size());
        EXPECT_EQ((result.written + owed.size()) % 3, 0u) << "owes exactly the rest of the last character";
        // The shell reads again: the next text follows the rest of that character.
        std::string received;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe.fds[0], buffer, sizeof buffer)) > 0;)
            received.append(buffer, std::size_t(n));
        EXPECT_EQ(ShellProcess::writeText("ok", owed, master, 100ms).outcome, Outcome::Written);
        for (ssize_t n; (n = ::read(pipe.fds[0], buffer, sizeof buffer)) > 0;)
            received.append(buffer, std::size_t(n));
        master.fd = -1;
        EXPECT_TRUE(owed.empty());
        EXPECT_EQ(received.size() % 3, 2u);
        EXPECT_TRUE(received.ends_with("\xE4\xB8\xADok")) << "a character was cut in half";
    }
    {
        Pipe pipe;
        PTYMasterFD master;
        master.fd = pipe.fds[1];
        pipe.close(0);
        std::signal(SIGPIPE, SIG_IGN);
        const auto result = ShellProcess::writeAll("ls\n", master, 1s);
        master.fd = -1;
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_EQ(result.error, EPIPE);
    }
    PTYMasterFD closed;
    EXPECT_EQ(ShellProcess::writeAll("ls\n", closed, 1s).outcome, Outcome::Closed);
}

// A flood that the main thread does not take stops being read once the lines
// waiting for it pass the bound, and waits in the writer; each commit lets it
// go on, and in the end every line is committed, in order.
TEST_F(SessionOutputTest, AFloodPastTheBoundWaitsInTheWriterUntilCommittedAndLosesNothing)
{
    constexpr int kLines = 100000; // several times the bound
    const std::string flood = numberedLines(0, kLines);
    session->outputRoad().adjustMaxLines(kLines);
    Pipe pipe(4096);
    session->shell().readOutputFrom(pipe.fds[0]);
    pipe.fds[0] = -1; // the session's now
    std::atomic<std::size_t> written{0};
    std::thread writer = writeAll(pipe.fds[1], flood, written);

    // No commit runs while the clock stands still: reading stops at the bound.
    ASSERT_TRUE(test::waitUntil([&] { return session->outputRoad().isReadingHeld(); }));
    session->shell().readQueue().sync([] {});
    EXPECT_LE(session->outputRoad().unpublishedBytes(), 2 * PTYSession::kMaxUnpublishedBytes);
    EXPECT_LT(written.load(), flood.size()) << "the rest waits in the writer";
    EXPECT_TRUE(session->rawLines().empty());

    ASSERT_TRUE(test::waitMovingClock(
        clock, [&] { return written == flood.size() && session->rawLines().size() == std::size_t(kLines); }))
        << session->rawLines().size() << " lines";
    writer.join();
    EXPECT_FALSE(session->outputRoad().isReadingHeld());
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(session->rawLines()[std::size_t(i)], "line " + std::to_string(i)) << "line " << i;
}

// A flooding pane writes nothing to the system log at the default level: no
// line per read, per commit, per rendering or per alternate-screen export.
TEST_F(SessionOutputTest, ATenMegabyteFloodLogsAtMostAFewLinesAtTheDefaultLevel)
{
    LogCapture capture(LogLevel::Info);
    show();
    std::string flood;
    for (int i = 0; flood.size() < 8'000'000; ++i)
        flood += "\x1b[3" + std::to_string(i % 8) + "m" + std::to_string(i)
            + " the quick brown fox jumps over the lazy dog\x1b[0m\r\n";
    flood += "\x1b[?1049h";
    for (int frame = 0; flood.size() < 10'000'000; ++frame) {
        flood += "\x1b[H";
        for (int row = 0; row < 24; ++row)
            flood += "\x1b[" + std::to_string(row + 1) + ";1Hframe " + std::to_string(frame) + " row "
                + std::to_string(row);
    }
    flood += "\x1b[?1049lend\r\n";
    Pipe pipe;
    session->shell().readOutputFrom(pipe.fds[0]);
    pipe.fds[0] = -1; // the session's now
    std::atomic<std::size_t> written{0};
    std::thread writer = writeAll(pipe.fds[1], flood, written);
    const bool done = test::waitMovingClock(
        clock,
        [&] { return written == flood.size() && !session->rawLines().empty() && session->rawLines().back() == "end"; },
        60000);
    writer.join();
    ASSERT_TRUE(done);
    const auto records = capture.records();
    EXPECT_LE(records.size(), 3u) << records.size() << " lines, the first: [" << records.front().category << "] "
                                  << records.front().message;
}
