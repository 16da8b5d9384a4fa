#include "emulation/PendingLineEditor.h"
#include "emulation/SGRStyle.h"
#include "fuzz/LiveLineEditorChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vantile {
namespace {

#define CSI "\x1b["

struct Outcome {
    std::string rendered;
    int cursor = 0;
    bool wrapPending = false;
    int column = 0;
    int row = 0;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    return out << testing::PrintToString(o.rendered) << " cursor " << o.cursor << (o.wrapPending ? " wrap" : "")
               << " at " << o.column << "," << o.row;
}

// Long texts are compared without printing them whole.
testing::AssertionResult sameText(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(diff.first - actual.begin());
    const std::size_t from = at > 20 ? at - 20 : 0;
    return testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at " << at << ": "
                                       << testing::PrintToString(actual.substr(from, 40)) << " vs "
                                       << testing::PrintToString(expected.substr(from, 40));
}

PendingLineEditor editorOf(int width, int rows)
{
    PendingLineEditor editor;
    if (width > 0)
        editor.setWidth(width);
    editor.setRows(rows);
    return editor;
}

// Feeds the pieces in order, keeping an incremental rendering alongside that
// must match rendered() after every feed.
Outcome feedPieces(int width, int rows, const std::vector<std::string_view>& pieces)
{
    PendingLineEditor editor = editorOf(width, rows);
    std::string rendering;
    for (const std::string_view piece : pieces) {
        editor.feed(piece);
        editor.updateRendering(rendering);
        EXPECT_TRUE(sameText(rendering, editor.rendered())) << "after " << testing::PrintToString(std::string(piece));
        EXPECT_EQ(fuzz::editorStateViolation(editor, rows), "");
    }
    return {editor.rendered(), editor.cursor(), editor.wrapPending(), editor.cursorColumn(), editor.cursorRow()};
}

struct Row {
    int width; // 0: never set
    int rows;
    std::string input;
    Outcome expected;
};

std::string times(int count, const std::string& text)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// One table for the edits, the wrap, the pen, the sequences and the bounds;
// every row is also fed cut in two at every byte and byte by byte.
TEST(PendingLineEditorTest, EditsLandWhereATerminalPutsThem)
{
    const Row rows[] = {
        // The deferred wrap: the cursor already points at the next row, but is
        // shown (and backspaces) from the last column.
        {5, 0, "abcde", {"abcde", 5, true, 4, 0}},
        {5, 0, "abcdef", {"abcdef", 6, false, 1, 1}},
        {5, 0, "abcde\r", {"abcde", 0, false, 0, 0}},
        {5, 0, "abcde\b", {"abcde", 3, false, 3, 0}},
        {1, 0, "a\b", {"a", 0, false, 0, 0}},
        {80, 0, std::string(85, 'a'), {std::string(85, 'a'), 85, false, 5, 1}},
        {80, 0, std::string(80, 'a'), {std::string(80, 'a'), 80, true, 79, 0}},
        {80, 0, std::string(81, 'a') + CSI "D", {std::string(81, 'a'), 80, false, 0, 1}},
        {0, 0, "abcdefg", {"abcdefg", 7, false, 7, 0}},
        // Backspace, carriage return, erases, deletes, inserts.
        {80, 0, "abc\b\bX", {"aXc", 2, false, 2, 0}},
        {80, 0, "abc\rX", {"Xbc", 1, false, 1, 0}},
        {80, 0, "abc" CSI "1D" CSI "K", {"ab", 2, false, 2, 0}},
        {80, 0, "hello" CSI "3D" CSI "P", {"helo", 2, false, 2, 0}},
        {80, 0, "abc" CSI "2J", {"", 3, false, 3, 0}},
        {80, 0, "abc" CSI "2Jd", {"   d", 4, false, 4, 0}},
        {80, 0, "abc" CSI "2K", {"", 3, false, 3, 0}},
        // Erased cells take the pen's background alone, up to the row's edge
        // (back colour erase); without one they are nothing.
        {10, 0, "abc" CSI "1D" CSI "1;41m" CSI "K", {"ab" CSI "41m        " CSI "0m" CSI "1;41m", 2, false, 2, 0}},
        {10, 0, CSI "41m" CSI "K" CSI "0mab", {"ab" CSI "41m        " CSI "0m", 2, false, 2, 0}},
        {10, 0, "abcdef" CSI "3G" CSI "44m" CSI "2X" CSI "m", {"ab" CSI "44m  " CSI "0mef", 2, false, 2, 0}},
        {5, 0, "abcdefg" CSI "42m" CSI "1K", {"abcde" CSI "42m   ", 7, false, 2, 1}},
        {80, 0, "abc" CSI "5Gx", {"abc x", 5, false, 5, 0}},
        {10, 0, "ab" CSI "99999Cx", {"ab       x", 10, true, 9, 0}},
        {5, 0, "abcdefg" CSI "0A", {"abcdefg", 2, false, 2, 0}},
        {80, 0, "ab" CSI "5A", {"ab", 2, false, 2, 0}},
        // Insert keeps the line's tail (it is lost only past the row's end).
        {80, 0, "abc" CSI "2D" CSI "@", {"a bc", 1, false, 1, 0}},
        {5, 0, "abcde" CSI "3D" CSI "2@", {"a  bc", 1, false, 1, 0}},
        // Without a width: one unbounded row.
        {0, 0, "abc\b\bX", {"aXc", 2, false, 2, 0}},
        {0, 0, "abc" CSI "2D" CSI "3@", {"a   bc", 1, false, 1, 0}},
        {0, 0, "abcdef" CSI "3D" CSI "K", {"abc", 3, false, 3, 0}},
        {0, 0, "abc" CSI "5Cx", {"abc     x", 9, false, 9, 0}},
        {0, 0, "abcdef" CSI "4G" CSI "2P", {"abcf", 3, false, 3, 0}},
        {0, 0, "ab" CSI "D" CSI "99999@", {"a" + std::string(10000, ' ') + "b", 1, false, 1, 0}},
        // The pen: runs, resets, blanks that keep a background.
        {80, 0, CSI "31mred" CSI "0m plain", {CSI "31mred" CSI "0m plain", 9, false, 9, 0}},
        {80, 0, CSI "1m" CSI "31mx", {CSI "1m" CSI "31mx", 1, false, 1, 0}},
        {80, 0, CSI "44mx \r", {CSI "44mx ", 0, false, 0, 0}},
        {80, 0, CSI "1mx \r", {CSI "1mx", 0, false, 0, 0}},
        {80, 0, "a" CSI "32m", {"a" CSI "32m", 1, false, 1, 0}},
        {80, 0, times(129, CSI "1m") + "x", {CSI "1mx", 1, false, 1, 0}},
        {80, 0, CSI "31m" CSI + std::string(600, '1') + "mx", {CSI "31mx", 1, false, 1, 0}},
        // Sequences that are not the line's, and broken ones.
        {80, 0, "ab" CSI "?25lc" CSI "2 qd", {"abcd", 4, false, 4, 0}},
        {80,
         0,
         "a\x1b]0;title\x07"
         "b",
         {"ab", 2, false, 2, 0}},
        {80, 0, "a\x1bPx\x07y\x1b\\b", {"ayb", 3, false, 3, 0}}, // BEL ends any string
        {80,
         0,
         "a\x1b(Bb\x1b"
         "7c",
         {"abc", 3, false, 3, 0}},
        {80,
         0,
         "a\x07"
         "b\x7f",
         {"ab", 2, false, 2, 0}},
        {80, 0, "a" CSI "1;31\nb", {"a\n", 2, false, 2, 0}}, // the LF acts, "b" ends the sequence
        {80, 0, "x\x1b\x1b[2J", {"", 1, false, 1, 0}}, // the first ESC is dropped
        {80, 0, "a\x1b\nb", {"a\nb", 3, false, 3, 0}}, // and the control after it acts
        // Marks join the character before them; alone they take a cell.
        {80, 0, "e\u0301", {"e\u0301", 1, false, 1, 0}},
        {80, 0, "\u0301", {"\u0301", 1, false, 1, 0}},
        {80, 0, "\u2764\uFE0F", {"\u2764\uFE0F", 1, false, 1, 0}},
        {80, 0, "\U0001F44D\U0001F3FD!", {"\U0001F44D\U0001F3FD!", 5, false, 5, 0}},
        {80, 0, "\u6f22\u0301", {"\u6f22\u0301", 2, false, 2, 0}},
        // A flag and a joined family take the columns of each of their
        // visible scalars, as wcwidth sums them.
        {80, 0, "\U0001F1EB\U0001F1F7\U0001F1EB", {"\U0001F1EB\U0001F1F7\U0001F1EB", 3, false, 3, 0}},
        {80,
         0,
         "\U0001F468\u200D\U0001F469\u200D\U0001F467!",
         {"\U0001F468\u200D\U0001F469\u200D\U0001F467!", 7, false, 7, 0}},
        // Wide characters take two columns and never leave half of themselves.
        {80, 0, "\u6f22\u5b57" CSI "2D", {"\u6f22\u5b57", 2, false, 2, 0}},
        {80, 0, "\u6f22\u5b57" CSI "2Dx", {"\u6f22x", 3, false, 3, 0}},
        {80, 0, "\u6f22\u5b57\bx", {"\u6f22 x", 4, false, 4, 0}},
        {80, 0, "\u6f22\u5b57" CSI "4Da", {"a \u5b57", 1, false, 1, 0}},
        {80, 0, "ab\u6f22" CSI "3D\u5b57", {"a\u5b57", 3, false, 3, 0}},
        {80, 0, "\u6f22\u5b57" CSI "3D" CSI "X", {"  \u5b57", 1, false, 1, 0}},
        {80, 0, "\u6f22\u5b57" CSI "3D" CSI "K", {"", 1, false, 1, 0}},
        {80, 0, "\u6f22\u5b57a" CSI "4D" CSI "P", {" \u5b57a", 1, false, 1, 0}},
        {80, 0, "\u6f22\u5b57" CSI "3D" CSI "@", {"   \u5b57", 1, false, 1, 0}},
        {5, 0, "abcd\u6f22", {"abcd \u6f22", 7, false, 2, 1}},
        {4, 0, "ab\u6f22", {"ab\u6f22", 4, true, 3, 0}},
        {1, 0, "\u6f22", {"\u6f22", 1, true, 0, 0}},
        // A TAB stays one character that covers the columns to the next
        // multiple of 8, held in the last column (tmux gives the same).
        {80, 0, "a\tb", {"a\tb", 9, false, 9, 0}},
        {80, 0, "\tX", {"\tX", 9, false, 9, 0}},
        {80, 0, "12345678\tX", {"12345678\tX", 17, false, 17, 0}},
        {80, 0, "\u6f22\tX", {"\u6f22\tX", 9, false, 9, 0}},
        {80, 0, CSI "41ma\tb", {CSI "41ma\tb", 9, false, 9, 0}},
        {0, 0, "a\tb", {"a\tb", 9, false, 9, 0}},
        {10, 0, "ab\t\tX", {"ab\t\tX", 10, true, 9, 0}},
        {10, 0, "abcdefghi\tX", {"abcdefghiX", 10, true, 9, 0}},
        {10, 0, "abcdefghij\tX", {"abcdefghijX", 11, false, 1, 1}},
        {10, 0, "abcdefghijk\tX", {"abcdefghijk\tX", 19, false, 9, 1}},
        {80, 0, "abc\tdef\rX\t", {"Xbc\tdef", 8, false, 8, 0}},
        // A tab moves over written cells without writing them; what
        // overwrites or cuts part of one leaves the rest of it blank.
        {80, 0, "abcdefghij\r\tX", {"abcdefghXj", 9, false, 9, 0}},
        {80, 0, "abc\r\tX", {"abc     X", 9, false, 9, 0}},
        {80, 0, "abc\tdef\rXYZW", {"XYZW    def", 4, false, 4, 0}},
        {80, 0, "\tX\rab", {"ab      X", 2, false, 2, 0}},
        {80, 0, "a\t\bX", {"a      X", 8, false, 8, 0}},
        {80, 0, "a\t\u0301", {"a       \u0301", 8, false, 8, 0}},
        {80, 0, "a\tb" CSI "5D" CSI "K", {"a", 4, false, 4, 0}},
        {80, 0, "a\tb" CSI "3D" CSI "X", {"a       b", 6, false, 6, 0}},
        {80, 0, "ab\tc" CSI "9D" CSI "P", {"b      c", 0, false, 0, 0}},
        {80, 0, "a\tb" CSI "9D" CSI "@", {" a       b", 0, false, 0, 0}},
        {80, 0, "a\tb" CSI "9D" CSI "8@", {"        a\tb", 0, false, 0, 0}},
        {0, 0, "a\tb" CSI "9D" CSI "@", {" a       b", 0, false, 0, 0}},
        // Broken UTF-8 becomes U+FFFD per maximal subpart; a character cut off
        // at the end waits for the rest.
        {80, 0, "a\xC3(b", {"a\uFFFD(b", 4, false, 4, 0}},
        {80, 0, "\xE6\xBCx\xFF", {"\uFFFDx\uFFFD", 3, false, 3, 0}},
        {80, 0, "a\xF0\x9F\x91", {"a", 1, false, 1, 0}},
        // Downward moves stay on the screen, or within the line's bound.
        {80, 24, "a" CSI "9999B", {"a", 23 * 80 + 1, false, 1, 23}},
        {80, 24, "a" CSI "9999B" CSI "9999B", {"a", 23 * 80 + 1, false, 1, 23}},
        {80, 0, CSI "9999B", {"", 3199 * 80, false, 0, 3199}},
        {10, 2, std::string(35, 'x') + CSI "2A" CSI "9B", {std::string(35, 'x'), 35, false, 5, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.input.substr(0, 60)));
        EXPECT_EQ(feedPieces(row.width, row.rows, {row.input}), row.expected);
        const std::string_view input = row.input;
        for (std::size_t cut = 1; cut < input.size(); ++cut)
            ASSERT_EQ(feedPieces(row.width, row.rows, {input.substr(0, cut), input.substr(cut)}), row.expected)
                << "cut at " << cut;
        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < input.size(); ++i)
            bytes.push_back(input.substr(i, 1));
        EXPECT_EQ(feedPieces(row.width, row.rows, bytes), row.expected) << "byte by byte";
    }
}

// The cursor's column counts cells, as a terminal's does: a wide character
// two, a combining mark or a joiner none, a skin tone two. Moves, CR and
// backspace step by cells, also through half of a wide character. Each row
// is fed whole, cut in two at every byte and byte by byte.
TEST(PendingLineEditorTest, TheCursorColumnCountsCells)
{
    struct CellRow {
        int width;
        std::string input;
        int column;
        int row;
    };
    const std::string han = "\u4e2d\u6587"; // two wide characters
    const CellRow rows[] = {
        {20, han, 4, 0},
        {20, han + "ab", 6, 0},
        {20, han + "ab\b", 5, 0},
        {20, han + "\b\b", 2, 0},
        {20, han + CSI "D", 3, 0},
        {20, han + CSI "2D", 2, 0},
        {20, han + CSI "9D", 0, 0},
        {20, han + CSI "C", 5, 0},
        {20, han + CSI "Cx", 6, 0},
        {20, han + "\r", 0, 0},
        {20, han + "\rx", 1, 0},
        {20, han + CSI "3G", 2, 0},
        {20, "$ " + han + CSI "3D", 3, 0},
        // A REPL steps back over a wide character with two backspaces; zsh
        // redraws from the line's start and moves right.
        {20, ">>> " + han + "\b\b", 6, 0},
        {20, "\xe2\x9d\xaf " + han + "\r" CSI "4C", 4, 0},
        {20, "e\u0301e\u0301", 2, 0},
        {20, "a\u0301\u0302b", 2, 0},
        {20, "e\u0301" CSI "D", 0, 0},
        {20, "\U0001F44D\U0001F3FD", 4, 0},
        {20, "\U0001F44D\U0001F3FDx", 5, 0},
        {20, "\U0001F468\u200D\U0001F469\u200D\U0001F467", 6, 0},
        {20, "\U0001F1EB\U0001F1F7x", 3, 0},
        {20, "\u2764\uFE0Fx", 2, 0},
        // The wrap: a wide character that does not fit starts the next row.
        {5, han + "\u4e2d", 2, 1},
        {4, han, 3, 0},
        {4, han + "x", 1, 1},
        {5, han + "\u4e2d" CSI "D", 1, 1},
    };
    for (const CellRow& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.input));
        const auto check = [&](const std::vector<std::string_view>& pieces, const char* how) {
            const Outcome outcome = feedPieces(row.width, 0, pieces);
            EXPECT_EQ(outcome.column, row.column) << how;
            EXPECT_EQ(outcome.row, row.row) << how;
        };
        const std::string_view input = row.input;
        check({input}, "whole");
        for (std::size_t cut = 1; cut < input.size(); ++cut)
            check({input.substr(0, cut), input.substr(cut)}, "cut in two");
        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < input.size(); ++i)
            bytes.push_back(input.substr(i, 1));
        check(bytes, "byte by byte");
    }
}

TEST(PendingLineEditorTest, AnUnfinishedSequenceWaitsWithinItsBound)
{
    PendingLineEditor editor = editorOf(80, 0);
    editor.feed("a\x1b]0;" + std::string(4000, 't'));
    EXPECT_TRUE(editor.hasCarry());
    editor.feed("t\x07"
                "b");
    EXPECT_EQ(editor.rendered(), "ab");

    // A string is skipped up to its end however long, holding none of it.
    editor.feed("\x1b]0;" + std::string(5000, 't'));
    EXPECT_TRUE(editor.hasCarry());
    EXPECT_EQ(PendingLineEditorInspector::carryBytes(editor), 0u);
    editor.feed(std::string(5000, 't')
                + "\x07"
                  "cd");
    EXPECT_FALSE(editor.hasCarry());
    EXPECT_EQ(editor.rendered(), "abcd");

    // A control sequence past the bound is dropped at its final.
    editor.feed("\x1b[" + std::string(PendingLineEditor::kMaxCarryScalars, '1'));
    editor.feed("1;31mef");
    EXPECT_EQ(editor.rendered(), "abcdef");
    EXPECT_EQ(editor.style(), "");
}

// Past its bound the line loses whole rows from the front, a sixteenth of
// the bound at a time; the cursor stays on the character it was on.
TEST(PendingLineEditorTest, ALineAtItsBoundDropsItsOldestRows)
{
    constexpr int kMax = static_cast<int>(PendingLineEditor::kMaxCells);
    // Rounded up to whole rows of ten.
    constexpr int kDrop = (static_cast<int>(PendingLineEditor::kDropCells) + 1 + 9) / 10 * 10;
    std::string text;
    for (int i = 0; text.size() < PendingLineEditor::kMaxCells + 32; ++i)
        text += static_cast<char>('a' + (i % 10 + i / 10) % 26);
    PendingLineEditor editor = editorOf(10, 0);
    std::string rendering;
    for (std::size_t at = 0; at < text.size(); at += 4096) {
        editor.feed(std::string_view(text).substr(at, 4096));
        editor.updateRendering(rendering);
    }
    EXPECT_EQ(static_cast<int>(editor.cellCount()), kMax + 32 - kDrop);
    EXPECT_TRUE(sameText(editor.rendered(), text.substr(kDrop)));
    EXPECT_TRUE(sameText(rendering, editor.rendered()));
    EXPECT_EQ(editor.cursor(), kMax + 32 - kDrop);

    // Back to the start of the cursor's row, two characters before the end.
    editor.feed("\rZ");
    editor.updateRendering(rendering);
    std::string expected = text.substr(kDrop);
    expected[expected.size() - 2] = 'Z';
    EXPECT_TRUE(sameText(rendering, expected));

    // Cut anywhere, the same rows go.
    PendingLineEditor whole = editorOf(10, 0);
    whole.feed(text);
    EXPECT_TRUE(sameText(whole.rendered(), text.substr(kDrop)));
}

TEST(PendingLineEditorTest, FewBytesNeverGrowTheLinePastItsBound)
{
    struct Case {
        int width;
        int rows;
        std::string input;
    };
    const Case cases[] = {
        {80, 0, times(50, CSI "9999B") + "x"},
        {32767, 32767, times(3, times(10, CSI "9999B") + "x")},
        {40000, 0, times(30, CSI "9999C" CSI "9999B") + "x"},
        {0, 0, times(100, CSI "9999C") + "x" + times(100, CSI "9999@")},
        {0, 0, "x" + times(100, CSI "D" CSI "9999@")},
    };
    for (const Case& c : cases) {
        PendingLineEditor editor = editorOf(c.width, c.rows);
        editor.feed(c.input);
        EXPECT_LE(editor.cellCount(), PendingLineEditor::kMaxCells);
        EXPECT_EQ(fuzz::editorStateViolation(editor, c.rows), "") << c.input.substr(0, 20);
    }
}

// Cells share their pens: many cells written in few pens, or in many pens
// over time, keep the pen table small.
TEST(PendingLineEditorTest, CellsSharePensAndForgetUnusedOnes)
{
    static_assert(PendingLineEditor::cellSize() <= 16);
    PendingLineEditor editor = editorOf(80, 0);
    for (int i = 0; i < 20000; ++i)
        editor.feed(std::string(i % 2 ? CSI "31m" : CSI "0;1m") + "ab");
    EXPECT_EQ(PendingLineEditorInspector::penCount(editor), 3u);

    PendingLineEditor shortLine = editorOf(80, 0);
    for (int i = 0; i < 20000; ++i)
        shortLine.feed("\r" CSI "38;5;" + std::to_string(i % 256) + ";" + std::to_string(i) + "mxyz");
    EXPECT_LT(PendingLineEditorInspector::penCount(shortLine), 100u);
    EXPECT_EQ(fuzz::editorStateViolation(shortLine, 0), "");
}

// A sequence whose every setting a later one sets again leaves the pen; one
// not understood keeps the pen as it is.
TEST(PendingLineEditorTest, ThePenDropsTheSequencesALaterOneMakesMoot)
{
    const std::pair<std::string, std::string> rows[] = {
        {CSI "31m" CSI "32m", CSI "32m"},
        {CSI "38;5;1;48;5;2m" CSI "38;5;3;48;5;4m", CSI "38;5;3;48;5;4m"},
        {CSI "1m" CSI "31m" CSI "32m", CSI "1m" CSI "32m"},
        {CSI "31;44m" CSI "32m", CSI "31;44m" CSI "32m"}, // the background still stands
        {CSI "22m" CSI "1m", CSI "22m" CSI "1m"}, // dim stays off
        {CSI "1m" CSI "22m", CSI "22m"},
        {CSI "31m" CSI "1;0;32m", CSI "1;0;32m"},
        {CSI "31m" CSI "4:3m" CSI "32m", CSI "31m" CSI "4:3m" CSI "32m"},
        {CSI "31m" CSI "38;5m" CSI "44m", CSI "31m" CSI "38;5m" CSI "44m"}, // its index runs on
        {CSI "31m" CSI "38;5;300m", CSI "31m" CSI "38;5;300m"},
        {CSI "44m" CSI "1;;32m", CSI "44m" CSI "1;;32m"},
        {CSI "31m" CSI "53m" CSI "32m", CSI "31m" CSI "53m" CSI "32m"},
        {CSI "38;2;1;2;3m" CSI "39m", CSI "39m"},
    };
    for (const auto& [input, pen] : rows) {
        PendingLineEditor editor = editorOf(80, 0);
        editor.feed(input);
        EXPECT_EQ(editor.style(), pen) << testing::PrintToString(input);
    }

    // Every cell in colours of its own: the pens stay one sequence long and
    // read as all the sequences before them do.
    std::mt19937 rng(7);
    const char* pool[] = {"1", "2", "22", "3", "23", "4", "24", "5", "25", "7", "27", "8", "28", "9", "29",
                          "31", "39", "94", "44", "49", "103", "38;5;", "48;5;", "38;2;1;2;", "48;2;9;8;"};
    PendingLineEditor editor = editorOf(80, 0);
    SGRStyle expected;
    for (int i = 0; i < 5000; ++i) {
        std::string params;
        for (int k = 0, n = 1 + int(rng() % 3); k < n; ++k) {
            std::string piece = pool[rng() % std::size(pool)];
            if (piece.back() == ';')
                piece += std::to_string(rng() % 256);
            params += (k ? ";" : "") + piece;
        }
        editor.feed(CSI + params + "mx");
        expected.apply(params);
        SGRStyle shown;
        const std::string& pen = editor.style();
        for (std::size_t at = 0; at < pen.size();) {
            const std::size_t end = pen.find('m', at);
            shown.apply(std::string_view(pen).substr(at + 2, end - at - 2));
            at = end + 1;
        }
        ASSERT_EQ(shown.parameters(), expected.parameters()) << "after " << params;
        ASSERT_LT(pen.size(), 512u) << "a pen at its bound starts again";
    }
}

TEST(PendingLineEditorTest, StyleHasBackground)
{
    const std::pair<const char*, bool> rows[] = {
        {"", false},
        {CSI "1m", false},
        {CSI "44m", true},
        {CSI "104m", true},
        {CSI "7m", true},
        {CSI "44m" CSI "0m", false},
        {CSI "44;49m", false},
        {CSI "7m" CSI "27m", false},
        {CSI "48;5;1m", true},
        {CSI "48;2;1;2;3m", true},
        {CSI "38;5;44m", false},
        {CSI "38;2;44;44;44m", false},
        {CSI "38;2;1;2;3;44m", true},
        {CSI "38;5m" CSI "44;1m", false}, // the colour's arguments run on into the next sequence
        {CSI "4:3;44m", true},
        {CSI "44:1m", false},
        {CSI "44", false}, // not an SGR sequence
        {CSI ";;44;;m", true},
    };
    for (const auto& [pen, expected] : rows)
        EXPECT_EQ(PendingLineEditor::styleHasBackground(pen), expected) << testing::PrintToString(pen);
}

// Random edits of short and long lines, cut at random: the incremental
// rendering always equals a fresh one.
TEST(PendingLineEditorTest, IncrementalRenderingEqualsAFreshOne)
{
    std::mt19937 rng(20240611);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const char* const tokens[] = {
        "a",          "bc",           "hello world ", "\u6f22", "\u5b57x", "e\u0301", "\u0301",
        "\U0001F600", "\b",           "\r",           "\t",     CSI "31m", CSI "0m",  CSI "44m",
        CSI "1;4m",   CSI "0;7m",     CSI "K",        CSI "1K", CSI "2K",  CSI "J",   CSI "1J",
        CSI "2J",     CSI "D",        CSI "3D",       CSI "C",  CSI "5C",  CSI "A",   CSI "2B",
        CSI "G",      CSI "7G",       CSI "P",        CSI "2P", CSI "@",   CSI "3@",  CSI "X",
        CSI "4X",     "\x1b]0;t\x07", "\xC3",         "\xFF",   " ",       "   ",
    };
    for (int round = 0; round < 300; ++round) {
        std::string input;
        const int length = 1 + pick(round % 10 == 0 ? 2000 : 60);
        for (int i = 0; i < length; ++i)
            input += tokens[pick(std::size(tokens))];
        std::vector<std::string_view> pieces;
        for (std::size_t at = 0; at < input.size();) {
            const std::size_t n = std::min<std::size_t>(1 + pick(40), input.size() - at);
            pieces.push_back(std::string_view(input).substr(at, n));
            at += n;
        }
        const int widths[] = {0, 1, 2, 5, 13, 80};
        SCOPED_TRACE(testing::PrintToString(input));
        feedPieces(widths[pick(6)], pick(4) * 3, pieces);
        if (HasFailure())
            return;
    }
}

// Output appended to a line at its bound, with pens and edits of its last
// row: the front drops and the resumed renderings stay exact.
TEST(PendingLineEditorTest, IncrementalRenderingOfALineAtItsBound)
{
    std::mt19937 rng(7);
    for (const int width : {80, 999, 0}) {
        PendingLineEditor editor = editorOf(width, 24);
        std::string rendering;
        for (int read = 0; read < 90; ++read) {
            std::string chunk;
            while (chunk.size() < 4096) {
                switch (rng() % 8) {
                case 0: chunk += CSI "3" + std::to_string(rng() % 8) + "m"; break;
                case 1: chunk += CSI "0m"; break;
                case 2: chunk += "\u6f22\u5b57"; break;
                case 3: chunk += read % 3 == 0 ? "\r" : CSI "4D"; break;
                default: chunk += "text of the line "; break;
                }
            }
            editor.feed(chunk);
            editor.updateRendering(rendering);
            ASSERT_TRUE(sameText(rendering, editor.rendered())) << "read " << read << " width " << width;
            ASSERT_LE(editor.cellCount(), PendingLineEditor::kMaxCells);
        }
    }
}

} // namespace
} // namespace vantile
