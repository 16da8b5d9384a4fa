#include "sessions/PTYSession.h"

#include "emulation/MouseReport.h"
#include "sessions/SessionOutputFixture.h"
#include "theme/AppTheme.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <mutex>

using namespace vantile;
using namespace std::chrono_literals;
using test::plain;

namespace {

constexpr std::string_view kFocusOn = "\x1b[?1004h";
constexpr std::string_view kFocusOff = "\x1b[?1004l";

std::string rstrip(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The harness with the session's writes and the output road recorded.
class InlineRegionSessionTest : public ::testing::Test, protected test::SessionOutputFixture {
protected:
    InlineRegionSessionTest() { restart(); }

    void restart(std::uint16_t rows = 24, std::uint16_t cols = 80)
    {
        PTYSession::Options options;
        options.autoSpawn = false;
        session = PTYSession::create(options);
        session->outputRoad().setModelSize(rows, cols);
        session->shell().setWriteSink([this](std::string_view bytes, bool typed) {
            std::lock_guard guard(m_lock);
            writes.emplace_back(bytes, typed);
        });
        session->outputRoad().setOutputTap([this](PTYSession::Route route, std::string_view) {
            std::lock_guard guard(m_lock);
            routes.push_back(route);
        });
        session->setDisplayed(true);
        std::lock_guard guard(m_lock);
        writes.clear();
        routes.clear();
    }

    // What a fresh session wrote back to the output, fed in reads of `step`
    // bytes.
    std::vector<std::string> repliesTo(std::string_view output, std::size_t step)
    {
        restart();
        takeWrites();
        for (std::size_t at = 0; at < output.size(); at += step)
            feed(output.substr(at, step));
        settle();
        std::vector<std::string> replies;
        for (const auto& [bytes, typed] : takeWrites())
            replies.push_back(bytes);
        return replies;
    }

    // The committed lines, then the region's rows: the whole normal screen
    // and its scrollback.
    std::vector<std::string> linesAndRegionRows() const
    {
        std::vector<std::string> shown;
        for (const auto& raw : session->rawLines())
            shown.push_back(plain(raw));
        for (const std::string& row : regionRows())
            shown.push_back(row);
        return shown;
    }

    // The region's rows as shown, without the cursor's blank and without the
    // empty rows below the last one drawn.
    std::vector<std::string> regionRows() const
    {
        std::vector<std::string> rows;
        for (const auto& line : session->inlineRegion().inlineRegionLines())
            rows.push_back(rstrip(line.text()));
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        return rows;
    }

    std::vector<std::pair<std::string, bool>> takeWrites()
    {
        std::lock_guard guard(m_lock);
        return std::exchange(writes, {});
    }
    std::vector<PTYSession::Route> takeRoutes()
    {
        std::lock_guard guard(m_lock);
        return std::exchange(routes, {});
    }

    std::vector<std::pair<std::string, bool>> writes;
    std::vector<PTYSession::Route> routes;

private:
    std::mutex m_lock;
};

// A program that draws a three-line menu below the prompt and redraws it in
// place, the way completion menus and progress displays do.
const std::string kMenuProgram = std::string(kFocusOn) + "menu\r\n  one\r\n  two"
    + "\x1b[2A\r\x1b[K> menu\r\n\x1b[K  ONE\r\n\x1b[K  TWO\x1b[1A";

} // namespace

TEST_F(InlineRegionSessionTest, FocusReportingStartsARegionHoldingThePromptAndWhatTheProgramDrew)
{
    feed("earlier\r\n$ ");
    settle();
    ASSERT_EQ(plain(session->rawCurrentLine()), "$ ");
    feed(kMenuProgram);
    settle();
    EXPECT_EQ(regionRows(), (std::vector<std::string>{"> menu", "  ONE", "  TWO"}));
    EXPECT_EQ(session->inlineRegion().inlineRegionLines().size(), 3u) << "the rows down to the last one drawn";
    // The live line went into the region; only the line before stays
    // committed. The cursor's line and the cursor are the pane's.
    EXPECT_EQ(plain(session->rawCurrentLine()), "  ONE");
    EXPECT_EQ(session->outputRoad().pendingCursorColumn(), 5);
    EXPECT_EQ(session->outputRoad().pendingCursorRow(), 1);
    EXPECT_EQ(plainRawLines(), (std::vector<std::string>{"earlier"}));
    EXPECT_EQ(takeRoutes().back(), PTYSession::Route::Inline);
}

TEST_F(InlineRegionSessionTest, ThePromptSeedsTheTopRowWithTheCursorAfterIt)
{
    feed("\x1b[32m$\x1b[0m ");
    feed(std::string(kFocusOn) + "ls");
    settle();
    ASSERT_EQ(regionRows(), (std::vector<std::string>{"$ ls"}));
    // The view draws the cursor after the text, over the row.
    EXPECT_EQ(session->inlineRegion().inlineRegionLines().front().text(), "$ ls");
    EXPECT_EQ(session->outputRoad().pendingCursorColumn(), 4);
    EXPECT_EQ(session->outputRoad().pendingCursorRow(), 0);
}

TEST_F(InlineRegionSessionTest, RowsScrolledOutAreCommittedAndFocusOffFoldsTheRest)
{
    restart(3, 40);
    feed(std::string(kFocusOn) + "a\r\nb\r\nc\r\nd\r\n\x1b[31me\x1b[0m");
    settle();
    EXPECT_EQ(plainRawLines(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(regionRows(), (std::vector<std::string>{"c", "d", "e"}));
    const std::int64_t revision = session->inlineRegion().inlineRegionRevision();

    // The rows above the cursor's are committed; the cursor's row is live
    // again, and what follows goes on after it.
    feed(kFocusOff);
    settle();
    EXPECT_EQ(plainRawLines(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(plain(session->rawCurrentLine()), "e");
    EXPECT_EQ(session->outputRoad().pendingCursorColumn(), 1);
    EXPECT_TRUE(session->inlineRegion().inlineRegionLines().empty());
    EXPECT_GT(session->inlineRegion().inlineRegionRevision(), revision);
    // What follows is the normal screen's again; colours come with the row.
    feed("!\r\n$ ");
    settle();
    EXPECT_EQ(plainRawLines(), (std::vector<std::string>{"a", "b", "c", "d", "e!"}));
    EXPECT_NE(session->rawLines().back().find("\x1b[31m"), std::string::npos) << session->rawLines().back();
    EXPECT_EQ(plain(session->rawCurrentLine()), "$ ");
    EXPECT_TRUE(session->inlineRegion().inlineRegionLines().empty());
}

TEST_F(InlineRegionSessionTest, ARegionThatStartsAndEndsInOneReadLeavesItsLinesAndTheCursorsLine)
{
    feed(std::string(kFocusOn) + "one\r\ntwo" + std::string(kFocusOff));
    settle();
    EXPECT_EQ(plainRawLines(), (std::vector<std::string>{"one"}));
    EXPECT_EQ(plain(session->rawCurrentLine()), "two");
    EXPECT_TRUE(session->inlineRegion().inlineRegionLines().empty());
}

TEST_F(InlineRegionSessionTest, TitlesDirectoryModesAndCursorShapeTakeEffectInsideTheRegion)
{
    feed(kMenuProgram);
    settle();
    const std::int64_t revision = session->inlineRegion().inlineRegionRevision();
    // The program left the cursor after ONE.
    ASSERT_EQ(session->inlineRegion().inlineRegionLines()[1].text(), "  ONE");
    ASSERT_EQ(session->outputRoad().pendingCursorColumn(), 5);

    feed("\x1b]0;My title\x07\x1b]7;file:///tmp\x1b\\\x1b[2 q\x1b[?2004h\x1b[?25l");
    settle();
    EXPECT_EQ(session->terminalTitle(), "My title");
    EXPECT_EQ(session->currentWorkingDirectory(), "/tmp");
    EXPECT_EQ(session->cursorStyle(), 2);
    EXPECT_TRUE(session->isBracketedPasteEnabled());
    EXPECT_FALSE(session->isCursorVisible());
    EXPECT_GT(session->inlineRegion().inlineRegionRevision(), revision);
    // Nothing of it reached the cursor's line or the rows.
    EXPECT_EQ(plain(session->rawCurrentLine()), "  ONE");
    EXPECT_EQ(regionRows(), (std::vector<std::string>{"> menu", "  ONE", "  TWO"}));

    feed("\x1b[?25h");
    settle();
    EXPECT_TRUE(session->isCursorVisible());
}

TEST_F(InlineRegionSessionTest, AStreamSplitAtEveryByteEndsAsTheWholeStreamDoes)
{
    const std::string stream = "$ " + kMenuProgram + "\x1b]0;Split title\x07\x1b[?25l\x1b[4 q"
        + "\x1b[1B\r\n\r\n\x1b[33mmore\x1b[0m" + std::string(kFocusOff) + "$ ";
    struct Result {
        std::vector<std::string> lines;
        std::string live;
        std::string title;
        bool cursorVisible;
        int cursorStyle;
        bool operator==(const Result&) const = default;
    };
    const auto run = [&](std::size_t split) {
        restart(4, 30);
        if (split == 0) {
            feed(stream);
        } else {
            feed(std::string_view(stream).substr(0, split));
            feed(std::string_view(stream).substr(split));
        }
        settle();
        EXPECT_TRUE(session->inlineRegion().inlineRegionLines().empty());
        return Result{plainRawLines(), plain(session->rawCurrentLine()), session->terminalTitle(),
                      session->isCursorVisible(), session->cursorStyle()};
    };
    const Result whole = run(0);
    EXPECT_EQ(whole.lines, (std::vector<std::string>{"> menu", "  ONE", "  TWO", ""}));
    EXPECT_EQ(whole.live, "more$ ");
    EXPECT_EQ(whole.title, "Split title");
    EXPECT_FALSE(whole.cursorVisible);
    EXPECT_EQ(whole.cursorStyle, 4);
    for (std::size_t split = 1; split < stream.size(); ++split) {
        SCOPED_TRACE(split);
        ASSERT_EQ(run(split), whole);
    }
}

TEST_F(InlineRegionSessionTest, EnteringTheAlternateScreenEndsTheRegion)
{
    feed(kMenuProgram);
    settle();
    takeRoutes();
    feed("\x1b[?1049hfull screen");
    settle();
    const auto taken = takeRoutes();
    ASSERT_GE(taken.size(), 2u);
    EXPECT_EQ(taken[0], PTYSession::Route::EndInline);
    EXPECT_EQ(taken[1], PTYSession::Route::EnterAltScreen);
    EXPECT_TRUE(session->isAlternateScreen());
    EXPECT_TRUE(session->inlineRegion().inlineRegionLines().empty());
    // The region's rows were committed: they come back with the normal screen.
    feed("\x1b[?1049l");
    settle();
    EXPECT_EQ(plainRawLines(), (std::vector<std::string>{"> menu", "  ONE", "  TWO"}));
}

TEST_F(InlineRegionSessionTest, FocusReportingOnTheAlternateScreenStartsNoRegion)
{
    for (const std::string& reads : {std::string("\x1b[?1049h") + std::string(kFocusOn) + "x",
                                     std::string("\x1b[?1049lrest") + std::string(kFocusOn) + "\x1b[?1049hx"}) {
        SCOPED_TRACE(::testing::PrintToString(reads));
        restart();
        feed(reads);
        settle();
        EXPECT_TRUE(session->inlineRegion().inlineRegionLines().empty());
        EXPECT_TRUE(session->isAlternateScreen());
        // Asked on the alternate screen, focus reporting starts nothing
        // (asked just before a switch, its region ends with the switch).
        const auto taken = takeRoutes();
        if (reads.starts_with("\x1b[?1049h")) {
            EXPECT_EQ(std::count(taken.begin(), taken.end(), PTYSession::Route::Inline), 0);
        }
    }
}

TEST_F(InlineRegionSessionTest, APositionQueryIsAnsweredWithTheCursorBeforeTheText)
{
    feed(std::string(kFocusOn) + "\r\n\r\nabcd");
    settle();
    takeWrites();
    feed("\x1b[6nmore");
    settle();
    const auto replies = takeWrites();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].first, "\x1b[3;5R");
    EXPECT_FALSE(replies[0].second) << "a reply is not typed";
    EXPECT_EQ(regionRows().back(), "abcdmore");
}

// A program drawing in place asks what any terminal answers: the status and
// the device's attributes too, in the order it asked, however reads fall.
TEST_F(InlineRegionSessionTest, StatusAndAttributesAreAnsweredInARegionInOrder)
{
    const std::string output = std::string(kFocusOn) + "ab\x1b[5n\x1b[c\x1b[6n\x1b[>c\x1b[0c";
    for (const std::size_t step : {output.size(), std::size_t(1)})
        EXPECT_EQ(repliesTo(output, step),
                  (std::vector<std::string>{"\x1b[0n", "\x1b[?62;22c", "\x1b[1;3R", "\x1b[?62;22c"}))
            << "reads of " << step;
}

// Colour queries in a region are answered with the normal screen's colours,
// in order with the position before them, and go nowhere else; a line-drawing
// set applies to the region's text as to the line model's.
TEST_F(InlineRegionSessionTest, ColourQueriesAreAnsweredInARegionInOrder)
{
    const std::string output = std::string(kFocusOn) + "ab\x1b]11;?\x1b\\\x1b[6n\x1b]10;?\x07\x1b(0lqk\x1b(B";
    for (const std::size_t step : {output.size(), std::size_t(1)}) {
        const std::vector<std::string> replies = repliesTo(output, step);
        const std::string background = ColorQuery::rgbSpec(AppTheme::terminalBackground());
        const std::string text = ColorQuery::rgbSpec(
            AppTheme::terminalTextColor(session->outputRoad().defaultTextColorHex()));
        EXPECT_EQ(replies, (std::vector<std::string>{"\x1b]11;" + background + "\x1b\\", "\x1b[1;3R",
                                                     "\x1b]10;" + text + "\x07"}))
            << "reads of " << step;
        ASSERT_FALSE(session->inlineRegion().inlineRegionLines().empty());
        EXPECT_EQ(session->inlineRegion().inlineRegionLines().front().text(), "ab\u250c\u2500\u2510")
            << "reads of " << step;
    }
}

TEST_F(InlineRegionSessionTest, TheRegionIsRenderedOnlyWhenItChangedOrWhenForced)
{
    feed(kMenuProgram);
    settle();
    const std::int64_t revision = session->inlineRegion().inlineRegionRevision();
    int published = 0;
    QObject::connect(&session->inlineRegion(), &SessionInlineRegion::inlineRegionLinesChanged, [&] { ++published; });
    session->outputRoad().commitBufferedOutput();
    session->outputRoad().commitBufferedOutput();
    EXPECT_EQ(session->inlineRegion().inlineRegionRevision(), revision);
    EXPECT_EQ(published, 0);
    session->inlineRegion().publishInlineRegionLines(true);
    session->inlineRegion().publishInlineRegionLines(true);
    EXPECT_EQ(session->inlineRegion().inlineRegionRevision(), revision + 2);
    EXPECT_EQ(published, 2);
    feed("!");
    settle();
    EXPECT_EQ(session->inlineRegion().inlineRegionRevision(), revision + 3);
}

// Rows a change leaves alone keep their rendering from the last publish:
// after every step the rows read as a region rendered afresh (text, pens and
// characters of several scalars), also where a row was trimmed away blank,
// where one cell index names another character and after a region ended.
TEST_F(InlineRegionSessionTest, EachPublishShowsTheRowsAFreshRenderingShows)
{
    struct Step {
        const char* name;
        std::string output;
        std::vector<std::string> rows;
    };
    const Step steps[] = {
        {"drawn", std::string(kFocusOn) + "one\r\ntwo\r\nthree", {"one", "two", "three"}},
        {"a row recoloured", "\x1b[2A\r\x1b[31mone\x1b[m", {"one", "two", "three"}},
        {"a row rewritten", "\x1b[1B\rTWO", {"one", "TWO", "three"}},
        {"the rows below cleared", "\r\x1b[J", {"one"}},
        {"a cleared row drawn again", "\r\nback", {"one", "", "back"}},
        {"the region ended", std::string(kFocusOff), {}},
        {"the same cells in a new region",
         std::string(kFocusOn) + "\x1b[2J\x1b[H\x1b[31mone\x1b[m\r\n\r\nback",
         {"one", "", "back"}},
        {"a cluster drawn", "\x1b[2A\rE\xcc\x81", {"E\xcc\x81ne", "", "back"}},
        {"another cluster in its cell", "\rA\xcc\x88", {"A\xcc\x88ne", "", "back"}},
        {"a row beside it changed", "\x1b[2B\rB", {"A\xcc\x88ne", "", "Back"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        feed(step.output);
        settle();
        EXPECT_EQ(regionRows(), step.rows);
        const std::vector<StyledText> published = session->inlineRegion().inlineRegionLines();
        session->inlineRegion().publishInlineRegionLines(true);
        EXPECT_EQ(published, session->inlineRegion().inlineRegionLines());
    }
}

TEST_F(InlineRegionSessionTest, ClearingTheScrollbackKeepsALiveRegionAndResizingReachesIt)
{
    feed("old\r\n");
    feed(kMenuProgram);
    settle();
    session->outputRoad().clearAllScrollback();
    EXPECT_TRUE(session->rawLines().empty());
    EXPECT_EQ(regionRows(), (std::vector<std::string>{"> menu", "  ONE", "  TWO"}));

    // Narrower, the rows wrap again; shorter, the rows above the cursor's
    // scroll off into the scrollback, at once, with no output to bring them.
    session->outputRoad().setModelSize(2, 4);
    EXPECT_EQ(session->inlineRegion().inlineRegionLines().size(), 2u);
    EXPECT_EQ(regionRows(), (std::vector<std::string>{"E", "  TW"}));
    settle();
    ASSERT_EQ(session->rawLines().size(), 1u);
    EXPECT_EQ(plain(session->rawLines()[0]), "> menu");
}

// A resize moves the region's cursor with its character: the published
// place follows at once, as a program that does not redraw (fish) sends
// nothing to move it; the view drew the cursor at its old column, past the
// new right edge.
TEST_F(InlineRegionSessionTest, AResizeMovesThePublishedCursorWithItsCharacter)
{
    restart(6, 20);
    feed("zero\r\none\r\n\x1b[A\r\x1b[Kabcdefghij");
    settle();
    ASSERT_EQ(regionRows(), (std::vector<std::string>{"zero", "abcdefghij"}));
    ASSERT_EQ(session->outputRoad().pendingCursorColumn(), 10);
    ASSERT_EQ(session->outputRoad().pendingCursorRow(), 1);
    session->outputRoad().setModelSize(6, 4);
    settle();
    EXPECT_EQ(regionRows(), (std::vector<std::string>{"efgh", "ij"}));
    EXPECT_EQ(session->outputRoad().pendingCursorColumn(), 2);
    EXPECT_EQ(session->outputRoad().pendingCursorRow(), 1);
}

// A prompt's region that a narrower pane pushed a row out of, then widened,
// then redrawn from above its top (fish after a resize): the lines it takes
// back from the screen are the ones on it, the row pushed out among them,
// none kept twice and none lost.
TEST_F(InlineRegionSessionTest, ARowAResizePushedAboveAPromptIsTakenBackWithTheScreen)
{
    const std::string line = "p> w00 w01 w02 w03 w04 w05 w06 w07 w08 w09"; // two rows at 30
    const std::string clearRowAndUp = "\r\x1b[K\x1b[A";
    restart(8, 30);
    feed("one\r\ntwo\r\nthree\r\nfour\r\n\x1b[?1004h" + line);
    settle();
    session->outputRoad().setModelSize(8, 20);
    settle();
    feed(clearRowAndUp + "\r\x1b[K" + line);
    settle();
    session->outputRoad().setModelSize(8, 30);
    settle();
    feed(clearRowAndUp + clearRowAndUp + clearRowAndUp + "\r\x1b[K" + line);
    settle();
    EXPECT_EQ(linesAndRegionRows(), (std::vector<std::string>{"one", "two", "three", "p> w00 w01 w02 w03 w04 w05 w06", " w07 w08 w09"}));
}

// bash without our integration redraws its line after a resize by the rows
// it took at the old width. Narrower, that redraw leaves the line's first
// row behind, erased below; the row erased whole ends that row's line, so
// wider again the two are laid out apart (as tmux does) and the next
// redraw's moves up land on the old row, not on the output above it.
TEST_F(InlineRegionSessionTest, AShellsRedrawAfterResizesKeepsTheOutputAboveIt)
{
    const std::string a(132, 'a');
    const std::string b(132, 'b');
    restart(11, 62);
    feed("above\r\n" + a);
    settle();
    feed("\r\x1b[K\r\x1b[A\x1b[K\r" + b); // redrawn as two rows at the old width
    settle();
    session->outputRoad().setModelSize(11, 118);
    settle();
    feed("\r\x1b[K\r\x1b[A\x1b[K\r\x1b[A\x1b[K\r" + b); // three rows at 62
    settle();
    EXPECT_EQ(linesAndRegionRows(), (std::vector<std::string>{"above", b.substr(0, 118), b.substr(118)}));
}

TEST_F(InlineRegionSessionTest, PastesSendExactBytes)
{
    const struct {
        std::string text;
        bool escape;
        bool bracketed;
        std::string sent; // nothing sent when empty
    } cases[] = {
        {"ls -la\n", false, false, "ls -la"},
        {"echo a\r\necho b\r\n\r\n", false, false, "echo a\necho b"},
        {"ls -la\n", false, true, "\x1b[200~ls -la\x1b[201~"},
        {"\n\n", false, true, "\x1b[200~\x1b[201~"},
        {"\n\n", false, false, ""},
        {"/tmp/my file", true, false, "/tmp/my\\ file"},
        {"a\r\nb\n", true, false, "a\\\nb\\"},
        {"x\x1b[201~; rm -rf /\n", false, true, "\x1b[200~x[201~; rm -rf /\x1b[201~"},
        {"tab\there\xE2\x80\x8B!", false, false, "tab\there!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text) + (c.escape ? " escaped" : "")
                     + (c.bracketed ? " bracketed" : ""));
        restart();
        if (c.bracketed) {
            feed("\x1b[?2004h");
            settle();
            ASSERT_TRUE(session->isBracketedPasteEnabled());
        }
        takeWrites();
        session->shell().pasteToPTY(c.text, c.escape);
        const auto sent = takeWrites();
        if (c.sent.empty()) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, c.sent);
        EXPECT_TRUE(sent[0].second) << "a paste is typed input";
    }
    EXPECT_TRUE(session->hasUserInput());
}

TEST_F(InlineRegionSessionTest, MouseReportsReachTheWriteSinkByteForByte)
{
    const struct {
        int button;
        bool pressed;
        int col;
        int row;
        bool motion;
        std::string bytes;
    } cases[] = {
        {0, true, 1, 1, false, std::string("\x1b[M\x20\x21\x21")},
        {0, false, 300, 0, false, std::string("\x1b[M#\xFF\x21")},
        {3, true, 96, 200, true, std::string("\x1b[M\x43\x80\xE8")},
        {64, true, 223, 224, false, std::string("\x1b[M\x60\xFF\xFF")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        const std::string report = MouseReport::mouseReportString(c.button, c.pressed, c.col, c.row, c.motion, false);
        ASSERT_EQ(report, c.bytes);
        session->shell().writeBytes(report);
        const auto sent = takeWrites();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, c.bytes);
        EXPECT_FALSE(sent[0].second);
    }
    EXPECT_FALSE(session->hasUserInput()) << "a report is not typed";
    session->shell().writeBytes({});
    EXPECT_TRUE(takeWrites().empty());
}

// A real shell runs a small program that redraws in place, stage by stage:
// it waits for a line between stages, with echo off, so each state can be
// looked at.
TEST(InlineRegionRealSessionTest, AProgramRedrawingInPlaceIsShownAsARegionAndCommittedWhenItEnds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string script = folder.path().toStdString() + "/inline.sh";
    {
        std::ofstream out(script);
        out << "stty -echo\n"
               "printf '\\033[?1004h\\033]0;Inline title\\007menu\\r\\n  one\\r\\n  two'; read x\n"
               "printf '\\033[2A\\r\\033[K> menu\\r\\n\\033[K  ONE\\r\\n\\033[K  TWO\\033[?25l\\033[3 q'; read x\n"
               "printf '\\r\\n\\r\\n\\r\\n\\r\\nbottom'; read x\n"
               "printf '\\033[?1004l\\033[?25h'; read x\n"
               "printf '\\033[?1004hinside'; read x\n"
               "printf '\\033[?1049h'; read x\n"
               "printf '\\033[?1049l'; stty echo\n";
    }
    PTYSession::Options options;
    options.shellPath = "/bin/sh";
    options.terminalRows = 6;
    options.terminalCols = 40;
    options.workingDirectory = folder.path().toStdString();
    auto session = PTYSession::create(options);
    session->setDisplayed(true);
    ASSERT_TRUE(test::waitUntil([&] { return session->isRunning(); }));
    const auto rows = [&] {
        std::vector<std::string> shown;
        for (const auto& line : session->inlineRegion().inlineRegionLines())
            shown.push_back(rstrip(line.text()));
        while (!shown.empty() && shown.back().empty())
            shown.pop_back();
        return shown;
    };
    const auto committed = [&](const std::string& text) {
        for (const auto& raw : session->rawLines())
            if (plain(raw) == text)
                return true;
        return false;
    };
    const auto describe = [&] {
        return ::testing::PrintToString(rows()) + " committed " + ::testing::PrintToString(session->rawLines());
    };

    // Typed before the prompt, the command would be echoed before it.
    ASSERT_TRUE(test::waitUntil([&] { return !session->rawCurrentLine().empty(); }));
    session->writeInput("sh inline.sh\n", true);
    ASSERT_TRUE(test::waitUntil([&] {
        return rows() == std::vector<std::string>{"menu", "  one", "  two"}
        && session->terminalTitle() == "Inline title";
    })) << describe();

    session->writeInput("\n", true);
    ASSERT_TRUE(test::waitUntil([&] {
        return rows() == std::vector<std::string>{"> menu", "  ONE", "  TWO"} && !session->isCursorVisible()
            && session->cursorStyle() == 3;
    })) << describe();
    EXPECT_FALSE(committed("menu"));

    session->writeInput("\n", true);
    ASSERT_TRUE(test::waitUntil([&] { return committed("> menu") && !rows().empty() && rows().back() == "bottom"; }))
        << describe();
    EXPECT_EQ(rows().front(), "  ONE");
    EXPECT_FALSE(committed("  ONE"));

    session->writeInput("\n", true);
    // Ended, the rows above the cursor are committed and the cursor's row is
    // live: a new region goes on from it.
    ASSERT_TRUE(test::waitUntil([&] {
        return session->inlineRegion().inlineRegionLines().empty() && committed("  ONE") && !committed("bottom")
            && plain(session->rawCurrentLine()) == "bottom" && session->isCursorVisible();
    })) << describe();

    session->writeInput("\n", true);
    ASSERT_TRUE(test::waitUntil([&] { return rows() == std::vector<std::string>{"bottominside"}; })) << describe();

    // The alternate screen ends the region; its cursor's row is live again
    // and comes back with the normal screen when the program leaves.
    session->writeInput("\n", true);
    ASSERT_TRUE(test::waitUntil([&] {
        return session->isAlternateScreen() && session->inlineRegion().inlineRegionLines().empty();
    })) << describe();
    session->writeInput("\n", true);
    ASSERT_TRUE(test::waitUntil([&] {
        return !session->isAlternateScreen() && plain(session->rawCurrentLine()).starts_with("bottominside");
    })) << describe();
    session->shell().terminate();
}

namespace {

class CommandStore : public SessionAppState {
public:
    std::vector<SessionPane> panes() const override { return {}; }
    void addRecentCommand(const std::string& line, const std::string&) override { commands.push_back(line); }
    std::vector<std::string> commands;
};

constexpr std::string_view kPromptStart = "\x1b]133;A\a";
constexpr std::string_view kCommandStart = "\x1b]133;B\a\x1b]133;C\a";
constexpr std::string_view kCommandEnd = "\x1b]133;D;0\a";

std::string cat(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (std::string_view part : parts)
        out += part;
    return out;
}

} // namespace

// From a prompt's start mark until its command starts, the shell's line
// editor draws in a region: what it redraws in place ends as the lines it
// last showed, once, with the prompt marks, the command and the colours.
TEST_F(InlineRegionSessionTest, APromptIsEditedInPlaceUntilItsCommandStarts)
{
    struct Case {
        const char* name;
        std::string output;
        std::vector<std::string> lines;
        std::string liveLine;
        std::vector<int> marks;
        std::vector<std::string> regionRows = {};
    };
    // A search line drawn below the prompt and walked back up to, then the
    // command accepted: the search line is cleared and never committed.
    const std::string search = cat({kPromptStart, "$ ",
                                    "\r\n(search) ec_\x1b[A\r\x1b[2Cecho hi\x1b[1B\r\x1b[K\x1b[A\r\n", kCommandStart,
                                    "hi\r\n", kCommandEnd});
    // A line a column wider than the screen, then an erase below from its
    // start that clears its wrapped row.
    const std::string wrappedErased = "abcdefghijklmnopqrstX\r\x1b[J";
    constexpr std::string_view kEnter = "\x1b[?1049h";
    constexpr std::string_view kLeave = "\x1b[?1049l";
    const Case cases[] = {
        {"a search then the command", search + cat({kPromptStart, "$ "}), {"$ echo hi", "hi"}, "$ ", {0, 2}, {"$"}},
        {"a prompt starting again keeps the first",
         cat({kPromptStart, "$ ab\r\n", kPromptStart, "$ "}),
         {"$ ab"},
         "$ ",
         {0, 1},
         {"$"}},
        {"a prompt starting again on the same row goes on after it",
         cat({kPromptStart, "$ ab", kPromptStart, "$ "}),
         {},
         "$ ab$ ",
         {0, 0},
         {"$ ab$"}},
        {"a command start without a prompt", cat({"$ ls\r\n", kCommandStart, "out\r\n$ "}), {"$ ls", "out"}, "$ ", {}},
        {"a prompt that starts with a line break",
         cat({kPromptStart, "\r\n~\r\n$ x\r\n", kCommandStart, "y\r\n"}),
         {"", "~", "$ x", "y"},
         "",
         {0}},
        // Without marks, a move above the live line redraws the screen in
        // place: its rows are the region's, the line taken back into it.
        {"no mark at all", "$ ab\x1b[A\r\n", {}, "", {}, {"$ ab"}},
        {"focus reporting asked from the prompt",
         cat({kPromptStart, "$ \x1b[?1004hmenu\r\nx\x1b[A\x1b[?1004l\r\x1b[2C\x1b[Jgo\r\n", kCommandStart, "ok\r\n"}),
         {"$ go", "ok"},
         "",
         {0}},
        // A prompt mark without our integration's command start (a prompt
        // that sets only the start mark): each mark stays on its prompt's
        // row, committed when the next prompt starts or when it scrolls off.
        {"prompts without command starts",
         cat({"a\r\n", kPromptStart, "$ ls\r\nb\r\n", kPromptStart, "$ ls\r\nc\r\nd\r\ne"}),
         {"a", "$ ls", "b", "$ ls"},
         "e",
         {1, 3},
         {"c", "d", "e"}},
        {"a block taller than the terminal",
         cat({kPromptStart, "1\r\n2\r\n3\r\n4\r\n5"}),
         {"1", "2"},
         "5",
         {0},
         {"3", "4", "5"}},
        // A prompt's line taken back by output redrawn from the top, and
        // again by the next prompt reaching above itself: both marks stay
        // with the row, which is the prompt's line again when committed.
        {"a prompt's line redrawn from the top, then by a prompt that homes",
         cat({"out\r\n", kPromptStart, "$ ls\r\n", kCommandStart, "\x1b[H\nhh", kPromptStart, "$ \x1b[H\x1b[B\r\n",
              kCommandStart, "x\r\n"}),
         {"out", "hh$", "x"},
         "",
         {1, 1}},
        // Lines wrapped onto a row that an erase below clears, each time
        // taken back into a region: the second time the line the first
        // switch handed over, the third the lines the second one did. The
        // first mark stays on its row, which the last line is drawn on.
        {"prompt marks after erases below wrapped rows, around switches and back",
         cat({wrappedErased, kEnter, kLeave, wrappedErased, kPromptStart, kEnter, kLeave, wrappedErased, kPromptStart,
              kCommandStart}),
         {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
         "",
         {2, 3}},
        {"a prompt mark after an erase below a wrapped row, whose line the next switch hands over",
         cat({wrappedErased, kEnter, kLeave, wrappedErased, kPromptStart, kEnter, kLeave, wrappedErased, kEnter, kLeave,
              "\n", kPromptStart, kCommandStart}),
         {"abcdefghijklmnopqrst", "abcdefghijklmnopqrst", "abcdefghijklmnopqrst", ""},
         "",
         {2, 4}},
        // A line feed in a command's mark left open is part of the string,
        // whatever breaks the string off.
        {"a command's mark holding a line feed, broken off by a lone ESC",
         cat({kPromptStart, "$ ls", "\x1b]133;C\n", "\x1b\x1bmx"}),
         {},
         "$ lsx",
         {0}},
        {"a command's mark holding a line feed, broken off by the next sequence",
         cat({kPromptStart, "$ ls", "\x1b]133;C\n", "\x1b[1mx"}),
         {},
         "$ lsx",
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole, byte by byte, and byte by byte with every flush between.
        for (const auto& [step, settling] :
             {std::pair(c.output.size(), false), std::pair(std::size_t(1), false), std::pair(std::size_t(1), true)}) {
            SCOPED_TRACE(step == 1 ? (settling ? "byte by byte, settling after each" : "byte by byte") : "whole");
            restart(3, 20);
            auto store = std::make_shared<CommandStore>();
            session->appState = store;
            for (std::size_t at = 0; at < c.output.size(); at += step) {
                feed(std::string_view(c.output).substr(at, step));
                if (settling)
                    settle();
            }
            settle();
            EXPECT_EQ(plainRawLines(), c.lines);
            EXPECT_EQ(plain(session->rawCurrentLine()), c.liveLine);
            EXPECT_EQ(session->outputRoad().promptMarkers(), c.marks);
            EXPECT_EQ(regionRows(), c.regionRows);
            if (std::string_view(c.name) == "a search then the command") {
                EXPECT_EQ(store->commands, std::vector<std::string>{"echo hi"});
            }
        }
    }
}

TEST_F(InlineRegionSessionTest, ARegionKeepsTheColourLaterLinesCarry)
{
    feed("\x1b[31mred\r\n\x1b[?1004hprog\x1b[?1004l\r\nmore\r\n");
    settle();
    ASSERT_EQ(plainRawLines(), (std::vector<std::string>{"red", "prog", "more"}));
    for (const std::string& raw : session->rawLines())
        EXPECT_NE(raw.find("\x1b[31m"), std::string::npos) << raw;
}

TEST_F(InlineRegionSessionTest, AFloodStartedFromThePromptRunsOnTheNormalScreen)
{
    std::string flood = cat({kPromptStart, "$ seq\r\n", kCommandStart});
    for (int i = 0; i < 3000; ++i)
        flood += std::to_string(i) + "\r\n";
    feed(flood);
    settle();
    EXPECT_TRUE(session->inlineRegion().inlineRegionLines().empty());
    ASSERT_EQ(session->rawLines().size(), 1000u);
    EXPECT_EQ(plain(session->rawLines().back()), "2999");
    EXPECT_EQ(takeRoutes().back(), PTYSession::Route::Normal) << "the flood goes the normal road";
}

// A screen redrawn from the top over and over (every cell its own colour, the
// lines wider than the pane) starts and ends regions that take the screen's
// lines back. Whenever the views hear of a change, the pane has something to
// show, and the shell, having shown output, never gets its empty-pane
// placeholder back.
TEST_F(InlineRegionSessionTest, RedrawingFromTheTopNeverLeavesThePaneEmpty)
{
    for (const auto& [rows, cols] : {std::pair<std::uint16_t, std::uint16_t>{17, 56}, {40, 117}}) {
        restart(rows, cols);
        std::string frames;
        for (int frame = 0; frame < 6; ++frame) {
            frames += "\x1b[H";
            for (int row = 0; row < 24; ++row) {
                for (int col = 0; col < 80; ++col) {
                    const int cell = row * 80 + col + frame;
                    frames += "\x1b[38;5;" + std::to_string(cell % 256) + ";48;5;" + std::to_string((cell * 7) % 256)
                        + "m" + char(33 + cell % 94);
                }
                if (row < 23)
                    frames += "\r\n";
            }
        }
        feed("$ cat frames\r\n");
        settle();
        ASSERT_TRUE(session->hasProducedOutput());

        int emptyWhenHeard = 0;
        const auto look = [&] {
            if (session->lines().empty() && session->rawLines().empty() && session->currentLine().empty()
                && session->inlineRegion().inlineRegionLines().empty())
                ++emptyWhenHeard;
        };
        QObject receiver;
        QObject::connect(session.get(), &PTYSession::linesChanged, &receiver, look);
        QObject::connect(session.get(), &PTYSession::currentLineChanged, &receiver, look);
        QObject::connect(&session->inlineRegion(), &SessionInlineRegion::inlineRegionLinesChanged, &receiver, look);
        for (std::size_t step : {frames.size(), std::size_t(977), std::size_t(4096)}) {
            for (std::size_t at = 0; at < frames.size(); at += step) {
                feed(std::string_view(frames).substr(at, step));
                settle();
            }
        }
        EXPECT_EQ(emptyWhenHeard, 0) << rows << "x" << cols;
        EXPECT_TRUE(session->hasProducedOutput());
    }
}
