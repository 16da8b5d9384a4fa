/*
 * Checks what ScreenBuffer hands to a display. Output text goes in through processOutput and comes
 * out three ways: as a full render, as an export of only the rows that are due, and as a
 * publication into a Frame that the consumer keeps. The incremental ways are compared with a full
 * render of the same buffer after each step, so a row that was missed shows up. Scrollback rows
 * have running numbers, and the consumer relies on them to append and drop rows.
 */
#include "emulation/ScreenBuffer.h"

#include "emulation/AnsiPalette.h"
#include "emulation/SGR.h"
#include "fuzz/ScreenBufferChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vantile;
using namespace std::string_literals;

namespace {

// The colours passed to the renderer for cells that set none of their own. They must differ, or a
// reversed cell would look like a plain one.
const Color fg = Color::white();
const Color bg = Color::black();

TextStyle style(Color foreground, Color background)
{
    TextStyle s;
    s.foreground = foreground;
    s.background = background;
    return s;
}

// Keeps the borders between runs, so neighbours of equal style that were not merged show up as an
// extra entry.
std::vector<std::pair<std::string, TextStyle>> runsOf(const StyledText& line)
{
    std::vector<std::pair<std::string, TextStyle>> runs;
    for (const StyledRun& run : line.runs())
        runs.emplace_back(std::string(line.runText(run)), run.style);
    return runs;
}

std::vector<std::string> texts(const std::vector<StyledText>& lines)
{
    return fuzz::renderedTexts(lines);
}

// One row of text per line, so that row i of a 1-row screen scrolls off as
// scrollback row number i.
std::string numberedLines(int from, int to)
{
    std::string out;
    // The end is exclusive. As the last number also ends in a line feed, a 1-row screen is left
    // blank and all the numbers are in the scrollback, as far as its limit allows.
    for (int i = from; i < to; ++i)
        out += std::to_string(i) + "\r\n";
    return out;
}

} // namespace

TEST(ScreenBufferOutputTest, RendersRunsWithTheCursorInverseAndDim)
{
    TextStyle strong = style(fg, bg);
    strong.strong = strong.italic = strong.underline = strong.strikethrough = true;
    struct Case {
        const char* name;
        std::string input;
        int cols;
        std::vector<std::pair<std::string, TextStyle>> runs;
    };
    // The cursor swaps the two colours of its cell. Over a cell that is already reversed the swaps
    // cancel, so "x" gets the plain style and joins the blank beside it in one run. Dim acts on
    // the colour that ends up as text: with 2;7 that is the background at 0.6, drawn on the
    // foreground. Cases that are not about the cursor hide it, so that it does not split a run.
    const Case cases[] = {
        {"runs of equal attributes",
         "ab\x1b[31mcd\x1b[0me\x1b[?25l",
         6,
         {{"ab", style(fg, bg)}, {"cd", style(AnsiPalette::red, bg)}, {"e ", style(fg, bg)}}},
        {"the cursor reverses its cell",
         "ab\x1b[1;2H",
         3,
         {{"a", style(fg, bg)}, {"b", style(bg, fg)}, {" ", style(fg, bg)}}},
        {"a cursor on a continuation covers the wide glyph",
         "\xE4\xB8\xAD"
         "x\x1b[1;2H",
         4,
         {{"\xE4\xB8\xAD", style(bg, fg)}, {"x ", style(fg, bg)}}},
        {"a reversed cell under the cursor shows normal colours", "\x1b[7mx\x1b[1;1H", 2, {{"x ", style(fg, bg)}}},
        {"a reversed cell", "\x1b[7mx\x1b[m\x1b[?25l", 2, {{"x", style(bg, fg)}, {" ", style(fg, bg)}}},
        {"dim is the default colour at 0.6", "\x1b[2mx\x1b[?25l", 1, {{"x", style(fg.withOpacity(0.6f), bg)}}},
        {"dim reversed is the background at 0.6", "\x1b[2;7mx\x1b[?25l", 1, {{"x", style(bg.withOpacity(0.6f), fg)}}},
        {"flags", "\x1b[1;3;4;9mx\x1b[?25l", 1, {{"x", strong}}},
        {"colours", "\x1b[38;2;1;2;3;48;5;21mx\x1b[?25l", 1, {{"x", style(Color::rgb8(1, 2, 3), SGR::color256(21))}}},
        {"a cursor in the last column after a wrap", "abc", 3, {{"ab", style(fg, bg)}, {"c", style(bg, fg)}}},
    };
    for (const Case& c : cases) {
        ScreenBuffer buffer(1, c.cols, "Mono", 12, 0);
        buffer.processOutput(c.input);
        const auto lines = buffer.getLines(fg, bg);
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(runsOf(lines[0]), c.runs) << c.name;
        EXPECT_EQ(lines[0].font(), (FontDescription{"Mono", 12, false})) << c.name;
    }

    ScreenBuffer italic(1, 2, "SF Mono", 13, 0);
    // The second sequence adds bold and clears italic, so the letters fall into two runs. The font
    // is asked for by run because italic can change within a line.
    italic.processOutput("\x1b[3mi\x1b[1;23mb");
    const StyledText line = italic.getLines(fg, bg)[0];
    EXPECT_TRUE(line.fontOf(line.runs()[0]).italic);
    EXPECT_TRUE(line.fontOf(line.runs()[0]).isSystemMonospaced());
    EXPECT_FALSE(line.fontOf(line.runs()[1]).italic);
}

// Rows are due for export when their cells changed, and also when the
// cursor left or entered them: it is drawn into its row.
TEST(ScreenBufferOutputTest, ExportsTheRowsThatChangedAndTheCursorRows)
{
    ScreenBuffer buffer(4, 10, "Mono", 12, 10);
    // This list lives through all the steps and only gets the exported rows. A changed row that
    // one step fails to report would leave it different from the full render.
    std::vector<StyledText> lines = buffer.getLines(fg, bg);
    EXPECT_TRUE(buffer.dirtyRows().empty());
    struct Step {
        const char* input;
        std::vector<int> dirty; // by their cells
        std::vector<int> exported;
    };
    // The cursor is compared with where the last export drew it, not with where it went in
    // between. The step that goes home, shows it and comes back to row 2 exports row 2 alone. In
    // the last step the line feed scrolls rows 1 and 2 of the region, and row 3 is due too because
    // the cursor left it.
    const Step steps[] = {
        {"a", {0}, {0}},
        {"\x1b[3;1H", {}, {0, 2}},
        {"", {}, {}},
        {"\x1b[?25l", {}, {2}},
        {"\x1b[1;1H\x1b[?25h\x1b[3;1H", {}, {2}},
        {"x\x1b[3;1H", {2}, {2}},
        {"\x1b[4;1H\n", {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"\x1b[2;3r\x1b[3;1H\n", {1, 2}, {1, 2, 3}},
    };
    for (const Step& step : steps) {
        buffer.processOutput(step.input);
        EXPECT_EQ(buffer.dirtyRows(), step.dirty) << testing::PrintToString(step.input);
        EXPECT_EQ(buffer.exportDirtyRows(lines, fg, bg), step.exported) << testing::PrintToString(step.input);
        EXPECT_EQ(texts(lines), texts(buffer.getLines(fg, bg))) << testing::PrintToString(step.input);
        EXPECT_TRUE(buffer.dirtyRows().empty());
    }

    // A list shorter than the grid gets the rows that fit; all are forgotten.
    std::vector<StyledText> shorter(2);
    buffer.processOutput("\x1b[2J");
    // The result names all four rows although only two could be stored, so a caller must not use
    // it as a list of valid indexes into a shorter vector.
    EXPECT_EQ(buffer.exportDirtyRows(shorter, fg, bg), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(shorter[0].text(), "          ");
    EXPECT_TRUE(buffer.dirtyRows().empty());
}

TEST(ScreenBufferOutputTest, NumbersScrollbackRowsUnderTheLimit)
{
    struct Case {
        int limit;
        int lines;
        std::size_t size;
        std::int64_t base;
        std::uint64_t revision;
    };
    // With 600 rows under a limit of 500, the oldest 100 are dropped, so the base is 100. The
    // revision still counts all 600 scrolls. With a limit of 0 nothing is kept, and neither number
    // moves.
    for (const Case& c : {Case{500, 600, 500, 100, 600}, Case{5, 3, 3, 0, 3}, Case{0, 10, 0, 0, 0}}) {
        ScreenBuffer buffer(1, 10, "Mono", 12, c.limit);
        buffer.processOutput(numberedLines(0, c.lines));
        EXPECT_EQ(buffer.scrollbackSize(), c.size) << c.limit;
        EXPECT_EQ(buffer.scrollbackBase(), c.base) << c.limit;
        EXPECT_EQ(buffer.scrollbackRevision(), c.revision) << c.limit;
        if (c.size > 0) {
            const std::string oldest = std::to_string(c.base);
            EXPECT_EQ(buffer.scrollbackRowText(0), oldest + std::string(10 - oldest.size(), ' ')) << c.limit;
        }
    }

    // Scrolls inside a smaller region, erasing the screen and scrolling
    // several rows at once.
    ScreenBuffer buffer(3, 4, "Mono", 12, 10);
    // The region starts at the top row but ends above the last one. Rows pushed out of it are lost
    // instead of becoming scrollback, and so are rows erased by ED 2.
    buffer.processOutput("a\r\nb\r\nc\x1b[1;2r\x1b[2;1H\n\n\x1b[2J");
    EXPECT_EQ(buffer.scrollbackSize(), 0u);
    buffer.processOutput("\x1b[r\x1b[1;1Hx\x1b[2S");
    EXPECT_EQ(buffer.scrollbackSize(), 2u);
    // The revision counts changes, not rows: one sequence moved two rows out and raised it by one.
    EXPECT_EQ(buffer.scrollbackRevision(), 1u);
    EXPECT_EQ(buffer.scrollbackRowText(0), "x   ");

    ScreenBuffer ranged(1, 4, "Mono", 12, 10);
    ranged.processOutput(numberedLines(0, 15));
    // 15 rows under a limit of 10 leave the numbers 5 to 14. renderScrollback takes such a number:
    // 0 is below the base and gives everything, 13 gives two rows, and 15 gives none.
    // scrollbackRowText counts from the oldest row kept instead.
    EXPECT_EQ(ranged.scrollbackBase(), 5);
    EXPECT_EQ(texts(ranged.renderScrollback(0, fg, bg)), texts(ranged.getScrollbackLines(fg, bg)));
    EXPECT_EQ(texts(ranged.renderScrollback(13, fg, bg)), (std::vector<std::string>{"13  ", "14  "}));
    EXPECT_TRUE(ranged.renderScrollback(15, fg, bg).empty());
}

// Numbers only grow: clearing or trimming the scrollback never hands out a
// number again, so "the rows after the last one seen" stays right.
TEST(ScreenBufferOutputTest, KeepsNumberingAcrossClearingAndTrimming)
{
    ScreenBuffer buffer(1, 4, "Mono", 12, 10);
    buffer.processOutput(numberedLines(0, 5));
    const std::uint64_t revision = buffer.scrollbackRevision();

    // Rows 0 to 4 go and the base moves to 5, the number the next row will get.
    buffer.processOutput("\x1b[3J");
    EXPECT_EQ(buffer.scrollbackSize(), 0u);
    EXPECT_EQ(buffer.scrollbackBase(), 5);
    EXPECT_EQ(buffer.scrollbackRevision(), revision + 1);
    EXPECT_EQ(buffer.rowText(0), "    ");

    // Clearing an empty scrollback must not raise the revision, or a consumer would see a change
    // where there is none.
    buffer.clearScrollback();
    EXPECT_EQ(buffer.scrollbackRevision(), revision + 1);

    buffer.processOutput(numberedLines(5, 10));
    buffer.clearScrollback();
    EXPECT_EQ(buffer.scrollbackBase(), 10);
    buffer.processOutput(numberedLines(10, 12));
    EXPECT_EQ(texts(buffer.renderScrollback(10, fg, bg)), (std::vector<std::string>{"10  ", "11  "}));

    // Rows 10 and 11 are held, so a limit of 1 drops row 10 at once, without waiting for the next
    // scroll.
    buffer.setScrollbackLimit(1);
    EXPECT_EQ(buffer.scrollbackBase(), 11);
    EXPECT_EQ(buffer.scrollbackRowText(0), "11  ");
    const std::uint64_t beforeTrim = buffer.scrollbackRevision();
    // A negative limit counts as 0. It drops row 11, which leaves the base at 12, one past the
    // last number given out.
    buffer.setScrollbackLimit(-5);
    EXPECT_EQ(buffer.scrollbackLimit(), 0);
    EXPECT_EQ(buffer.scrollbackSize(), 0u);
    EXPECT_EQ(buffer.scrollbackBase(), 12);
    EXPECT_EQ(buffer.scrollbackRevision(), beforeTrim + 1);
}

// A consumer that appends "the rows from number N on" shows exactly the
// grid's scrollback after every publication, clears included.
TEST(ScreenBufferOutputTest, PublishesNewScrollbackRowsAcrossClears)
{
    struct Step {
        std::string input;
        int limit = -1; // a new limit first, when not -1
    };
    // The steps put a clear before, after and between new rows. One scrolls 31 rows past a limit
    // of 10, so that no row of the last publication is left to build on, and later ones shrink the
    // limit to 0 and raise it again.
    const Step steps[] = {
        {numberedLines(0, 3)},
        {numberedLines(3, 5)},
        {"\x1b[3J" + numberedLines(5, 7)},
        {"\x1b[3J"},
        {numberedLines(7, 8) + "\x1b[3J" + numberedLines(8, 9)},
        {numberedLines(9, 40)},
        {"", 3},
        {numberedLines(40, 41), 0},
        {numberedLines(41, 44), 8},
        {numberedLines(44, 46)},
    };
    ScreenBuffer buffer(1, 4, "Mono", 12, 10);
    ScreenBuffer::Frame frame;
    // The same frame is carried through all the steps, so a mistake in one publication stays
    // visible in the later ones.
    buffer.publish(frame, fg, bg);
    for (const Step& step : steps) {
        if (step.limit != -1)
            buffer.setScrollbackLimit(step.limit);
        buffer.processOutput(step.input);
        buffer.publish(frame, fg, bg);
        EXPECT_EQ(texts(frame.scrollbackLines), texts(buffer.getScrollbackLines(fg, bg)))
            << testing::PrintToString(step.input);
        EXPECT_EQ(frame.scrollbackRevision, buffer.scrollbackRevision());
    }

    // The base moving from 10 to 14 under 100 published rows drops the
    // first four and appends the rows from number 110 on.
    ScreenBuffer moving(1, 4, "Mono", 12, 100);
    ScreenBuffer::Frame shown;
    moving.processOutput(numberedLines(0, 110));
    moving.publish(shown, fg, bg);
    ASSERT_EQ(shown.scrollbackFirst, 10);
    moving.processOutput(numberedLines(110, 114));
    EXPECT_TRUE(moving.publish(shown, fg, bg).scrollbackChanged);
    EXPECT_EQ(shown.scrollbackFirst, 14);
    ASSERT_EQ(shown.scrollbackLines.size(), 100u);
    EXPECT_EQ(shown.scrollbackLines.front().text(), "14  ");
    EXPECT_EQ(shown.scrollbackLines.back().text(), "113 ");
}

TEST(ScreenBufferOutputTest, PublishesOnlyWhatChanged)
{
    ScreenBuffer buffer(5, 10, "Mono", 12, 10);
    ScreenBuffer::Frame frame;
    // An empty frame has no lines to patch, so the first publication replaces them all. A second
    // one with nothing new must report no change.
    auto changes = buffer.publish(frame, fg, bg);
    EXPECT_TRUE(changes.linesReplaced);
    EXPECT_EQ(frame.lines.size(), 5u);
    EXPECT_FALSE(buffer.publish(frame, fg, bg).any());

    // The last sequence puts the cursor back in row 0, where the published frame already shows it.
    // Only the two rows with new text are listed.
    buffer.processOutput("\x1b[2;1Hx\x1b[4;1Hy\x1b[H");
    changes = buffer.publish(frame, fg, bg);
    EXPECT_FALSE(changes.linesReplaced);
    EXPECT_EQ(changes.rows, (std::vector<int>{1, 3}));
    EXPECT_EQ(texts(frame.lines), texts(buffer.getLines(fg, bg)));

    // Hiding the cursor changes no cell, but the cursor was drawn into row 0, so that row has to
    // be rendered again.
    buffer.processOutput("\x1b[?25l");
    changes = buffer.publish(frame, fg, bg);
    EXPECT_TRUE(changes.cursorVisibilityChanged);
    EXPECT_FALSE(frame.cursorVisible);
    EXPECT_EQ(changes.rows, (std::vector<int>{0}));

    // With another number of rows the old ones cannot be patched in place. The full replacement
    // also settles the rows that were due.
    buffer.resize(3, 10);
    changes = buffer.publish(frame, fg, bg);
    EXPECT_TRUE(changes.linesReplaced);
    EXPECT_EQ(frame.lines.size(), 3u);
    EXPECT_TRUE(buffer.dirtyRows().empty());
}

// The session feeds on one thread and publishes on another.
TEST(ScreenBufferOutputTest, FeedingAndPublishingMayRunOnTwoThreads)
{
    ScreenBuffer buffer(6, 20, "Mono", 12, 50);
    // The thread holds a reference to the buffer, so it has to be joined before the buffer goes
    // out of scope.
    std::thread feeder([&buffer] {
        for (int i = 0; i < 300; ++i)
            buffer.processOutput("\x1b[3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n");
    });
    ScreenBuffer::Frame frame;
    // These frames are not compared with anything, because how much text each one sees depends on
    // timing.
    for (int i = 0; i < 300; ++i)
        buffer.publish(frame, fg, bg);
    feeder.join();
    // With the feeder done, this picks up whatever the earlier publications missed. The frame was
    // built piece by piece while text arrived, and must now match a full render.
    buffer.publish(frame, fg, bg);
    EXPECT_EQ(texts(frame.lines), texts(buffer.getLines(fg, bg)));
    EXPECT_EQ(texts(frame.scrollbackLines), texts(buffer.getScrollbackLines(fg, bg)));
    EXPECT_EQ(fuzz::gridViolation(buffer), "");
}
