#include "emulation/LineText.h"

#include "emulation/ANSIParser.h"

#include "platform/CellIterator.h"
#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace vantile::LineText {

void PrintTo(const Terminator& t, std::ostream* os)
{
    static const char* const kinds[] = {"CRLF", "LF", "CR"};
    *os << '[' << t.lo << ", " << t.hi << ") " << kinds[static_cast<int>(t.kind)];
}

namespace {

using ColorSpec = SGRStyle::ColorSpec;

// The search as first described: three substring searches, the smallest start
// winning, CR LF winning ties.
std::optional<Terminator> referenceTerminator(std::string_view text, std::size_t from)
{
    if (from > text.size())
        return std::nullopt;
    const std::string_view rest = text.substr(from);
    std::optional<Terminator> best;
    auto consider = [&](std::string_view needle, TerminatorKind kind) {
        const std::size_t at = rest.find(needle);
        if (at != std::string_view::npos && (!best || from + at < best->lo))
            best = Terminator{from + at, from + at + needle.size(), kind};
    };
    consider("\r\n", TerminatorKind::CRLF);
    consider("\n", TerminatorKind::LF);
    consider("\r", TerminatorKind::CR);
    return best;
}

TEST(LineTextTest, EarliestLineTerminatorTable)
{
    using K = TerminatorKind;
    struct Row {
        std::string text;
        std::size_t from;
        std::optional<Terminator> expected;
    };
    const Row rows[] = {
        {"", 0, std::nullopt},
        {"plain text with no break", 0, std::nullopt},
        {"a\nb", 0, Terminator{1, 2, K::LF}},
        {"a\r\nb", 0, Terminator{1, 3, K::CRLF}},
        {"a\rb", 0, Terminator{1, 2, K::CR}},
        {"a\r", 0, Terminator{1, 2, K::CR}}, // CR at the very end: the caller holds it back
        {"\n\r\n", 0, Terminator{0, 1, K::LF}},
        {"\r\r\n", 0, Terminator{0, 1, K::CR}}, // lone CR first, CR LF after it
        {"ab\r\nc", 3, Terminator{3, 4, K::LF}}, // starting inside a CR LF sees its LF alone
        {"ab\r\nc", 5, std::nullopt},
        {"ab\r\nc", 99, std::nullopt},
        {"0123456789abcdef\r\n", 0, Terminator{16, 18, K::CRLF}}, // past the first eight-byte words
        {"0123456\r\n", 0, Terminator{7, 9, K::CRLF}}, // CR LF across a word boundary
        {"\x8D\x8A\x0C\x0E\x1D\x1A\x2D\x2A\n", 0, Terminator{8, 9, K::LF}}, // near misses of CR and LF
        {"\xE4\xB8\xAD\xE6\x96\x87\r", 0, Terminator{6, 7, K::CR}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(earliestLineTerminator(row.text, row.from), row.expected)
            << testing::PrintToString(row.text) << " from " << row.from;
}

TEST(LineTextTest, EarliestLineTerminatorMatchesThreeSearches)
{
    // Bytes that differ from CR or LF in one bit, in the top bit or not at all.
    const char alphabet[] = {'\r', '\n', 'a', '\x8D', '\x8A', '\x0C', '\x0E', '\x0B', '\x09', '\x4D', '\x00'};
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round) {
        std::string text(random() % 41, 'x');
        for (char& c : text)
            c = alphabet[random() % sizeof alphabet];
        const std::size_t from = random() % (text.size() + 2);
        ASSERT_EQ(earliestLineTerminator(text, from), referenceTerminator(text, from))
            << testing::PrintToString(text) << " from " << from;
    }
}

TEST(LineTextTest, CarriageReturnsWithoutEscapesOverwriteByColumn)
{
    struct Row {
        std::string line;
        std::string expected;
    };
    const Row rows[] = {
        {"abcdef\rXY", "XYcdef"},
        {"10%\r100%", "100%"},
        {"50%\r100%", "100%"},
        {"abc\r\r", "abc"},
        {"abc\rX", "Xbc"},
        {"\rabc", "abc"},
        {"a\rb\rc", "c"},
        {"abc\r\rX\r", "Xbc"},
        // A wide character takes two columns; overwriting one half blanks the other.
        {"ab\r\xE4\xB8\xAD", "\xE4\xB8\xAD"},
        {"\xE4\xB8\xAD\xE6\x96\x87\rab", "ab\xE6\x96\x87"}, // 中文
        {"\xE4\xB8\xAD\xE6\x96\x87\ra", "a \xE6\x96\x87"},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\rab", "ab\xE6\x96\x87\xE5\xAD\x97"}, // 中文字
        {"a\xE4\xB8\xAD\rbc", "bc"}, // the right half left alone is a blank, and blanks at the end go
        {"abc\r\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
        // Each visible scalar of an emoji sequence takes its own cells.
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDx\rY", "Y \xF0\x9F\x8F\xBDx"}, // thumbs up with skin tone
        {"\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\rX",
         "X\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"}, // two flags
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7!\rab",
         "ab\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7!"}, // ZWJ family
        // A combining mark takes no column of its own.
        {"e\xCC\x81"
         "f\rX",
         "Xf"},
        {"\xE4\xB8\xAD\xE6\x96\x87\rX\xCC\x81", "X\xCC\x81 \xE6\x96\x87"},
        {"ab\r\xCC\x81",
         "\xCC\x81"
         "b"}, // a lone mark at column 0 takes the cell
        // TAB moves to the next multiple of 8 and writes nothing; what
        // overwrites part of one leaves the rest of it blank.
        {"a\tb\rX", "X\tb"},
        {"\tX\rab", "ab      X"},
        {"abc\tdef\rXYZW", "XYZW    def"},
        {"abcdefghij\r\tX", "abcdefghXj"},
        {"abc\r\tX", "abc     X"},
        {"a\t\rX", "X\t"},
        {"a\t\rXY", "XY"},
        {"a\tb\r\x1b[3Cx", "a  x    b"},
        {"a\tb\r\x1b[3C\x1b[K", "a\x1b[K"},
        {"a\t\xCC\x81\r", "a       \xCC\x81"}, // a mark after a TAB goes on the blank before it, as in tmux
        // Cursor forward moves over cells without writing them.
        {"abc\x1b[2Cd\rX", "Xbc  d"},
        {"abcdef\r\x1b[2CX", "abXdef"},
        {"abcdef\r\x1b[CX\x1b[0CY", "aXcYef"},
        {"\xE4\xB8\xAD\xE6\x96\x87\r\x1b[Cx", " x\xE6\x96\x87"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(resolveCarriageReturns(row.line), row.expected) << testing::PrintToString(row.line);
}

TEST(LineTextTest, LinesWithoutCarriageReturnComeBackUnchanged)
{
    for (const std::string line : {"", "plain", "\x1b[31mred\x1b[0m \x1b]0;title\x07 \x1b[K", "tail\x1b[3"})
        EXPECT_EQ(resolveCarriageReturns(line, SGRStyle{.bold = true}), line);
}

// What a reader of a folded line sees: text runs under their pens (written as
// SGR parameters, "" for the default pen), the other sequences in order, and
// the pen at the end.
struct PenRun {
    std::string pen;
    std::string text;
    bool operator==(const PenRun&) const = default;
};

void PrintTo(const PenRun& run, std::ostream* os)
{
    *os << '{' << run.pen << ": " << testing::PrintToString(run.text) << '}';
}

struct Seen {
    std::vector<PenRun> runs;
    std::vector<std::string> sequences;
    std::string endPen;
};

Seen read(std::string_view text, SGRStyle pen)
{
    Seen seen;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (text[i] != '\x1b') {
            const std::size_t j = std::min(text.find('\x1b', i), n);
            if (!seen.runs.empty() && seen.runs.back().pen == pen.parameters())
                seen.runs.back().text.append(text.substr(i, j - i));
            else
                seen.runs.push_back(PenRun{pen.parameters(), std::string(text.substr(i, j - i))});
            i = j;
            continue;
        }
        std::size_t j = i + 1;
        if (j < n && text[j] == '[') {
            ++j;
            while (j < n && !(text[j] >= 0x40 && text[j] <= 0x7E))
                ++j;
            ++j;
        } else if (j < n && text[j] == ']') {
            while (j < n && text[j] != '\a' && !(text[j] == '\x1b' && j + 1 < n && text[j + 1] == '\\'))
                ++j;
            j += j < n && text[j] == '\a' ? 1 : 2;
        } else {
            while (j < n && text[j] >= 0x20 && text[j] <= 0x2F)
                ++j;
            ++j;
        }
        j = std::min(j, n);
        const std::string_view sequence = text.substr(i, j - i);
        if (sequence.size() > 2 && sequence[1] == '[' && sequence.back() == 'm'
            && !(sequence[2] >= '<' && sequence[2] <= '?'))
            scanStyle(sequence, pen);
        else
            seen.sequences.emplace_back(sequence);
        i = j;
    }
    seen.endPen = pen.parameters();
    return seen;
}

TEST(LineTextTest, CarriageReturnsKeepPensAndSequencesInPlace)
{
    const SGRStyle red{.foreground = ColorSpec::palette(1)};
    struct Row {
        std::string line;
        SGRStyle start;
        std::vector<PenRun> runs;
        std::vector<std::string> sequences;
        std::string endPen;
        std::string exact = {}; // the whole result, where its form matters
    };
    const Row rows[] = {
        // The coloured progress bar: the bar stays green, the figure plain.
        {"\x1b[32m[###   ]\x1b[0m 30%\r\x1b[32m[######]\x1b[0m 60%", {}, {{"32", "[######]"}, {"", " 60%"}}, {}, ""},
        // A progress bar overwritten by the same bar leaves no escape noise.
        {"\x1b[31mabc\x1b[0m\rxyz", {}, {{"", "xyz"}}, {}, "", "xyz"},
        // The pen goes on across the CR; untouched cells keep theirs.
        {"\x1b[31mabc\rXY", {}, {{"31", "XYc"}}, {}, "31"},
        {"\x1b[31mabcdef\rX\x1b[32mY", {}, {{"31", "X"}, {"32", "Y"}, {"31", "cdef"}}, {}, "32"},
        {"\x1b[1;31mab\x1b[22;34mcd\r\x1b[1mef\x1b[0m", {}, {{"1;34", "ef"}, {"34", "cd"}}, {}, ""},
        // Relative to the carried pen: cells back at it return to it.
        {"ab\x1b[32mcd\rX", red, {{"32", "X"}, {"31", "b"}, {"32", "cd"}}, {}, "32"},
        {"abc\rX\x1b[1m", {}, {{"", "Xbc"}}, {}, "1"}, // the last SGR coloured nothing left
        {"\x1b[7m\r", {}, {}, {}, "7"},
        // Wide characters and emoji take their columns, a skin tone two of
        // its own; combining marks join the cell before them.
        {"\x1b[31m\xE4\xB8\xAD\xE6\x96\x87\x1b[0m!\r\x1b[32m\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
         {},
         {{"32", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"}, {"", "!"}},
         {},
         "32"},
        {"e\x1b[31m\xCC\x81x\x1b[0m\ry", {}, {{"", "y"}, {"31", "x"}}, {}, ""}, // the mark joined the e
        {"abc\rx\x1b[1m\xCC\x81",
         {},
         {{"",
           "x\xCC\x81"
           "bc"}},
         {},
         "1"},
        // Other sequences stay, in their order, before the cell where they came.
        {"\x1b]0;title\x07"
         "abc\rX",
         {},
         {{"", "Xbc"}},
         {"\x1b]0;title\x07"},
         "",
         "\x1b]0;title\x07Xbc"},
        {"\x1b]133;A\x07$ ls\r\x1b]133;B\x1b\\$ ls -l",
         {},
         {{"", "$ ls -l"}},
         {"\x1b]133;A\x07", "\x1b]133;B\x1b\\"},
         ""},
        {"abcdef\x1b[?2004h\r\x1b[?2004l",
         {},
         {{"", "abcdef"}},
         {"\x1b[?2004h", "\x1b[?2004l"},
         "",
         "abcdef\x1b[?2004h\x1b[?2004l"},
        {"\x1b[1mabc\x1b(B\x1b[m\rX", {}, {{"", "X"}, {"1", "bc"}}, {"\x1b(B"}, ""}, // tput sgr0
        {"\x1b[>4;1mab\rc", red, {{"31", "cb"}}, {"\x1b[>4;1m"}, "31"}, // a private "m" is no SGR
        // Erase in line, as progress printers use it.
        {"downloading 50%\r\x1b[Kdone", {}, {{"", "done"}}, {"\x1b[K"}, ""},
        {"xyz\rabc\x1b[2Kd", {}, {{"", "   d"}}, {"\x1b[2K"}, ""},
        {"abcdef\rab\x1b[1Kc", {}, {{"", "  cdef"}}, {"\x1b[1K"}, ""},
        {"\x1b[41mabcdef\r\x1b[0K\x1b[0mok", {}, {{"", "ok"}}, {"\x1b[0K"}, ""},
        // Fragments cut by a CR or by the end are dropped.
        {"ab\x1b[3\rX", {}, {{"", "Xb"}}, {}, "", "Xb"},
        {"ab\x1b]0;t\rX", {}, {{"", "Xb"}}, {}, "", "Xb"},
        {"ab\rX\x1b[3", {}, {{"", "Xb"}}, {}, "", "Xb"},
        {"ab\rX\x1b", {}, {{"", "Xb"}}, {}, "", "Xb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.line));
        const std::string folded = resolveCarriageReturns(row.line, row.start);
        EXPECT_EQ(folded.find('\r'), std::string::npos);
        const Seen seen = read(folded, row.start);
        EXPECT_EQ(seen.runs, row.runs) << testing::PrintToString(folded);
        EXPECT_EQ(seen.sequences, row.sequences);
        EXPECT_EQ(seen.endPen, row.endPen);
        if (!row.exact.empty()) {
            EXPECT_EQ(folded, row.exact);
        }

        // The pipeline's view: carried pen in front, then scanned. Folding
        // never changes the pen that is carried on.
        SGRStyle afterFolded;
        scanStyle(row.start.serialization() + folded, afterFolded);
        SGRStyle afterRaw = row.start;
        scanStyle(row.line, afterRaw);
        EXPECT_EQ(afterFolded.parameters(), row.endPen);
        EXPECT_EQ(afterRaw.parameters(), row.endPen);
    }
}

std::vector<std::string> clustersOf(std::string_view text)
{
    std::vector<std::string> out;
    Unicode::forEachCell(text, [&](std::string_view cluster) { out.emplace_back(cluster); });
    return out;
}

// What a terminal shows of a line of plain text, column by column: each CR
// returns to column 0, each character overwrites the columns under it (a wide
// one two, the half of a wide one left over becomes a blank), a mark joins
// the cell before it, a TAB moves on to the next multiple of 8. An empty
// entry is the right half of a wide character; blanks at the end are left out.
std::vector<std::string> terminalColumns(std::string_view line)
{
    std::vector<std::string> columns;
    std::size_t cursor = 0;
    auto blank = [&](std::size_t column) { columns[column] = " "; };
    for (const std::string& cluster : clustersOf(line)) {
        if (cluster == "\r") {
            cursor = 0;
            continue;
        }
        if (cluster == "\t") {
            cursor = (cursor / 8 + 1) * 8;
            while (columns.size() < cursor)
                columns.push_back(" ");
            continue;
        }
        std::size_t width = Unicode::columnWidth(cluster);
        if (width == 0) {
            std::size_t base = cursor;
            while (base > 0 && columns[base - 1].empty())
                --base;
            // Written or not, as tmux puts it; at column 0 it takes a cell.
            if (base > 0) {
                columns[base - 1] += cluster;
                continue;
            }
            width = 1;
        }
        if (cursor < columns.size() && columns[cursor].empty())
            blank(cursor - 1);
        if (cursor + width < columns.size() && columns[cursor + width].empty())
            blank(cursor + width);
        while (columns.size() < cursor + width)
            columns.push_back(" ");
        columns[cursor] = cluster;
        if (width == 2)
            columns[cursor + 1].clear();
        cursor += width;
    }
    while (!columns.empty() && columns.back() == " ")
        columns.pop_back();
    return columns;
}

TEST(LineTextTest, FoldingHoldsOnRandomLines)
{
    const std::vector<std::string> text = {"a", "bc", " ", "\r", "\r", "\t", "\xE4\xB8\xAD", "e\xCC\x81", "\xCC\x81",
                                           "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
                                           // A flag: two regional indicators, a cell
                                           // each, read back as one flag.
                                           "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"};
    const std::vector<std::string> escapes = {"\x1b[31m",  "\x1b[0m", "\x1b[m",          "\x1b[1;48;5;20m",
                                              "\x1b[K",    "\x1b[2K", "\x1b]0;t\x07",    "\x1b]133;A\x1b\\",
                                              "\x1b[?25l", "\x1b(B",  "\x1b[38;2;1;2;3m"};
    std::mt19937 random(5);
    for (int round = 0; round < 3000; ++round) {
        std::string plain, coloured;
        for (int k = int(random() % 12); k > 0; --k) {
            const std::string& unit = text[random() % text.size()];
            plain += unit;
            coloured += unit;
            if (random() % 3 == 0)
                coloured += escapes[random() % escapes.size()];
        }
        const std::string foldedPlain = resolveCarriageReturns(plain);
        ASSERT_EQ(foldedPlain.find('\r'), std::string::npos) << testing::PrintToString(plain);
        ASSERT_EQ(terminalColumns(foldedPlain), terminalColumns(plain))
            << testing::PrintToString(plain) << " gave " << testing::PrintToString(foldedPlain);

        const SGRStyle start{.foreground = ColorSpec::indexed(int(random() % 3))};
        const std::string folded = resolveCarriageReturns(coloured, start);
        ASSERT_EQ(folded.find('\r'), std::string::npos) << testing::PrintToString(coloured);
        SGRStyle afterFolded = start;
        scanStyle(folded, afterFolded);
        SGRStyle afterRaw = start;
        scanStyle(coloured, afterRaw);
        ASSERT_TRUE(afterFolded == afterRaw)
            << testing::PrintToString(coloured) << " gave " << testing::PrintToString(folded);
    }
}

// Segments that a later one overwrites are folded for their pens only; the
// result must be the fold that writes every cell, on lines of many redraws of
// every kind of text and sequence.
TEST(LineTextTest, FoldingSkipsOverwrittenSegmentsExactly)
{
    const std::vector<std::string> pieces = {"a",
                                             "bc",
                                             "defgh",
                                             " ",
                                             "  ",
                                             "\r",
                                             "\r",
                                             "\r",
                                             "\t",
                                             "\x07",
                                             "\x7f",
                                             "\xE4\xB8\xAD",
                                             "e\xCC\x81",
                                             "\xCC\x81",
                                             "\xE2\x96\x88",
                                             "\xE2\x96\x88\xE2\x96\x88",
                                             "\xE2\x94\x81",
                                             "\xE2\x96\x9F",
                                             "\xE2\x96\xA0",
                                             "\xE2\x96\x88\xCC\x81",
                                             "\xD8\x80",
                                             "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
                                             "\xF0\x9F\x87\xAB",
                                             "\xE2\x80\x8D",
                                             "\xEF\xB8\x8F",
                                             "\x80",
                                             "\xE2\x96",
                                             "\xF0\x9F",
                                             "\x1b[31m",
                                             "\x1b[0m",
                                             "\x1b[m",
                                             "\x1b[1;48;5;20m",
                                             "\x1b[K",
                                             "\x1b[1K",
                                             "\x1b[2K",
                                             "\x1b[3C",
                                             "\x1b[C",
                                             "\x1b]0;t\x07",
                                             "\x1b]133;A",
                                             "\x1b[?25l",
                                             "\x1b(B",
                                             "\x1b[38;2;1;2;3m",
                                             "\x1b[",
                                             "\x1b",
                                             "\x1b[33$m"};
    const std::vector<std::string> frames = {"[====>    ] 3/50", "\x1b[1;32mlabel\x1b[0m \x1b[36m[###--]\x1b[0m",
                                             " 40%|\xE2\x96\x88\xE2\x96\x88  | 2/50",
                                             "\xE2\x94\x81\xE2\x94\x81 1.2 MB"};
    // The folder counts box drawing and block elements one column each.
    for (char32_t c = 0x2500; c <= 0x259F; ++c)
        ASSERT_EQ(Unicode::displayWidth(c), 1) << std::hex << std::uint32_t(c);
    std::mt19937 random(17);
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        const bool bars = round % 4 == 0;
        for (int k = int(random() % (bars ? 10 : 30)); k > 0; --k) {
            if (bars) {
                line += frames[random() % frames.size()];
                if (random() % 3 == 0)
                    line += pieces[random() % pieces.size()];
                line += '\r';
            }
            line += pieces[random() % pieces.size()];
        }
        const SGRStyle start{.foreground = ColorSpec::indexed(int(random() % 3))};
        ASSERT_EQ(resolveCarriageReturns(line, start), resolveCarriageReturnsCellByCell(line, start))
            << testing::PrintToString(line);
    }
}

TEST(LineTextTest, ScanStyleAppliesOnlySGR)
{
    const SGRStyle red{.foreground = ColorSpec::palette(1)};
    const SGRStyle boldRed{.foreground = ColorSpec::palette(1), .bold = true};
    struct Row {
        SGRStyle start;
        std::string line;
        SGRStyle expected;
    };
    const Row rows[] = {
        {red, "no escapes [1m at all", red},
        {{}, "\x1b[31mx", red},
        {{}, "a\x1b[1mb\x1b[31mc", boldRed},
        {{}, "\x1b[1m\x1b[31m\x1b[22m", red},
        {boldRed, "\x1b[m", {}},
        {boldRed, "\x1b[0m", {}},
        {boldRed, "x\x1b[;m", {}},
        {{}, "\x1b[2;1;48;5;236m", {.background = ColorSpec::indexed(236), .bold = true, .dim = true}},
        // The line styler shows no colour out of range, so none is carried.
        {{}, "\x1b[38;2;1;2;300m", {}},
        {{}, "\x1b[38:5:208m", {.foreground = ColorSpec::indexed(208)}},
        // String sequences: their content is never read as SGR.
        {{}, "\x1b]0;t\x07\x1b[31m", red},
        {{}, "\x1b]0;t\x1b\\\x1b[31m", red},
        {{}, "\x1b]0;t\x1b[31m", red}, // ended by the next ESC
        {{}, "\x1bP1$r[31m\x1b\\\x1b[1m", {.bold = true}},
        {red, "\x1b_x[0m\x07", red},
        {red, "\x1b]0;[0m", red}, // unterminated: the scan ends
        {red, "\x1b]0;t\x1b", red},
        // Control sequences that are not SGR, or broken.
        {red, "\x1b[2J\x1b[K\x1b[?25l", red},
        {{}, "\x1b[2J\x1b[1m", {.bold = true}},
        {red,
         "\x1b[3\x01"
         "2m",
         red}, // a control inside
        {red,
         "\x1b[3\xC3\xA9"
         "2m",
         red}, // a non-ASCII scalar inside
        {red, "\x1b[0", red}, // no final
        {red, "\x1b[0;", red},
        {{}, "\x1b[3 1m", {}}, // an intermediate makes it no SGR, as for the styler
        {red, "\x1b[>4;1m", red}, // xterm key modifiers, not SGR
        {red, "\x1b[?0m", red},
        // Other escapes, framed as the styler frames them: an ESC without a
        // final goes alone.
        {{}, "\x1b(B\x1b[1m", {.bold = true}},
        {red, "\x1b\x1b[0m", {}},
        {{}, "\x1b\xC3\xA9\x1b[1m", {.bold = true}},
        {red, "abc\x1b", red},
    };
    for (const Row& row : rows) {
        SGRStyle pen = row.start;
        scanStyle(row.line, pen);
        EXPECT_EQ(pen.parameters(), row.expected.parameters()) << testing::PrintToString(row.line);
        EXPECT_TRUE(pen == row.expected) << testing::PrintToString(row.line);
    }
}

TextStyle lastRunStyle(std::string_view line)
{
    const StyledText styled = ANSIParser::parse(line, Color::rgb8(200, 200, 200), Color::rgb8(10, 10, 10), "SF Mono",
                                                12, true);
    return styled.runs().empty() ? TextStyle{} : styled.runs().back().style;
}

// The pen carried into the next line is the pen the line was shown to end
// with, also for parameter texts that the two readings of SGR once took
// differently; folding carriage returns keeps to the same reading.
TEST(LineTextTest, CarriedPenIsThePenTheLineShowed)
{
    const std::string texts[] = {
        "+31",
        "31$",
        "1;+31",
        "1:2",
        " 31",
        "3 1",
        "-1;31",
        "31;x",
        "38;2;1;2;300",
        "38;5;300",
        "38:5:300",
        "38;2;1;2",
        "1;38;;5",
        "4:",
        "4:0",
        "38:2:9:1:2:3:4",
        "99999999999999999999;31",
        "5;8;31",
        "1;22",
        "",
        "?31",
        ">4;1",
        "=31",
        "31\x01",
        "7;41",
        "2;33",
    };
    const SGRStyle starts[] = {{}, {.foreground = ColorSpec::palette(2), .bold = true, .underline = true}};
    for (const SGRStyle& start : starts) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(testing::PrintToString(text) + " after " + testing::PrintToString(start.serialization()));
            const std::string line = start.serialization() + "\x1b[" + text + "mX";
            const TextStyle shown = lastRunStyle(line);

            SGRStyle carried;
            scanStyle(line, carried);
            EXPECT_EQ(lastRunStyle(carried.serialization() + "Y"), shown)
                << testing::PrintToString(carried.parameters());

            const std::string folded = resolveCarriageReturns("a\r\x1b[" + text + "mX", start);
            EXPECT_EQ(lastRunStyle(start.serialization() + folded), shown) << testing::PrintToString(folded);
            SGRStyle carriedFromFolded;
            scanStyle(start.serialization() + folded, carriedFromFolded);
            EXPECT_TRUE(carriedFromFolded == carried) << testing::PrintToString(carriedFromFolded.parameters());
        }
    }
}

// The same on random lines of sequences, broken ones among them.
TEST(LineTextTest, CarriedPenIsThePenTheLineShowedOnRandomLines)
{
    const std::vector<std::string> pieces = {
        "\x1b[31m", "\x1b[1;4m",    "\x1b[0m",   "\x1b[m",   "\x1b[38;5;9m", "\x1b[48;2;1;2;3m",
        "\x1b[7m",  "\x1b[+32m",    "\x1b[33$m", "\x1b[>1m", "\x1b[1:2m",    "\x1b(B",
        "\x1b]0;t", "\x07",         "\x1b\\",    "\x1b",     "\x1b[",        "[34m",
        "x",        "\xe4\xb8\xad", "\x1bP1$r",
    };
    std::mt19937 random(9);
    for (int round = 0; round < 3000; ++round) {
        std::string line;
        for (int k = int(random() % 8); k > 0; --k)
            line += pieces[random() % pieces.size()];
        line += "\x1b[mX\x1b[" + std::to_string(random() % 50) + "mX";
        SGRStyle carried;
        scanStyle(line, carried);
        ASSERT_EQ(lastRunStyle(carried.serialization() + "Y"), lastRunStyle(line)) << testing::PrintToString(line);
    }
}

TEST(LineTextTest, BoundsCutOnlyBetweenCharacters)
{
    const std::string ellipsis = "\u2026";
    struct Row {
        std::string text;
        std::size_t bound;
        std::string truncated;
        std::string tail;
    };
    const Row rows[] = {
        {"", 0, "", ""},
        {"abc", 3, "abc", "abc"}, // exactly at the bound
        {"abcd", 3, "abc" + ellipsis, "bcd"}, // one over
        {"ab", 0, ellipsis, ""},
        {"a\xC3\xA9"
         "b",
         2, "a" + ellipsis, "b"}, // é at the cut
        {"\xE6\x97\xA5\xE6\x9C\xAC", 4, "\xE6\x97\xA5" + ellipsis, "\xE6\x9C\xAC"}, // 日本
        {"xe\xCC\x81y", 3, "x" + ellipsis, "y"}, // combining mark at the cut
        {"xe\xCC\x81y", 4, "xe\xCC\x81" + ellipsis, "e\xCC\x81y"},
        {"ab\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 6, "ab" + ellipsis, ""}, // emoji with modifier
        {"a\r\nb", 2, "a" + ellipsis, "b"}, // CR LF is one character
        {"abc\xE4\xB8\xAD", 4, "abc" + ellipsis, "c\xE4\xB8\xAD"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(truncateLine(row.text, row.bound), row.truncated)
            << testing::PrintToString(row.text) << " " << row.bound;
        EXPECT_EQ(keepTail(row.text, row.bound), row.tail) << testing::PrintToString(row.text) << " " << row.bound;
    }

    const std::string longLine(20000, 'a');
    EXPECT_EQ(truncateLine(longLine, 16384), std::string(16384, 'a') + ellipsis);
    EXPECT_EQ(truncateLine(longLine.substr(0, 16384), 16384), longLine.substr(0, 16384));
    EXPECT_EQ(keepTail(longLine, 256), longLine.substr(0, 256));
}

// The bounds start their cluster walk near the cut; on text where safe starting
// points are rare and far apart they must still agree with a walk from the front.
TEST(LineTextTest, BoundsAgreeWithAWalkFromTheFront)
{
    const std::vector<std::string> units = {
        "a",
        "b ",
        "  ",
        "\r\n",
        "\r",
        "\n",
        "\xE4\xB8\xAD",
        "\xE6\x96\x87\xE5\xAD\x97",
        "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
        "\xE2\x80\x8D",
        "\xF0\x9F\x87\xAB",
        "\xF0\x9F\x87\xB7",
        "e\xCC\x81",
        "\xCC\x81",
        "\xE1\x84\x80",
        "\xE1\x85\xA1",
        "\xE1\x86\xA8",
        "\xED\x95\x9C",
        "\xEA\xB0\x80",
        "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xB8\xAD",
        "\xE0\xA4\x95\xE0\xA5\x8D",
        "\xEF\xB8\x8F",
        "\xFF",
        "\xE4\xB8",
        "\x1b[31m",
        "\xD8\x80", // an Arabic number sign (prepended to what follows)
    };
    std::mt19937 random(11);
    for (int round = 0; round < 12; ++round) {
        std::string text;
        while (text.size() < 1500) {
            // Mostly non-ASCII, so that two ASCII bytes in a row are uncommon.
            const std::size_t pick = random() % units.size();
            text += units[pick];
        }
        std::vector<std::size_t> boundaries{0};
        Unicode::forEachGrapheme(
            text, [&](std::string_view cluster) { boundaries.push_back(boundaries.back() + cluster.size()); });
        for (std::size_t bound = 0; bound <= text.size(); ++bound) {
            const std::size_t head = *std::prev(std::upper_bound(boundaries.begin(), boundaries.end(), bound));
            const std::size_t tail = *std::lower_bound(boundaries.begin(), boundaries.end(), text.size() - bound);
            const std::string expectedHead = head == text.size() ? text : text.substr(0, head) + "\u2026";
            ASSERT_EQ(truncateLine(text, bound), expectedHead) << "round " << round << " bound " << bound;
            ASSERT_EQ(keepTail(text, bound), text.substr(tail)) << "round " << round << " bound " << bound;
        }
    }
}

// Rows as the screen places the line: a TAB goes to the next stop, held in
// the row's last column, and does nothing with a wrap pending.
TEST(LineTextTest, RowCountPlacesTabsAsTheScreenDoes)
{
    const std::string twenty(20, 'a');
    const struct {
        const char* name;
        std::string line;
        int columns;
        std::size_t rows;
    } cases[] = {
        {"empty", "", 24, 1},
        {"a full row", std::string(24, 'a'), 24, 1},
        {"a character past it", std::string(25, 'a'), 24, 2},
        {"sequences take no cells", "\x1b[1;31m" + std::string(24, 'a') + "\x1b[m", 24, 1},
        {"wide characters", std::string(23, 'a') + "\xe4\xb8\xad", 24, 2},
        // Fewer bytes than cells: the TAB spreads the text onto a second row.
        {"a TAB to the last column, then two more", twenty + "\tli1", 24, 2},
        {"a TAB to the last column, then one more", twenty + "\tx", 24, 1},
        {"a TAB on the last column", std::string(23, 'a') + "\tx", 24, 1},
        {"a TAB with a wrap pending", std::string(24, 'a') + "\tx", 24, 2},
        {"TABs on a later row", std::string(30, 'a') + "\t\t\tx", 24, 2},
        {"TABs past a narrow row", "\t\tx", 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowCount(c.line, c.columns), c.rows);
    }
}

} // namespace
} // namespace vantile::LineText
