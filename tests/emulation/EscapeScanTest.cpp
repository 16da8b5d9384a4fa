/*
 * Checks functions that search raw terminal output, one read at a time, and answer with byte
 * offsets, flags or slices of the text. Reads can end anywhere, so many cases are sequences cut
 * short, and the expected answer is where the unfinished part begins or that nothing is reported
 * yet. What earlier reads left behind enters through arguments, such as a start offset or a count
 * of carried bytes. Where two functions answer the same question, the tests also hold them to the
 * same offset.
 */
#include "emulation/EscapeScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantile::EscapeScan {
namespace {

// The expected offset when nothing is found; for plainSequencesEnd it means that the text holds a
// sequence it does not accept.
constexpr std::size_t npos = std::string_view::npos;

// On and off are searched independently, and each reports its first occurrence. In the row
// expecting 6 and 18, the colour sequence takes 5 bytes and the "?" one, so the switch on starts
// at 6; its 8 bytes and the 4 of the reset put the first switch off at 18.
TEST(EscapeScanTest, FocusReportingAndAltScreenAreFoundWhereTheyStart)
{
    const struct {
        std::string text;
        std::size_t focus;
        bool altScreen;
        // Defaults to npos, so only rows that contain a switch off have to name its offset.
        std::size_t focusOff = npos;
    } rows[] = {
        {"", npos, false},
        {"plain ? text ?", npos, false},
        {"\x1b[?1004h", 0, false},
        {"ab\x1b[?1004hcd\x1b[?1004h", 2, false},
        {"\x1b[?1004l", npos, false, 0},
        {"?\x1b[?1004", npos, false}, // cut short
        {"\x1b[?1049h\x1b[?1004h", 8, true},
        {"x\x1b[?1047h", npos, true},
        {"\x1b[?47h", npos, true},
        {"\x1b[?1049l\x1b[?47l", npos, false},
        {"\x1b[?25;1049h", npos, true},
        {"\x1b[?1049;.5h\x1b[?1049;5.h\x1b[?10:49h\x1b[1;?1049h", npos, false},
        {"\x1b[31m?\x1b[?1004h\x1b[0m\x1b[?1004l\x1b[?1004l", 6, false, 18},
        {"\x1b[?1004l"
         "\x1b[?1004h",
         8, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(findFocusReportingOn(row.text), row.focus);
        EXPECT_EQ(findFocusReportingOff(row.text), row.focusOff);
        EXPECT_EQ(entersAltScreen(row.text), row.altScreen);
    }
}

TEST(EscapeScanTest, PromptMarksEndAtTheirTerminatorOrAtTheNextSequence)
{
    const struct {
        std::string text;
        // A mark that starts before this offset is skipped: searching from 1 passes over the mark
        // at 0 and finds the one at 8.
        std::size_t from;
        std::size_t start;
        // One past the mark, terminator included: in "ab\x1b]133;C\x1b\\out" the mark starts at 2,
        // its 7 bytes reach 9 and the two-byte terminator makes it 11. A following ESC is counted
        // while it is the last byte, as it may begin that terminator, but not once "[" shows that
        // it opens another sequence.
        std::size_t end;
        // Zero both when there is no mark and when its kind has not arrived; start tells the two
        // apart.
        char kind;
    } rows[] = {
        {"no marks ] here", 0, npos, npos, 0},
        {"\x1b]133;A\x07$ ", 0, 0, 8, 'A'},
        {"ab\x1b]133;C\x1b\\out", 0, 2, 11, 'C'},
        {"\x1b]133;B", 0, 0, 7, 'B'}, // its terminator has not come yet
        {"\x1b]133;", 0, 0, 6, 0}, // nor its kind
        {"\x1b]133;A\x1b", 0, 0, 8, 'A'}, // an ESC the next read tells
        {"\x1b]133;A\x1b[0m", 0, 0, 7, 'A'}, // broken off by the next sequence
        {"\x1b]2;t\x07\x1b]133;D;0\x07", 0, 6, 16, 'D'},
        {"\x1b]133;A\x07\x1b]133;B\x07", 1, 8, 16, 'B'},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const PromptMark mark = findPromptMark(row.text, row.from);
        EXPECT_EQ(mark.start, row.start);
        EXPECT_EQ(mark.end, row.end);
        EXPECT_EQ(mark.kind, row.kind);
    }
}

TEST(EscapeScanTest, SequencesCutByTheEndOfAReadAreFound)
{
    const struct {
        std::string text;
        // The text's size when nothing is cut, so the bytes before this offset can be used in
        // either case.
        std::size_t start; // unfinishedSequenceStart
        // The number of bytes to hold back, counted from the end: "ab\x1b[?10" is cut at 2 and
        // holds 5. It is 0 for an unfinished string or an overlong sequence, even though the start
        // still points at their ESC.
        std::size_t tail; // unfinishedSequenceTail
    } rows[] = {
        {"plain", 5, 0},
        {"ab\x1b", 2, 1},
        {"ab\x1b[", 2, 2},
        {"ab\x1b[?10", 2, 5},
        {"ab\x1b[>1;2", 2, 6},
        {"ab\x1b[31m", 7, 0},
        {"ab\x1b]0;title", 2, 0},       // an OSC: the grid frames it itself
        {"\x1b[1mab\x1b[6", 6, 3},
        {"x\x1b[" + std::string(40, '1'), 1, 0}, // longer than a held tail
        // ESC, CAN and SUB cancel a control sequence; an ESC begins the next.
        {"\x1b[\x1b]133;C?", 2, 0},
        {"ab\x1b[1\x1b[3", 5, 3},
        {"a\x1b[1\x18" "b", 6, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(unfinishedSequenceStart(row.text), row.start);
        EXPECT_EQ(unfinishedSequenceTail(row.text), row.tail);
    }
}

// A read cut anywhere in coloured output, and in the other sequences among
// it, holds back exactly the sequence the cut falls into.
TEST(EscapeScanTest, AReadCutInsideASequenceHoldsBackThatSequence)
{
    const std::string sequences[] = {
        "\x1b[38;5;196;48;5;17m", "\x1b[0m", "\x1b[m", "\x1b[1;2:3;4m", "\x1b[H", "\x1b[12;40H",
        "\x1b]0;title\x07",       "\x1b[?25l", "\x1b[38;2;1;2;3m", "\x1b[0;1;3;4;38;5;7;48;5;200m", "\x1b[K",
    };
    std::string stream;
    std::vector<std::pair<std::size_t, std::size_t>> spans; // each sequence's bytes
    for (int i = 0; i < 40; ++i) {
        // The step of 7 shares no factor with the 11 sequences, so any 11 rounds in a row use each
        // of them once, in a mixed order.
        const std::string& sequence = sequences[std::size_t(i * 7) % std::size(sequences)];
        spans.emplace_back(stream.size(), stream.size() + sequence.size());
        stream += sequence;
        // Gaps of 0, 1 and 2 letters put some sequences back to back and others behind text.
        stream += std::string(std::size_t(i % 3), char('a' + i % 26));
    }
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        // A cut on a boundary splits nothing and expects itself. The first sequence covers bytes 0
        // to 19, so cuts 1 to 18 expect 0 and cut 19 expects 19.
        std::size_t expected = cut;
        for (const auto& [begin, end] : spans)
            if (begin < cut && cut < end)
                expected = begin;
        ASSERT_EQ(unfinishedSequenceStart(std::string_view(stream).substr(0, cut)), expected) << "cut at " << cut;
    }
}

TEST(EscapeScanTest, PlainSequencesEndWhereTheLastIsCutOrNowhereForAnyOther)
{
    const struct {
        std::string text;
        // Final bytes that count as not plain. With "nc" the query "\x1b[6n" gives npos; with an
        // empty list it is passed over and the end is 4.
        std::string finals;
        std::size_t end;
    } rows[] = {
        {"", "nc", 0},
        {"plain", "nc", 5},
        {"\x1b[31mred\x1b[0m \x1b[12;40H\x1b[K\x1b[4:3m", "nc", 30},
        {"a\x1b[38;5;1", "nc", 1},
        {"a\x1b", "nc", 1},
        {"a\x1b[", "nc", 1},
        {"x\x1b[31m\x1b[2", "nc", 6},
        // Queries, when asked for, and any other sequence.
        {"\x1b[6n", "nc", npos},
        {"\x1b[6n", "", 4},
        {"\x1b[c\x1b[31m", "nc", npos},
        {"\x1b[31m\x1b[?25l", "", npos},
        {"\x1b]0;t\x07", "", npos},
        {"\x1b[1 q", "", npos},
        {"\x1b(B", "", npos},
        {"\x1b[1\x18m", "", npos},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(plainSequencesEnd(row.text, row.finals), row.end);
        // Whenever it gives an offset, it has to be the one unfinishedSequenceStart finds; npos is
        // no position to compare.
        if (row.end != npos) {
            EXPECT_EQ(unfinishedSequenceStart(row.text), row.end);
        }
    }
}

// The answers are hints taken from the bytes, not from framed sequences: "x16n" has no ESC and
// still counts as a possible query, whereas "\x1b[25l" without its "?" is no private mode.
TEST(EscapeScanTest, QueriesAndPrivateModesAreSuspectedCheaply)
{
    const struct {
        std::string text;
        bool query;
        bool privateMode;
    } rows[] = {
        {"plain", false, false},        {"\x1b[6n", true, false},
        {"\x1b[5n", true, false},       {"x16n", true, false}, // a look-alike costs only an early answer
        {"\x1b]11;?\x07", true, false}, {"\x1b]4;1;?\x1b\\", true, false},
        {";?\x07", true, false}, // the end of a colour query a read cut
        {"\x1b[?25l", false, true},     {"\x1b[25l", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(mayHoldQuery(row.text), row.query);
        EXPECT_EQ(mayHoldPrivateMode(row.text), row.privateMode);
    }
}

TEST(EscapeScanTest, RepliesSplitAtEachEscButNotAtAStringTerminator)
{
    const struct {
        std::string replies;
        std::vector<std::string> expected;
    } rows[] = {
        {"", {}},
        {"\x1b[1;1R", {"\x1b[1;1R"}},
        {"\x1b[1;1R\x1b[0n", {"\x1b[1;1R", "\x1b[0n"}},
        {"\x1b]11;rgb:0/0/0\x1b\\\x1b[2;3R", {"\x1b]11;rgb:0/0/0\x1b\\", "\x1b[2;3R"}},
        {"\x1b]10;rgb:f/f/f\x1b\\", {"\x1b]10;rgb:f/f/f\x1b\\"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.replies);
        const std::vector<std::string_view> split = splitReplies(row.replies);
        // Copied into strings because vectors of different element types do not compare.
        EXPECT_EQ(std::vector<std::string>(split.begin(), split.end()), row.expected);
    }
    EXPECT_EQ(positionReport(3, 14), "\x1b[3;14R");
}

TEST(EscapeScanTest, QueriesAreFoundPastTheCarriedTextWithTheirReplies)
{
    // Shared by all the rows, so the final count covers the whole table.
    int colorsAsked = 0;
    const auto colors = [&] {
        ++colorsAsked;
        return TerminalColors{Color::fromHex("#FFFFFF"), Color::fromHex("#000000")};
    };
    const struct {
        std::string text;
        // Bytes at the front that an earlier read already delivered. A query ending within them is
        // not reported again, and reported ends count from behind them: with 4 carried, the second
        // query in "\x1b[6n\x1b[5n" ends at 8 - 4 = 4.
        std::size_t carried;
        std::vector<std::pair<std::size_t, bool>> queries; // end, answered here
    } rows[] = {
        {"plain text", 0, {}},
        {"a\x1b[6nb", 0, {{5, false}}},
        {"\x1b[5n\x1b[c\x1b[0c\x1b[1c", 0, {{4, true}, {7, true}, {11, true}}},
        {"\x1b[6", 0, {}}, // not finished yet
        {"\x1b[6n\x1b[5n", 4, {{4, true}}}, // the first was read before
        {"\x1b[6n", 2, {{2, false}}}, // cut by the last read: ends in this one
        {"\x1b]11;?\x07", 0, {{7, true}}},
        {"\x1b]2;title\x07", 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const std::vector<Query> queries = findQueries(row.text, row.carried, colors);
        // Fatal, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(queries.size(), row.queries.size());
        for (std::size_t i = 0; i < queries.size(); ++i) {
            EXPECT_EQ(queries[i].end, row.queries[i].first);
            // Checks only whether a reply is present, not its bytes. The cursor position query
            // comes back with an empty one, leaving the answer to the caller.
            EXPECT_EQ(!queries[i].reply.empty(), row.queries[i].second);
        }
    }
    EXPECT_EQ(colorsAsked, 1); // only a colour query asks for the colours
}

// The limit is in bytes, but the search for an ESC past the cut covers 256 characters. With 300
// letters, a 5-byte ending and a limit of 261, the cut falls at 44 and the ESC at 300 is 256 away,
// so the letters go. A limit of 262 makes it 257 away, and they stay.
TEST(EscapeScanTest, TrimmingKeepsTheTailFromASequence)
{
    const std::string esc = "\x1b[1m";
    const std::string e = "\xC3\xA9"; // two bytes, one character
    // 300 characters in 600 bytes, so that counting bytes and counting characters give different
    // results in the last two cases.
    std::string eAcutes;
    for (int i = 0; i < 300; ++i)
        eAcutes += e;
    const struct {
        const char* name;
        std::string text;
        std::size_t limit;
        std::string expected;
    } cases[] = {
        {"within the limit", "a" + esc + "b", 100, "a" + esc + "b"},
        {"no escape", "abcdef", 4, "cdef"},
        {"escape soon after the cut", std::string(10, 'x') + esc + "B", 8, esc + "B"},
        {"escape at the cut", std::string(10, 'x') + esc + "B", 5, esc + "B"},
        {"escape at 256", std::string(300, 'x') + esc + "B", 256 + esc.size() + 1, esc + "B"},
        {"escape at 257", std::string(300, 'x') + esc + "B", 257 + esc.size() + 1, std::string(257, 'x') + esc + "B"},
        {"never a split character", e + e + e, 5, e + e},
        {"counted in characters", eAcutes + esc, 500 + esc.size(), esc}, // 250 characters in
        {"too far in characters", eAcutes + eAcutes + esc, 600 + esc.size(), std::string(eAcutes, 0, 600) + esc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string kept = trimmingAtSequenceBoundary(c.text, c.limit);
        EXPECT_EQ(kept, c.expected);
        // The start may move forward from the cut, to an ESC or to a whole character, but not
        // back, or the result would outgrow the limit: 6 bytes of two-byte characters with a limit
        // of 5 keep 4.
        EXPECT_LE(kept.size(), c.limit);
    }
}

} // namespace
} // namespace vantile::EscapeScan
