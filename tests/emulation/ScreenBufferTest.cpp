/*
 * Checks how ScreenBuffer turns a stream of terminal output into cells, a cursor, a pen and modes.
 * Most tests are tables: a case feeds its input to a new buffer, then its rows and cursor are
 * compared and the grid's own invariants are checked. The rest look at what such a table cannot
 * show, such as attributes, replies, memory bounds and resizing. Two tests compare one way of
 * reading with another: output cut in two against output read whole, and the grid's SGR handling
 * against the shared reader.
 */
#include "emulation/ScreenBuffer.h"

#include "fuzz/ScreenBufferChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace vantile;
using namespace std::string_literals;

namespace {

// The rows as text without their trailing blanks, trailing empty rows left out.
std::vector<std::string> screen(const ScreenBuffer& buffer)
{
    std::vector<std::string> rows;
    for (int row = 0; row < buffer.rows(); ++row) {
        std::string text = buffer.rowText(row);
        // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole text
        // is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    // Only empty rows at the end go. One between two lines stays as "", so expected rows keep
    // their positions, and {} means a blank screen.
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// The expected cursor counts from 0, while the sequences in the inputs count from 1: after ESC [
// 2;3 H it is at row 1, column 2. Height and width come last so that most cases can leave them
// out.
struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> rows;
    int cursorRow;
    int cursorCol;
    int height = 5;
    int width = 10;
};

// A new buffer for each case keeps modes, pen and saved cursor from leaking into the next one. The
// expectations do not stop the run, so one call reports all the cases that fail.
void runCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        ScreenBuffer buffer(c.height, c.width, "Mono", 12, 100);
        buffer.processOutput(c.input);
        EXPECT_EQ(screen(buffer), c.rows) << c.name;
        EXPECT_EQ(buffer.cursorRow(), c.cursorRow) << c.name;
        EXPECT_EQ(buffer.cursorCol(), c.cursorCol) << c.name;
        EXPECT_EQ(fuzz::gridViolation(buffer), "") << c.name;
    }
}

// Fills a screen of the default height exactly. There is no line feed after the 5, as that would
// scroll the 1 away.
const std::string fiveLines = "1\r\n2\r\n3\r\n4\r\n5";

} // namespace

// Filling the last column does not wrap yet. The cursor stays at column 9 with a wrap pending, and
// the next glyph carries it out. The cases pin what cancels that wrap, such as CR, and what keeps
// it, such as a tab or turning autowrap off and on.
TEST(ScreenBufferTest, WritesWrapsAndMovesTheCursor)
{
    // Tab stops lie at columns 8, 16, 24 and so on, so CHT 3 from column 2 ends at 24, and x
    // leaves the cursor at 25. CBT moves to the stop before the cursor: from 17 to 16, but from
    // 16, itself a stop, to 8.
    runCases({
        {"lines", "ab\r\ncd", {"ab", "cd"}, 1, 2},
        {"full row waits to wrap", "0123456789", {"0123456789"}, 0, 9},
        {"wraps on the next glyph", "0123456789X", {"0123456789", "X"}, 1, 1},
        {"autowrap off overwrites the last column", "\x1b[?7l0123456789XY", {"012345678Y"}, 0, 9},
        {"autowrap off after a pending wrap", "0123456789\x1b[?7lX", {"012345678X"}, 0, 9},
        {"autowrap set again keeps a pending wrap", "0123456789\x1b[?7l\x1b[?7hX", {"0123456789", "X"}, 1, 1},
        {"CR cancels the pending wrap", "0123456789\rX", {"X123456789"}, 0, 1},
        {"BS", "abc\b\bX\b\b\b\bY", {"YXc"}, 0, 1},
        {"tab stops every 8", "\tx", {"        x"}, 0, 9},
        {"tab from the last column stays", "\x1b[10G\tx", {"         x"}, 0, 9},
        {"a tab keeps a pending wrap", "0123456789\tX", {"0123456789", "X"}, 1, 1},
        {"CHT 3 from column 2", "ab\x1b[3Ix", {"ab" + std::string(22, ' ') + "x"}, 0, 25, 2, 80},
        {"CBT from 17 and 16", "\x1b[18G\x1b[Zx\x1b[17G\x1b[Zy", {"        y       x"}, 0, 9, 2, 80},
        {"LF keeps the column", "ab\ncd", {"ab", "  cd"}, 1, 4},
        {"scrolls at the bottom", fiveLines + "\r\n6", {"2", "3", "4", "5", "6"}, 4, 1},
        {"CUP clamps huge and zero parameters", "\x1b[99999999999999999999;0Hx", {"", "", "", "", "x"}, 4, 1},
        {"VPA and HPA", "\x1b[3d\x1b[4Gx", {"", "", "   x"}, 2, 4},
        {"CNL and CPL", "\x1b[3;5H\x1b[Ea\x1b[2Fb", {"", "b", "", "a"}, 1, 1},
        {"DECALN", "ab\x1b#8", std::vector<std::string>(5, "EEEEEEEEEE"), 0, 0},
        {"full reset",
         "ab\x1b[31m\x1b"
         "c",
         {},
         0,
         0},
        {"save and restore",
         "\x1b[2;3H\x1b"
         "7\x1b[5;5H\x1b"
         "8x",
         {"", "  x"},
         1,
         3},
        {"SCOSC and SCORC", "\x1b[2;3H\x1b[s\x1b[5;5H\x1b[ux", {"", "  x"}, 1, 3},
        {"restore without a save goes home", "\x1b[3;3H\x1b[ux", {"x"}, 0, 1},
    });
}

TEST(ScreenBufferTest, KeepsTheCursorInsideOrOutsideTheScrollRegion)
{
    // The region is rows 5 ... 10 of 24.
    const std::string region = "\x1b[6;11r";
    // Which edge stops a vertical move depends on where it starts. From row 3 down 9 would be row
    // 12, but the region's bottom at 10 is in the way. From row 12 the cursor is already below the
    // region, so only the last row, 23, stops it.
    runCases({
        {"CUD stops at the region bottom", region + "\x1b[4;1H\x1b[9B", {}, 10, 0, 24, 80},
        {"CUD below the region stops at the last row", region + "\x1b[13;1H\x1b[20B", {}, 23, 0, 24, 80},
        {"CUU stops at the region top", region + "\x1b[8;1H\x1b[20A", {}, 5, 0, 24, 80},
        {"CUU above the region stops at row 0", region + "\x1b[4;1H\x1b[20A", {}, 0, 0, 24, 80},
        {"CUF and CUB clamp", "\x1b[999C\x1b[3Dx", {"      x"}, 0, 7},
    });

    ScreenBuffer buffer(24, 80, "Mono", 12, 0);
    struct Region {
        const char* input;
        int top;
        int bottom;
    };
    // One buffer takes these in order, and the order matters. "5;5" and "0;1" would make a region
    // of a single row, so they are refused and the 1 to 4 set by the first entry stays. A bottom
    // of 99 is cut to the last row instead of being refused.
    for (const Region& r : {Region{"\x1b[2;5r", 1, 4}, Region{"\x1b[5;5r", 1, 4}, Region{"\x1b[0;1r", 1, 4},
                            Region{"\x1b[3;99r", 2, 23}, Region{"\x1b[r", 0, 23}}) {
        buffer.processOutput("\x1b[7;7H"s + r.input);
        EXPECT_EQ(buffer.scrollTop(), r.top) << r.input;
        EXPECT_EQ(buffer.scrollBottom(), r.bottom) << r.input;
    }
}

TEST(ScreenBufferTest, EditsCellsAndLines)
{
    // IL and DL work from the cursor row to the region's bottom and put the cursor in column 0. In
    // the IL case the 4 falls out of the region, while the 5 below it stays. REP with a huge count
    // on the 2 by 3 screen leaves what seven x leave: three rows' worth, the first scrolled away.
    // In the last case the insertion pushes the wide glyph to columns 5 and 6 of 6, where only
    // half fits, so it is blanked.
    runCases({
        {"ICH", "abcdef\x1b[1;2H\x1b[2@", {"a  bcdef"}, 0, 1},
        {"DCH", "abcdef\x1b[1;2H\x1b[2P", {"adef"}, 0, 1},
        {"ECH", "abcdef\x1b[1;2H\x1b[2X", {"a  def"}, 0, 1},
        {"ECH past the edge", "abcdef\x1b[1;5H\x1b[99X", {"abcd"}, 0, 4},
        {"EL 0, 1, 2",
         "abcdef\r\nabcdef\r\nabcdef\x1b[1;3H\x1b[K\x1b[2;3H\x1b[1K\x1b[3;3H\x1b[2K",
         {"ab", "   def"},
         2,
         2},
        {"ED 0", "abc\r\ndef\r\nghi\x1b[2;2H\x1b[J", {"abc", "d"}, 1, 1},
        {"ED 1", "abc\r\ndef\r\nghi\x1b[2;2H\x1b[1J", {"", "  f", "ghi"}, 1, 1},
        {"ED 2 keeps the cursor", "abc\r\ndef\x1b[2;2H\x1b[2J", {}, 1, 1},
        {"IL in the region", fiveLines + "\x1b[2;4r\x1b[2;3H\x1b[L", {"1", "", "2", "3", "5"}, 1, 0},
        {"DL in the region", fiveLines + "\x1b[2;4r\x1b[2;3H\x1b[M", {"1", "3", "4", "", "5"}, 1, 0},
        {"IL above the region does nothing",
         fiveLines + "\x1b[2;4r\x1b[1;3H\x1b[Lx",
         {"1 x", "2", "3", "4", "5"},
         0,
         3},
        {"LF scrolls only the region", "\x1b[2;3r\x1b[3;1Ha\nb", {"", "a", " b"}, 2, 2},
        {"RI scrolls the region down", "\x1b[2;4r\x1b[2;1Ha\x1bMb", {"", " b", "a"}, 1, 2},
        {"SU and SD", fiveLines + "\x1b[2S\x1b[1T", {"", "3", "4", "5"}, 4, 1},
        {"SD with two groups is ignored", fiveLines + "\x1b[1;1T", {"1", "2", "3", "4", "5"}, 4, 1},
        {"REP", "x\x1b[3b", {"xxxx"}, 0, 4},
        {"REP before anything printed", "\x1b[5bx", {"x"}, 0, 1},
        {"REP is bounded by the screen", "x\x1b[1000000b", {"xxx", "x"}, 1, 1, 2, 3},
        {"insert mode pushes the row", "abcdef\x1b[1;3H\x1b[4hX\x1b[4lY", {"abXYdef"}, 0, 4},
        {"insert mode blanks a wide glyph pushed to the edge",
         "abcd\xE4\xB8\xAD\x1b[1;1H\x1b[4hX",
         {"Xabcd"},
         0,
         1,
         2,
         6},
    });
}

TEST(ScreenBufferTest, ReadsTheRarerMovesAndErases)
{
    // Erasing up to the cursor includes its own cell, so DECSEL 1 at column 2 blanks three cells.
    // The private forms with ? erase just as the plain ones do here. From column 9, CBT goes back
    // to 8, and with a count of 2 on to 0.
    runCases({
        {"CBT", "abcdefghi\x1b[Zx", {"abcdefghx"}, 0, 9, 5, 20},
        {"CBT past two stops", "abcdefghi\x1b[2ZX", {"Xbcdefghi"}, 0, 1, 5, 20},
        {"HPR", "ab\x1b[3aX", {"ab   X"}, 0, 6},
        {"VPR", "ab\x1b[2eX", {"ab", "", "  X"}, 2, 3},
        {"DECSED", "abc\r\ndef\x1b[1;2H\x1b[?J", {"a"}, 0, 1},
        {"DECSEL", "abcdef\x1b[1;3H\x1b[?1K", {"   def"}, 0, 2},
        {"SCOSC and SCORC", "ab\x1b[sxyz\x1b[uQ", {"abQyz"}, 0, 3},
    });
}

TEST(ScreenBufferTest, ErasedAndShiftedCellsTakeThePenBackgroundOnly)
{
    struct Edit {
        const char* input;
        int row; // a cell the edit blanks
        int col;
    };
    // The checked cell is one the edit brings in, not always the one under the cursor: DCH opens a
    // blank at the right end, column 3, and SU opens a new row at the bottom, row 2.
    for (const Edit& edit : {Edit{"\x1b[K", 0, 0}, Edit{"\x1b[P", 0, 3}, Edit{"\x1b[L", 0, 0}, Edit{"\x1b[S", 2, 0},
                             Edit{"\x1b[@", 0, 0}, Edit{"\x1b[X", 0, 0}, Edit{"\x1b[2J", 1, 1}}) {
        ScreenBuffer buffer(3, 4, "Mono", 12, 0);
        // The pen is bold and underlined on blue when the edit runs. The text was printed before
        // that, so a cell with this background can only come from the edit.
        buffer.processOutput("abcd\x1b[1;4;44m\x1b[1;1H"s + edit.input);
        CellAttributes expected;
        // Code 44 is kept in the cell as an indexed colour. A cell does not hold the palette form
        // that SGRStyle uses for the same code.
        expected.backgroundColor = SGRStyle::ColorSpec::indexed(4);
        EXPECT_EQ(buffer.cell(edit.row, edit.col).attributes(), expected) << edit.input;
        EXPECT_EQ(buffer.cellText(edit.row, edit.col), " ") << edit.input;
    }
}

TEST(ScreenBufferTest, PlacesWideCombiningEmojiAndFlagGlyphs)
{
    const std::string zhong = "\xE4\xB8\xAD"; // U+4E2D
    const std::string grin = "\xF0\x9F\x98\x80"; // U+1F600
    const std::string heart = "\xE2\x9D\xA4"; // U+2764
    const std::string de = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"; // D E regional indicators
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    // A ZWJ family of three takes 3 * 2 cells and the joiners none, so x lands in column 6 and the
    // cursor in 7. A wide glyph never straddles the edge: it wraps, or is dropped when autowrap is
    // off. Overwriting one half of it blanks the other, so no half glyph stays behind. In the
    // malformed text 0xE0 cannot be followed by 0x41, so it becomes one U+FFFD and the A is still
    // printed.
    runCases({
        {"CJK takes two cells", zhong + "x", {zhong + "x"}, 0, 3},
        {"emoji takes two cells", grin + "x", {grin + "x"}, 0, 3},
        {"U+2764 takes one", heart + "x", {heart + "x"}, 0, 2},
        {"VS16 joins it", heart + "\xEF\xB8\x8Fx", {heart + "\xEF\xB8\x8Fx"}, 0, 2},
        {"combining acute joins e", "e\xCC\x81x", {"e\xCC\x81x"}, 0, 2},
        {"combining at column 0 is dropped", "\xCC\x81x", {"x"}, 0, 1},
        {"combining joins a glyph that waits to wrap", "0123456789\xCC\x81", {"0123456789\xCC\x81"}, 0, 9},
        // Each visible scalar takes its own cells, as wcwidth sums them.
        {"a flag's indicators take a cell each", de + "x", {de + "x"}, 0, 3},
        {"two flags", de + de, {de + de}, 0, 4},
        {"a ZWJ family takes each person's cells", family + "x", {family + "x"}, 0, 7},
        {"a skin tone takes cells of its own", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDx",
         {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDx"}, 0, 5},
        {"soft hyphen takes a cell",
         "\xC2\xAD"
         "x",
         {"\xC2\xAD"
          "x"},
         0,
         2},
        {"wide at the last column wraps", "012345678" + zhong, {"012345678", zhong}, 1, 2},
        {"wide at the last column without autowrap is dropped", "\x1b[?7l012345678" + zhong, {"012345678"}, 0, 9},
        {"wide at the last column wraps, the last cell kept", "0123456789\x1b[10G" + zhong, {"0123456789", zhong}, 1, 2},
        {"wide filling the last two columns waits", "01234567" + zhong, {"01234567" + zhong}, 0, 9},
        {"then wraps", "01234567" + zhong + "x", {"01234567" + zhong, "x"}, 1, 1},
        {"narrow over the right half blanks the left", zhong + "\x1b[1;2Hx", {" x"}, 0, 2},
        {"narrow over the left half blanks the right", zhong + "\x1b[1;1Hx", {"x"}, 0, 1},
        {"a one-column screen makes wide glyphs narrow", zhong + grin, {grin}, 0, 0, 1, 1},
        {"malformed UTF-8 prints one U+FFFD per broken part",
         "a\xE0\x41\xFF"
         "b",
         {"a\xEF\xBF\xBD"
          "A\xEF\xBF\xBD"
          "b"},
         0,
         5},
        {"C1 controls are ignored",
         "a\xC2\x85"
         "b",
         {"ab"},
         0,
         2},
    });
    // The joiner goes with the person before it.
    ScreenBuffer buffer(2, 10, "Mono", 12, 0);
    buffer.processOutput(family);
    // A wide glyph keeps its text and the width 2 in its left cell. The right one has width 0,
    // which marks it as a continuation.
    EXPECT_EQ(buffer.cell(0, 0).width(), 2u);
    EXPECT_EQ(buffer.cell(0, 1).width(), 0u);
    EXPECT_EQ(buffer.cellText(0, 0), "\xF0\x9F\x91\xA8\xE2\x80\x8D");
    // Two people of two cells each come first, so the third starts at column 4. The joiners moved
    // nothing.
    EXPECT_EQ(buffer.cellText(0, 4), "\xF0\x9F\x91\xA7");
}

TEST(ScreenBufferTest, TranslatesDecLineDrawingAndUKCharsets)
{
    // A charset is applied when a glyph is printed, so switching later does not change cells
    // already written. REP repeats the glyph as it was translated: the lines go on although G0 is
    // back to ASCII by then. SO switches to G1 and SI back to G0, which is why the second q in
    // that case stays a letter.
    runCases({
        {"G0 line drawing", "\x1b(0lqqk\x1b(Bq", {"\u250C\u2500\u2500\u2510q"}, 0, 5},
        {"G1 by SO and SI", "\x1b)0\x0eq\x0fq", {"\u2500q"}, 0, 2},
        {"UK pound sign", "\x1b(A#a", {"\u00A3a"}, 0, 2},
        {"the whole table's ends", "\x1b(0_~", {"\u00A0\u00B7"}, 0, 2},
        {"REP repeats the translated glyph", "\x1b(0q\x1b(B\x1b[2b", {"\u2500\u2500\u2500"}, 0, 3},
        {"ESC 7 and ESC 8 keep the charsets",
         "\x1b(0\x1b"
         "7\x1b(B\x1b"
         "8q",
         {"\u2500"},
         0,
         1},
    });
}

TEST(ScreenBufferTest, ControlsInsideSequencesCancelledAndUnfinishedSequences)
{
    const std::string longString(5000, 't');
    // A control inside a CSI takes effect at once and the sequence goes on. In the first case BS
    // moves from column 3 to 2, then CUU 2 goes from row 3 to row 1, where x is printed. CAN and
    // SUB drop the sequence instead, so what would have been its final is printed as text. An
    // invalid CSI is still read up to its final, or its rest would appear on the screen.
    runCases({
        {"BS inside a CSI acts first", "\x1b[4;4H\x1b[2\bAx", {"", "  x"}, 1, 3},
        {"LF inside a CSI", "ab\x1b[\n2Cx", {"ab", "    x"}, 1, 5},
        {"CAN cancels and the final prints", "\x1b[1\x18mx", {"mx"}, 0, 2},
        {"SUB cancels",
         "\x1b[2\x1a"
         "Cx",
         {"Cx"},
         0,
         2},
        {"ESC cancels and begins the next", "\x1b[1\x1b[2Cx", {"  x"}, 0, 3},
        {"non-ASCII makes a CSI invalid but it is read to its end",
         "\x1b[2\xC3\xA9"
         "Cx",
         {"x"},
         0,
         1},
        {"an intermediate before a parameter is invalid", "\x1b[ 2Cx", {"x"}, 0, 1},
        {"private and unknown sequences change nothing",
         "a\x1b[?1049h\x1b[?2004h\x1b[>c\x1b[=5u\x1b[1;2$pb",
         {"ab"},
         0,
         2},
        {"a marker inside the parameters is ignored", "\x1b[1?2Cx", {"x"}, 0, 1},
        {"OSC to BEL",
         "\x1b]0;title\x07"
         "ab",
         {"ab"},
         0,
         2},
        {"OSC to ST", "\x1b]0;title\x1b\\ab", {"ab"}, 0, 2},
        {"OSC to C1 ST",
         "\x1b]0;title\xC2\x9C"
         "ab",
         {"ab"},
         0,
         2},
        {"DCS cancelled by CAN",
         "\x1bPq#0\x18"
         "ab",
         {"ab"},
         0,
         2},
        {"ESC ends a string and begins a sequence", "\x1b]0;t\x1b[2Cx", {"  x"}, 0, 3},
        {"ESC with a control drops the ESC", "a\x1b\rb", {"b"}, 0, 1},
        {"ESC with non-ASCII drops the ESC", "\x1b\xC3\xA9", {"\xC3\xA9"}, 0, 1},
        {"unknown escapes", "\x1b=\x1b>\x1bHab\x1b(Bc", {"abc"}, 0, 3},
        {"ESC with two intermediates", "\x1b( 0q", {"q"}, 0, 1},
        {"a long unterminated OSC keeps skipping", "\x1b]" + longString + "ab", {}, 0, 0},
        {"an over-long CSI is ignored", "\x1b[" + std::string(5000, '1') + "mx", {"x"}, 0, 1},
    });

    ScreenBuffer bold(2, 10, "Mono", 12, 0);
    // The ESC ends the title string, and the sequence it begins must take full effect, so B is
    // printed in bold.
    bold.processOutput("\x1b]0;t\x1b[1mB");
    EXPECT_TRUE(bold.cell(0, 0).attributes().isBold);
    EXPECT_EQ(bold.rowText(0), "B         ");

    // An over-long CSI keeps no more than its limit of parameters.
    ScreenBuffer bounded(2, 10, "Mono", 12, 0);
    // The sequence below has no final, so whatever the parser collects for it is still held when
    // the memory is measured again.
    const std::size_t before = bounded.memoryUsage();
    bounded.processOutput("\x1b[" + std::string(1'000'000, ';'));
    EXPECT_LT(bounded.memoryUsage(), before + 2 * ScreenBuffer::kMaxSequenceLength);
}

TEST(ScreenBufferTest, AppliesSGR)
{
    using ColorSpec = SGRStyle::ColorSpec;
    struct SGRCase {
        const char* input;
        CellAttributes pen;
    };
    // Starts from default attributes and lets the row change only what it names, so any other flag
    // left in the pen makes the comparison fail.
    const auto attrs = [](auto&& edit) {
        CellAttributes a;
        edit(a);
        return a;
    };
    // Basic colours end up in the pen as indexed ones: 31 as index 1 and 102 as index 10. Code 58
    // takes its colour along although the pen stores none, so in "58;5;3;2" the 3 does not set
    // italic and only the 2 acts, as dim. A sequence with the > marker is not SGR and leaves the
    // pen alone.
    const SGRCase cases[] = {
        {"\x1b[1;2m\x1b[22m", {}},
        {"\x1b[4m\x1b[4:0m", {}},
        {"\x1b[4:3m", attrs([](CellAttributes& a) { a.isUnderline = true; })},
        {"\x1b[21m", attrs([](CellAttributes& a) {
             a.isUnderline = true;
             a.isDoubleUnderline = true;
         })},
        {"\x1b[38;5;196;1m", attrs([](CellAttributes& a) {
             a.foregroundColor = ColorSpec::indexed(196);
             a.isBold = true;
         })},
        {"\x1b[31;102m", attrs([](CellAttributes& a) {
             a.foregroundColor = ColorSpec::indexed(1);
             a.backgroundColor = ColorSpec::indexed(10);
         })},
        {"\x1b[48:2::1:2:3;3;7;9m", attrs([](CellAttributes& a) {
             a.backgroundColor = ColorSpec::rgb(1, 2, 3);
             a.isItalic = a.isInverse = a.isStrikethrough = true;
         })},
        {"\x1b[31m\x1b[38;5m", attrs([](CellAttributes& a) { a.foregroundColor = ColorSpec::indexed(1); })},
        {"\x1b[58;5;3;2m", attrs([](CellAttributes& a) { a.isDim = true; })},
        {"\x1b[1;5;8m\x1b[m", {}},
        {"\x1b[1m\x1b[>4;1m", attrs([](CellAttributes& a) { a.isBold = true; })},
        {"\x1b[1;99999999999999999999m", attrs([](CellAttributes& a) { a.isBold = true; })},
    };
    for (const SGRCase& c : cases) {
        ScreenBuffer buffer(1, 4, "Mono", 12, 0);
        buffer.processOutput(c.input);
        EXPECT_EQ(buffer.pen(), c.pen) << testing::PrintToString(c.input);
        // The pen and the printed cell are checked apart, since packing the attributes into a cell
        // could lose one that the pen still has.
        buffer.processOutput("x");
        EXPECT_EQ(buffer.cell(0, 0).attributes(), c.pen) << testing::PrintToString(c.input);
    }
}

TEST(ScreenBufferTest, ModesAndResets)
{
    ScreenBuffer buffer(3, 5, "Mono", 12, 0);
    // Moves each state that the soft reset is checked for away from its default: cursor, autowrap,
    // insert mode, region, pen and charset.
    buffer.processOutput("\x1b[?25l\x1b[?7l\x1b[4h\x1b[2;3r\x1b[31m\x1b(0");
    EXPECT_FALSE(buffer.cursorVisible());
    EXPECT_FALSE(buffer.isAutowrap());
    EXPECT_TRUE(buffer.isInsertMode());
    buffer.processOutput("qq\x1b[!p");
    EXPECT_TRUE(buffer.cursorVisible());
    EXPECT_TRUE(buffer.isAutowrap());
    EXPECT_FALSE(buffer.isInsertMode());
    EXPECT_EQ(buffer.scrollTop(), 0);
    EXPECT_EQ(buffer.scrollBottom(), 2);
    EXPECT_EQ(buffer.pen(), CellAttributes());
    EXPECT_EQ(buffer.cursorCol(), 2); // the soft reset leaves the cursor and the cells
    // Printed as a plain q, so the reset also brought G0 back to ASCII. The two line glyphs
    // written before it stay.
    buffer.processOutput("q");
    EXPECT_EQ(screen(buffer), (std::vector<std::string>{"\u2500\u2500q"}));
}

// A cursor-position request is answered with the position the text before
// it left, in order, however the output was cut.
TEST(ScreenBufferTest, AnswersRequestsInOrderAsOfTheTextBefore)
{
    ScreenBuffer buffer(5, 10, "Mono", 12, 0);
    std::string replies;
    // The first reply says column 3 because only "ab" was printed by then; the c comes after the
    // request. The private position request and the secondary attributes request get no reply, so
    // only four come back.
    buffer.processOutput("ab\x1b[6nc\x1b[3;5H\x1b[6n\x1b[5n\x1b[?6n\x1b[c\x1b[>c", &replies);
    EXPECT_EQ(replies, "\x1b[1;3R\x1b[3;5R\x1b[0n\x1b[?62;22c");

    replies.clear();
    // The cursor goes home at once, but the cut request is answered only when its final arrives in
    // the next call.
    buffer.processOutput("\x1b[H\x1b[", &replies);
    EXPECT_EQ(replies, "");
    buffer.processOutput("6n", &replies);
    EXPECT_EQ(replies, "\x1b[1;1R");

    // A flood of requests does not grow the replies without bound.
    std::string flood;
    // A reply here takes 6 bytes, so 10000 of them would make 60000 bytes without the bound.
    for (int i = 0; i < 10000; ++i)
        flood += "\x1b[6n";
    replies.clear();
    buffer.processOutput(flood, &replies);
    EXPECT_LE(replies.size(), ScreenBuffer::kMaxReplyBytes);
}

// Any cut of the output gives the grid one read gives: at every byte into
// two reads, and byte by byte.
TEST(ScreenBufferTest, GivesTheSameGridHoweverTheOutputIsSplit)
{
    // These streams put cuts inside UTF-8 characters, parameters, strings and a pending wrap. Some
    // escapes are octal because those end after three digits: "\0337" is ESC and then 7, while a
    // hex escape would go on to take any hex digit that follows.
    const std::string streams[] = {
        "\x1b[1;31mred\x1b[0m plain\r\n\x1b[38;5;208;48;2;1;2;3mx\x1b[m",
        "\x1b[2;4r\x1b[3;1Hab\nc\x1bM\x1b[2L\x1b[1M\x1b[r\x1b[5;3H\x1b[2@\x1b[P\x1b[3X",
        "e\xCC\x81\xE4\xB8\xAD\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 ok",
        "\x1b(0lqk\x1b)A\x0e#\x0f#\x1b(B",
        "\x1b]0;title\aa\x1b]2;t\x1b\\b\x1b]2;t\u009Cc\x1bP1$q\030d",
        "\x1b[1\x08\x18m\x1b[2\n\x1b[3C\x1b[?25l\x1b[?7l0123456789abc",
        "x\x1b[20b\x1b#8\x1b[2J\0337\x1b[3;3H\0338y\033c",
        "\xE0\x41\xF0\x9F\x98\xC3\xA9\xFF\xC2",
        "0123456789\xE4\xB8\xAD\r\n\tz\x1b[Z\x1b[2I!",
    };
    for (const std::string& stream : streams) {
        ScreenBuffer whole(4, 10, "Mono", 12, 10);
        whole.processOutput(stream);
        const std::string expected = fuzz::screenFingerprint(whole);
        // Starting at 1 and stopping before the size keeps both parts non-empty, so the state
        // really has to survive from one call to the next.
        for (std::size_t cut = 1; cut < stream.size(); ++cut) {
            ScreenBuffer split(4, 10, "Mono", 12, 10);
            split.processOutput(std::string_view(stream).substr(0, cut));
            split.processOutput(std::string_view(stream).substr(cut));
            EXPECT_EQ(fuzz::screenFingerprint(split), expected)
                << "cut at " << cut << " of " << testing::PrintToString(stream);
        }
        EXPECT_EQ(fuzz::screenBufferViolation("\x05"s + stream), "") << testing::PrintToString(stream);
    }
}

TEST(ScreenBufferTest, ResizingKeepsTheTopLeftAndStaysSound)
{
    ScreenBuffer buffer(3, 80, "Mono", 12, 10);
    // The wide glyph covers columns 39 and 40. Cut to 40 columns, the row keeps only its left
    // half, which must become a blank. The cursor moves from column 69 to the last one, 39.
    buffer.processOutput(std::string(39, 'a') + "\xE4\xB8\xAD" + "bc\r\nsecond\x1b[3;70H");
    buffer.resize(3, 40);
    EXPECT_EQ(buffer.rowText(0), std::string(39, 'a') + " ");
    EXPECT_EQ(buffer.rowText(1).substr(0, 6), "second");
    EXPECT_EQ(buffer.cursorCol(), 39);
    EXPECT_EQ(fuzz::gridViolation(buffer), "");

    // A resize to zero or less is ignored as a whole, the valid dimension included, so the size
    // stays 3 by 40.
    buffer.resize(0, 10);
    buffer.resize(10, -1);
    EXPECT_EQ(buffer.rows(), 3);
    EXPECT_EQ(buffer.cols(), 40);

    // Down to one cell and back, writing everything in between.
    buffer.resize(1, 1);
    // On a single cell wide glyphs must turn narrow, and inserts, tabs and scrolls have no room to
    // work in. The region request names a bottom above its top.
    buffer.processOutput("ab\xE4\xB8\xAD\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\te\xCC\x81\x1b[5@\x1b[3L\x1b[2;1r\x1b[9S\n");
    EXPECT_EQ(fuzz::gridViolation(buffer), "");
    buffer.resize(24, 80);
    // Writes to the last cell of the grown screen and then wraps, which scrolls it. Storage left
    // at the old size would show here.
    buffer.processOutput("\x1b[24;80Hxy");
    EXPECT_EQ(fuzz::gridViolation(buffer), "");
    EXPECT_EQ(buffer.scrollBottom(), 23);

    // The constructor clamps sizes into range, where resize ignores bad ones: -4 columns become 1.
    ScreenBuffer huge(100000, -4, "Mono", 12, 100000);
    EXPECT_EQ(huge.rows(), ScreenBuffer::kMaxRows);
    EXPECT_EQ(huge.cols(), 1);
    EXPECT_EQ(huge.scrollbackLimit(), ScreenBuffer::kMaxScrollbackLimit);
}

// Characters built of several scalars share one table, which is collected
// so that a stream of ever new combinations keeps memory bounded.
TEST(ScreenBufferTest, TheCharacterTableStaysBounded)
{
    ScreenBuffer buffer(2, 4, "Mono", 12, 5);
    std::string stream;
    // There are 111 marks for each place, so 111 * 111 = 12321 different characters. The screen
    // and scrollback have 2 * 4 + 5 * 4 = 28 cells, so nearly all of them are out of use and can
    // be collected.
    for (char32_t mark = 0x300; mark < 0x36F; ++mark) {
        for (char32_t second = 0x300; second < 0x36F; ++second) {
            stream += 'a';
            Unicode::appendUtf8(stream, mark);
            Unicode::appendUtf8(stream, second);
        }
    }
    buffer.processOutput(stream);
    EXPECT_LE(buffer.clusterTableSize(), 4096u);
    EXPECT_EQ(fuzz::gridViolation(buffer), "");

    // An endless run of marks stays one bounded character.
    std::string marks = "\r\ny";
    // A thousand marks of two bytes would make a cell text of 2001 bytes. The checks below want
    // the y and its first mark kept and the surplus dropped.
    for (int i = 0; i < 1000; ++i)
        marks += "\xCC\x81";
    buffer.processOutput(marks);
    const std::string y = buffer.cellText(buffer.cursorRow(), 0);
    EXPECT_EQ(y.substr(0, 3), "y\xCC\x81");
    EXPECT_LE(y.size(), ScreenBuffer::kMaxClusterBytes);
}

TEST(ScreenBufferTest, CellsArePacked)
{
    EXPECT_LE(sizeof(ScreenCell), 16u);
    const CellAttributes::Packed packed = CellAttributes::fromPen(SGRStyle()).pack();
    EXPECT_EQ(ScreenCell(U'a', 1, packed).attributes(), CellAttributes());
    // A full RGB colour, the highest index and several flags at once show whether packed fields
    // overlap. The cell made from these also holds the highest Unicode scalar, 0x10FFFF, next to a
    // width of 2.
    CellAttributes all;
    all.foregroundColor = SGRStyle::ColorSpec::rgb(255, 0, 7);
    all.backgroundColor = SGRStyle::ColorSpec::indexed(255);
    all.isBold = all.isDim = all.isItalic = all.isUnderline = all.isStrikethrough = all.isInverse = true;
    const ScreenCell cell(0x10FFFF, 2, all.pack());
    EXPECT_EQ(cell.attributes(), all);
    EXPECT_EQ(cell.scalar(), 0x10FFFFu);
    EXPECT_EQ(cell.width(), 2u);
}

// The grid takes clean extended colours on a shortcut; every combination of
// codes must still leave the pen the shared reader leaves.
TEST(ScreenBufferTest, ReadsSGRAsTheSharedReaderDoes)
{
    // The tokens mix colour starters, modes, values on both sides of the 255 limit and codes with
    // a meaning of their own. Combining them gives whole, short and broken colours in all
    // positions.
    const std::string tokens[] = {"", "0", "1", "38", "48", "5", "2", "255", "256", "58", "4", "22", "39", "3:1"};
    std::vector<std::string> texts = {""};
    // Each round adds one token to the texts of the round before, which are found by their number
    // of groups. The empty start text counts as one group and is extended too, so the rounds add
    // 14, 210, 2940 and 41160 texts, and with the first that makes 44325.
    for (int length = 1; length <= 4; ++length) {
        std::vector<std::string> longer;
        for (const std::string& text : texts) {
            if (static_cast<int>(std::count(text.begin(), text.end(), ';')) + 1 != length - 1 && length > 1)
                continue;
            for (const std::string& token : tokens) {
                std::string next = length == 1 ? std::string() : text + ';';
                next += token;
                longer.push_back(std::move(next));
            }
        }
        // Inserted only after the loop over texts is done, as growing the vector during it would
        // invalidate its iterators.
        texts.insert(texts.end(), longer.begin(), longer.end());
    }
    ScreenBuffer buffer(1, 1, "Mono", 12, 0);
    SGR::ParameterList scratch;
    for (const std::string& text : texts) {
        SGRStyle expected;
        // Both sides start from bold, red on green, so a reset that was missed or a colour wrongly
        // kept makes a difference. On a default pen it could pass unseen.
        SGR::applyToPen(expected, "1;31;42", scratch);
        SGR::applyToPen(expected, text, scratch);
        // The leading 0 clears what the previous text left, because all texts share this one
        // buffer.
        buffer.processOutput("\x1b[0;1;31;42m\x1b[" + text + "m");
        ASSERT_EQ(buffer.pen(), CellAttributes::fromPen(expected)) << text;
    }
    // Guards the generator: if its filter ever dropped too much, the loop above would pass while
    // checking next to nothing.
    EXPECT_GT(texts.size(), 10000u);
}
