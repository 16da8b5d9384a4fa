/*
 * Runs tables of inputs and expected results through the functions that decide how terminal output
 * is laid out: which rows and layers show, which lines are dimmed or padded, how lines wrap and
 * which cells an edit repaints. Most of the arithmetic is in cells, not bytes or characters, so
 * wide characters, combining marks and TABs recur in the tables. Measuring is also compared with a
 * cluster by cluster walk, and a cached measurement with a fresh one at other column counts.
 */
#include "output/OutputComposition.h"
#include "output/PTYOutputLine.h"

#include <gtest/gtest.h>

namespace vantile {
namespace {

using P = OutputShellPlaceholder;

// The expected values are positional. In order they stand for the alternate screen's rows, the
// in-place rows, the placeholder being shown, which placeholder it is and the exited banner; the
// last two cover the find bar and marked text. Reordering the fields of OutputComposition would
// silently change what the bool entries mean.
struct CompositionCase {
    const char* name;
    OutputCompositionState state;
    OutputComposition expected;
};

// Leaves the other fields at their defaults, which must describe an empty session: running(0) is
// expected to give the starting placeholder, and a non-empty live line would hide it.
OutputCompositionState running(std::size_t lines)
{
    OutputCompositionState s;
    s.isRunning = true;
    s.lineCount = lines;
    return s;
}

TEST(OutputComposition, ChoosesRowsAndLayersFromTheSessionState)
{
    // Takes the state by value, so each change edits a copy and no case leaks into the next.
    auto with = [](OutputCompositionState s, auto change) {
        change(s);
        return s;
    };
    // The placeholder cases start from running(0) and change one field each, so each field is
    // shown to hide the placeholder by itself. The banner needs a stopped shell plus a trace of
    // earlier use: lines, output once produced, or a clear. A stopped session with none of these
    // gets the not-running placeholder instead, so banner and placeholder never appear together in
    // this table.
    const CompositionCase cases[] = {
        {"committed lines and the live line", running(3), {false, false, false, P::None, false, false, false}},
        {"alternate screen with a buffer and rows",
         with(running(3),
              [](auto& s) {
                  // All three are needed to show the alternate screen's rows. The next three cases
                  // leave out one each and fall back to the normal rows.
                  s.isAlternateScreen = true;
                  s.hasScreenBuffer = true;
                  s.screenBufferLineCount = 24;
              }),
         {true, false, false, P::None, false, false, false}},
        {"alternate screen without a buffer keeps the normal rows",
         with(running(3),
              [](auto& s) {
                  s.isAlternateScreen = true;
                  s.screenBufferLineCount = 24;
              }),
         {false, false, false, P::None, false, false, false}},
        {"alternate screen without rows keeps the normal rows",
         with(running(3),
              [](auto& s) {
                  s.isAlternateScreen = true;
                  s.hasScreenBuffer = true;
              }),
         {false, false, false, P::None, false, false, false}},
        {"a buffer with rows while not on the alternate screen",
         with(running(3),
              [](auto& s) {
                  s.hasScreenBuffer = true;
                  s.screenBufferLineCount = 24;
              }),
         {false, false, false, P::None, false, false, false}},
        {"in-place rows replace the live line",
         with(running(3), [](auto& s) { s.inlineRegionLineCount = 4; }),
         {false, true, false, P::None, false, false, false}},
        {"in-place rows give way to the alternate screen",
         with(running(3),
              [](auto& s) {
                  // Both kinds of rows are available here, and only the alternate screen's flag is
                  // expected, so the two are not shown together.
                  s.inlineRegionLineCount = 4;
                  s.isAlternateScreen = true;
                  s.hasScreenBuffer = true;
                  s.screenBufferLineCount = 24;
              }),
         {true, false, false, P::None, false, false, false}},
        {"no output while running: starting placeholder, no banner",
         running(0),
         {false, false, true, P::Starting, false, false, false}},
        {"no output, not running: not-running placeholder, no banner",
         OutputCompositionState{},
         {false, false, true, P::NotRunning, false, false, false}},
        {"a live line hides the placeholder",
         with(running(0), [](auto& s) { s.currentLineEmpty = false; }),
         {false, false, false, P::None, false, false, false}},
        {"a raw live line hides the placeholder",
         with(running(0), [](auto& s) { s.rawCurrentLineEmpty = false; }),
         {false, false, false, P::None, false, false, false}},
        {"raw lines not rendered yet (a pane shown again) hide the placeholder",
         with(running(0), [](auto& s) { s.rawLineCount = 2; }),
         {false, false, false, P::None, false, false, false}},
        {"in-place rows alone hide the placeholder",
         with(running(0), [](auto& s) { s.inlineRegionLineCount = 2; }),
         {false, true, false, P::None, false, false, false}},
        {"the alternate screen hides the placeholder, even without a buffer",
         with(running(0), [](auto& s) { s.isAlternateScreen = true; }),
         {false, false, false, P::None, false, false, false}},
        {"cleared: no placeholder while running",
         with(running(0), [](auto& s) { s.suppressShellPlaceholder = true; }),
         {false, false, false, P::None, false, false, false}},
        {"a shell that has shown output never gets the placeholder back, even with nothing on screen",
         with(running(0), [](auto& s) { s.hasProducedOutput = true; }),
         {false, false, false, P::None, false, false, false}},
        {"output shown and stopped: the exited banner",
         with(OutputCompositionState{}, [](auto& s) { s.hasProducedOutput = true; }),
         {false, false, false, P::None, true, false, false}},
        {"cleared and stopped: the exited banner",
         with(OutputCompositionState{}, [](auto& s) { s.suppressShellPlaceholder = true; }),
         {false, false, false, P::None, true, false, false}},
        {"stopped with output: the exited banner",
         with(running(5), [](auto& s) { s.isRunning = false; }),
         {false, false, false, P::None, true, false, false}},
        {"find bar and marked text",
         with(running(5),
              [](auto& s) {
                  // Neither layer affects the choice of rows: the five committed lines show as
                  // they do without them.
                  s.showSearch = true;
                  s.hasMarkedText = true;
              }),
         {false, false, false, P::None, false, true, true}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(composeOutput(c.state), c.expected) << c.name;
}

TEST(OutputComposition, DimsOnlyUnmatchedLinesOfAnOpenNonEmptySearch)
{
    const std::unordered_set<int> matches{1, 4};
    struct Case {
        int index;
        bool showSearch;
        const char* query;
        bool highlighted;
    };
    const Case cases[] = {
        {1, true, "x", true},  {2, true, "x", false}, {4, true, "x", true},   {2, true, "", true},
        {2, false, "x", true}, {0, false, "", true},  {-1, true, "x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isOutputLineHighlighted(c.index, c.showSearch, c.query, matches), c.highlighted)
            << c.index << " " << c.showSearch << " '" << c.query << "'";
    EXPECT_EQ(kDimmedLineOpacity, 0.25);
}

TEST(OutputComposition, PadsSelectableLinesToOneColumnShortOfTheTerminal)
{
    // One less than the column count, but not below zero: 80 gives 79, while 1 and 0 both give 0.
    const std::pair<int, int> pads[] = {{0, 0}, {1, 0}, {2, 1}, {80, 79}, {999, 998}};
    for (const auto& [cols, pad] : pads)
        EXPECT_EQ(outputPadColumns(cols), pad) << cols;

    StyledText line;
    TextStyle red;
    red.foreground = Color::rgb8(255, 0, 0);
    red.background = Color::rgb8(0, 0, 255);
    line.append("ab\xe4\xb8\xad", red); // three characters, four cells
    // The pad is a target length in characters, not cells. With pad 6 the three characters get
    // three spaces, though the text already covers four cells. A pad at or below the text's length
    // adds nothing and cuts nothing, and a line that is not selectable is left as it is.
    struct Case {
        bool selectable;
        int pad;
        std::string displayed;
    };
    const Case cases[] = {
        {true, 6, "ab\xe4\xb8\xad   "}, {true, 3, "ab\xe4\xb8\xad"},  {true, 2, "ab\xe4\xb8\xad"},
        {true, 0, "ab\xe4\xb8\xad"},    {false, 6, "ab\xe4\xb8\xad"},
    };
    for (const auto& c : cases) {
        PTYOutputLine row{line, true, c.selectable, c.pad, std::nullopt};
        EXPECT_EQ(row.displayedLine().text(), c.displayed) << c.selectable << " " << c.pad;
    }
    // The spaces take no colour of the line.
    PTYOutputLine padded{line, true, true, 6, std::nullopt};
    const StyledText shown = padded.displayedLine();
    // One run holds the coloured text and the other the three added spaces. Were the spaces
    // appended in the line's own style, its blue background would stretch past the text.
    ASSERT_EQ(shown.runs().size(), 2u);
    EXPECT_EQ(shown.runs().back().style, TextStyle{});
    // The pad font takes no part in equality; the rest does.
    PTYOutputLine other = padded;
    other.padFont = FontDescription{"Other", 20};
    EXPECT_EQ(padded, other);
    other.isHighlighted = false;
    EXPECT_NE(padded, other);
}

TEST(OutputComposition, WrapsByDisplayWidthMovingWideClustersWhole)
{
    auto line = [](const std::string& text) {
        StyledText styled;
        styled.append(text, TextStyle{});
        return styled;
    };
    const std::string wide = "\xe4\xb8\xad"; // two cells
    const std::string emoji = "\xf0\x9f\x98\x80"; // two cells
    const std::string mark = "e\xcc\x81"; // one cell
    // width counts the cells the line's clusters take, without the cells left blank at the end of
    // a row when a wide cluster moves down. Rows therefore can't be found by dividing width by
    // cols once a line has wide clusters.
    struct Case {
        std::string text;
        int cols;
        int width;
        int rows;
    };
    // The long mixed case shows the difference: 17 cells at 3 columns would divide into 6 rows,
    // but it wraps as a中|bc|中|中d|😀e|fg|中, which is 7. For one-cell characters division does hold:
    // 16384 at 80 is 204.8, so 205 rows. An empty line still takes one row. With TABs at 20
    // columns, c sits in cell 16, the third TAB stops at cell 19, d takes that cell and e opens
    // the second row, giving width 21.
    const Case cases[] = {
        {"", 10, 0, 1},
        {std::string(10, 'x'), 10, 10, 1},
        {std::string(11, 'x'), 10, 11, 2},
        {std::string(16384, 'x'), 80, 16384, 205},
        {"abc" + wide + wide + wide + wide, 5, 11, 3}, // abc中|中中|中
        {"abcd" + wide, 5, 6, 2}, // the wide one moves whole
        {wide + emoji + mark + mark, 4, 6, 2},
        {wide, 1, 2, 1}, // wider than the row: alone in it
        {wide + wide, 1, 4, 2},
        {"a" + wide + "bc" + wide + wide + "d" + emoji + "efg" + wide, 3, 17, 7},
        // A TAB covers the cells to the next multiple of 8 and never wraps:
        // in a row it stops in the last cell (the fourth here moves nothing).
        {"a\tb", 80, 9, 1},
        {wide + "\tX", 80, 9, 1},
        {"12345678\tX", 10, 10, 1},
        {"a\tb\tc\td\te", 20, 21, 2},
        {"\t\t\t", 4, 3, 1},
    };
    for (const auto& c : cases) {
        const StyledText styled = line(c.text);
        const OutputLineMetrics metrics = measureOutputLine(styled, c.cols);
        EXPECT_EQ(metrics.displayWidth, c.width) << c.text.size() << " " << c.cols;
        EXPECT_EQ(metrics.rows, c.rows) << c.text.size() << " " << c.cols;
        // From the cached width at another column count, the same as a walk.
        for (int cols : {1, 2, 3, 4, 5, 7, 80}) {
            EXPECT_EQ(wrappedRowCount(styled, metrics, cols), measureOutputLine(styled, cols).rows)
                << c.text.size() << " at " << cols;
        }
    }
}

// Lines of printable ASCII are measured by arithmetic: the same metrics as
// the walk of their clusters, however their runs cut them (a run per cell,
// as coloured output commits them, or text past the last run).
TEST(OutputComposition, MeasuresPrintableLinesAsTheWalkDoes)
{
    // The reference to compare with: it visits every cluster and keeps the end of the last one as
    // the width. The column it reads runs on across wrapped rows, as the width does. A line
    // without clusters never enters the callback and so ends with width 0 and one row.
    const auto walk = [](const StyledText& line, int cols) {
        OutputLineMetrics metrics;
        int lastRow = 0;
        forEachPlacedCluster(line, cols, [&](const PlacedCluster& placed) {
            // Sticky, because a later narrow cluster must not reset it, while the width and row
            // below are simply overwritten.
            metrics.hasWide = metrics.hasWide || placed.width > 1;
            metrics.displayWidth = placed.column + placed.width;
            lastRow = placed.row;
            return true;
        });
        metrics.rows = lastRow + 1;
        metrics.hasTab = line.text().find('\t') != std::string::npos;
        return metrics;
    };
    // Cut into runs of `runLength` bytes, each its own colour.
    const auto cells = [](const std::string& text, std::size_t runLength) {
        StyledText styled;
        for (std::size_t at = 0; at < text.size(); at += runLength) {
            TextStyle style;
            style.foreground = Color::rgb8(int(at % 256), 0, 0);
            style.background = Color::rgb8(0, int(at * 7 % 256), 0);
            styled.append(text.substr(at, runLength), style);
        }
        return styled;
    };
    std::string printable;
    // Runs from space to tilde, 95 characters, which is why 95 is among the column counts below:
    // there the line fills its row exactly.
    for (char c = ' '; c <= '~'; ++c)
        printable += c;
    const std::string mark = "e\xcc\x81";
    struct Case {
        std::string text;
        std::size_t runLength;
    };
    // The literals are split before "c" because a hex escape takes every hex digit that follows:
    // "\x01c" would be one escape, not a control byte and a letter. In these last five cases a
    // single cluster outside printable ASCII must be enough to give up the arithmetic for the
    // whole line.
    const Case cases[] = {
        {"", 1},
        {"x", 1},
        {printable, 1},
        {printable, 7},
        {std::string(80, '#'), 1},
        {std::string(16384, 'x'), 1},
        {"   ", 1}, // blanks count
        {" a ", 2},
        // Not printable ASCII: walked as before.
        {"a\tb", 1},
        {"ab\x01" "c", 1},
        {"ab\x7f" "c", 1},
        {"ab" + mark + "c", 2},
        {"ab\xe4\xb8\xad" "c", 1},
    };
    for (const auto& c : cases) {
        StyledText styled = cells(c.text, c.runLength);
        StyledText unstyledTail = styled;
        // This text lies past the last run, so measuring by adding up runs would miss four cells.
        // For the empty case the tail is the whole line.
        unstyledTail.appendPending("tail");
        for (const StyledText* line : {&styled, &unstyledTail}) {
            // Covers both sides of an exact fit: the 80 '#' characters wrap at 79 and fit at 80
            // and 81. Zero columns must also give the same result as the walk.
            for (int cols : {0, 1, 2, 5, 56, 79, 80, 81, 95, 200}) {
                const OutputLineMetrics metrics = measureOutputLine(*line, cols);
                const OutputLineMetrics expected = walk(*line, cols);
                EXPECT_EQ(metrics.displayWidth, expected.displayWidth) << c.text.size() << " at " << cols;
                EXPECT_EQ(metrics.rows, expected.rows) << c.text.size() << " at " << cols;
                EXPECT_EQ(metrics.hasWide, expected.hasWide) << c.text.size() << " at " << cols;
                EXPECT_EQ(metrics.hasTab, expected.hasTab) << c.text.size() << " at " << cols;
            }
        }
    }
}

// What a row's repaint after an edit must cover: from the first cell that
// paints differently to the further end, and nothing for rows that paint
// alike. Lines are written as runs: "|" starts a run in the next style.
TEST(OutputComposition, AnEditedRowChangesFromItsFirstDifferingCellToItsFurtherEnd)
{
    // Builds a line from text in which '|' is a cut and not a cell. "$ |ls" becomes "$ " in the
    // first style and "ls" in the second, four cells in all.
    auto line = [](const std::string& text) {
        StyledText styled;
        TextStyle style;
        std::size_t start = 0;
        for (int colour = 0;; ++colour) {
            const std::size_t bar = text.find('|', start);
            // Only two styles exist and they alternate, so a third run would look like the first
            // again.
            style.foreground = Color::rgb8(colour % 2 ? 255 : 0, 128, 128);
            // After the last bar the rest of the text is taken, and the return below then ends the
            // loop, which has no condition of its own.
            styled.append(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start), style);
            if (bar == std::string::npos)
                return styled;
            start = bar + 1;
        }
    };
    const std::string wide = "\xe4\xb8\xad"; // two cells
    const std::string accent = "\xcc\x81"; // joins the cell before it
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        int cols;
        CellSpan expected;
    };
    // Spans run from the first changed cell up to, but not including, the end. Inserting x into "$
    // ls -l" first differs at cell 3 and the longer line ends at 8, giving {3, 8}. An accent
    // changes the look of its base cell without adding one, so the span is {2, 3}. For the TAB, b
    // replaces a blank at cell 1 and both lines end at 9; the final b is covered although it stays
    // in cell 8. A line that wraps asks for the whole row.
    const Case cases[] = {
        {"the same", "$ ls", "$ ls", 80, {}},
        {"a character typed", "$ l", "$ ls", 80, {3, 4}},
        {"the first character typed", "$ ", "$ l", 80, {2, 3}},
        {"a character erased", "$ ls", "$ l", 80, {3, 4}},
        {"a character inserted", "$ ls -l", "$ lxs -l", 80, {3, 8}},
        {"a character replaced", "$ ls", "$ lx", 80, {3, 4}},
        {"a colour changed", "$ |ls", "$ ls", 80, {2, 4}},
        {"typed after a coloured prompt", "user|:~$ ", "user|:~$ g", 80, {8, 9}},
        {"after a wide character", wide + "a", wide + "ab", 80, {3, 4}},
        {"a wide character typed", "a", "a" + wide, 80, {1, 3}},
        {"an accent on the last character", "$ e", "$ e" + accent, 80, {2, 3}},
        {"a TAB's cells move", "a\tb", "ab\tb", 80, {1, 9}},
        {"typed at the row's end", std::string(79, 'x'), std::string(80, 'x'), 80, {79, 80}},
        {"a line that wraps", std::string(80, 'x'), std::string(81, 'x'), 80, {0, kWholeRow}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(changedCells(line(c.before), line(c.after), c.cols), c.expected)
            << changedCells(line(c.before), line(c.after), c.cols).from << ".."
            << changedCells(line(c.before), line(c.after), c.cols).to;
        // The same cells whichever way the edit went.
        EXPECT_EQ(changedCells(line(c.after), line(c.before), c.cols), c.expected);
    }
    // The text and colours are equal, so comparing those alone would report no change; another
    // font has to repaint the whole row.
    StyledText otherFont = line("$ ls");
    otherFont.setFont("Other", 20);
    EXPECT_EQ(changedCells(line("$ ls"), otherFont, 80), (CellSpan{0, kWholeRow}));
}

} // namespace
} // namespace vantile
