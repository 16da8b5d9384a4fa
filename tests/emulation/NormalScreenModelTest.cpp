#include "emulation/NormalScreenModel.h"

#include "emulation/ANSIParser.h"
#include "emulation/CommandText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantile;

namespace {

struct Fed {
    std::vector<std::string> lines;
    std::string live;
};

Fed feed(const std::vector<std::string_view>& chunks)
{
    NormalScreenModel model;
    Fed fed;
    for (auto chunk : chunks)
        model.process(chunk, fed.lines);
    fed.live = model.liveLine();
    return fed;
}

// What a line shows: the raw bytes may differ by a repeated pen in front.
std::vector<StyledText> shown(const Fed& fed)
{
    std::vector<StyledText> result;
    for (const auto& line : fed.lines)
        result.push_back(ANSIParser::parse(line, Color(), Color(), "Mono", 12, true));
    result.push_back(ANSIParser::parse(fed.live, Color(), Color(), "Mono", 12, false));
    return result;
}

} // namespace

TEST(NormalScreenModelTest, ShowsTheSameLinesHoweverTheOutputIsSplit)
{
    const std::string_view streams[] = {
        "plain\r\nlines\nand a prompt$ ",
        "50%\r100%\r\ndone\r\n",
        "\x1b[31mred\nstill red\x1b[0m\nplain\n\x1b[1mbold live",
        "\x1b[32m10%\r\x1b[K\x1b[33m20%\r\n",
        "\xE4\xB8\xAD\xE6\x96\x87\rab\r\nend",
        "a\r\r\nb\r",
    };
    for (auto stream : streams) {
        const Fed whole = feed({stream});
        for (std::size_t cut = 1; cut < stream.size(); ++cut) {
            const Fed split = feed({stream.substr(0, cut), stream.substr(cut)});
            EXPECT_EQ(shown(split), shown(whole)) << "cut at " << cut << " of " << testing::PrintToString(stream);
        }
    }
}

TEST(NormalScreenModelTest, CarriesThePenIntoTheNextLineAndTheLiveLine)
{
    const Fed fed = feed({"\x1b[31mred\r\nnext\r\n$ "});
    ASSERT_EQ(fed.lines.size(), 2u);
    EXPECT_EQ(fed.lines[1], "\x1b[31mnext");
    EXPECT_EQ(fed.live, "\x1b[31m$ ");

    // A line that was live when a read ended gets the pen once, not twice:
    // a second copy would cost a cut line as many characters.
    const std::string longLine(NormalScreenModel::kMaxCommittedLineBytes + 10, 'x');
    const Fed whole = feed({"\x1b[31mred\n" + longLine + "\n"});
    const Fed split = feed({"\x1b[31mred\n", longLine, "\n"});
    EXPECT_EQ(split.lines, whole.lines);

    NormalScreenModel model;
    std::vector<std::string> lines;
    model.process("\x1b[31mred\n", lines);
    model.clear();
    model.process("plain\n", lines);
    EXPECT_EQ(lines.back(), "plain") << "clearing forgets the pen";
}

TEST(NormalScreenModelTest, BoundsLinesAndFollowsTheCursor)
{
    NormalScreenModel model;
    model.setRows(3);
    std::vector<std::string> lines;
    model.process(std::string(NormalScreenModel::kMaxCommittedLineBytes + 10, 'x') + "\n", lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), NormalScreenModel::kMaxCommittedLineBytes + 3) << "cut with an ellipsis";
    model.process(std::string(NormalScreenModel::kMaxLiveLineBytes + 10, 'y') + "end", lines);
    EXPECT_LE(model.liveLine().size(), NormalScreenModel::kMaxLiveLineBytes);
    EXPECT_GT(model.liveLine().size(), NormalScreenModel::kMaxLiveLineBytes * 9 / 10) << "the oldest rows go first";
    EXPECT_TRUE(model.liveLine().ends_with("yend"));
    model.process("\n\n\n\nabc\r", lines);
    EXPECT_EQ(model.cursorRow(), 3) << "rows stop at the terminal's height";
    model.process("\n", lines);
    EXPECT_EQ(model.cursorColumn(), 1);
}

namespace vantile {

void PrintTo(const LiveLineEvent& event, std::ostream* os)
{
    *os << "{kind " << int(event.kind) << ", " << event.number << ", " << event.on << ", "
        << testing::PrintToString(event.text) << ", line " << event.line << "}";
}

} // namespace vantile

namespace {

using Kind = LiveLineEvent::Kind;

std::vector<LiveLineEvent> eventsOf(const std::vector<std::string_view>& chunks, std::string* live = nullptr)
{
    NormalScreenModel model;
    model.setRows(24);
    model.setColumns(80);
    model.setLocalHostName("here");
    std::vector<std::string> lines;
    std::vector<LiveLineEvent> events;
    for (auto chunk : chunks)
        model.process(chunk, lines, events);
    if (live)
        *live = model.liveLine();
    return events;
}

} // namespace

TEST(NormalScreenModelTest, TheLiveLineReportsItsSequencesInOrderHoweverItIsSplit)
{
    const struct {
        std::string_view stream;
        std::vector<LiveLineEvent> events;
        std::string live;
    } cases[] = {
        {"\x1b[?25l\x1b[?25h", {{Kind::CursorVisible, 25, false, {}}, {Kind::CursorVisible, 25, true, {}}}, ""},
        {"\x1b[?1;2004h\x1b[?1000;1006;1004h",
         {{Kind::ApplicationCursorKeys, 1, true, {}},
          {Kind::BracketedPaste, 2004, true, {}},
          {Kind::MouseMode, 1000, true, {}},
          {Kind::MouseMode, 1006, true, {}}},
         ""},
        {"\x1b[2 q\x1b[ q\x1b[7 q$", {{Kind::CursorStyle, 2, false, {}}}, "$"},
        {"\x1b]0;t\x07\x1b]7;file://here/x\x1b\\\x1b]133;A\x07$ \x1b]133;B\x07\x1b]133;C\x07\x1b]133;D;0\x07",
         {{Kind::Title, 0, false, "t"},
          {Kind::WorkingDirectory, 0, false, "/x"},
          {Kind::PromptStart, 0, false, {}},
          {Kind::InputStart, 0, false, {}},
          {Kind::CommandStart, 0, false, {}},
          {Kind::CommandEnd, 0, false, {}}},
         "$ "},
        // Without a region to erase in, ED 2 takes the live line; ED 3 asks
        // for the scrollback alone; a reset asks for the modes' defaults.
        {"a\x1b[1Jb\x1b[2J\x1b[3J", {{Kind::ClearScrollback, 0, false, {}}}, ""},
        {"a\x1b"
         "cb",
         {{Kind::Reset, 0, false, {}}},
         "b"},
        {"ab\x1b[6n", {{Kind::Reply, 0, false, "\x1b[1;3R"}}, "ab"},
        {"ab\x1b[5n", {{Kind::Reply, 0, false, "\x1b[0n"}}, "ab"},
        // A scroll region homes the cursor, column included.
        {"\x1b[3;3H\x1b[2;24r\x1b[6n", {{Kind::Reply, 0, false, "\x1b[1;1R"}}, ""},
        // Primary device attributes get the one fixed answer; the secondary
        // and tertiary requests none.
        {"\x1b[c\x1b[0c\x1b[>c\x1b[=c",
         {{Kind::Reply, 0, false, "\x1b[?62;22c"}, {Kind::Reply, 0, false, "\x1b[?62;22c"}},
         ""},
        {"\x1b[?1049h", {{Kind::EnterAltScreen, 1049, true, {}}}, ""},
        // Malformed switches set no mode, as in xterm; a valid list sets each.
        {"a\x1b[?1049;.5hX\x1b[?25;1049lY",
         {{Kind::CursorVisible, 25, false, {}}, {Kind::LeaveAltScreen, 1049, false, {}}},
         "aXY"},
        {"\x1b[?1049;5.h\x1b[?10:49h\x1b[?25;1049:1l\x1b[1;?1049h", {}, ""},
        {"\x1b]0;unterminated", {}, ""},
        {"\x1b"
         "7x\x1b"
         "8\x1b(B",
         {},
         "x"},
    };
    for (const auto& c : cases) {
        std::string live;
        EXPECT_EQ(eventsOf({c.stream}, &live), c.events) << testing::PrintToString(c.stream);
        EXPECT_EQ(ANSIParser::stripEscapeSequences(live), c.live) << testing::PrintToString(c.stream);
        for (std::size_t cut = 1; cut < c.stream.size(); ++cut)
            EXPECT_EQ(eventsOf({c.stream.substr(0, cut), c.stream.substr(cut)}), c.events)
                << "cut at " << cut << " of " << testing::PrintToString(c.stream);
    }
}

TEST(NormalScreenModelTest, AnUnfinishedSequenceWaitsOnlyUpToItsBound)
{
    std::string live;
    const std::string huge = "\x1b]0;" + std::string(NormalScreenModel::kMaxHeldBytes + 10, 't');
    EXPECT_TRUE(eventsOf({huge, "\x07$ "}, &live).empty());
    EXPECT_EQ(live, "$ ") << "the dropped sequence's end is swallowed by the editor";
}

// A sequence let go for its length leaves no part of its body on screen,
// however the reads cut it: only what follows its terminator shows.
TEST(NormalScreenModelTest, AnOverLongSequenceIsDiscardedUpToItsTerminator)
{
    std::string params;
    for (int i = 0; i < 20000; ++i)
        params += "1;";
    const std::string title(40000, 'T');
    const struct {
        const char* name;
        std::string stream;
        std::vector<std::string> lines;
    } cases[] = {
        {"a control sequence", "\x1b[31;" + params + "mX\x1b[0m\r\nnext\r\n", {"X", "next"}},
        {"a title ended by BEL",
         "\x1b]0;" + title
             + "\x07"
               "after\r\n",
         {"after"}},
        {"a title ended by ST", "\x1b]0;" + title + "\x1b\\after\r\n", {"after"}},
        {"a title cut by the next sequence", "\x1b]0;" + title + "\x1b[1mafter\r\n", {"after"}},
        {"a control sequence cancelled",
         "\x1b[" + params
             + "\x18"
               "after\r\n",
         {"after"}},
        // A line end inside a string ends its line: a CR LF returns the
        // cursor, a bare LF keeps its column.
        {"a title never ended, then CR LF", "before\x1b]0;" + title + "\r\nvisible\r\n", {"before", "visible"}},
        {"a title never ended, then LF", "before\x1b]0;" + title + "\nvisible\r\n", {"before", "      visible"}},
    };
    for (const auto& c : cases) {
        for (const std::size_t read : {std::size_t(4096), std::size_t(4095), std::size_t(1000), std::size_t(40011),
                                       std::size_t(40012), c.stream.size()}) {
            SCOPED_TRACE(testing::Message() << c.name << ", reads of " << read);
            NormalScreenModel model;
            std::vector<std::string> lines;
            for (std::size_t at = 0; at < c.stream.size(); at += read)
                model.process(std::string_view(c.stream).substr(at, read), lines);
            std::vector<std::string> shownLines;
            for (const auto& line : lines)
                shownLines.push_back(ANSIParser::stripEscapeSequences(line));
            EXPECT_EQ(shownLines, c.lines);
            EXPECT_EQ(ANSIParser::stripEscapeSequences(model.liveLine()), "");
        }
    }
}

TEST(NormalScreenModelTest, ACarriageReturnHeldAtTheEndOfAReadHasMovedTheCursor)
{
    NormalScreenModel model;
    model.setColumns(5);
    std::vector<std::string> lines;
    model.process("abcde\r", lines);
    EXPECT_EQ(model.liveCursorColumn(), 0);
    model.process("\n", lines);
    EXPECT_EQ(lines, std::vector<std::string>{"abcde"});
    model.process("ab\r", lines);
    model.process("X", lines);
    EXPECT_EQ(model.liveCursorColumn(), 1);
    EXPECT_EQ(model.liveLine(), "Xb");
}

// A line the model frames on its way (text and colour sequences, read from
// the default pen) keeps its pieces, and the commit styles it from them:
// that must give exactly what styling its bytes gives, under any defaults,
// whatever the reads. The count of framed lines, fed whole, keeps the check
// from passing on lines that all went the long way.
TEST(NormalScreenModelTest, LinesStyledFromTheirPiecesLookAsStyledFromTheirBytes)
{
    struct Case {
        std::string stream;
        std::size_t framedWhole;
    };
    const Case cases[] = {
        // ls colours, a plain line and an empty one (styled from their
        // bytes), one of sequences only: ending in a reset, they are told
        // colour text a block at a time and go without pieces; the last
        // line, ending in a colour, is framed.
        {"\x1b[01;34mdir\x1b[0m  \x1b[01;32mexe\x1b[0m\r\nplain\r\n\r\n\x1b[31m\x1b[0m\r\n"
         "\x1b[01;34mdir\x1b[0m  \x1b[35mlink\r\n",
         1},
        // The pen carried into the next line sends it the long way.
        {"\x1b[31mred\r\nstill red\x1b[0m\r\nafter\x1b[1m!\x1b[0m\r\n", 1},
        // 256 colours, RGB, colon forms, defaults in between, many
        // parameters; then the same ending in its colours.
        {"\x1b[38;5;208morange\x1b[48;2;1;2;3m on rgb\x1b[4:3mcurly\x1b[m\x1b[1;2;3;4;7;9;31;42mall\x1b[0m\r\n"
         "\x1b[38;5;208morange\x1b[48;2;1;2;3m on rgb\x1b[4:3mcurly\x1b[m\x1b[1;2;3;4;7;9;31;42mall\r\n",
         1},
        {"\x1b[7minv\x1b[27m \x1b[2mdim\x1b[22m \x1b[1;3;4;9mall\x1b[0m\x1b[39;49m\r\n", 1},
        // TAB, wide characters and a mark inside a run.
        {"a\tb\x1b[32m\xE4\xB8\xAD\xE6\x96\x87\x1b[0m e\xCC\x81\r\n", 1},
        // A mark right after a colour change, other sequences, a CR: the
        // editor's.
        {"e\x1b[31m\xCC\x81x\x1b[0m\n\x1b[?25lhidden\x1b[?25h\r\n50%\r\x1b[32m100%\x1b[0m\r\nok\n", 0},
        // Sequences with intermediates or private markers ending in m.
        {"\x1b[>4;2mkeys\x1b[0m\n\x1b[1 mx\n\x1b[=1my\n", 0},
        // A line past the committed bound is cut, without pieces.
        {"\x1b[1m" + std::string(NormalScreenModel::kMaxCommittedLineBytes + 10, 'x') + "\x1b[0m\r\nz\x1b[2mz\r\n", 1},
    };
    const Color defaults[][2] = {{Color::rgb8(250, 250, 250), Color::rgb8(20, 21, 23)}, {Color(), Color()}};
    // Feeds the reads; returns how many lines came framed.
    const auto check = [&](const std::vector<std::string_view>& reads, const std::string& what) {
        NormalScreenModel model;
        LineBatch batch;
        std::vector<LiveLineEvent> events;
        std::size_t framed = 0;
        for (std::string_view read : reads) {
            batch.clear();
            model.process(read, batch, events);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                const auto pieces = batch.pieces(i);
                if (!pieces)
                    continue;
                ++framed;
                for (const auto& [color, background] : defaults) {
                    for (const bool backgrounds : {true, false}) {
                        EXPECT_EQ(
                            ANSIParser::parsePieces(batch[i], *pieces, color, background, "Mono", 12, backgrounds),
                            ANSIParser::parse(batch[i], color, background, "Mono", 12, backgrounds))
                            << what << ", line " << testing::PrintToString(std::string(batch[i]));
                    }
                }
            }
        }
        return framed;
    };
    for (const Case& c : cases) {
        const std::string_view stream = c.stream;
        const std::string name = testing::PrintToString(c.stream.substr(0, 80));
        EXPECT_EQ(check({stream}, "whole " + name), c.framedWhole) << name;
        for (std::size_t cut = 1; cut<stream.size(); cut += stream.size()> 1000 ? 997 : 1)
            check({stream.substr(0, cut), stream.substr(cut)}, "cut at " + std::to_string(cut) + " of " + name);
        if (stream.size() < 1000) {
            std::vector<std::string_view> bytes;
            for (std::size_t i = 0; i < stream.size(); ++i)
                bytes.push_back(stream.substr(i, 1));
            check(bytes, "byte by byte " + name);
        }
    }
}

// Coloured lines of text and colour sequences alone show the same, and
// leave the same pen to the line after them, whether they take the quick
// road (told a block at a time when they end in a reset) or the editor
// (which a private mode in front forces), fed whole and split at every byte.
TEST(NormalScreenModelTest, ColourLinesShowAndCarryTheirPenAlikeOnEitherRoad)
{
    std::string manyColours;
    for (int i = 0; manyColours.size() < 150; ++i)
        manyColours += "\x1b[01;3" + std::to_string(i % 8) + "mw" + std::to_string(i) + "\x1b[0m  ";
    const std::string lines[] = {
        "\x1b[01;34mdir\x1b[0m  \x1b[01;32mexe\x1b[0m",
        "\x1b[31mred\x1b[m",
        "\x1b[31mred\x1b[00m", // a reset all the same, not told as one
        "\x1b[31mred\x1b[0;1m bold",
        "\x1b[0mafter a reset\x1b[33m yellow",
        "\x1b[38:2::1:2:3mrgb\x1b[0m",
        "digits 0;1m\x1b[32m 42\x1b[0m 7",
        "\x1b[1m\x1b[0m",
        manyColours,
        manyColours + "\x1b[35m",
        "\x1b[31mred\x1b[0m\x1b[K", // another sequence: the editor's
    };
    const auto read = [](const std::vector<std::string_view>& reads) {
        NormalScreenModel model;
        std::vector<std::string> out;
        for (std::string_view text : reads)
            model.process(text, out);
        std::vector<StyledText> shown;
        for (const std::string& line : out)
            shown.push_back(ANSIParser::parse(line, Color(), Color(), "Mono", 12, true));
        return std::pair(shown, model.carriedPen());
    };
    for (const std::string& line : lines) {
        const std::string stream = line + "\r\nnext\r\n";
        const auto [shown, pen] = read({stream});
        const auto [editorShown, editorPen] = read({"\x1b[?25h" + stream});
        EXPECT_EQ(shown, editorShown) << testing::PrintToString(line);
        EXPECT_TRUE(pen == editorPen) << testing::PrintToString(line);
        for (std::size_t cut = 1; cut < stream.size(); ++cut) {
            const std::string_view whole = stream;
            const auto [cutShown, cutPen] = read({whole.substr(0, cut), whole.substr(cut)});
            EXPECT_EQ(cutShown, shown) << "cut at " << cut << " of " << testing::PrintToString(line);
            EXPECT_TRUE(cutPen == pen) << "cut at " << cut << " of " << testing::PrintToString(line);
        }
        std::vector<std::string_view> bytes;
        for (std::size_t i = 0; i < stream.size(); ++i)
            bytes.push_back(std::string_view(stream).substr(i, 1));
        EXPECT_EQ(read(bytes).first, shown) << "byte by byte " << testing::PrintToString(line);
    }
}

// Lines of narrow, wide, two-byte and combining characters longer than a row
// show the same whether they take the quick road or the editor (which a
// private mode in front forces): a wide character that would start in a
// row's last column moves to the next row in both, at every width, also
// after a CR.
TEST(NormalScreenModelTest, WideCharactersWrapAlikeOnEitherRoad)
{
    const std::string wide = "\xE4\xB8\xAD"; // U+4E2D, two columns
    const std::string accented = "\xC3\xA9"; // U+00E9, one column in two bytes
    const std::string emoji = "\xF0\x9F\x98\x80"; // U+1F600, two columns in four bytes
    const std::string mark = "e\xCC\x81"; // e and a combining acute
    const std::string bar = "\xE2\x96\x88"; // U+2588, one column in three bytes
    const auto times = [](const std::string& text, int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += text;
        return out;
    };
    const std::string lines[] = {
        times(wide, 9),
        std::string(1, 'a').append(times(wide, 4)).append("b").append(wide + accented + accented + wide + wide),
        times(accented, 4) + times(wide, 2) + accented + times(wide, 3),
        emoji + " " + emoji + emoji + "x" + emoji + wide + emoji,
        times(mark + wide, 5),
        times(bar, 7) + wide + times(bar, 3) + wide + bar + wide,
        // After a CR the row is written again from its start.
        "\r" + times(wide, 9),
        "abc\rx" + times(wide, 4) + "\x1b[31m" + times(wide, 5),
    };
    const auto committed = [](std::string_view line, std::uint16_t width) {
        NormalScreenModel model;
        model.setColumns(width);
        std::vector<std::string> out;
        model.process(std::string(line) + "\r\n", out);
        return out.empty() ? StyledText() : ANSIParser::parse(out.front(), Color(), Color(), "Mono", 12, true);
    };
    for (const std::string& line : lines) {
        for (std::uint16_t width = 2; width <= 26; ++width) {
            EXPECT_EQ(committed(line, width), committed("\x1b[?25h" + line, width))
                << "width " << width << ": " << testing::PrintToString(line);
        }
    }
}

// A CR just before the line's end (CR LF written through the terminal's LF
// to CR LF) changes nothing in the line: it comes out as the line without
// it, byte for byte, and shows as the editor shows it, at every width.
TEST(NormalScreenModelTest, AReturnBeforeTheLineEndLeavesTheLineAsItCame)
{
    const std::string lines[] = {
        "plain ascii",
        "   ",
        "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xF0\x9F\x98\x80"
        "e\xCC\x81"
        "a\xCC\x88"
        "o\xCC\x83\xCC\x81\xE6\xBC\xA2",
        "\xCC\x81 a lone mark first",
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 \xF0\x9F\x87\xAB\xF0\x9F\x87\xB7 flags and a family",
        "a\xD8\x80x prepended",
        "a\tb\tc",
        "\x1b[31mred\x1b[0m plain",
        "a\rb",
    };
    const auto commit = [](std::string_view stream, std::uint16_t width) {
        NormalScreenModel model;
        model.setColumns(width);
        std::vector<std::string> out;
        model.process(stream, out);
        return out.empty() ? std::string() : out.front();
    };
    const auto show = [](const std::string& line) {
        return ANSIParser::parse(line, Color(), Color(), "Mono", 12, true);
    };
    for (const std::string& line : lines) {
        for (const std::uint16_t width : {2, 3, 5, 8, 13, 26, 80}) {
            const std::string returned = commit(line + "\r\r\n", width);
            EXPECT_EQ(show(returned), show(commit("\x1b[?25h" + line + "\r\r\n", width)))
                << "width " << width << ": " << testing::PrintToString(line);
            if (line.find_first_of("\r\x1b\t") == std::string::npos) {
                EXPECT_EQ(returned, commit(line + "\r\n", width))
                    << "width " << width << ": " << testing::PrintToString(line);
            }
        }
    }
}

// A prepended mark takes the column wcwidth gives it: under a CR the
// character after it stays, fed whole or byte by byte.
TEST(NormalScreenModelTest, APrependedMarkKeepsTheCharacterAfterItUnderACR)
{
    const std::string_view streams[] = {
        "a\xD8\x80x\ry\n", // U+0600 ARABIC NUMBER SIGN
        "\xD8\x80\xEF\xBF\xBD\r\xEF\xBF\xBD\n",
        "12\xDB\x9D"
        "34\r5\n", // U+06DD
    };
    const std::vector<std::string> expected[] = {{"y\xD8\x80x"},
                                                 {"\xEF\xBF\xBD\xEF\xBF\xBD"},
                                                 {"52\xDB\x9D"
                                                  "34"}};
    for (std::size_t i = 0; i < std::size(streams); ++i) {
        const std::string_view stream = streams[i];
        std::vector<std::string_view> bytes;
        for (std::size_t at = 0; at < stream.size(); ++at)
            bytes.push_back(stream.substr(at, 1));
        EXPECT_EQ(shown(feed({stream})), shown(feed(bytes))) << testing::PrintToString(stream);
        EXPECT_EQ(shown(feed({stream})), shown(Fed{expected[i], ""})) << testing::PrintToString(stream);
    }
}

// A TAB stays one character in the lines and goes to the next multiple of 8,
// held in the row's last column, on the quick road and through the editor
// alike, fed whole or split anywhere. The lines show what tmux shows.
TEST(NormalScreenModelTest, TabsKeepTheirCharacterAndReachTheNextStop)
{
    const struct {
        std::uint16_t cols;
        std::string_view stream;
        std::vector<std::string> lines;
        std::string live;
        int cursor;
    } cases[] = {
        {80, "a\tb\tc|\r\n12345678\tX|\r\n$ ", {"a\tb\tc|", "12345678\tX|"}, "$ ", 2},
        {80, "\xE4\xB8\xAD\tX\r\n\t\tY\r\n", {"\xE4\xB8\xAD\tX", "\t\tY"}, "", 0},
        // A write over part of a tab leaves the rest of it blank.
        {80, "abc\tdef\rXYZW\r\n", {"XYZW    def"}, "", 0},
        {80, "\tX\rab\r\n", {"ab      X"}, "", 0},
        {80, "a\t\bX\r\n", {"a      X"}, "", 0},
        {80, "a\t\xCC\x81\r\n", {"a       \xCC\x81"}, "", 0},
        // In the last columns of a row, and with a wrap pending.
        {10, "ab\t\tX\r\n", {"ab\t\tX"}, "", 0},
        {10, "abcdefghi\tX\r\n", {"abcdefghiX"}, "", 0},
        {10, "abcdefghij\tX\r\n", {"abcdefghijX"}, "", 0},
        {10, "abcdefghijk\tX\r\n", {"abcdefghijk\tX"}, "", 0},
        // The live line's cursor counts the columns a tab covers.
        {80, "$ a\tb", {}, "$ a\tb", 9},
        {80, "x\r\n\x1b[31m\tred\x1b[0m\t", {"x"}, "\x1b[31m\tred\x1b[0m\t", 16},
    };
    for (const auto& c : cases) {
        const auto run = [&](const std::vector<std::string_view>& chunks) {
            NormalScreenModel model;
            model.setColumns(c.cols);
            Fed fed;
            for (auto chunk : chunks)
                model.process(chunk, fed.lines);
            fed.live = model.liveLine();
            EXPECT_EQ(model.liveCursorColumn(), c.cursor) << testing::PrintToString(std::string(c.stream));
            return fed;
        };
        const Fed whole = run({c.stream});
        EXPECT_EQ(whole.lines, c.lines) << testing::PrintToString(std::string(c.stream));
        EXPECT_EQ(whole.live, c.live) << testing::PrintToString(std::string(c.stream));
        for (std::size_t cut = 1; cut < c.stream.size(); ++cut) {
            const Fed split = run({c.stream.substr(0, cut), c.stream.substr(cut)});
            EXPECT_EQ(shown(split), shown(whole)) << "cut at " << cut << " of " << testing::PrintToString(c.stream);
        }
    }
}

// The live line reaches the views with its pens decoded: styled from its
// pieces it looks as styled from its bytes, and what the pieces cannot say
// as the styler reads it is styled from the bytes.
TEST(NormalScreenModelTest, TheLiveLineStyledFromItsPiecesLooksAsStyledFromItsBytes)
{
    struct Case {
        std::string stream;
        bool pieced;
    };
    const Case cases[] = {
        {"", true},
        {"plain prompt $ ", true},
        {"\x1b[01;34mdir\x1b[0m  \x1b[38;5;208;48;2;1;2;3morange\x1b[4:3m curly", true},
        {"\x1b[7minv\x1b[27m \x1b[2mdim\x1b[22m\x1b[1;3;4;9mall\x1b[0m\x1b[39;49m", true},
        {"a\tb\x1b[32m\xE4\xB8\xAD\xE6\x96\x87\x1b[0m e\xCC\x81 \xF0\x9F\x98\x80", true},
        {"abc\x1b[31mdef\x1b[3D\x1b[42mXY\x1b[0m\x1b[5C!", true},
        {std::string(150, 'w') + "\x1b[1m" + std::string(30, 'x') + "\x1b[2K\x1b[31mrow", true},
        // A mark joins the character before it, in that character's pen.
        {"e\x1b[31m\xCC\x81x", true},
        // A mark with no character before it, right after a colour change.
        {"\x1b[31m\xCC\x81x", false},
    };
    const Color defaults[][2] = {{Color::rgb8(250, 250, 250), Color::rgb8(20, 21, 23)}, {Color(), Color()}};
    for (const Case& c : cases) {
        NormalScreenModel model;
        std::vector<std::string> lines;
        model.process(c.stream, lines);
        std::vector<LinePiece> pieces;
        const std::string name = testing::PrintToString(c.stream.substr(0, 60));
        ASSERT_EQ(model.livePieces(pieces), c.pieced) << name;
        if (!c.pieced)
            continue;
        for (const auto& [color, background] : defaults)
            for (const bool backgrounds : {true, false})
                EXPECT_EQ(ANSIParser::parsePieces(model.liveLine(), pieces, color, background, "Mono", 12, backgrounds),
                          ANSIParser::parse(model.liveLine(), color, background, "Mono", 12, backgrounds))
                    << name;
    }
}

// A full screen of cells in their own colours written again and again with
// no line end (a dense redraw) keeps the live line within its bound by
// letting its oldest cells go, with the cursor where the output left it and
// the pieces still true to the bytes.
TEST(NormalScreenModelTest, ADenseRedrawKeepsItsNewestRowsWithinTheBound)
{
    constexpr int kColumns = 100;
    constexpr int kRows = 150; // more cells in colour than the bound holds
    std::string frame = "\x1b[H";
    std::string lastScreen;
    std::string stream;
    for (int round = 0; round < 3; ++round) {
        frame = "\x1b[H";
        lastScreen.clear();
        for (int cell = 0; cell < kRows * kColumns; ++cell) {
            const int n = round + cell;
            const char glyph = static_cast<char>('!' + n % 94);
            frame += "\x1b[0;1;38;5;" + std::to_string(n % 256) + ";48;5;" + std::to_string((n * 7 + 31) % 256) + "m";
            frame += glyph;
            lastScreen += glyph;
        }
        stream += frame;
    }
    NormalScreenModel model;
    model.setColumns(kColumns);
    model.setRows(kRows);
    std::vector<std::string> lines;
    std::vector<LinePiece> pieces;
    const auto checkPieces = [&](const std::string& what) {
        ASSERT_TRUE(model.livePieces(pieces)) << what;
        EXPECT_EQ(ANSIParser::parsePieces(model.liveLine(), pieces, Color(), Color(), "Mono", 12, false),
                  ANSIParser::parse(model.liveLine(), Color(), Color(), "Mono", 12, false))
            << what;
    };
    constexpr std::size_t kRead = 65536;
    for (std::size_t at = 0; at < stream.size(); at += kRead) {
        model.process(std::string_view(stream).substr(at, kRead), lines);
        EXPECT_LE(model.liveLine().size(), NormalScreenModel::kMaxLiveLineBytes);
        checkPieces("after the read at " + std::to_string(at));
    }
    EXPECT_TRUE(lines.empty());
    const std::string shown = ANSIParser::stripEscapeSequences(model.liveLine());
    EXPECT_GT(model.liveLine().size(), NormalScreenModel::kMaxLiveLineBytes - 64) << "as few cells as it takes go";
    EXPECT_TRUE(lastScreen.ends_with(shown)) << "the newest rows stay";

    // A redraw that begins again writes on from where the cursor is.
    model.process("\x1b[H\x1b[31mab", lines);
    checkPieces("a new redraw");
    EXPECT_LE(model.liveLine().size(), NormalScreenModel::kMaxLiveLineBytes);
}

namespace {

struct Stopped {
    std::vector<std::string> lines;
    std::string live;
    std::string rest;
    int rowsAbove = 0;
    bool operator==(const Stopped&) const = default;
};

void PrintTo(const Stopped& s, std::ostream* os)
{
    *os << "lines " << testing::PrintToString(s.lines) << " live " << testing::PrintToString(s.live) << " rest "
        << testing::PrintToString(s.rest) << " rows above " << s.rowsAbove;
}

// What the line model takes of the chunks before in-place output stops it,
// and what it leaves: the rest of that chunk and every later one, as the
// session hands them to a region.
Stopped stoppedAt(const std::vector<std::string_view>& chunks, int cols = 10)
{
    NormalScreenModel model;
    model.setRows(5);
    model.setColumns(std::uint16_t(cols));
    model.setDetectsInPlace(true);
    Stopped stopped;
    std::vector<LiveLineEvent> events;
    for (std::string_view chunk : chunks) {
        if (!stopped.rest.empty() || model.stoppedForInPlace()) {
            stopped.rest.append(chunk);
            continue;
        }
        model.process(chunk, stopped.lines, events);
        stopped.rest = model.takeInPlaceRest();
    }
    stopped.live = ANSIParser::stripEscapeSequences(model.liveLine());
    stopped.rowsAbove = model.rowsAboveLiveLine();
    return stopped;
}

} // namespace

// Output that moves above the live line, to another row, erases the screen
// or the rows above, sets a scroll region, inserts, deletes or scrolls lines,
// reverse-indexes or resets is more than lines can show: the model stops
// there, and the same bytes stop at the same place however the reads fall.
// Moves within the line and plain output never stop it; rows above the live
// line are counted as lines wrap.
TEST(NormalScreenModelTest, StopsWhereOutputRedrawsInPlace)
{
    const struct {
        std::string_view stream;
        Stopped expected;
    } cases[] = {
        {"a\r\nb\r\n\x1b[2A\r\x1b[Kx", {{"a", "b"}, "", "\x1b[2A\r\x1b[Kx", 2}},
        {"a\r\nb\x1b[A", {{"a"}, "b", "\x1b[A", 1}},
        {"a\r\n\x1b[1;1Hz", {{"a"}, "", "\x1b[1;1Hz", 1}},
        {"p\x1b[2Jq", {{}, "p", "\x1b[2Jq", 0}},
        {"p\x1b[1J", {{}, "p", "\x1b[1J", 0}},
        {"x\x1bMq", {{}, "x", "\x1bMq", 0}},
        {"x\x1b" "Dq", {{}, "x", "\x1b" "Dq", 0}},
        {"x\x1b" "Eq", {{}, "x", "\x1b" "Eq", 0}},
        {"x\x1b"
         "cq",
         {{},
          "x",
          "\x1b"
          "cq",
          0}},
        {"x\x1b[2;4r", {{}, "x", "\x1b[2;4r", 0}},
        {"x\x1b[L", {{}, "x", "\x1b[L", 0}},
        {"x\x1b[2S", {{}, "x", "\x1b[2S", 0}},
        // A restore to another row, or home with nothing saved.
        {"a\x1b" "7\r\nb\x1b" "8x", {{"a"}, "b", "\x1b" "8x", 1}},
        {"a\r\nb\x1b[u", {{"a"}, "b", "\x1b[u", 1}},
        // Moves, repeats and modes the live line does not draw.
        {"ab\x1b[2Ec", {{}, "ab", "\x1b[2Ec", 0}},
        {"ab\x1b[3b", {{}, "ab", "\x1b[3b", 0}},
        {"ab\x1b[Z", {{}, "ab", "\x1b[Z", 0}},
        {"ab\x1b[4hX", {{}, "ab", "\x1b[4hX", 0}},
        {"ab\x1b[?25;7l", {{}, "ab", "\x1b[?25;7l", 0}},
        // Down past the line's last row: empty rows, or the screen's bottom.
        {"a\r\nb\x1b[Bc", {{"a"}, "b", "\x1b[Bc", 1}},
        {"0123456789\x1b[2B", {{}, "0123456789", "\x1b[2B", 0}},
        // A line wrapped onto two rows: the cursor row counts both.
        {"0123456789abc\r\n\x1b[3;1H", {{"0123456789abc"}, "", "", 2}},
        {"0123456789abc\r\n\x1b[2;1H", {{"0123456789abc"}, "", "\x1b[2;1H", 2}},
        // A wrapped row erased whole ends the line above it there: a line
        // cannot hold that break, the region's rows can.
        {"0123456789abc\r\x1b[K\r\nz", {{}, "0123456789abc", "\x1b[K\r\nz", 0}},
        {"0123456789abc\r\x1b[2Kz", {{}, "0123456789abc", "\x1b[2Kz", 0}},
        {"0123456789abc\r\x1b[Jz", {{}, "0123456789abc", "\x1b[Jz", 0}},
        // From within the row, the rest of it: the line goes on.
        {"0123456789abc\b\x1b[0Jz", {{}, "0123456789abz", "", 0}},
        // A row past the screen's last is its last, the live line's own.
        {"a\r\nb\r\nc\r\nd\r\n\x1b[9;1Hz", {{"a", "b", "c", "d"}, "z", "", 4}},
        {"a\r\nb\r\nc\r\nd\r\n\x1b[9dz", {{"a", "b", "c", "d"}, "z", "", 4}},
        // Not in place: the same row, moves along the line, erases in it,
        // a progress bar's returns, the scrollback cleared alone.
        {"\x1b[H$ ", {{}, "$ ", "", 0}},
        {"abc\x1b[2D\x1b[K\x1b[5G!", {{}, "a   !", "", 0}},
        {"10%\r20%\r\n", {{"20%"}, "", "", 1}},
        {"a\r\nb\x1b[3J", {{"a"}, "b", "", 1}},
        {"0123456789abcdef\x1b[Az", {{}, "012345z789abcdef", "", 0}},
        {"0123456789abc\x1b[A\x1b[Bz", {{}, "0123456789abcz", "", 0}},
        // A line feed on a row above a wrapped line's last moves down inside
        // it, as readline's redraws after moving up into the line expect.
        {"0123456789abcdefghij\x1b[A\r\nX\r\n", {{"0123456789Xbcdefghij"}, "", "", 2}},
        // ... and readline's clearing of the rows a shorter line left.
        {"$ abcdefghijklmnopqrstu\x1b[A\x1b[A\r\x1b[2C\x1b[K\r\n\x1b[K\r\n\x1b[K\x1b[A\x1b[A\r\x1b[2Cok\r\n",
         {{}, "$         ijklmnopqrstu", "\x1b[K\r\n\x1b[K\x1b[A\x1b[A\r\x1b[2Cok\r\n", 0}},
        // A restore on the cursor's own row (a spinner), in the saved pen.
        {"ab\x1b" "7cd\x1b" "8X", {{}, "abXd", "", 0}},
        {"ab\x1b[scd\x1b[uX", {{}, "abXd", "", 0}},
        {"a\x1b[31m\x1b" "7\x1b[32mbc\x1b" "8d", {{}, "adc", "", 0}},
        {"a\r\n\x1b" "7x\x1b" "8y", {{"a"}, "y", "", 1}},
        {"ab\x1b[?7h\x1b[?25l\x1b[4l\x1b[20hc", {{}, "abc", "", 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stoppedAt({c.stream}), c.expected) << testing::PrintToString(c.stream);
        for (std::size_t cut = 1; cut < c.stream.size(); ++cut)
            EXPECT_EQ(stoppedAt({c.stream.substr(0, cut), c.stream.substr(cut)}), c.expected)
                << "cut at " << cut << " of " << testing::PrintToString(c.stream);
    }
}

// A restore on the live line's row brings back the saved pen: the same
// line as drawn with that pen, however the output is cut.
TEST(NormalScreenModelTest, ARestoreOnTheLiveRowBringsBackThePen)
{
    const std::string_view stream = "a\x1b[31m\x1b" "7\x1b[32mbc\x1b" "8d";
    const Fed drawn = feed({"a\x1b[31md\x1b[32mc\x1b[31m"});
    for (std::size_t cut = 0; cut < stream.size(); ++cut)
        EXPECT_EQ(shown(feed({stream.substr(0, cut), stream.substr(cut)})), shown(drawn)) << "cut at " << cut;
}

// Plain lines an in-place region drew where this model would have read them
// after the region's end count as its last committed line, as this model
// would have written it: a command start with no line of its own reads it.
TEST(NormalScreenModelTest, ALastLineDrawnElsewhereReadsAsOneReadHere)
{
    const std::string pen = "\x1b[38;5;200;48;5;3m";
    const std::vector<std::vector<std::string>> runs = {
        {"ab\r\n"},
        {"\r\n"},
        {pen + "a\x1b[0mb\r\n"},
        {"\x1b[38;5;3mab\x1b[0m\r\n", "\x1b[41mcd\r\r\n"},
        {"x\r\n", pen + "y\r\n", "\x1b[44mz z\x1b[49m  \r\n"},
        {"0123456789abcdef01\r\n", "\x1b[32m0123456789\r\n"},
    };
    const auto commandStart = [](NormalScreenModel& model) {
        std::vector<std::string> lines;
        std::vector<LiveLineEvent> events;
        model.process("\x1b]133;C\x07", lines, events);
        for (const LiveLineEvent& event : events)
            if (event.kind == LiveLineEvent::Kind::CommandStart)
                return event.text;
        return std::string("(none)");
    };
    SGRStyle coloured;
    coloured.apply("38;5;200;48;5;3");
    for (const SGRStyle& startPen : {SGRStyle(), coloured}) {
        for (const auto& run : runs) {
            SCOPED_TRACE(testing::PrintToString(run));
            const auto fresh = [&] {
                NormalScreenModel model;
                model.setColumns(8);
                model.setRows(4);
                model.continueLine({}, 0, startPen, 4);
                return model;
            };
            NormalScreenModel read = fresh();
            std::vector<std::string> lines;
            for (std::size_t i = 0; i + 1 < run.size(); ++i)
                read.process(run[i], lines);
            const SGRStyle lastPen = run.size() > 1 ? read.carriedPen() : startPen;
            read.process(run.back(), lines);

            NormalScreenModel drawn = fresh();
            drawn.setLastCompletedSource(lastPen, run.back(), run.size() - 1);
            EXPECT_EQ(commandStart(drawn), commandStart(read));
        }
    }
}
// An ESC breaks off the escape before it, which terminals drop: the bytes
// after a sequence the model takes out itself (a private mode, a saved
// cursor) are not swallowed by the broken one, however the reads cut.
TEST(NormalScreenModelTest, AnEscapeBrokenOffByTheNextESCIsDropped)
{
    const struct {
        const char* stream;
        const char* line;
    } cases[] = {
        {"a\x1b\x1b[?25lxb\r\n", "axb"},
        {"a\x1b\x1b[?2004hxb\r\n", "axb"},
        {"a\x1b(\x1b[?1lxb\r\n", "axb"},
        {"a\x1b\x1b" "7x\x1b" "8y\r\n", "ay"},
        {"a\x1b\x1b[mxb\r\n", "axb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stream);
        const std::string_view stream = c.stream;
        EXPECT_EQ(feed({stream}).lines, std::vector<std::string>{c.line});
        for (std::size_t at = 1; at < stream.size(); ++at)
            EXPECT_EQ(feed({stream.substr(0, at), stream.substr(at)}).lines, std::vector<std::string>{c.line})
                << "cut at " << at;
    }
}
