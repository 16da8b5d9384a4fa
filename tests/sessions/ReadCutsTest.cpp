// However the kernel cuts a stream into reads, and whenever the main thread
// catches up between them, a session ends showing and saying the same.

#include "fuzz/CorpusFiles.h"
#include "fuzz/SessionRoadChecks.h"
#include "sessions/SessionRoad.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

using namespace vantile;
using namespace vantile::test;

namespace {

std::string esc(std::string_view rest)
{
    return "\x1b" + std::string(rest);
}

// The text of the first `count` rows.
std::vector<std::string> texts(const std::vector<StyledText>& rows, std::size_t count = SIZE_MAX)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < std::min(count, rows.size()); ++i)
        out.push_back(rows[i].text());
    return out;
}

void expectSameEveryWay(const std::string& stream, std::uint16_t cols = 80, std::uint16_t rows = 24)
{
    const RoadModel whole = feedWhole(stream, cols, rows);
    for (const bool settling : {false, true}) {
        SCOPED_TRACE(settling ? "byte by byte, settling after each" : "byte by byte");
        const RoadModel cut = feedCut(stream, everyByte(stream.size(), settling), cols, rows);
        ASSERT_TRUE(cut == whole) << cut.differences(whole);
    }
    for (std::size_t at = 1; at < stream.size(); ++at) {
        SCOPED_TRACE("cut at " + std::to_string(at));
        for (const bool settling : {false, true}) {
            const RoadModel cut = feedCut(stream, {{at}, {settling}}, cols, rows);
            ASSERT_TRUE(cut == whole) << cut.differences(whole) << (settling ? " (settled at the cut)" : "");
        }
    }
}

// The committed lines' bytes after the reads.
std::vector<std::string> rawLines(std::string_view stream, const ReadCuts& cuts, std::uint16_t cols,
                                  std::uint16_t rows)
{
    SessionRoad road(cols, rows);
    std::size_t from = 0;
    for (const std::size_t end : cuts.ends) {
        road.read(stream.substr(from, end - from));
        from = end;
    }
    road.read(stream.substr(from));
    road.settle();
    const auto& lines = road.session().rawLines();
    return {lines.begin(), lines.end()};
}

// A switch a terminal does not take between two pieces of text, then a
// valid way back (among another mode) that finds no alternate screen to
// leave: the line is "aXY".
std::string spoiltSwitch(std::string_view sequence)
{
    return "a" + esc(sequence) + "X" + esc("[?25;1049l") + "Y\r\n";
}

// The smallest streams that once ended differently when cut.
struct CutCase {
    const char* name;
    std::string stream;
    std::uint16_t cols = 80;
    std::uint16_t rows = 24;
};

TEST(ReadCutsTest, SmallStreamsEndTheSameWholeAndCut)
{
    const std::string a = esc("]133;A\x07");
    const std::string c = esc("]133;C\x07");
    const std::string wrappedErased = std::string(20, 'x') + "X\r" + esc("[J");
    const std::vector<CutCase> cases = {
        {"a prompt's block after a command's output", a + "p1$ ls" + c + "out\r\n" + a + "p2$ "},
        {"a malformed sequence in a prompt's block before a mode reset",
         a + "$ " + esc("[?2004h") + esc("[1;2;\x01x") + "ab" + esc("[?2004l") + esc("[?1l")},
        {"prompt marks before a full-screen program's switch",
         a + "$ " + esc("]133;B\x07") + "vi\r\n" + c + esc("[?1049h") + esc("[H") + "screen"},
        {"a line's text before a switch and back", "one\r\ntwo" + esc("[?1049h") + "x" + esc("[?1049l") + "\r\n"},
        {"a title and a directory", esc("]0;t\x07") + esc("]7;file://h/tmp\x07") + "$ "},
        {"a position query after a prompt", a + "$ " + esc("[6n") + esc("[c") + esc("[5n")},
        {"a live line before a switch to the alternate screen", " " + esc("[?1049h")},
        {"a prompt mark a region ended inside", esc("]133;A") + esc("]133;C[K")},
        {"a prompt mark that cancels a control sequence cut before it", esc("]133;A") + esc("[") + esc("]133;C?4")},
        {"a switch whose mode has a leading zero", esc("[?047h") + "0"},
        {"a prompt's line taken back into a region and cleared with the scrollback",
         a + "\n" + c + "H" + esc("[2J") + esc("[3J"), 22, 6},
        {"output redrawn in place scrolled off by line feeds that keep the column", esc("[A") + "#\n\n\n# \n\n\n  ", 18,
         3},
        {"a screen cleared and then its scrollback, cut between the two",
         esc("]133;A") + esc("[2J") + esc("[3J") + "\nrow tww" + std::string(30, ' '), 9, 5},
        {"prompt marks in strings left open, then a line end and a control", esc("]133;A") + esc("]133;C\r\n\x15"),
         18, 8},
        {"a command's mark whose string holds a line feed", esc("]133;A") + std::string(1, '\0') + esc("]133;C\n\x07"), 12,
         5},
        {"output redrawn in place scrolled off before a program asks for focus reports",
         esc("]13ivm") + esc("[27B?1004\r\n04hhh\x0f\n9\r\n0\n") + esc("[?1004h?1004hh"), 9, 4},
        {"a prompt's line taken back by a screen redrawn from the top, whose next prompt takes it again",
         "out\r\n" + a + "$ ls\r\n" + c + esc("[H") + "\nhh" + a + "$ " + esc("[H")},
        // Marks the router does not hold back whole when a read ends inside them.
        {"a prompt mark ended by ST, cut between its ESC and backslash", esc("]133;A") + esc("\\") + "$ ls\r\n" + c},
        {"a prompt mark with a parameter, cut inside it", esc("]133;A;aid=7\x07") + "$ ls\r\n" + c},
        // Switches xterm does not take.
        {"a switch spoilt by an intermediate before a parameter", spoiltSwitch("[?1049;.5h")},
        {"a switch with an intermediate before its final", spoiltSwitch("[?1049;5.h")},
        {"a switch mode split by a sub-parameter colon", spoiltSwitch("[?10:49h")},
        {"a switch with a private marker after its first parameter", spoiltSwitch("[1;?1049h")},
        {"a spoilt switch in a prompt's region", a + "$ " + spoiltSwitch("[?1049;.5h")},
        {"a command's mark holding a line feed, broken off by a lone ESC",
         esc("]133;A") + esc("]133;C\n") + esc("") + esc("m")},
        {"a cursor saved on a prompt's bottom row, restored after a line feed scrolled the screen",
         "ab\r\ncd\r\n" + a + "$ " + esc("7") + "\n\r" + esc("8") + "U" + esc("[3;1H") + "V", 12, 3},
        {"a cursor saved above a prompt mark, restored after a line feed in a sequence scrolled the screen",
         esc("bash# echo2m18\r\n") + esc("7") + esc("") + esc("") + esc("]133;A\x07") + esc("[?\n") + esc("[?2004l\r")
             + esc("]11%]m") + esc("8U") + esc("7") + esc("[24;1H") + esc("[49m") + esc("") + esc(""),
         12, 3},
        {"a prompt mark after a screen erase, before a switch and back",
         "\n" + esc("[2J") + a + esc("[?1049h") + esc("[?1049l") + "\n"},
        // An erase below a line's wrapped row redraws the screen in place,
        // taking back the lines above it, the second time the ones the
        // switch handed over.
        {"prompt marks after erases below a wrapped row, around a switch and back",
         "\n" + wrappedErased + a + esc("[?1049h") + esc("[?1049l") + wrappedErased + a + c, 20, 3},
        {"a prompt mark after an erase below a wrapped row, around two switches and back",
         "\n" + wrappedErased + a + esc("[?1049h") + esc("[?1049l") + wrappedErased + esc("[?1049h") + esc("[?1049l")
             + "\n",
         20, 3},
        {"moving down from a prompt past the screen's bottom row, then a restore after a scroll",
         "ab\r\n" + a + "$ " + esc("[5B") + "x" + esc("7") + "\n\r" + esc("8") + "Q" + esc("[2B") + "z", 12, 3},
        // The fuzzer's find, an erase in a background from the top of a
        // prompt's rows below the screen's top, twice.
        {"erases below a prompt's top in a background, twice",
         esc("[2H") + esc("[42m") + esc("]133;A") + esc("[J") + esc("[J"), 20, 5},
        // The line before the erase, committed first, goes to the scrollback
        // the command clears: the prompt's mark waits under an id the
        // dropped line gives up.
        {"a prompt mark after a screen erase, then a command that clears the scrollback",
         "ab\n" + esc("[H") + esc("[2J") + a + "$ \n" + c + "X" + esc("[3J")},
        // The fuzzer's find: a line whose last row a wrap reached with a
        // space alone left the region as one row short, so the next region
        // laid the screen's lines out a row too low.
        {"a screen redrawn from the top after lines whose wrap ended in a space, line feeds keeping the column",
         "\n" + esc("[H") + "1 5\",\n    \"1\",\n;    \"2\"4a    \"3\",\n    \"4\",\n  \n\n\n\r\n\n" + esc("[H"), 10, 7},
    };
    for (const auto& scene : cases) {
        SCOPED_TRACE(scene.name);
        expectSameEveryWay(scene.stream, scene.cols, scene.rows);
    }
}

// Under a prompt near the screen's bottom, as in xterm and tmux however the
// reads cut the stream: a line feed on the bottom row scrolls the screen and
// a cursor saved on that row comes back to the same screen row (the new
// bottom one); moving down stops at the bottom row and scrolls nothing.
TEST(ReadCutsTest, CursorMovesUnderAPromptKeepToTheScreensRows)
{
    const std::string a = esc("]133;A\x07");
    struct ScreenCase {
        const char* name;
        std::string stream;
        std::vector<std::string> lines;
        std::string liveLine;
        std::vector<std::string> regionRows;
    };
    const std::vector<ScreenCase> cases = {
        {"a cursor restored after a line feed scrolled the prompt up",
         "ab\r\ncd\r\n" + a + "$ " + esc("7") + "\n\r" + esc("8") + "U" + esc("[3;1H") + "V", {"ab"}, "V U",
         {"cd", "$", "V U"}},
        {"moving down from a prompt on the bottom row", "ab\r\ncd\r\n" + a + "$ " + esc("[5B") + "x", {"ab", "cd"},
         "$ x", {"$ x"}},
        {"moving down from a prompt above the bottom row, then a restore after a scroll",
         "ab\r\n" + a + "$ " + esc("[5B") + "x" + esc("7") + "\n\r" + esc("8") + "Q", {"ab"}, "   Q",
         {"$", "  x", "   Q"}},
        // An erase reaches the screen's bottom row and no further (its cells
        // keep the background, so they show as blanks): rows past it would
        // move the prompt up, and the next erase from its top would take
        // the screen into the scrollback.
        {"erases in a background from a prompt's top, above the bottom row",
         "ab\r\n" + a + esc("[42m") + esc("[J") + esc("[J") + "$ x", {"ab"},
         "$ x         ", {"$ x         ", std::string(12, ' ')}},
    };
    for (const auto& scene : cases) {
        SCOPED_TRACE(scene.name);
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
            const RoadModel model = byteByByte ? feedCut(scene.stream, everyByte(scene.stream.size(), false), 12, 3)
                                               : feedWhole(scene.stream, 12, 3);
            EXPECT_EQ(texts(model.lines), scene.lines);
            EXPECT_EQ(model.liveLine.text(), scene.liveLine);
            EXPECT_EQ(texts(model.regionRows), scene.regionRows);
        }
    }
}

// As in xterm, none of these switches screens, with or without a way back.
TEST(ReadCutsTest, ASpoiltSwitchLeavesItsTextOnTheNormalScreen)
{
    for (const char* sequence : {"[?1049;.5h", "[?1049;5.h", "[?10:49h", "[?1049:1h", "[1;?1049h"}) {
        SCOPED_TRACE(sequence);
        for (const std::string& stream : {spoiltSwitch(sequence), "a" + esc(sequence) + "XY\r\n"}) {
            const RoadModel whole = feedWhole(stream);
            EXPECT_FALSE(whole.alternateScreen);
            ASSERT_EQ(whole.lines.size(), 1u);
            EXPECT_EQ(whole.lines[0].text(), "aXY");
        }
    }
}

// A string never ended, longer than any the road holds back, is let go the
// same way wherever a read ends inside it: the line ends after it count.
TEST(ReadCutsTest, AnEndlessStringLetGoKeepsTheLinesAfterIt)
{
    const std::string stream = "before" + esc("]0;") + std::string(40000, 'x') + "\r\nvisible\r\n";
    const RoadModel whole = feedWhole(stream);
    for (const std::size_t size : {std::size_t(1000), std::size_t(4096), std::size_t(16384), std::size_t(32768)}) {
        SCOPED_TRACE("reads of " + std::to_string(size));
        ReadCuts cuts;
        for (std::size_t at = size; at < stream.size(); at += size)
            cuts.ends.push_back(at);
        const RoadModel cut = feedCut(stream, cuts);
        ASSERT_TRUE(cut == whole) << cut.differences(whole);
    }
    ASSERT_EQ(whole.lines.size(), 2u);
    EXPECT_EQ(whole.lines[1].text(), "visible");
}

// Every recorded shell session, cut at random places with the main thread
// catching up at some of them.
TEST(ReadCutsTest, RecordedSessionsEndTheSameCutAnywhere)
{
    const QDir folder(QStringLiteral(VANTILE_SOURCE_DIR "/tests/tools/prompt-sessions"));
    const auto names = folder.entryList({QStringLiteral("*.in")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    std::mt19937 random(20261216);
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::string stream(bytes.constData(), std::size_t(bytes.size()));
        SCOPED_TRACE(name.toStdString());
        const RoadModel whole = feedWhole(stream);
        for (int round = 0; round < 6; ++round) {
            ReadCuts cuts;
            for (std::size_t at = 0; at < stream.size();) {
                at += 1 + random() % 48;
                cuts.ends.push_back(at);
                cuts.settles.push_back(random() % 3 == 0);
            }
            const RoadModel cut = feedCut(stream, cuts);
            ASSERT_TRUE(cut == whole) << "round " << round << "\n" << cut.differences(whole);
        }
    }
}

// Frames drawn from the cursor home, every cell its own pen, on a screen too
// small for them: each scrolls the screen off before the next home. Whether
// the lines between go through the line model and back into the next
// frame's region (a read ending before the home) or the region draws them
// on (the home in the same read), the session ends the same.
TEST(ReadCutsTest, FramesScrolledOffBeforeTheNextHomeEndTheSameHoweverRead)
{
    // `lines` lines of `width` cells, the last without its line end; with
    // `backgrounds`, every cell has one too.
    const auto frames = [](int count, int lines, int width, const std::string& lineEnd, bool backgrounds = false) {
        std::string stream;
        for (int n = 0; n < count; ++n) {
            stream += esc("[H");
            for (int line = 0; line < lines; ++line) {
                for (int col = 0; col < width; ++col) {
                    const int cell = line * width + col + n;
                    stream += esc("[38;5;" + std::to_string(cell * 7 % 256)
                                  + (backgrounds ? ";48;5;" + std::to_string(cell % 256) : std::string()) + "m")
                        + char('!' + cell % 94);
                }
                if (line + 1 < lines)
                    stream += lineEnd;
            }
        }
        return stream + esc("[0m");
    };
    struct FramesCase {
        const char* name;
        std::string stream;
        std::uint16_t cols;
        std::uint16_t rows;
    };
    const std::vector<FramesCase> cases = {
        {"lines of two rows", frames(4, 8, 16, "\r\n"), 10, 6},
        {"lines ended by CR CR LF, as a cooked terminal sends them", frames(4, 8, 16, "\r\r\n"), 10, 6},
        {"the last line empty", frames(3, 8, 16, "\r\n") + "\r\n" + frames(2, 8, 16, "\r\n"), 10, 6},
        {"lines of one row", frames(3, 9, 6, "\r\n"), 8, 4},
        {"more lines after the scroll-off than the screen holds", frames(3, 14, 16, "\r\n"), 10, 6},
        // The region going on keeps nothing a new one would not have.
        {"a cursor saved before the frames, restored after a home",
         esc("[H") + "x\r\n\r\n\r\n\r\n\r\n\r\n" + esc("[H") + "saved\r\n" + esc("7") + frames(3, 8, 16, "\r\n")
             + esc("[H") + esc("8") + "back",
         10, 6},
        {"a bold pen going on", frames(2, 8, 16, "\r\n") + esc("[1m") + frames(2, 8, 16, "\r\n"), 10, 6},
        {"every cell with a background", frames(4, 8, 16, "\r\n", true), 10, 6},
    };
    std::mt19937 random(20261216);
    for (const FramesCase& scene : cases) {
        SCOPED_TRACE(scene.name);
        const RoadModel whole = feedWhole(scene.stream, scene.cols, scene.rows);
        ASSERT_FALSE(whole.lines.empty());
        ReadCuts beforeHomes;
        for (std::size_t at = scene.stream.find(esc("[H"), 1); at != std::string::npos;
             at = scene.stream.find(esc("[H"), at + 1))
            beforeHomes.ends.push_back(at);
        const RoadModel cut = feedCut(scene.stream, beforeHomes, scene.cols, scene.rows);
        ASSERT_TRUE(cut == whole) << "cut before each home\n" << cut.differences(whole);
        // The lines kept are the same bytes too (copies and restored sessions read them).
        EXPECT_EQ(rawLines(scene.stream, beforeHomes, scene.cols, scene.rows),
                  rawLines(scene.stream, {}, scene.cols, scene.rows));
        for (int round = 0; round < 8; ++round) {
            ReadCuts cuts;
            for (std::size_t at = 0; at < scene.stream.size();) {
                at += 1 + random() % 400;
                cuts.ends.push_back(at);
                cuts.settles.push_back(random() % 3 == 0);
            }
            const RoadModel randomCut = feedCut(scene.stream, cuts, scene.cols, scene.rows);
            ASSERT_TRUE(randomCut == whole) << "round " << round << "\n" << randomCut.differences(whole);
            // Reads that say more follows: the lines a read ends in after a
            // scroll-off wait for the home in the next one.
            cuts.followOn = true;
            const RoadModel followOn = feedCut(scene.stream, cuts, scene.cols, scene.rows);
            ASSERT_TRUE(followOn == whole) << "round " << round << ", more following\n" << followOn.differences(whole);
        }
        beforeHomes.followOn = true;
        const RoadModel beforeHomesFollowOn = feedCut(scene.stream, beforeHomes, scene.cols, scene.rows);
        ASSERT_TRUE(beforeHomesFollowOn == whole) << "cut before each home, more following\n"
                                                  << beforeHomesFollowOn.differences(whole);
        ReadCuts bytes = everyByte(scene.stream.size(), false);
        bytes.followOn = true;
        const RoadModel byteByByte = feedCut(scene.stream, bytes, scene.cols, scene.rows);
        ASSERT_TRUE(byteByByte == whole) << "byte by byte, more following\n" << byteByByte.differences(whole);
        // One read ending anywhere in the second frame's last lines, where
        // its scroll-off is, the next one following at once.
        const std::size_t second = scene.stream.find(esc("[H"), 1);
        const std::size_t third = std::min(scene.stream.find(esc("[H"), second + 1), scene.stream.size());
        for (std::size_t at = second + (third - second) / 2; at <= third; ++at) {
            const RoadModel oneCut = feedCut(scene.stream, ReadCuts{{at}, {}, true}, scene.cols, scene.rows);
            ASSERT_TRUE(oneCut == whole) << "cut at " << at << ", more following\n" << oneCut.differences(whole);
        }
    }
    // One small stream cut at every byte.
    expectSameEveryWay(frames(3, 7, 3, "\r\n"), 3, 3);
}

// The lines after a scroll-off that a read ends in wait for the next read
// when it follows at once: the region draws them on to the home, and is not
// ended and started again. Nothing waits once no read follows.
TEST(ReadCutsTest, LinesBeforeAHomeInTheNextReadKeepTheRegion)
{
    std::string frame = esc("[H");
    for (int line = 0; line < 8; ++line)
        frame += esc("[38;5;" + std::to_string(line + 1) + "m") + std::string(16, char('a' + line))
            + (line < 7 ? "\r\n" : "");
    const std::string stream = frame + frame + frame + esc("[0m");
    // Every read ends in the lines after the scroll-off of the frame before.
    const std::size_t secondHome = stream.find(esc("[H"), 1);
    const std::size_t thirdHome = stream.find(esc("[H"), secondHome + 1);
    const ReadCuts cuts{{secondHome - 20, thirdHome - 20}, {}, true};
    const auto regionEnds = [&](bool follows) {
        SessionRoad road(10, 6);
        int ends = 0;
        road.session().outputRoad().setOutputTap(
            [&](PTYSession::Route route, std::string_view) { ends += route == PTYSession::Route::EndInline ? 1 : 0; });
        std::size_t from = 0;
        for (const std::size_t end : cuts.ends) {
            road.read(std::string_view(stream).substr(from, end - from), follows);
            from = end;
        }
        road.read(std::string_view(stream).substr(from), false);
        const RoadModel model = road.model();
        EXPECT_TRUE(model == feedWhole(stream, 10, 6)) << model.differences(feedWhole(stream, 10, 6));
        return ends;
    };
    // The region ends once, after the last frame, where no home follows.
    EXPECT_EQ(regionEnds(true), 1);
    EXPECT_EQ(regionEnds(false), 2);
    // The last read's lines are shown, not kept waiting.
    SessionRoad road(10, 6);
    road.read(std::string_view(stream).substr(0, secondHome - 20), false);
    EXPECT_TRUE(road.model() == feedWhole(stream.substr(0, secondHome - 20), 10, 6));
}

// A string left open in a prompt's region for longer than the region carries
// across reads goes on to its terminator however the reads fall, as in a
// terminal: the region ends, and the line model it hands the string to reads
// on inside it.
TEST(ReadCutsTest, AStringLeftOpenPastTheCarryInAPromptsRegionGoesOnToItsTerminator)
{
    const std::string open = esc("]133;A\x07") + "zsh$ " + esc("]133;C0") + std::string(4200, 'x');
    for (const std::string& rest : {std::string("y"), std::string("y\x07ok")}) {
        const std::string stream = open + rest;
        const RoadModel whole = feedWhole(stream, 14, 5);
        EXPECT_EQ(whole.liveLine.text(), rest == "y" ? "zsh$ " : "zsh$ ok");
        for (const std::size_t at : {std::size_t(100), open.size() - 1, open.size(), open.size() + 1}) {
            SCOPED_TRACE(at);
            ReadCuts cuts;
            cuts.ends = {at, stream.size()};
            cuts.settles = {false, false};
            const RoadModel cut = feedCut(stream, cuts, 14, 5);
            EXPECT_TRUE(cut == whole) << cut.differences(whole);
        }
    }
}

// Every terminal moves a vertical tab or a form feed down a row as it moves a
// line feed, keeping the column; a file with page breaks shows its pages on
// rows of their own. Inside a control sequence they act the same. Rows as
// tmux shows them.
TEST(ReadCutsTest, VerticalTabsAndFormFeedsMoveDownARowAsLineFeedsDo)
{
    const std::string pages = "page one\fpage two\r\n";
    RoadModel model = feedWhole(pages);
    EXPECT_EQ(texts(model.lines, 3), (std::vector<std::string>{"page one", "        page two"}));
    expectSameEveryWay(pages);

    const std::string tabs = "a\v\nb";
    model = feedWhole(tabs);
    EXPECT_EQ(texts(model.lines, 3), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(model.liveLine.text(), " b");
    expectSameEveryWay(tabs);

    // Redrawn in place: a region's rows.
    const std::string redrawn = "a\v\f7" + esc("[H");
    model = feedWhole(redrawn);
    EXPECT_EQ(texts(model.regionRows, 4), (std::vector<std::string>{"a", "", " 7", ""}));
    expectSameEveryWay(redrawn);
}

// A line feed inside a control sequence moves down a row, and an ESC then
// cuts the sequence short. A region that ends there hands the line model
// only the ESC, not the sequence with the line feed it already took: the
// next prompt's rows start one row down, as in tmux, not two.
TEST(ReadCutsTest, ALineFeedInASequenceAnEscCutsShortMovesDownOnce)
{
    const std::string a = esc("]133;A\x07");
    const struct {
        std::string stream;
        std::vector<std::string> rows;
    } cases[] = {
        {a + esc("[\n") + esc("") + a + "7" + esc("[H"), {"", "7", ""}},
        // A vertical tab too, in a sequence an ESC began inside another.
        {esc("]133;A") + esc("[") + esc("[\v\n") + esc("") + a + "7" + esc("[H"), {"", "", "7", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stream));
        EXPECT_EQ(texts(feedWhole(c.stream).regionRows, c.rows.size()), c.rows);
        expectSameEveryWay(c.stream);
    }
}

// A control inside a control sequence acts where it stands and the sequence
// goes on, however the reads cut it. Rows as tmux shows them.
TEST(ReadCutsTest, AControlInsideASequenceActsAndTheSequenceGoesOn)
{
    const struct {
        std::string stream;
        std::vector<std::string> lines; // committed, then the live line
        std::vector<std::string> regionRows;
    } cases[] = {
        {"ab" + esc("[2\n;5H") + "X\r\n$ ", {"ab", "    X", "$ "}, {}},
        {"a" + esc("[3\n1m") + "red" + esc("[m") + "\r\n$ ", {"a", " red", "$ "}, {}},
        {"abc" + esc("[\r2C") + "X\r\n$ ", {"abX", "$ "}, {}},
        // Back up to the first row: redrawn in place.
        {"one" + esc("[1\r\n;2H") + "two\r\n$ ", {}, {"otwo", "$", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stream));
        const RoadModel model = feedWhole(c.stream, 20, 6);
        if (c.regionRows.empty()) {
            std::vector<std::string> shown = texts(model.lines);
            shown.push_back(model.liveLine.text());
            EXPECT_EQ(shown, c.lines);
        } else {
            EXPECT_EQ(texts(model.regionRows, c.regionRows.size()), c.regionRows);
        }
        expectSameEveryWay(c.stream, 20, 6);
    }
}

// A full history: a region that takes back the screen's rows after a read
// handed them over finds them committed, and the cap dropped as many of the
// oldest lines; read whole, they were still waiting. The newest lines, the
// region and all else agree; the fuzz check allows this and nothing more.
TEST(ReadCutsTest, AtTheCapARegionTakingTheScreenBackLateDropsOnlyOldestLinesEarly)
{
    std::string lines;
    for (int i = 0; i < 1010; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    const std::string stream = lines + "$ \x1b[5A\rX\x1b[5B";
    const RoadModel whole = feedWhole(stream);
    ReadCuts cuts;
    cuts.ends.push_back(lines.size());
    cuts.settles.push_back(true);
    const RoadModel cut = feedCut(stream, cuts);
    ASSERT_FALSE(cut == whole);
    ASSERT_FALSE(whole.lines.empty());
    EXPECT_EQ(whole.lines.front().text(), "line 0");
    EXPECT_LT(cut.lines.size(), whole.lines.size());
    EXPECT_TRUE(fuzz::differsOnlyByLinesDroppedEarlyAtTheCap(cut, whole, 24));
    EXPECT_FALSE(fuzz::differsOnlyByLinesDroppedEarlyAtTheCap(whole, cut, 24));
    // Anything else that differs still counts.
    RoadModel changed = cut;
    changed.lines.back().append("changed", TextStyle());
    EXPECT_FALSE(fuzz::differsOnlyByLinesDroppedEarlyAtTheCap(changed, whole, 24));
    changed = cut;
    changed.liveLine.append("changed", TextStyle());
    EXPECT_FALSE(fuzz::differsOnlyByLinesDroppedEarlyAtTheCap(changed, whole, 24));
    // More than a screen's rows is more than a region can take back.
    EXPECT_FALSE(fuzz::differsOnlyByLinesDroppedEarlyAtTheCap(cut, whole, 3));
}

// A switch to the alternate screen puts the normal screen aside with the lines
// its read completed. They keep the cap, and drop the oldest lines and their
// prompt marks, as when a read before the switch commits them.
TEST(ReadCutsTest, LinesPutAsideByASwitchKeepTheCap)
{
    std::string lines = "\x1b]133;A\x07$ first\r\n";
    for (int i = 0; i < 1000; ++i)
        lines += "line " + std::to_string(i) + "\r\n";
    for (const std::string& tail : {std::string("\x1b[?1049h"), std::string("\x1b[?1049hX\x1b[?1049l")}) {
        SCOPED_TRACE(tail.size());
        const std::string stream = lines + tail;
        const RoadModel whole = feedWhole(stream);
        ReadCuts cuts;
        cuts.ends.push_back(lines.size());
        cuts.settles.push_back(true);
        EXPECT_EQ(feedCut(stream, cuts), whole) << feedCut(stream, cuts).differences(whole);
        EXPECT_TRUE(whole.promptMarkers.empty());
        if (!whole.alternateScreen) {
            ASSERT_EQ(whole.lines.size(), 1000u);
            EXPECT_EQ(whole.lines.front().text(), "line 0");
        }
    }
    // A smaller cap set while the alternate screen shows applies to the
    // lines put aside at once.
    SessionRoad road;
    road.read(lines + "\x1b[?1049h");
    road.settle();
    road.session().outputRoad().adjustMaxLines(300);
    road.read("\x1b[?1049l");
    road.settle();
    const RoadModel left = road.model();
    ASSERT_EQ(left.lines.size(), 300u);
    EXPECT_EQ(left.lines.front().text(), "line 700");
}

// What the differential fuzz target kept, cut as it cuts them.
TEST(ReadCutsTest, TheFuzzCorpusEndsTheSameCutAsItsHashCutsIt)
{
    for (const auto& [name, bytes] : fuzz::corpusFiles("tests/fuzz/session-road-corpus")) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fuzz::sessionRoadViolation(bytes), "");
    }
}

} // namespace

