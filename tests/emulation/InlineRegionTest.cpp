#include "emulation/InlineRegion.h"
#include "emulation/ANSIParser.h"
#include "emulation/LineBatch.h"
#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantile {
namespace {

// ESC is written "\033": an octal escape takes at most three digits, so
// "\0337" is ESC 7, where "\x1b7" would be one character.

using Rows = std::vector<std::string>;

Rows shown(const InlineRegion& region)
{
    Rows rows;
    const InlineRegion::Snapshot s = region.snapshot();
    for (const InlineRegion::Row& row : s.rows)
        rows.push_back(InlineRegion::rawRow(row, s.clusters, std::nullopt));
    return rows;
}

// Everything a test can see of a region after its output.
struct Screen {
    Rows rows;
    int cursorRow = 0;
    int cursorCol = 0;
    bool wrapPending = false;
    Rows pushedOut;

    bool operator==(const Screen&) const = default;
};

void PrintTo(const Screen& screen, std::ostream* os)
{
    *os << "cursor " << screen.cursorRow << "," << screen.cursorCol << (screen.wrapPending ? " wrap" : "") << " rows";
    for (const std::string& row : screen.rows)
        *os << " [" << ::testing::PrintToString(row) << "]";
    *os << " pushed";
    for (const std::string& row : screen.pushedOut)
        *os << " [" << ::testing::PrintToString(row) << "]";
}

Screen screenOf(InlineRegion& region, const std::vector<std::string_view>& chunks)
{
    Screen screen;
    for (std::string_view chunk : chunks) {
        std::vector<std::string> pushed = region.process(chunk);
        // As the session does: ESC [ 3 J takes the lines committed before.
        if (region.takeScrollbackCleared())
            screen.pushedOut.clear();
        for (std::string& row : pushed)
            screen.pushedOut.push_back(std::move(row));
    }
    screen.rows = shown(region);
    std::tie(screen.cursorRow, screen.cursorCol) = region.cursorPosition();
    screen.wrapPending = region.wrapPending();
    return screen;
}

Screen run(int rows, int cols, std::string_view output)
{
    InlineRegion region(rows, cols);
    return screenOf(region, {output});
}

TEST(InlineRegionTest, InterpretsOutput)
{
    struct Case {
        int rows;
        int cols;
        const char* output;
        Rows expected;
        int cursorRow;
        int cursorCol;
        bool wrapPending = false;
    };
    const Case cases[] = {
        // Deferred wrap, and the scroll that pushes the top row out.
        {2, 3, "abc", {"abc", ""}, 0, 2, true},
        {2, 3, "abcd", {"abc", "d"}, 1, 1},
        {1, 3, "abcd", {"d"}, 0, 1},
        // Carriage return, backspace, tabs, and a line feed keeping the column.
        {1, 5, "abc\rx", {"xbc"}, 0, 1},
        {1, 5, "ab\b\bc", {"cb"}, 0, 1},
        {1, 80, "\t", {""}, 0, 8},
        {1, 80, "abcde\t", {"abcde"}, 0, 8},
        {1, 10, "abcdefgh\t", {"abcdefgh"}, 0, 9},
        {1, 10, "\t\t\t", {""}, 0, 9},
        {2, 5, "abcde\tx", {"abcde", "x"}, 1, 1},
        {2, 5, "a\nb", {"a", " b"}, 1, 2},
        {2, 5, "a\r\nb", {"a", "b"}, 1, 1},
        // Controls and a lone DEL leave no trace.
        {1,
         5,
         "a\a\x0e\x0f\x0b\x0c\x7f"
         "b",
         {"ab"},
         0,
         2},
        // Cursor moves, clamped to the grid.
        {3, 5, "\n\n\033[5A", {"", "", ""}, 0, 0},
        {3, 5, "abc\033[0;0H", {"abc", "", ""}, 0, 0},
        {3, 5, "abc\033[H", {"abc", "", ""}, 0, 0},
        {3, 5, "\033[3;4H", {"", "", ""}, 2, 3},
        {3, 5, "\033[9;9f", {"", "", ""}, 2, 4},
        {3, 5, "abc\033[G", {"abc", "", ""}, 0, 0},
        {3, 5, "\033[4`", {"", "", ""}, 0, 3},
        {3, 5, "\033[2d", {"", "", ""}, 1, 0},
        {3, 5, "\033[9B\033[2C\033[D", {"", "", ""}, 2, 1},
        {3, 5, "\033[3;3H\033[E", {"", "", ""}, 2, 0},
        {3, 5, "\033[3;3H\033[2F", {"", "", ""}, 0, 0},
        {3, 5, "\033[99999999C", {"", "", ""}, 0, 4},
        // Save and restore, also as CSI s and CSI u; a restore with nothing
        // saved goes home, as tmux and xterm's do.
        {3, 5, "\033[2;3H\0337\033[H\0338x", {"", "  x", ""}, 1, 3},
        {3, 5, "\033[2;3H\033[s\033[H\033[ux", {"", "  x", ""}, 1, 3},
        {3, 5, "\033[2;3H\0338x", {"x", "", ""}, 0, 1},
        {3, 5, "\033[2;3H\0337\033[H\033[4h\033[4l\033[5n\0338x", {"", "  x", ""}, 1, 3},
        // Repeats, tab moves, relative moves, insert mode and autowrap off,
        // as tmux draws them (xterm's moves where tmux has none); a reset
        // ends the modes.
        {2, 8, "ab\033[3bc", {"abbbbc", ""}, 0, 6},
        {2, 8, "\xe4\xb8\xad\033[2b", {"\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad", ""}, 0, 6},
        {2, 20, "abcdefghij\033[Zc\033[I|", {"abcdefghcj      |", ""}, 0, 17},
        {3, 8, "a\033[2ab\033[ec", {"a  b", "    c", ""}, 1, 5},
        {2, 8, "abcdef\r\033[4hXY\033[4lZ", {"XYZbcdef", ""}, 0, 3},
        {2, 4, "abcd\r\033[4h\xe4\xb8\xad\033[4l", {"\xe4\xb8\xad" "ab", ""}, 0, 2},
        {2, 4, "\033[?7labcdef\033[?7hg", {"abcg", ""}, 0, 3, true},
        {2, 4, "abcd\033[?7lx", {"abcx", ""}, 0, 3, true},
        {2, 4, "abcd\033[?7hx", {"abcd", "x"}, 1, 1},
        {2, 4, "\033[?7lab\xe4\xb8\xad\xe4\xb8\xad", {"ab\xe4\xb8\xad", ""}, 0, 3, true},
        {2, 4, "\033[?7labc\xe4\xb8\xad", {"abc", ""}, 0, 3},
        {2, 4, "abcd\033[4G\xe4\xb8\xad", {"abcd", "\xe4\xb8\xad"}, 1, 2},
        // A mark after the last column written joins that column's character.
        {1, 3, "\033[?7labcd\033[m\xcc\x81", {"abd\xcc\x81"}, 0, 2, true},
        {2, 4, "\033[?7l\033[4h\033cabcde\033[2Dx", {"abcd", "x"}, 1, 1},
        // Private modes, other modes, intermediates: not even the pending
        // wrap is touched.
        {1, 3, "abc\033[?25l\033[?2004h\033[4h\033[>1u\033[1 q", {"abc"}, 0, 2, true},
        {1, 3, "abc\033[31m", {"abc"}, 0, 2, true},
        {1, 3, "abc\033[C", {"abc"}, 0, 2},
        // Erases.
        {1, 6, "abcdef\033[3G\033[K", {"ab"}, 0, 2},
        {1, 6, "abcdef\033[3G\033[1K", {"   def"}, 0, 2},
        {1, 6, "abcdef\033[3G\033[2K", {""}, 0, 2},
        {1, 6, "abcdef\033[3G\033[2X", {"ab  ef"}, 0, 2},
        {1, 6, "abcdef\033[3G\033[99X", {"ab"}, 0, 2},
        {3, 3, "abc\r\ndef\r\nghi\033[2;2H\033[J", {"abc", "d", ""}, 1, 1},
        {3, 3, "abc\r\ndef\r\nghi\033[2;2H\033[1J", {"", "  f", "ghi"}, 1, 1},
        {3, 3, "abc\r\ndef\r\nghi\033[2;2H\033[2J", {"", "", ""}, 1, 1},
        // Erased cells take the pen's background alone, to the row's edge
        // (back colour erase, as xterm and tmux).
        {1, 6, "abcdef\033[3G\033[41m\033[K", {"ab\033[41m    \033[0m"}, 0, 2},
        {1, 6, "abcdef\033[3G\033[1;4;41m\033[K", {"ab\033[41m    \033[0m"}, 0, 2},
        {1, 6, "abcdef\033[3G\033[41m\033[2X\033[0m", {"ab\033[41m  \033[0mef"}, 0, 2},
        {2, 3, "abc\r\ndef\033[44m\033[2J", {"\033[44m   \033[0m", "\033[44m   \033[0m"}, 1, 2},
        // Delete and insert characters.
        {1, 6, "abcdef\033[2G\033[2P", {"adef"}, 0, 1},
        {1, 6, "abcdef\033[2G\033[2@", {"a  bcd"}, 0, 1},
        {1, 6, "abcdef\033[2G\033[99P", {"a"}, 0, 1},
        {1, 6, "abcdef\033[2G\033[99@", {"a"}, 0, 1},
        // Colours and their transitions.
        {1, 5, "\033[31mX", {"\033[31mX\033[0m"}, 0, 1},
        {1, 5, "\033[31mX\033[1;34mY", {"\033[31mX\033[0;1;34mY\033[0m"}, 0, 2},
        {1, 5, "\033[31mX\033[0mY", {"\033[31mX\033[0mY"}, 0, 2},
        {1, 5, "\033[44m \033[0m\033[1m ", {"\033[44m \033[0m"}, 0, 2},
        // Wide characters take two columns and are written once.
        {1, 5, "中文", {"中文"}, 0, 4},
        {1, 4, "中文", {"中文"}, 0, 3, true},
        {2, 3, "ab中", {"ab", "中"}, 1, 2},
        {1, 4, "中\r", {"中"}, 0, 0},
        {1, 4, "中\rx", {"x"}, 0, 1},
        {1, 4, "中\033[2Gx", {" x"}, 0, 2},
        {1, 4, "\033[41m中\033[0m\033[2Gx", {"\033[41m \033[0mx"}, 0, 2},
        {1, 6, "ab中d\033[3G\033[P", {"ab d"}, 0, 2},
        {1, 6, "ab中d\033[4G\033[@", {"ab   d"}, 0, 3},
        {1, 6, "中文\033[2G\033[K", {""}, 0, 1},
        {1, 1, "中", {"中"}, 0, 0, true},
        // Marks join the character before them; a lone one is dropped, and
        // so are format characters that would hide text.
        {1, 4, "e\u0301x", {"e\u0301x"}, 0, 2},
        {1, 4, "\u0301x", {"x"}, 0, 1},
        {1, 4, "\033[3G\u0301", {"  \u0301"}, 0, 2},
        {1, 4, "a\u200b\u202eb", {"ab"}, 0, 2},
        // Each visible scalar of an emoji sequence takes its own cells.
        {1, 4, "\U0001F468\u200D\U0001F469\u200D\U0001F467x", {"\U0001F467x"}, 0, 3},
        {1, 6, "\U0001F1E9\U0001F1EA\U0001F1E9\U0001F1EA", {"\U0001F1E9\U0001F1EA\U0001F1E9\U0001F1EA"}, 0, 4},
        // C1 controls do nothing; broken UTF-8 shows as U+FFFD.
        {1,
         4,
         "a\u0085\u009b"
         "b",
         {"ab"},
         0,
         2},
        {1, 4, "a\xC3(\xE4\xB8", {"a\uFFFD(\uFFFD"}, 0, 4 - 1, true},
        // Strings are skipped whatever ends them; so are other escapes.
        {1, 9, "a\033]0;title\ab\033]2;t\033\\c\033]0;t\u009cd\033P1$r\033\\e\033_x\033\\f", {"abcdef"}, 0, 6},
        {1, 9, "a\033]0;t\033[31mb", {"a\033[31mb\033[0m"}, 0, 2},
        {1, 5, "a\033(Bb\033=cd", {"abcd"}, 0, 4},
        // A broken sequence: its controls act, the rest is dropped.
        {2, 5, "ab\033[1\n2mc", {"ab", "  c"}, 1, 3},
        {2, 5, "a\033\nb", {"a", " b"}, 1, 2},
    };
    for (const Case& c : cases) {
        const Screen expected{c.expected, c.cursorRow, c.cursorCol, c.wrapPending, {}};
        Screen got = run(c.rows, c.cols, c.output);
        got.pushedOut.clear();
        EXPECT_EQ(got, expected) << ::testing::PrintToString(std::string(c.output));
        InlineRegion region(c.rows, c.cols);
        region.process(c.output);
        EXPECT_EQ(region.bookkeepingViolation(), "") << ::testing::PrintToString(std::string(c.output));
    }
}

// What a normal screen does with its rows: index and reverse index, scroll
// regions, lines inserted, deleted and scrolled, erases that keep the rows in
// the scrollback (as tmux does) and a reset. Rows leave for the scrollback
// only off the top of a whole-screen region, never by a deletion.
TEST(InlineRegionTest, RedrawsRowsAsANormalScreenDoes)
{
    const struct {
        int rows;
        int cols;
        const char* output;
        Rows expected;
        int cursorRow;
        int cursorCol;
        Rows pushed;
    } cases[] = {
        {3, 3, "abc\r\ndef\033[H\033M", {"", "abc", "def"}, 0, 0, {}},
        {3, 3, "a\r\nb\033M", {"a", "b", ""}, 0, 1, {}},
        {2, 3, "a\r\nb\033D", {"b", ""}, 1, 1, {"a"}},
        {2, 3, "ab\033Ec", {"ab", "c"}, 1, 1, {}},
        {4, 3, "\033[2;3rA\033[3;1HB\nC", {"A", "B", " C", ""}, 2, 2, {}},
        {4, 3, "\033[2;3r\033[2;1H\033MX", {"", "X", "", ""}, 1, 1, {}},
        {3, 3, "a\r\nb\r\nc\033[2;2H\033[L", {"a", "", "b"}, 1, 0, {}},
        {3, 3, "a\r\nb\r\nc\033[1;2H\033[M", {"b", "c", ""}, 0, 0, {}},
        {3, 3, "a\r\nb\r\nc\033[S", {"b", "c", ""}, 2, 1, {"a"}},
        {3, 3, "a\r\nb\033[T", {"", "a", "b"}, 1, 1, {}},
        // A pending wrap outlasts a scroll.
        {3, 3, "a\r\nbcd\033[SX", {"bcd", "", "X"}, 2, 1, {"a"}},
        {3, 3, "a\r\nbcd\033[TX", {"", "a", "Xcd"}, 2, 1, {}},
        // A region from the top row scrolls into the scrollback, keeping the
        // rows below it (apt's progress row); one below the top drops them.
        {3, 3, "\033[1;2ra\r\nb\r\nc", {"b", "c", ""}, 1, 1, {"a"}},
        {3, 3, "a\r\nb\033[1;2r\033[S", {"b", "", ""}, 0, 0, {"a"}},
        {3, 3, "x\033[2;3r\033[2;1Ha\r\nb\r\nc", {"x", "b", "c"}, 2, 1, {}},
        // Moves up and down stop at the margins from inside the region, at
        // the screen's edges from outside it.
        {5, 3, "\033[2;4r\033[2;1H\033[5AX\033[9BY", {"", "X", "", " Y", ""}, 3, 2, {}},
        {5, 3, "\033[2;4r\033[5;1H\033[9FX\033[1;1H\033[9EY", {"", "X", "", "Y", ""}, 3, 1, {}},
        {5, 3, "\033[2;4r\033[1;1H\033[AX\033[5;1H\033[BY", {"X", "", "", "", "Y"}, 4, 1, {}},
        {3, 3, "a\r\nb\033[2J", {"", "", ""}, 1, 1, {"a", "b"}},
        {2, 3, "a\r\nb\r\nc\033[3J", {"b", "c"}, 1, 1, {}},
        {2,
         3,
         "\033[31ma\033[2;2r\033"
         "cb",
         {"b", ""},
         0,
         1,
         {"\033[31ma\033[0m"}},
    };
    for (const auto& c : cases) {
        InlineRegion region(c.rows, c.cols);
        const Screen got = screenOf(region, {c.output});
        EXPECT_EQ(got, (Screen{c.expected, c.cursorRow, c.cursorCol, false, c.pushed}))
            << ::testing::PrintToString(std::string(c.output));
        EXPECT_EQ(region.bookkeepingViolation(), "") << ::testing::PrintToString(std::string(c.output));
        // However the output is cut, the screen is the same.
        const std::string_view output = c.output;
        for (std::size_t cut = 1; cut < output.size(); ++cut) {
            InlineRegion split(c.rows, c.cols);
            EXPECT_EQ(screenOf(split, {output.substr(0, cut), output.substr(cut)}), got)
                << "cut at " << cut << " of " << ::testing::PrintToString(std::string(c.output));
        }
    }
}

// The screen's rows come in as they stood: committed lines from a row down,
// then the live line with its cursor; a line that does not fit scrolls off
// the top, to be committed again.
TEST(InlineRegionTest, IsSeededWithTheScreen)
{
    InlineRegion region(4, 5);
    region.seedScreen(Rows{"one", "\033[32mtwo"}, 1, "$ ls", 0, 4);
    EXPECT_EQ(region.process({}), Rows{});
    EXPECT_EQ(shown(region), (Rows{"", "one", "\033[32mtwo\033[0m", "$ ls"}));
    EXPECT_EQ(region.cursorPosition(), std::pair(3, 4));
    EXPECT_EQ(region.linesAboveCursorLine(), 3);

    InlineRegion full(3, 5);
    full.seedScreen(Rows{"a", "abcdefgh", "c"}, 0, "$ ", 0, 2);
    EXPECT_EQ(full.process({}), (Rows{"a"}));
    EXPECT_EQ(shown(full), (Rows{"fgh", "c", "$"}));
    // The rest of the wrapped line is committed whole once it scrolls off.
    EXPECT_EQ(full.process("\r\n"), (Rows{"abcdefgh"}));
}

// A live line whose cursor stands a row below its text at the bottom of the
// screen (a pager's prompt wrapped onto a row of its own, then erased) had
// scrolled the screen: the seed does too, and the rows keep their places.
TEST(InlineRegionTest, ASeededCursorBelowTheBottomRowScrollsTheScreen)
{
    // The line model's screen: "x" and "a", then the live line "bcdef" with
    // its cursor on the row under it: "x" scrolled off for that row.
    InlineRegion screen(3, 5);
    screen.seedScreen(Rows{"x", "a"}, 0, "bcdef", 1, 0);
    EXPECT_EQ(screen.process({}), (Rows{"x"}));
    EXPECT_EQ(shown(screen), (Rows{"a", "bcdef", ""}));
    EXPECT_EQ(screen.cursorPosition(), std::pair(2, 0));
    // What the program draws there stays on that row.
    screen.process(":");
    EXPECT_EQ(shown(screen), (Rows{"a", "bcdef", ":"}));
}

// REP repeats the character the program drew last. The seeded lines were
// drawn, and ended, before the line model handed over: only the live line's
// last character may be repeated (tmux repeats nothing after a line ends).
TEST(InlineRegionTest, AfterASeedRepOnlyRepeatsWhatTheLiveLineDrew)
{
    InlineRegion ended(3, 8);
    ended.seedScreen(Rows{"hello"}, 0, "", 0, 0);
    ended.process("\033[3b|");
    EXPECT_EQ(shown(ended), (Rows{"hello", "|", ""}));

    InlineRegion live(3, 8);
    live.seedScreen(Rows{"hello"}, 0, "ab", 0, 2);
    live.process("\033[2b|");
    EXPECT_EQ(shown(live), (Rows{"hello", "abbb|", ""}));
}

// A row pushed in at the top (a pager paging back) is no part of the line
// that wrapped off above it: that line ends where it is, and the blank row
// keeps its place on the screen.
TEST(InlineRegionTest, RowsPushedInAtTheTopEndTheLineWrappedOffAboveThem)
{
    const std::pair<const char*, const char*> inserts[] = {
        {"reverse index at the top", "\033[H\033M"},
        {"scroll down", "\033[T"},
        {"insert line at the top", "\033[H\033[L"},
    };
    for (const auto& [name, insert] : inserts) {
        InlineRegion full(3, 5);
        full.seedScreen(Rows{"a", "abcdefgh", "c"}, 0, "$ ", 0, 2);
        ASSERT_EQ(full.process({}), (Rows{"a"}));
        EXPECT_EQ(full.process(insert), (Rows{"abcde"})) << name;
        EXPECT_EQ(shown(full), (Rows{"", "fgh", "c"})) << name;
        // Each row goes on as a line of its own.
        EXPECT_EQ(full.process("\033[3;1H\r\n\r\n\r\n"), (Rows{"", "fgh", "c"})) << name;
    }
}

// A screenful of plain line feeds leaves nothing drawn in place; moving up
// starts the count again. ESC [ 3 J is reported once.
TEST(InlineRegionTest, CountsRowsAppendedSinceTheLastRedraw)
{
    InlineRegion region(3, 5);
    region.process("x\r\ny\033[A\r\n\r\n");
    EXPECT_EQ(region.appendedRows(), 0);
    region.process("a\r\nb\r\n");
    EXPECT_EQ(region.appendedRows(), 2);
    region.process("c\r\n");
    EXPECT_EQ(region.appendedRows(), 3);
    region.process("\033[2;1H");
    EXPECT_EQ(region.appendedRows(), 0);
    EXPECT_FALSE(region.takeScrollbackCleared());
    region.process("\033[3J");
    EXPECT_TRUE(region.takeScrollbackCleared());
    EXPECT_EQ(region.appendedRows(), 0);
    EXPECT_FALSE(region.takeScrollbackCleared());
    // Insert mode and autowrap off are the screen's alone: while either is
    // set, the rows do not count; set, they start the count again.
    for (const char* mode : {"\033[4h", "\033[?7l"}) {
        SCOPED_TRACE(mode);
        region.process("a\r\nb\r\n");
        region.process(mode);
        EXPECT_EQ(region.appendedRows(), 0);
        region.process("c\r\nd\r\ne\r\n");
        EXPECT_EQ(region.appendedRows(), 0);
        region.process("\033[4l\033[?7hf\r\n");
        EXPECT_EQ(region.appendedRows(), 1);
    }
}

TEST(InlineRegionTest, ScrolledRowsComeOutOfProcess)
{
    InlineRegion region(2, 4);
    EXPECT_EQ(region.process("\033[32mone\r\ntwo\r\n"), Rows{"\033[32mone\033[0m"});
    // A row that wrapped comes out with the rest of its line.
    EXPECT_EQ(region.process("three\r\nfour"), (Rows{"\033[32mtwo\033[0m"}));
    EXPECT_EQ(shown(region), (Rows{"\033[32me\033[0m", "\033[32mfour\033[0m"}));
    EXPECT_EQ(region.processRevision(), 2);
    EXPECT_EQ(region.process("\r\n"), Rows{"\033[32mthre\033[0m\033[32me\033[0m"});
    EXPECT_EQ(region.processRevision(), 3);
}

// The lines scrolled off come with their text stretches and pens, which
// the styler takes instead of reading the lines' sequences: styled either
// way a line is the same, whatever its pens, characters and wraps, and
// however the output was cut.
TEST(InlineRegionTest, ScrolledLinesStyleTheSameFromTheirPiecesAsFromTheirBytes)
{
    const std::string output = "\033[38;5;196;48;5;17ma\033[38;5;20mb\033[0mc\033[91;104md\r\n"
                               "\033[1;2;3;4mx\033[21;5;7;8;9;53my\033[0m z\r\n"
                               "\033[38;2;1;2;3;48;2;250;251;252mrgb\033[m\r\n"
                               "\u4e2de\u0301\U0001F600 w\033[44m  \r\n"
                               "\033[32mthis line wraps\033[7m over \033[0mthree rows\r\n"
                               "\033[35mpen carried\r\nto this line\r\n\033[0m\r\n\r\n\r\n";
    const auto style = [](std::string_view line) {
        return ANSIParser::parse(line, Color::white(), Color::black(), "Mono", 12, true);
    };
    InlineRegion whole(3, 8);
    const std::vector<std::string> expected = whole.process(output);
    ASSERT_EQ(expected.size(), 8u);
    for (std::size_t cut = 0; cut <= output.size(); ++cut) {
        // The region reads decoded text: whole characters.
        if (cut < output.size() && (static_cast<unsigned char>(output[cut]) & 0xC0) == 0x80)
            continue;
        InlineRegion region(3, 8);
        LineBatch lines;
        region.process(std::string_view(output).substr(0, cut), lines);
        region.process(std::string_view(output).substr(cut), lines);
        ASSERT_EQ(lines.toStrings(), expected) << "cut at " << cut;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto pieces = lines.pieces(i);
            ASSERT_TRUE(pieces.has_value()) << lines[i];
            EXPECT_EQ(ANSIParser::parsePieces(lines[i], *pieces, Color::white(), Color::black(), "Mono", 12, true),
                      style(lines[i]))
                << "cut at " << cut << ": " << lines[i];
        }
        // The lines a region ending there commits come with theirs too.
        const InlineRegion::Ending ending = region.end();
        ASSERT_EQ(ending.linePieces.size(), ending.lines.size());
        InlineRegion before(3, 8);
        before.process(std::string_view(output).substr(0, cut));
        const InlineRegion::Ending midway = before.end();
        ASSERT_EQ(midway.linePieces.size(), midway.lines.size());
        for (std::size_t i = 0; i < midway.lines.size(); ++i)
            EXPECT_EQ(ANSIParser::parsePieces(midway.lines[i], midway.linePieces[i], Color::white(), Color::black(),
                                              "Mono", 12, true),
                      style(midway.lines[i]))
                << "ending at " << cut << ": " << midway.lines[i];
    }
}

TEST(InlineRegionTest, RowTextDrawsTheCursorAndKeepsVisibleBlanks)
{
    using Cell = InlineRegion::Cell;
    const SGRStyle blue{.background = SGRStyle::ColorSpec::palette(4)};
    const SGRStyle bold{.bold = true};
    const SGRStyle red{.foreground = SGRStyle::ColorSpec::palette(1)};
    const Cell blank;
    const Cell a{GlyphWord::of(U'a', 1), {}};
    const Cell wide{GlyphWord::of(U'中', 2), red};
    const Cell half{GlyphWord::kContinuation, red};
    struct Case {
        std::vector<Cell> cells;
        std::optional<int> cursor;
        const char* expected;
    };
    const Case cases[] = {
        {{blank, blank, blank, blank, blank}, std::nullopt, ""},
        {{blank, blank, blank, blank, blank}, 3, "   \033[7m \033[0m"},
        {{a, blank, blank}, 0, "\033[7ma\033[0m"},
        {{blank, Cell{GlyphWord::kBlank, blue}, blank}, std::nullopt, " \033[44m \033[0m"},
        {{blank, Cell{GlyphWord::kBlank, bold}, blank}, std::nullopt, ""},
        {{Cell{GlyphWord::kBlank, SGRStyle{.underline = true}}}, std::nullopt, "\033[4m \033[0m"},
        {{Cell{GlyphWord::kBlank, SGRStyle{.strikethrough = true}}}, std::nullopt, "\033[9m \033[0m"},
        {{Cell{GlyphWord::of(U'x', 1), SGRStyle{.inverse = true}}}, 0, "x"},
        {{Cell{GlyphWord::of(U'x', 1), blue}}, 0, "\033[7;44mx\033[0m"},
        // A wide character is written once; a cursor on either half
        // reverses it whole.
        {{wide, half, a}, std::nullopt, "\033[31m中\033[0ma"},
        {{wide, half, a}, 1, "\033[7;31m中\033[0ma"},
        {{a, wide, half}, 2, "a\033[7;31m中\033[0m"},
        // A right half on its own is a blank.
        {{half, a}, std::nullopt, "\033[31m \033[0ma"},
        // A cursor past the row draws nothing but keeps the row.
        {{a, blank}, 7, "a "},
        {{}, 0, ""},
        // Colours of each kind, and a pen that follows another one starts
        // from a reset.
        {{Cell{
              GlyphWord::of(U'x', 1),
              SGRStyle{.foreground = SGRStyle::ColorSpec::indexed(196), .background = SGRStyle::ColorSpec::indexed(7)}},
          Cell{GlyphWord::of(U'y', 1),
               SGRStyle{.foreground = SGRStyle::ColorSpec::palette(9), .background = SGRStyle::ColorSpec::palette(12)}},
          Cell{GlyphWord::of(U'z', 1), SGRStyle{.background = SGRStyle::ColorSpec::rgb(1, 20, 255)}},
          Cell{GlyphWord::of(U'w', 1), SGRStyle{.foreground = SGRStyle::ColorSpec::palette(0), .bold = true}}, a},
         std::nullopt,
         "\033[38;5;196;48;5;7mx\033[0;91;104my\033[0;48;2;1;20;255mz\033[0;1;30mw\033[0ma"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InlineRegion::rawRow(c.cells, {}, c.cursor), c.expected) << c.expected;
}

// A row of the widest screen, each cell in a pen of its own of every kind
// (colour pairs, the reset between them, other attributes, direct colours)
// with wide characters and characters of several scalars among them, is
// many times the bytes a row is written in at once: read back by a region,
// its text gives the same cells, and its pieces style it as its bytes do.
TEST(InlineRegionTest, AWideRowOfEveryKindOfCellReadsBackAsItsCells)
{
    const int cols = InlineRegion::kMaxSize;
    InlineRegion source(1, cols);
    std::string output;
    for (int i = 0; i < 900; ++i) { // one row: wide characters take two columns
        switch (i % 8) {
        case 0: output += "\033[38;5;" + std::to_string(i % 256) + ";48;5;" + std::to_string(i * 7 % 256) + "m"; break;
        case 1: output += "\033[" + std::to_string(30 + i % 8) + ";" + std::to_string(100 + i % 8) + "m"; break;
        case 2: output += "\033[0m"; break;
        case 3: output += "\033[1;4;38;5;" + std::to_string(i % 256) + "m"; break;
        case 4: output += "\033[0;38;2;" + std::to_string(i % 256) + ";2;3;48;2;4;5;" + std::to_string(i % 200) + "m"; break;
        case 5: output += "\033[7;9;53m"; break;
        default: break;
        }
        output += i % 11 == 0 ? "e\u0301" : i % 13 == 0 ? "\u4e2d" : std::string(1, char('!' + i % 94));
    }
    source.process(output);
    const InlineRegion::Snapshot written = source.snapshot();
    std::string row = "prefix";
    std::vector<LinePiece> pieces;
    InlineRegion::appendRawRow(row, written.rows[0], written.clusters, std::nullopt, &pieces, 6);
    ASSERT_GT(row.size(), 12000u);
    const std::string_view line = std::string_view(row).substr(6);
    EXPECT_EQ(row.substr(0, 6), "prefix");
    EXPECT_EQ(line, InlineRegion::rawRow(written.rows[0], written.clusters, std::nullopt));

    InlineRegion reader(1, cols);
    reader.process(line);
    const InlineRegion::Snapshot read = reader.snapshot();
    ASSERT_EQ(read.rows[0].size(), written.rows[0].size());
    for (std::size_t c = 0; c < written.rows[0].size(); ++c) {
        const InlineRegion::Cell& want = written.rows[0][c];
        const InlineRegion::Cell& got = read.rows[0][c];
        ASSERT_EQ(read.text(got), written.text(want)) << "column " << c;
        ASSERT_EQ(got.width(), want.width()) << "column " << c;
        ASSERT_TRUE(got.style == want.style) << "column " << c;
    }
    EXPECT_EQ(ANSIParser::parsePieces(line, pieces, Color::white(), Color::black(), "Mono", 12, true),
              ANSIParser::parse(line, Color::white(), Color::black(), "Mono", 12, true));
}

TEST(InlineRegionTest, FoldDropsEmptyRowsAtBothEnds)
{
    InlineRegion region(5, 4);
    EXPECT_EQ(region.foldRows(), Rows{});
    region.process("\r\nx\r\n\r\ny");
    EXPECT_EQ(region.foldRows(), (Rows{"x", "", "y"}));
    EXPECT_EQ(shown(region), (Rows{"", "x", "", "y", ""}));
}

TEST(InlineRegionTest, SnapshotRowsShowTheCursorWhenVisible)
{
    InlineRegion region(2, 4);
    region.process("ab\r\nc");
    const InlineRegion::Snapshot snapshot = region.snapshot();
    EXPECT_EQ(snapshot.processRevision, 1);
    EXPECT_EQ(InlineRegion::rawRows(snapshot, true), (Rows{"ab", "c\033[7m \033[0m"}));
    EXPECT_EQ(InlineRegion::rawRows(snapshot, false), (Rows{"ab", "c"}));
}

// A snapshot taken into the last one tells which rows differ from it: the
// rows it keeps read as a fresh snapshot's. Each case is one region's output
// after the first region's, snapshotted into the same place.
TEST(InlineRegionTest, ASnapshotIntoTheLastTellsTheChangedRows)
{
    struct Case {
        const char* name;
        std::string first;
        std::string then; // the same region's output, or "new:" and a new region's
        std::vector<bool> changed;
    };
    const Case cases[] = {
        {"nothing drawn", "ab\r\ncd", "", {false, false, false}},
        {"one character", "ab\r\ncd", "e", {false, true, false}},
        {"the same character again", "ab\r\ncd", "\bd", {false, false, false}},
        {"only a pen", "ab\r\ncd", "\r\033[1mcd", {false, true, false}},
        {"a row cleared", "ab\r\ncd", "\033[2K", {false, true, false}},
        {"a scroll", "ab\r\ncd\r\nef", "\n", {true, true, true}},
        {"a new region of equal cells", "ab\r\ncd", "new:ab\r\ncd", {false, false, false}},
        // The cell names the first entry of the cluster table in both regions.
        {"another character of several scalars in the same cell", "e\xcc\x81", "new:a\xcc\x88",
         {true, true, true}},
        {"a smaller region", "ab", "new2:ab", {false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InlineRegion region(3, 4);
        region.process(c.first);
        InlineRegion::Snapshot kept;
        std::vector<bool> changed;
        region.snapshot(kept, changed);
        EXPECT_EQ(changed, (std::vector<bool>{true, true, true}));
        std::string_view then = c.then;
        InlineRegion other(then.starts_with("new2:") ? 2 : 3, 4);
        InlineRegion* into = &region;
        if (then.starts_with("new")) {
            then.remove_prefix(then.find(':') + 1);
            into = &other;
        }
        into->process(then);
        into->snapshot(kept, changed);
        EXPECT_EQ(changed, c.changed);
        const InlineRegion::Snapshot fresh = into->snapshot();
        EXPECT_EQ(kept.rows, fresh.rows);
        EXPECT_EQ(InlineRegion::rawRows(kept, false), InlineRegion::rawRows(fresh, false));
    }
}

TEST(InlineRegionTest, SizesAreAtLeastOne)
{
    InlineRegion tiny(0, 0);
    EXPECT_EQ(tiny.rowCount(), 1);
    EXPECT_EQ(tiny.colCount(), 1);
    InlineRegion huge(1 << 30, -5);
    EXPECT_EQ(huge.rowCount(), InlineRegion::kMaxSize);
    EXPECT_EQ(huge.colCount(), 1);
}

// A resize loses nothing of what the pane showed: a new width lays the lines
// out again, and rows a shorter pane has no room for scroll off into the
// scrollback, so a program redrawing rows above its cursor redraws its own.
TEST(InlineRegionTest, AResizeReflowsTheLinesAndScrollsOffWhatNoLongerFits)
{
    struct Step {
        int rows, cols;
        const char* output; // after the resize
        Rows shown;
        std::pair<int, int> cursor;
        Rows scrolledOff; // whole lines, handed out by the next output
    };
    struct Case {
        const char* name;
        int rows, cols;
        const char* output;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"narrower wraps again, wider joins back",
         3,
         8,
         "abcdefghij\r\nxy",
         {{3, 5, "", {"abcde", "fghij", "xy"}, {2, 2}, {}},
          {3, 8, "", {"abcdefgh", "ij", "xy"}, {2, 2}, {}},
          {3, 12, "", {"abcdefghij", "xy", ""}, {1, 2}, {}}}},
        {"a line that did not wrap wraps at a narrower edge, and the top scrolls off",
         3,
         6,
         "abcdef\r\nab\xe4\xb8\xad\r\nxyz",
         {{2, 3, "", {"\xe4\xb8\xad", "xyz"}, {1, 2}, {"abcdef"}}}}, // "ab" goes on below
        {"a wide character that did not fit leaves no blank behind",
         3,
         5,
         "abc\xe4\xb8\xad\xe6\x96\x87",
         {{3, 4, "", {"abc", "\xe4\xb8\xad\xe6\x96\x87", ""}, {1, 3}, {}},
          {3, 5, "", {"abc\xe4\xb8\xad", "\xe6\x96\x87", ""}, {1, 2}, {}}}},
        {"a cursor past the text stays on its line, as far past it as the row allows",
         2,
         10,
         "$ \033[3C",
         {{2, 4, "", {"$", ""}, {0, 3}, {}}, {2, 10, "", {"$", ""}, {0, 3}, {}}}},
        {"rows the new width adds go off the top, where a shell redraws its line from the cursor's row",
         4,
         10,
         "$ abcdefghijkl",
         {{4, 14, "", {"$ abcdefghijkl", "", "", ""}, {0, 13}, {}},
          {4, 10, "", {"ijkl", "", "", ""}, {0, 4}, {}},
          {4, 10, "\r\033[J$ abcdefghijkl", {"$ abcdefgh", "ijkl", "", ""}, {1, 4}, {"$ abcdefghijkl"}}}},
        {"a pending wrap stays at the end of the line it ends",
         2,
         4,
         "abcd",
         {{2, 2, "", {"cd", ""}, {0, 1}, {}}, {2, 2, "e", {"cd", "e"}, {1, 1}, {}}}},
        {"blank rows below the cursor go before any row of text",
         4,
         10,
         "ab\r\ncd",
         {{2, 10, "", {"ab", "cd"}, {1, 2}, {}}}},
        {"rows above a progress display scroll off and its redraw lands on its own rows",
         6,
         20,
         "l1\r\nl2\r\nl3\r\np1\r\np2\r\n",
         {{4, 20, "\033[2AP1\r\nP2\r\n", {"l3", "P1", "P2", ""}, {3, 0}, {"l1", "l2"}}}},
        {"with the cursor at the top, the rows below it go",
         3,
         10,
         "a\r\nb\r\nc\033[H",
         {{2, 10, "", {"a", "b"}, {0, 0}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InlineRegion region(c.rows, c.cols);
        region.process(c.output);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(std::to_string(step.rows) + "x" + std::to_string(step.cols));
            const bool scrolls = region.resize(step.rows, step.cols);
            if (!step.scrolledOff.empty() && *step.output == '\0') {
                EXPECT_TRUE(scrolls); // the resize scrolled them off
            }
            EXPECT_EQ(region.process(step.output), step.scrolledOff);
            EXPECT_EQ(shown(region), step.shown);
            EXPECT_EQ(region.cursorPosition(), step.cursor);
            EXPECT_EQ(region.bookkeepingViolation(), "");
        }
    }

    // The same size changes nothing, not even a pending wrap.
    InlineRegion region(3, 5);
    region.process("\033[3;5Hq");
    ASSERT_TRUE(region.wrapPending());
    EXPECT_FALSE(region.resize(3, 5));
    EXPECT_TRUE(region.wrapPending());
}

TEST(InlineRegionTest, SeedWritesTheLiveLineWithoutItsEscapes)
{
    struct Case {
        int cols;
        const char* text;
        std::optional<int> cursor;
        const char* row;
        int cursorCol;
    };
    const Case cases[] = {
        {20, "\033[32muser\033[0m$ ", std::nullopt, "user$", 6},
        {20, "user$ ", 2, "user$", 2},
        {20, "user$ ", -4, "user$", 0},
        {20, "user$ ", 99, "user$", 19},
        {4, "abcdef", std::nullopt, "abcd", 3},
        {5, "ab中文", std::nullopt, "ab中", 4},
        {5, "e\u0301中", std::nullopt, "e\u0301中", 3},
        {5, "a\u0085b", std::nullopt, "ab", 2},
    };
    for (const Case& c : cases) {
        InlineRegion region(2, c.cols);
        region.process("\r\n\033[31mx\033[1A");
        region.seedCurrentRow(c.text, c.cursor);
        EXPECT_EQ(shown(region)[0], c.row) << c.text;
        EXPECT_EQ(region.cursorPosition(), std::pair(0, c.cursorCol)) << c.text;
        EXPECT_FALSE(region.wrapPending());
        EXPECT_EQ(shown(region)[1], "\033[31mx\033[0m");
    }
    // Cells past the text keep what they held.
    InlineRegion region(1, 10);
    region.process("0123456789");
    region.seedCurrentRow("ab", std::nullopt);
    EXPECT_EQ(shown(region), Rows{"ab23456789"});
    EXPECT_EQ(region.cursorCol(), 2);
}

// A redraw stream as completion menus and progress displays write it.
const std::string kRedraws = "$ git sta\033[?1004h\r\n"
                             "\033[7mstatus\033[0m  stash\r\n"
                             "\033[2A\033[9G\033[K\033[1;32mstatus\033[m 中文 e\u0301 \U0001F1E9\U0001F1EA\r\n"
                             "\033]0;vim — file\a\033]7;file:///tmp\033\\\0337\033[3;1H\033[2K⠋ 10%\0338"
                             "\033[3;1H\033[2K\033[33m⠙ 55% ████\033[0m\033P1$r0m\033\\\033[4D\033[2P"
                             "\033[1@\033[2X\033[1;4H\033[1J\r\n\r\n\r\n\r\n\r\nend";

TEST(InlineRegionTest, OutputSplitAnywhereGivesTheSameScreen)
{
    Screen whole;
    {
        InlineRegion region(4, 24);
        whole = screenOf(region, {kRedraws});
    }
    ASSERT_FALSE(whole.pushedOut.empty());
    // The decoder hands over whole scalars, so every cut falls between them.
    for (std::size_t cut = 1; cut < kRedraws.size(); ++cut) {
        if ((static_cast<unsigned char>(kRedraws[cut]) & 0xC0) == 0x80)
            continue;
        InlineRegion region(4, 24);
        const std::string_view all = kRedraws;
        EXPECT_EQ(screenOf(region, {all.substr(0, cut), all.substr(cut)}), whole) << "cut at " << cut;
    }
    InlineRegion region(4, 24);
    std::vector<std::string_view> scalars;
    for (std::size_t i = 0; i < kRedraws.size();) {
        std::size_t next = i + 1;
        while (next < kRedraws.size() && (static_cast<unsigned char>(kRedraws[next]) & 0xC0) == 0x80)
            ++next;
        scalars.push_back(std::string_view(kRedraws).substr(i, next - i));
        i = next;
    }
    EXPECT_EQ(screenOf(region, scalars), whole);
}

TEST(InlineRegionTest, UnterminatedStringsAreSkippedInBoundedMemory)
{
    for (const char* introducer : {"\033]0;", "\033P", "\033_", "\033^", "\033X"}) {
        InlineRegion region(2, 10);
        region.process("a");
        region.process(introducer);
        const std::string payload(1000, 'x');
        for (int i = 0; i < 200; ++i) {
            region.process(payload);
            ASSERT_LE(region.carryBytes(), 3u) << introducer;
        }
        // Ended by the two halves of ST in separate chunks.
        region.process("yy\033");
        EXPECT_EQ(region.carryBytes(), 3u);
        region.process("\\b");
        EXPECT_EQ(region.carryBytes(), 0u);
        EXPECT_EQ(shown(region), (Rows{"ab", ""})) << introducer;
    }
    // An ESC at the end of a string that turns out not to be ST ends the
    // string and begins the next sequence.
    InlineRegion region(1, 10);
    region.process("a\033]0;t\033");
    region.process("[31mb");
    EXPECT_EQ(shown(region), Rows{"a\033[31mb\033[0m"});
}

TEST(InlineRegionTest, OverlongControlSequencesAreDroppedWholeOrCut)
{
    // A sequence of 4096 bytes fits the carry; one of 4097 does not.
    const std::string fits = "\033[" + std::string(4092, '0') + "1m";
    const std::string tooLong = "\033[1" + std::string(4094, '0') + "m";
    const std::string linesInside = "\033[1" + std::string(5000, ';') + "\r\n" + std::string(3000, ';') + "m";
    struct Case {
        std::string stream;
        Rows expected;
    };
    const Case cases[] = {
        {"a" + fits + "b", {"a\033[1mb\033[0m", ""}},
        {"a" + tooLong + "b", {"ab", ""}},
        {"a" + linesInside + "b", {"a", "b"}},
    };
    for (const Case& c : cases) {
        InlineRegion whole(2, 10);
        whole.process(c.stream);
        EXPECT_EQ(shown(whole), c.expected);
        for (std::size_t chunk : {7u, 1000u, 4096u}) {
            InlineRegion split(2, 10);
            for (std::size_t at = 0; at < c.stream.size(); at += chunk) {
                split.process(std::string_view(c.stream).substr(at, chunk));
                ASSERT_LE(split.carryBytes(), InlineRegion::kMaxCarryScalars);
            }
            EXPECT_EQ(shown(split), c.expected) << "chunks of " << chunk;
        }
    }
}

TEST(InlineRegionTest, ExtractsTheSequencesThatChangeSessionState)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"plain text", ""},
        {"\033[1;31mA\033[?2004hB\033[2 qC", "\033[?2004h\033[2 q"},
        {"\033]0;My title\a\033]7;file:///tmp\033\\x", "\033]0;My title\a\033]7;file:///tmp\033\\"},
        {"\033]133;A\a\033[?25l\033[?1;1000h\033[K\033[5q", "\033]133;A\a\033[?25l\033[?1;1000h"},
        // An unfinished control sequence ends the search.
        {"\033[?25l\033[?2", "\033[?25l"},
        {"\033[31\n1", ""},
        // An ESC ends the sequence it falls into and begins the next one,
        // as the region reads it; CAN and SUB end it.
        {"\033[31\n\033[?25h", "\033[?25h"},
        {"\033[?25l\033[1é\033[?25h", "\033[?25l\033[?25h"},
        {"\033[A\033[\033];e\033\\", "\033];e\033\\"},
        {"\033[1\x18\033[?1000h", "\033[?1000h"},
        {"\033[?25l\033]0;title", "\033[?25l"},
        // A string broken off by the next sequence holds nothing to extract.
        {"\033]0;a\033[?25h", "\033[?25h"},
        // Other strings are skipped with their content.
        {"\033Pq#0;2;0;0;0\033\\\033[?7l", "\033[?7l"},
        {"\033(B\033=\033[?1049l", "\033[?1049l"},
        {"trailing\033", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InlineRegion::extractSessionSequences(c.text), c.expected) << c.text;
}

// The read queue processes while the main thread copies; each copy is a
// whole state. Run under ThreadSanitizer by test.sh --tsan.
// What a region leaves when it ends: the rows above the cursor's line,
// wrapped rows joined as the terminal reflows them, and the cursor's line
// live with its cursor, so that what follows goes on where a terminal goes on.
TEST(InlineRegionTest, EndingCommitsTheRowsAboveAndLeavesTheCursorsLineLive)
{
    struct Case {
        const char* name;
        int rows;
        int cols;
        const char* output;
        Rows lines;
        const char* liveLine;
        int cursorColumn;
        Rows pushedOut = {};
    };
    const Case cases[] = {
        {"the cursor's row goes on", 4, 10, "$ alpha\r\n  x\033[A\r\033[2C\033[J", {}, "$ ", 2},
        {"rows above are committed in order", 4, 10, "a\r\nb\r\nc", {"a", "b"}, "c", 1},
        {"blank rows above stay", 4, 10, "\r\n\r\nc", {"", ""}, "c", 1},
        {"a line wrapped over rows is one", 4, 4, "abcdef\r\n$ ", {"abcdef"}, "$ ", 2},
        {"the blanks at the wrap are kept", 4, 4, "ab  cd\r\n", {"ab  cd"}, "", 0},
        {"the cursor's line wrapped: column in the line", 4, 4, "$ abcdef\033[D", {}, "$ abcdef", 6},
        {"a pending wrap points at the next row", 4, 4, "$ ab", {}, "$ ab", 4},
        {"an explicit line break keeps the wrap", 4, 4, "abcdef\033[A\r\n\r\n", {"abcdef"}, "", 0},
        {"a row erased whole unwraps the row above", 4, 4, "abcdef\r\033[Kx", {"abcd"}, "x", 1},
        {"a row erased from the middle stays joined", 4, 4, "abcdef\033[D\033[Kx", {}, "abcdex", 6},
        {"erased below from the start too", 4, 4, "abcdef\r\033[Jx", {"abcd"}, "x", 1},
        {"text below the cursor's line: every row, nothing live", 4, 10, "a\r\nb\r\nc\033[2A", {"a", "b", "c"}, "", 0},
        // A screen cleared in a colour: the prompt goes on at the top.
        {"rows filled with a background only are no text below", 4, 10, "a\033[42m\033[H\033[2J$ ", {},
         "\033[42m$         \033[0m", 2, {"a"}},
        {"but a row with a character in it is", 4, 10, "\033[42m\033[2J\033[3;1Hx\033[H",
         {"\033[42m          \033[0m", "\033[42m          \033[0m", "\033[42mx         \033[0m",
          "\033[42m          \033[0m"},
         "", 0},
        {"rows wrapped off the top join the rest", 2, 4, "abcdefghij\r\n$ ", {"abcdefghij"}, "$ ", 2},
        {"and leave with it", 2, 4, "abcdefghij\r\n$ \r\n", {"$"}, "", 0, {"abcdefghij"}},
        {"a wrapped line scrolled half off stays live", 2, 4, "abcdefghij", {}, "abcdefghij", 10},
        // A space shows as nothing, but the row it wrapped onto is the line's:
        // its length counts the rows it takes on the screen.
        {"a wrap that wrote a space alone keeps its row", 4, 4, "ab   \r\n", {"ab   "}, "", 0},
        {"and so when the line leaves at the top", 2, 4, "abcd \r\n$ \r\n", {"$"}, "", 0, {"abcd "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InlineRegion region(c.rows, c.cols);
        const Rows pushed = region.process(c.output);
        const InlineRegion::Ending ending = region.end();
        EXPECT_EQ(ending.lines, c.lines);
        EXPECT_EQ(ending.liveLine, c.liveLine);
        EXPECT_EQ(ending.cursorColumn, c.cursorColumn);
        EXPECT_EQ(pushed, c.pushedOut);
    }
}

TEST(InlineRegionTest, EndingKeepsThePenAndTheLinesTheirColours)
{
    InlineRegion region(3, 10);
    region.process("\033[31mred\r\nmore");
    const InlineRegion::Ending ending = region.end();
    EXPECT_EQ(ending.lines, (Rows{"\033[31mred\033[0m"}));
    EXPECT_EQ(ending.liveLine, "\033[31mmore\033[0m");
    EXPECT_EQ(ending.pen.foreground, SGRStyle::ColorSpec::palette(1));
}

// A restore brings the pen back with the position; one saved before the
// region began (by the line model) is restored as its own.
TEST(InlineRegionTest, ARestoreBringsBackThePenSavedWithThePosition)
{
    using Color = SGRStyle::ColorSpec;
    InlineRegion region(3, 10);
    region.process("\033[31m\0337\033[32mab\0338");
    EXPECT_EQ(region.pen().foreground, Color::palette(1));
    region.process("\033[32m\0337\033[m\0338");
    EXPECT_EQ(region.pen().foreground, Color::palette(2));

    InlineRegion fresh(3, 10);
    fresh.process("\033[33m\0338");
    EXPECT_EQ(fresh.pen(), SGRStyle());

    InlineRegion seeded(3, 10);
    SGRStyle red;
    red.foreground = Color::palette(1);
    seeded.setSavedCursor({1, 2, red});
    seeded.process("\033[H\0338x");
    EXPECT_EQ(shown(seeded), (Rows{"", "  \033[31mx\033[0m", ""}));
    // Held to the region's size.
    seeded.setSavedCursor({7, 40, {}});
    EXPECT_EQ(seeded.savedCursor(), (SavedCursor{2, 9, {}}));
}

// A region below the screen's top: a line feed on the screen's bottom row
// scrolls the screen, so the region stands a row higher and a saved cursor
// keeps its screen row, one row lower in the region's. Once at the top,
// erasing down from the corner erases the screen.
TEST(InlineRegionTest, ALineFeedAtTheScreensBottomMovesTheRegionUpAndNotTheSavedCursor)
{
    InlineRegion region(3, 10);
    region.setScreenTop(2);
    region.process("$ \0337\n\r\0338U");
    EXPECT_EQ(shown(region), (Rows{"$", "  U", ""}));
    EXPECT_EQ(region.screenTop(), 1);
    region.process("\n\033[2A\r\033[J");
    EXPECT_EQ(region.screenTop(), 0);
    EXPECT_TRUE(region.takeScreenErased());

    InlineRegion lower(3, 10);
    lower.setScreenTop(1);
    lower.process("$\n\033[A\r\033[J");
    EXPECT_EQ(lower.screenTop(), 1) << "the line feed stayed on the screen";
    EXPECT_FALSE(lower.takeScreenErased()) << "the corner is below the screen's top";

    // Moving down stops at the screen's bottom row, however far it asks.
    for (const char* down : {"\033[9B", "\033[9E", "\033[9e"}) {
        SCOPED_TRACE(down + 1);
        InlineRegion prompt(3, 10);
        prompt.setScreenTop(1);
        prompt.process(std::string("$ ") + down + "x");
        EXPECT_EQ(prompt.cursorRow(), 1);
        EXPECT_EQ(prompt.screenTop(), 1);
    }

    // So does an erase below: the rows past the bottom, erased in a
    // background, would count as shown.
    InlineRegion erased(3, 10);
    erased.setScreenTop(1);
    erased.process("\033[42m\033[J\033[J");
    EXPECT_EQ(erased.shownRowCount(), 2);
    EXPECT_FALSE(erased.takeScreenErased()) << "the corner is below the screen's top";
}

TEST(InlineRegionTest, TheLinesAboveAndAtTheCursorAreReadAsLines)
{
    InlineRegion region(4, 4);
    region.process("$ echo\r\nlong-command\r\n$ ");
    EXPECT_EQ(region.lineAboveCursor(), "long-command");
    EXPECT_EQ(region.cursorLine(), "$ ");
    EXPECT_EQ(region.shownRowCount(), 4);
    region.process("\033[H");
    EXPECT_EQ(region.lineAboveCursor(), "");
    EXPECT_EQ(region.shownRowCount(), 4) << "rows below the cursor still show";
    InlineRegion empty(4, 4);
    EXPECT_EQ(empty.shownRowCount(), 1);
}

TEST(InlineRegionTest, SeedingContinuesTheLiveLineWithItsColoursAndCursor)
{
    InlineRegion region(3, 4);
    // A live line of two rows, the cursor back on its first row.
    region.seedLine("\033[32m$ abcd\033[0m\033[1m", 0, 1);
    EXPECT_EQ(shown(region), (Rows{"\033[32m$ ab\033[0m", "\033[32mcd\033[0m", ""}));
    EXPECT_EQ(region.cursorPosition(), std::pair(0, 1));
    EXPECT_TRUE(region.isWrapped(0));
    region.process("x");
    EXPECT_EQ(shown(region)[0], "\033[32m$\033[0;1mx\033[0;32mab\033[0m") << "the pen goes on";

    InlineRegion small(1, 4);
    small.seedLine("abcdefgh", 1, 2);
    EXPECT_EQ(shown(small), (Rows{"efgh"}));
    EXPECT_EQ(small.cursorPosition(), std::pair(0, 2));
    EXPECT_EQ(small.end().liveLine, "abcdefgh") << "the row scrolled off still belongs to the line";
}

// ESC, CAN and SUB end the control sequence they fall into, as every
// terminal does; the ESC begins the next one.
TEST(InlineRegionTest, EscCanAndSubCutAControlSequence)
{
    const struct {
        const char* output;
        const char* row;
    } cases[] = {
        {"ab\033[31\033[1mX", "ab\033[1mX\033[0m"},
        {"ab\033[31\030cd", "abcd"},
        {"ab\033[2\032ef", "abef"},
        {"ab\033[31\033", "ab"},
        // A line break inside executes, and the sequence goes on to its final
        // byte, which it takes.
        {"ab\033[31\ncd", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.output)));
        for (std::size_t split = 0; split <= std::string_view(c.output).size(); ++split) {
            InlineRegion region(2, 12);
            const std::string_view output(c.output);
            region.process(output.substr(0, split));
            region.process(output.substr(split));
            EXPECT_EQ(shown(region)[0], c.row) << "split at " << split;
        }
    }
}

// A character that joins nothing (a bidirectional override, a zero-width
// space) is dropped after a cell's character, whether it comes in the same
// read or the next; one that does join stays, and is repeated with it (REP).
TEST(InlineRegionTest, OnlyWhatJoinsACharacterStaysInItsCellHoweverTheReadsCutIt)
{
    const struct {
        int cols;
        const char* output;
        const char* row;
    } cases[] = {
        {1, "\xEF\xBF\xBD\xE2\x80\xAD", "\xEF\xBF\xBD"},
        {4, "\xE4\xB8\xAD\xE2\x80\xAD" "a", "\xE4\xB8\xAD" "a"},
        {4, "a\xE2\x80\x8B" "b", "ab"},
        {4, "e\xCC\x81x", "e\xCC\x81x"},
        // A mark then a format character: the mark joins, the other goes.
        {4, "e\xCC\xA8\xE2\x80\x8B" "x", "e\xCC\xA8x"},
        {4, " \xCC\x81\033[b", " \xCC\x81 \xCC\x81"},
        {4, "e\xCC\x81\033[2b", "e\xCC\x81" "e\xCC\x81" "e\xCC\x81"},
        // After a sequence a mark joins the cell, and REP goes on repeating
        // the character drawn before it.
        {4, "e\033[m\xCC\x81\033[b", "e\xCC\x81" "e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.output)));
        const std::string_view output(c.output);
        for (std::size_t split = 0; split <= output.size(); ++split) {
            if (split < output.size() && (static_cast<unsigned char>(output[split]) & 0xC0) == 0x80)
                continue; // reads end between whole scalars
            InlineRegion region(1, c.cols);
            region.process(output.substr(0, split));
            region.process(output.substr(split));
            EXPECT_EQ(shown(region)[0], c.row) << "split at " << split;
        }
    }
}

// A spinner of ever new characters of several scalars in one cell: the
// ones no cell shows any more are collected, and a clear screen empties
// the table.
TEST(InlineRegionTest, TheClusterTableHoldsWhatTheCellsShowWithinItsBound)
{
    InlineRegion region(2, 4);
    std::string frame;
    for (int i = 0; i < 3000; ++i) {
        frame = "\re";
        Unicode::appendUtf8(frame, static_cast<char32_t>(0x300 + i % 112));
        Unicode::appendUtf8(frame, static_cast<char32_t>(0x300 + i / 112));
        region.process(frame);
        ASSERT_LE(region.clusterTableSize(), 257u) << i;
    }
    EXPECT_EQ(region.bookkeepingViolation(), "");
    EXPECT_EQ(shown(region)[0], frame.substr(1));
    region.process("\033[2J");
    EXPECT_EQ(region.clusterTableSize(), 0u);
    EXPECT_EQ(shown(region), (Rows{"", ""}));
}

// Where plain lines have scrolled a region's screen off, the plain lines up
// to the next cursor home may be drawn by the region itself; anything the
// line model might read otherwise, or lines that would leave the screen
// before the home, end the region as before.
TEST(InlineRegionTest, APlainRunToTheNextHomeIsFoundAfterAScrollOff)
{
    struct Case {
        const char* name;
        std::string lastLine; // after the last line scrolled off (its pen goes on)
        std::string rest; // after the line feed that scrolls the screen off
        bool goesOn;
    };
    const std::string home = "\033[H";
    const std::string pen = "\033[38;5;200m";
    const std::vector<Case> cases = {
        {"lines and the start of one", "", "ab\r\ncd\r\nef" + home + "x", true},
        {"coloured cells, each its own pen", pen, pen + "a\033[31mb\033[0m\r\n\033[97;39;49mc" + home, true},
        {"lines ended by CR CR LF", "", "ab\r\r\ncd" + home, true},
        {"the home at once", "", home, true},
        {"a screen's rows but one, and one more", "", "a\r\nb\r\nc\r\nd" + home, true},
        {"a wrapped line counts its rows", "", "0123456789ab\r\nc\r\nd" + home, true},
        {"no home yet", "", "ab\r\ncd", false},
        {"lines that would leave the screen", "", "a\r\nb\r\nc\r\nd\r\n" + home, false},
        {"a last line that would scroll one off", "", "a\r\nb\r\nc\r\nde" + std::string(8, 'f') + home, false},
        {"a bold pen", "", "\033[1mab\r\n" + home, false},
        {"a background", "", "\033[42mab\r\n" + home, true},
        {"a 256-colour background", "", "\033[48;5;3mab" + home, true},
        {"a background going on", "\033[44m", "ab" + home, true},
        // A new region is seeded from its top row down: a longer line
        // there would scroll rows in.
        {"a line over two rows", "", "0123456789abcdefghi\r\n" + home, false},
        {"a line over two rows at the home", "", "0123456789abcdefghi" + home, false},
        {"a direct colour", "", "\033[38;2;1;2;3mab" + home, false},
        {"a cut 256-colour pen", "", "\033[38;5mab" + home, false},
        {"both 256-colour pens", "", "\033[38;5;12;48;5;255ma\033[;31;m" + home, true},
        {"a 256-colour pen past the palette", "", "\033[38;5;256mab" + home, false},
        {"a 256-colour pen without its index", "", "\033[48;5;mab" + home, false},
        {"a 256-colour pen without its 5", "", "\033[38;;5mab" + home, false},
        {"a field of four digits", "", "\033[0031mab" + home, false},
        {"a return within a line", "", "ab\rc\r\n" + home, false},
        {"a line feed alone", "", "ab\n" + home, false},
        {"a tab", "", "a\tb" + home, false},
        {"a wide character", "", "a\u4E2D" + home, false},
        {"a home with its row and column", "", "ab\033[1;1H", false},
        {"a cursor move", "", "ab\033[A" + home, false},
        {"a bold pen going on", "\033[1m", "\033[0mab" + home, false},
        {"a wide character on the screen", "\u4E2D", "ab" + home, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InlineRegion region(4, 8);
        region.setHoldsScreen(true);
        region.setStopsWhenScrolledOff(4);
        std::string stream = home;
        for (int i = 0; i < 7; ++i)
            stream += "r" + std::to_string(i) + (i == 6 ? c.lastLine : "") + "\r\n";
        region.process(stream + c.rest);
        std::string rest;
        ASSERT_TRUE(region.takeScrolledOff(rest));
        ASSERT_EQ(rest, c.rest);
        EXPECT_EQ(region.plainRunToHome(rest), c.goesOn ? std::optional(rest.find(home)) : std::nullopt);
        // Read as a held run grows, a byte a read, each look going on where
        // the last one stopped: at every length the answer of a look at the
        // whole of it, until one decides.
        InlineRegion::PlainRunResume resume;
        for (std::size_t n = 0; n <= rest.size(); ++n) {
            const std::string_view grown = std::string_view(rest).substr(0, n);
            const InlineRegion::PlainRun whole = region.findPlainRun(grown);
            ASSERT_EQ(region.findPlainRun(grown, &resume), whole) << n;
            if (!whole.unfinished)
                break;
        }
    }
}

// A look that went on from one made before the region changed would count
// the rows of the lines read so far at the old width, or miss what the
// screen holds now.
TEST(InlineRegionTest, APlainRunLookStartsOverOnceTheRegionChanged)
{
    InlineRegion region(4, 8);
    region.setHoldsScreen(true);
    region.setStopsWhenScrolledOff(4);
    region.process("\033[Hr0\r\nr1\r\nr2\r\nr3\r\nr4\r\nr5\r\nr6\r\n");
    std::string rest;
    ASSERT_TRUE(region.takeScrolledOff(rest));
    const std::string run = "0123456789ab\r\ncdefghijklmn\r\nopqrstuvwxyz\r\n\033[H";
    InlineRegion::PlainRunResume resume;
    ASSERT_TRUE(region.findPlainRun(std::string_view(run).substr(0, 14), &resume).unfinished);
    region.resize(4, 16);
    EXPECT_EQ(region.findPlainRun(run, &resume), region.findPlainRun(run));
    EXPECT_TRUE(region.findPlainRun(run).reachesHome);
    // Output drawn meanwhile leaves the cursor where no run goes on from.
    resume = {};
    ASSERT_TRUE(region.findPlainRun(std::string_view(run).substr(0, 14), &resume).unfinished);
    region.process("x");
    EXPECT_EQ(region.findPlainRun(run, &resume), InlineRegion::PlainRun());
}

// A region stopped elsewhere than at the start of its bottom row, or one
// of a prompt's rows, never goes on.
TEST(InlineRegionTest, APlainRunNeedsTheCursorAtTheStartOfTheBottomRow)
{
    InlineRegion screen(4, 8);
    screen.setHoldsScreen(true);
    screen.process("\033[Hab\r\ncd");
    EXPECT_EQ(screen.plainRunToHome("ef\033[H"), std::nullopt);
    screen.process("\r\n\r\n\r\n");
    EXPECT_EQ(screen.plainRunToHome("ef\033[H"), std::optional<std::size_t>(2));

    InlineRegion prompt(4, 8);
    prompt.process("\r\n\r\n\r\n");
    EXPECT_EQ(prompt.plainRunToHome("ef\033[H"), std::nullopt);
}

TEST(InlineRegionTest, ProcessingAndCopyingMayOverlap)
{
    InlineRegion region(4, 20);
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i)
            region.process("\r\033[K\033[32m" + std::to_string(i) + "%\033[0m");
    });
    InlineRegion::Snapshot snapshot;
    for (int i = 0; i < 300; ++i) {
        region.snapshot(snapshot);
        InlineRegion::rawRows(snapshot, true);
        ASSERT_EQ(snapshot.rows.size(), 4u);
    }
    writer.join();
    EXPECT_EQ(shown(region)[0], "\033[32m299%\033[0m");
}

} // namespace
} // namespace vantile
