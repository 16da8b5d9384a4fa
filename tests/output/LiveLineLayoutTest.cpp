/*
 * Checks how the line still being edited is laid out: how many columns it gets, how its text is
 * cut into rows, which cell the cursor falls in, and when line and cursor show at all. The small
 * functions are tested on their own, then again through `liveCurrentLine`, which takes all inputs
 * in one struct and must give the same rows and cursor cell. Rows are tested in two forms, a
 * vector cut up front and `LiveRows`, which cuts on reading and depends on its source line staying
 * unchanged. Each test builds its own lines, so nothing is shared between tests.
 */
#include "output/LiveLineLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace vantile;
using namespace vantile::LiveLineLayout;

namespace {

// Width and height are different whole numbers, so every expected product is exact and a mix-up of
// the two axes shows as a wrong number.
constexpr double kW = 8; // cell width
constexpr double kH = 17; // row height

// The output width that gives `n` columns: n whole cells after the 20-point inset.
double widthFor(int n)
{
    // The 3 spare points are less than a cell and must be rounded away: for n = 4 the width is 55,
    // and (55 - 20) / 8 = 4.375 gives 4 columns.
    return 20 + kW * n + 3;
}

StyledText plain(const std::string& text)
{
    StyledText line;
    line.append(text, TextStyle{});
    return line;
}

std::vector<std::string> texts(const std::vector<StyledText>& rows)
{
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.text());
    return out;
}

// `LiveRows` is read by index, since each access may cut that row. The text is copied out, so the
// result doesn't depend on the rows afterwards.
std::vector<std::string> texts(const LiveRows& rows)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        out.push_back(rows[i].text());
    return out;
}

} // namespace

TEST(LiveLineLayout, DisplayColumns)
{
    // NaN fails every ordered comparison, so a plain "width <= inset" test would let it through
    // into the division. It has to end up as an unknown width.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double width;
        double cellWidth;
        int terminalCols;
        // Three steps give this value: divide and round down, cap at the shell's width, raise to
        // one. 87.9 / 8 = 10.98 gives 10; 88 / 8 = 11 is capped to 10 by a ten-column shell; 1 / 8
        // gives 0, which becomes 1.
        int expected;
    } cases[] = {
        // Width not known yet: the shell's width, at least one.
        {0, kW, 80, 80},
        {20, kW, 80, 80},
        {-40, kW, 3, 3},
        {0, kW, 1, 1},
        {0, kW, 0, 1},
        {0, kW, -7, 1},
        {nan, kW, 80, 80},
        // Known: whole cells after the inset, at most the shell's width, at
        // least one; a line of exactly the shell's width is one row.
        {20 + 80, kW, 80, 10},
        {20 + 87.9, kW, 80, 10},
        {20 + 88, kW, 80, 11},
        {20 + 88, kW, 10, 10},
        {20 + 8 * 56 + 7, kW, 56, 56},
        {20 + 9, kW, 80, 1},
        {20 + 1, kW, 80, 1},
        // A cell narrower than a point counts as one point.
        {20 + 100, 0.25, 200, 100},
        {20 + 100, 0, 80, 80},
    };
    for (const auto& c : cases)
        EXPECT_EQ(liveDisplayColumns(c.width, c.cellWidth, c.terminalCols), c.expected)
            << "width " << c.width << " cell " << c.cellWidth << " cols " << c.terminalCols;
}

// The wrap, the cursor's cell and the cursor's x, together, as the view asks for them.
TEST(LiveLineLayout, WrapAndCursorTable)
{
    // Three bytes and two code points but a single cell, so counting bytes or code points instead
    // of cells would wrap too early.
    const std::string e = "e\xCC\x81"; // e + combining acute: one character
    // Three people of two cells each, with joiners that take none: six cells. At four columns the
    // cut falls after the second joiner, so the third person starts the next row.
    const std::string family =
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // ZWJ sequence
    const struct {
        const char* name;
        std::string text;
        double width;
        int terminalCols;
        // Counted in cells from the start of the line, not of a wrapped row. With n columns the
        // cell is column % n, and the row is `row` + column / n: column 5, row 1 and n = 4 give
        // cell 1 of row 2. Negative values become 0 first.
        int column;
        int row;
        // A line that fits is kept whole, newline included. Once it has to be cut, newlines end
        // rows and are dropped, and a last row that comes out exactly full is followed by an empty
        // one. So "abcd" at four columns is one row, but "abcdefgh" is three.
        std::vector<std::string> rows;
        CursorCell cell;
        double xCells; // the cursor's x in cells
        // Can exceed the number of text rows: "abcd" at four columns with the cursor at column 4
        // has one row of text, but the cursor stands on the row below, so the height is two rows.
        int heightRows;
    } cases[] = {
        {"n+1 characters", "abcde", widthFor(4), 80, 5, 0, {"abcd", "e"}, {1, 1}, 1, 2},
        {"exactly n stays one row", "abcd", widthFor(4), 80, 2, 0, {"abcd"}, {2, 0}, 2, 1},
        {"exactly n, cursor past the end goes one row down", "abcd", widthFor(4), 80, 4, 0, {"abcd"}, {0, 1}, 0, 2},
        {"exactly 2n gives an empty third row", "abcdefgh", widthFor(4), 80, 8, 0, {"abcd", "efgh", ""}, {0, 2}, 0, 3},
        {"newline within n stays in the one row", "ab\ncd", widthFor(8), 80, 1, 0, {"ab\ncd"}, {1, 0}, 1, 1},
        {"newline beyond n cuts and is dropped", "ab\ncdefg", widthFor(4), 80, 1, 0, {"ab", "cdef", "g"}, {1, 0}, 1, 3},
        {"newline right after a full row leaves an empty row",
         "abcd\nef",
         widthFor(4),
         80,
         0,
         0,
         {"abcd", "", "ef"},
         {0, 0},
         0,
         3},
        {"CR LF is one newline", "ab\r\ncdefg", widthFor(4), 80, 0, 0, {"ab", "cdef", "g"}, {0, 0}, 0, 3},
        // The session counts its cursor in cells: a wide character two, a
        // combining mark none.
        {"wide characters before the cursor",
         "\xE6\x97\xA5\xE6\x9C\xAC"
         "abc",
         widthFor(10),
         80,
         5,
         0,
         {"\xE6\x97\xA5\xE6\x9C\xAC"
          "abc"},
         {5, 0},
         5,
         1},
        {"wide characters wrap by cells",
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC",
         widthFor(4),
         80,
         6,
         0,
         {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE8\xAA\x9E\xE6\x97\xA5", "\xE6\x9C\xAC"},
         {2, 1},
         2,
         3},
        {"a wide character that does not fit goes whole to the next row",
         "abc\xE6\x97\xA5x",
         widthFor(4),
         80,
         3,
         0,
         {"abc", "\xE6\x97\xA5x"},
         {3, 0},
         3,
         2},
        {"the shell's own padding before a wide character keeps its rows",
         "\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E\xE6\x97\xA5 \xE6\x9C\xAC",
         widthFor(10),
         5,
         2,
         2,
         {"\xE6\x97\xA5\xE6\x9C\xAC ", "\xE8\xAA\x9E\xE6\x97\xA5 ", "\xE6\x9C\xAC"},
         {2, 2},
         2,
         3},
        {"a full row of wide characters stays one row",
         "\xE6\x97\xA5\xE6\x9C\xAC",
         widthFor(4),
         80,
         2,
         0,
         {"\xE6\x97\xA5\xE6\x9C\xAC"},
         {2, 0},
         2,
         1},
        {"combining marks take no cell",
         "a" + e + e + e + e,
         widthFor(4),
         80,
         5,
         0,
         {"a" + e + e + e, e},
         {1, 1},
         1,
         2},
        {"an emoji sequence takes each person's cells",
         family + "a",
         widthFor(4),
         80,
         2,
         0,
         {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D", "\xF0\x9F\x91\xA7"
                                                                           "a"},
         {2, 0},
         2,
         2},
        {"a mark before the cursor", e + "x" + e, widthFor(4), 80, 2, 0, {e + "x" + e}, {2, 0}, 2, 1},
        {"negative cursor values count as 0", "abcde", widthFor(4), 80, -5, -2, {"abcd", "e"}, {0, 0}, 0, 2},
        {"negative column keeps the row", "abcde", widthFor(4), 80, -1, 1, {"abcd", "e"}, {0, 1}, 0, 2},
        {"the session's row adds to the wrapped row",
         "abcdefghij",
         widthFor(4),
         80,
         5,
         1,
         {"abcd", "efgh", "ij"},
         {1, 2},
         1,
         3},
        {"cursor past its row's text counts one cell per column",
         "abcde",
         widthFor(4),
         80,
         7,
         0,
         {"abcd", "e"},
         {3, 1},
         3,
         2},
        // A line holding a TAB goes by cells: the TAB to the next multiple of
        // 8, never past the row's last cell (the second moves nothing), the
        // cursor at its cell.
        {"a tab line wraps by cells", "ab\tc\tdefg", widthFor(10), 80, 13, 0, {"ab\tc\td", "efg"}, {3, 1}, 3, 2},
        {"the cursor after a tab", "\xE6\x97\xA5\tx", widthFor(20), 80, 9, 0, {"\xE6\x97\xA5\tx"}, {9, 0}, 9, 1},
        {"width unknown: the shell's columns", "abcdef", 0, 4, 6, 0, {"abcd", "ef"}, {2, 1}, 2, 2},
        {"width unknown, one column: one per row", "abc", 0, 1, 1, 0, {"a", "b", "c", ""}, {0, 1}, 0, 4},
        {"the shell narrower than the pane wraps at the shell's width",
         "abcdef",
         widthFor(10),
         4,
         6,
         0,
         {"abcd", "ef"},
         {2, 1},
         2,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StyledText line = plain(c.text);
        // The column count comes from the same inputs that `liveCurrentLine` gets below, so the
        // direct calls and the combined one have to agree on every case.
        const int n = liveDisplayColumns(c.width, kW, c.terminalCols);
        EXPECT_EQ(texts(wordWrappedCurrentLineRows(line, n)), c.rows);
        EXPECT_EQ(liveCursorPosition(c.column, c.row, n), c.cell);

        LiveLineInputs in;
        // The inputs hold a pointer, so the line has to be a named object that outlives the call,
        // not a temporary.
        in.line = &line;
        in.pendingCursorColumn = c.column;
        in.pendingCursorRow = c.row;
        in.isActive = true;
        in.isTerminalFocused = true;
        in.outputViewportWidth = c.width;
        in.terminalCols = c.terminalCols;
        in.cellWidth = kW;
        in.cellHeight = kH;
        const auto live = liveCurrentLine(in);
        ASSERT_TRUE(live.has_value());
        EXPECT_EQ(texts(live->rows), c.rows);
        ASSERT_TRUE(live->cursor.has_value());
        EXPECT_EQ(live->cursor->cell, c.cell);
        EXPECT_DOUBLE_EQ(live->cursor->origin.x(), c.xCells * kW);
        // The origin is measured from the top left of the live line, not of the viewport: cell 1
        // of row 2 lies at x = 8, y = 34.
        EXPECT_DOUBLE_EQ(live->cursor->origin.y(), c.cell.row * kH);
        EXPECT_DOUBLE_EQ(live->height, c.heightRows * kH);
    }
}

TEST(LiveLineLayout, RowsAreByteExactSlicesForAnyText)
{
    // Malformed UTF-8 and stray bytes never lose or duplicate text: the rows
    // and the dropped newlines add up to the line.
    const std::string inputs[] = {"\xFF\xFE"
                                  "abc\n\xE6\x97"
                                  "d\xF0\x9F\x91",
                                  std::string(50, '\n'),
                                  "a\rb\r\nc\x0B"
                                  "d\x0C"
                                  "e\xC2\x85"
                                  "f\xE2\x80\xA8g",
                                  ""};
    for (const auto& text : inputs) {
        // Narrow widths force cuts next to and between the bytes of broken sequences, where a byte
        // could most easily be lost or repeated.
        for (int n = 1; n <= 6; ++n) {
            // Ranges are byte offsets with the end excluded. "ab\ncdefg" at four columns gives
            // 0-2, 3-7 and 7-8: the gap of one is the dropped newline, and a plain wrap leaves no
            // gap.
            const auto ranges = wrappedRowRanges(text, n);
            // There must be at least one range, as front() and back() are undefined on an empty
            // vector.
            ASSERT_FALSE(ranges.empty());
            EXPECT_EQ(ranges.front().begin, 0u);
            EXPECT_EQ(ranges.back().end, text.size());
            for (std::size_t i = 0; i < ranges.size(); ++i) {
                EXPECT_LE(ranges[i].begin, ranges[i].end);
                if (i > 0) {
                    EXPECT_GE(ranges[i].begin, ranges[i - 1].end);
                    // Three bytes is the longest newline form, the UTF-8 line separator U+2028; CR
                    // LF and U+0085 take two. The offsets are unsigned, so overlapping ranges
                    // would wrap round to a huge gap and fail here too.
                    EXPECT_LE(ranges[i].begin - ranges[i - 1].end, 3u) << "only a newline lies between rows";
                }
            }
        }
    }
    // Every newline form the platform knows cuts a long line.
    EXPECT_EQ(texts(wordWrappedCurrentLineRows(plain(inputs[2]), 3)),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
}

TEST(LiveLineLayout, RowsKeepTheStylesOfTheirSlices)
{
    StyledText line;
    // The font belongs to the line and not to a run, so cutting has to copy it to each row
    // separately from the styles.
    line.setFont("Menlo", 13);
    TextStyle red;
    red.foreground = Color::rgb8(255, 0, 0);
    TextStyle bold;
    bold.strong = true;
    line.append("$ ", red);
    // Three columns cut this run in two: its "l" ends the first row and its "sx" begins the
    // second, and both parts must stay bold.
    line.append("lsx", bold);
    line.append("yz", TextStyle{});
    const auto rows = wordWrappedCurrentLineRows(line, 3);
    ASSERT_EQ(texts(rows), (std::vector<std::string>{"$ l", "sxy", "z"}));
    for (const auto& row : rows)
        EXPECT_EQ(row.font(), line.font());
    ASSERT_EQ(rows[0].runs().size(), 2u);
    EXPECT_EQ(rows[0].runs()[0].style, red);
    EXPECT_EQ(rows[0].runText(rows[0].runs()[0]), "$ ");
    EXPECT_EQ(rows[0].runs()[1].style, bold);
    ASSERT_EQ(rows[1].runs().size(), 2u);
    EXPECT_EQ(rows[1].runText(rows[1].runs()[0]), "sx");
    EXPECT_EQ(rows[1].runs()[1].style, TextStyle{});
    ASSERT_EQ(rows[2].runs().size(), 1u);
    // A line that fits is handed on untouched.
    const auto one = wordWrappedCurrentLineRows(line, 7);
    ASSERT_EQ(one.size(), 1u);
    // Seven cells in seven columns need no cut, so text, runs and font all have to compare equal
    // to the source.
    EXPECT_EQ(one[0], line);

    // Every cell in its own style, runs of one to three cells: each row
    // holds its own cells' styles.
    StyledText dense;
    const TextStyle styles[] = {red, bold, TextStyle{}};
    std::vector<TextStyle> cellStyles;
    for (int i = 0; i < 60; ++i) {
        // The length goes with the style: one red cell, two bold, three plain, so neighbouring
        // runs never share a style. That pattern repeats every 6 cells and rows are 7 wide, so
        // successive rows start one cell further into it and cuts fall at every offset. The text
        // is ASCII, so run lengths in bytes are also cell counts.
        const int length = 1 + i % 3;
        dense.append(std::string(std::size_t(length), char('a' + i % 26)), styles[i % 3]);
        cellStyles.insert(cellStyles.end(), std::size_t(length), styles[i % 3]);
    }
    // Runs on across the rows instead of restarting, so a lost or repeated cell shifts every later
    // comparison.
    std::size_t cell = 0;
    for (const StyledText& row : wordWrappedCurrentLineRows(dense, 7)) {
        for (const StyledRun& run : row.runs())
            for (std::size_t k = 0; k < run.length; ++k)
                EXPECT_EQ(run.style, cellStyles[cell++]) << "cell " << cell;
    }
    // The loop checks only the cells it meets. This catches rows that end early: 60 runs hold 120
    // cells, and all must have been seen.
    EXPECT_EQ(cell, cellStyles.size());
}

// The view cuts only the rows it reads; whichever it reads, in any order,
// are the rows the whole line wraps into, with their styles.
TEST(LiveLineLayout, RowsCutWhenReadAreTheWrappedRows)
{
    const TextStyle red{.foreground = Color::rgb8(255, 0, 0)};
    const TextStyle bold{.strong = true};
    // Styles change every three bytes, whatever character lies there: i = 0 is red, 3 bold, 6 red.
    // In the line with wide characters, this splits the combining accent's two bytes between two
    // runs, so cutting has to work on the text as a whole and not run by run.
    const auto styled = [&](const std::string& text) {
        StyledText line;
        for (std::size_t i = 0; i < text.size(); i += 3)
            line.append(text.substr(i, 3), i % 2 == 0 ? red : bold);
        return line;
    };
    std::string ascii;
    for (int i = 0; i < 300; ++i)
        ascii.push_back(char('!' + i % 90));
    const StyledText lines[] = {
        styled("ls"),
        styled(ascii),
        styled(ascii.substr(0, 280)), // a whole number of rows: an empty last one
        styled("ab\tcd\tef" + ascii.substr(0, 40)),
        styled("\xE6\x97\xA5\xE6\x9C\xAC e\xCC\x81 " + ascii.substr(0, 50) + "\nnext"),
    };
    for (const StyledText& line : lines) {
        SCOPED_TRACE(line.text());
        // 280 divides by all three widths, so the shortened line ends in the empty row each time.
        // "ls" is cut at one column and fits in the other two.
        for (int columns : {1, 7, 40}) {
            const std::vector<StyledText> expected = wordWrappedCurrentLineRows(line, columns);
            const LiveRows rows(line, columns);
            // Has to hold before the loop, which uses indexes from `rows` to read `expected`.
            ASSERT_EQ(rows.size(), expected.size());
            // From the end, as the view paints a long line first.
            for (std::size_t i = rows.size(); i-- > 0;)
                EXPECT_EQ(rows[i], expected[i]) << "row " << i << " of " << columns;
            // A second pass, now forwards, over rows that were already read once: reading again
            // must not change them.
            EXPECT_EQ(texts(rows), texts(expected));
        }
    }

    // Rows read after their line changed show nothing rather than what the
    // old ranges cut from the new text.
    StyledText line = styled(ascii);
    // Refers to `line` instead of copying its text, which is why the assignment below affects it.
    const LiveRows rows(line, 7);
    EXPECT_EQ(rows[0].text(), ascii.substr(0, 7));
    line = styled("short");
    // Row 1 was not read before the change. Its old range, bytes 7 to 14, lies beyond the five
    // bytes of the new text, so cutting it blindly would read out of bounds.
    EXPECT_TRUE(rows[1].empty());
}

// An empty line shows only while the pane is active and focused, the shell runs and the cursor is
// visible. A line with text always shows; its cursor needs an active pane and a visible cursor,
// and is drawn only with focus. Whether the shell runs matters only to the empty line.
TEST(LiveLineLayout, CursorPresenceAndShapeOnTheLiveLine)
{
    const StyledText empty;
    const StyledText text = plain("ls");
    const struct {
        const char* name;
        const StyledText* line;
        bool isActive, isFocused, isRunning, isCursorVisible;
        bool shown; // the live line takes room
        bool hasCursor;
        // Separate from `hasCursor`: an unfocused pane still reports where the cursor stands, but
        // marks it as not drawn.
        bool cursorVisible;
    } cases[] = {
        {"empty, all four hold", &empty, true, true, true, true, true, true, true},
        {"empty, inactive", &empty, false, true, true, true, false, false, false},
        {"empty, unfocused", &empty, true, false, true, true, false, false, false},
        {"empty, shell ended", &empty, true, true, false, true, false, false, false},
        {"empty, cursor hidden", &empty, true, true, true, false, false, false, false},
        {"text, active and focused", &text, true, true, true, true, true, true, true},
        {"text, shell ended still draws", &text, true, true, false, true, true, true, true},
        {"text, inactive draws none", &text, false, true, true, true, true, false, false},
        {"text, unfocused keeps the place, transparent", &text, true, false, true, true, true, true, false},
        {"text, cursor hidden", &text, true, true, true, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LiveLineInputs in;
        in.line = c.line;
        in.pendingCursorColumn = 5; // ignored on an empty line
        in.cursorStyle = 4;
        in.isActive = c.isActive;
        in.isTerminalFocused = c.isFocused;
        in.isRunning = c.isRunning;
        in.isCursorVisible = c.isCursorVisible;
        in.outputViewportWidth = widthFor(20);
        in.cellWidth = kW;
        in.cellHeight = kH;
        const auto live = liveCurrentLine(in);
        ASSERT_EQ(live.has_value(), c.shown);
        if (!live)
            continue;
        // One row in either case: an empty line that shows still takes a full row, as the cursor
        // needs a place.
        EXPECT_DOUBLE_EQ(live->height, kH);
        ASSERT_EQ(live->cursor.has_value(), c.hasCursor);
        if (!live->cursor)
            continue;
        EXPECT_EQ(live->cursor->drawing.isVisible, c.cursorVisible);
        // The rectangle holds only the cursor's shape within its cell; its place is in `origin`,
        // so the two are checked apart.
        EXPECT_EQ(live->cursor->drawing.rect, TerminalCursor::cursorRect(4, kW, kH));
        const double x = c.line->empty() ? 0 : 5 * kW; // "ls" then three cells past its end
        EXPECT_DOUBLE_EQ(live->cursor->origin.x(), x);
    }
}

TEST(LiveLineLayout, HugeCursorValuesStayInRange)
{
    // At one column the whole column value turns into rows, and adding the row would overflow an
    // int, which is undefined. The sum has to stop at the largest int.
    EXPECT_EQ(liveCursorPosition(std::numeric_limits<int>::max(), std::numeric_limits<int>::max(), 1).row,
              std::numeric_limits<int>::max());
    // Zero columns count as one, which avoids a division by zero: the remainder is 0 and the
    // quotient is the full column value.
    EXPECT_EQ(liveCursorPosition(std::numeric_limits<int>::max(), 0, 0),
              (CursorCell{0, std::numeric_limits<int>::max()}));
    const StyledText line = plain("abc");
    LiveLineInputs in;
    in.line = &line;
    in.pendingCursorRow = 1'000'000;
    // Without an active pane there would be no cursor, and the height check below would say
    // nothing about the cursor's row.
    in.isActive = true;
    in.outputViewportWidth = widthFor(10);
    in.cellWidth = kW;
    in.cellHeight = kH;
    // A cursor far below the text takes no room.
    EXPECT_DOUBLE_EQ(liveCurrentLine(in)->height, kH);
}
