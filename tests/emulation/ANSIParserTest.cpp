/*
 * Checks how ANSIParser turns a terminal line with escape sequences into runs of styled text. Most
 * tests are tables: a line goes through ANSIParser::parse, runsOf reduces the result to text and
 * style pairs, and expectRows compares these with the runs written by hand. The later tests
 * compare the parser with itself instead: parse against parseInto with a reused output, whole
 * lines against cut ones under two defaults, and a thread that has styled many lines against a
 * fresh one. The PrintTo overloads make a failed comparison readable.
 */
#include "emulation/ANSIParser.h"

#include "emulation/AnsiPalette.h"
#include "fuzz/StylingChecks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vantile {

// GoogleTest finds this overload through the namespace of its argument, so it stands in vantile
// and not in the unnamed namespace below. Flags that are off print nothing, and a colour without a
// hex form prints as "?".
void PrintTo(const TextStyle& s, std::ostream* os)
{
    *os << "{fg " << s.foreground.toHex().value_or("?") << '@' << s.foreground.alpha;
    // The background is optional: a style without one leaves the line's own background showing,
    // which is not the same as a background of the default colour.
    if (s.background)
        *os << " bg " << s.background->toHex().value_or("?");
    *os << (s.strong ? " strong" : "") << (s.italic ? " italic" : "") << (s.underline ? " underline" : "")
        << (s.doubleUnderline ? " double" : "") << (s.overline ? " overline" : "")
        << (s.strikethrough ? " strike" : "") << (s.concealed ? " concealed" : "") << '}';
}

namespace {

// The three channels differ from each other, so a result with swapped channels does not compare
// equal.
const Color kDefault = Color::rgb8(200, 201, 202);
const Color kBackground = Color::rgb8(10, 11, 12);

// A run as the tables write it. It owns its text, so it stays valid after the StyledText it was
// read from is gone, and two runs are equal when both text and style are.
struct Run {
    std::string text;
    TextStyle style;
    bool operator==(const Run&) const = default;
};

void PrintTo(const Run& run, std::ostream* os)
{
    *os << '"' << run.text << "\" ";
    PrintTo(run.style, os);
}

// The other members keep their defaults, so comparing with this style also checks that no flag or
// background was set by mistake.
TextStyle fg(Color colour)
{
    return TextStyle{.foreground = colour};
}

TextStyle plain()
{
    return fg(kDefault);
}

// Copies text and style but not the font, so the tables say nothing about fonts;
// RunsCarryTheLineFontAndItsItalicVariant checks those.
std::vector<Run> runsOf(const StyledText& text)
{
    std::vector<Run> runs;
    for (const auto& run : text.runs())
        runs.push_back({std::string(text.runText(run)), run.style});
    return runs;
}

// The line is a C string and ends at its first NUL, so a row cannot hold a NUL byte. An empty list
// of runs means that nothing visible is left.
struct Row {
    const char* line;
    std::vector<Run> expected;
};

// Uses EXPECT and not ASSERT, so one wrong row does not hide the rows after it.
void expectRows(const std::vector<Row>& rows, bool renderBackgrounds)
{
    for (const Row& row : rows) {
        const StyledText styled = ANSIParser::parse(row.line, kDefault, kBackground, "SF Mono", 12, renderBackgrounds);
        // PrintToString escapes control bytes, so the message shows the sequences instead of
        // sending them to the terminal that runs the test.
        EXPECT_EQ(runsOf(styled), row.expected) << testing::PrintToString(std::string(row.line));
        // Checks the styled text's own consistency apart from the expected runs; an empty answer
        // means that no violation was found.
        EXPECT_EQ(fuzz::styledTextViolation(styled), "") << testing::PrintToString(std::string(row.line));
    }
}

TEST(ANSIParserTest, SGRSequencesStyleTheText)
{
    TextStyle greenStrong = fg(AnsiPalette::green);
    greenStrong.strong = true;
    TextStyle redStrong = fg(AnsiPalette::red);
    redStrong.strong = true;
    // Dim has no flag in the expected style: it shows as the foreground at opacity 0.6.
    TextStyle dimYellow = fg(AnsiPalette::yellow.withOpacity(0.6f));
    TextStyle underlined = plain();
    underlined.underline = true;
    // A double underline carries both flags. A later plain 4 must therefore clear doubleUnderline
    // and keep underline, as the row with 4:2 followed by 4 expects.
    TextStyle doubled = underlined;
    doubled.doubleUnderline = true;
    TextStyle overlined = plain();
    overlined.overline = true;
    TextStyle concealed = plain();
    concealed.concealed = true;
    TextStyle italic = plain();
    italic.italic = true;
    TextStyle strike = plain();
    strike.strikethrough = true;
    TextStyle strong = plain();
    strong.strong = true;
    // Index 9 of 38;5 is the palette's own bright red, while 196 lies in the colour cube: 196 - 16
    // = 180 = 5 * 36, full red without green or blue, hence rgb8(255, 0, 0) in the table.
    TextStyle brightRedStrong = fg(AnsiPalette::brightRed);
    brightRedStrong.strong = true;

    // Parameters apply from left to right. In 1;;31 the empty one counts as 0 and takes back the
    // bold, so the text is red but not strong. An extended colour uses up its own parameters: in
    // 38;5;9;1 the last 1 is bold again, and in 58;2;1;2;3;1 the colour is skipped and the final 1
    // still counts. In 38;7;1 the 7 is read as an unknown colour mode and not as inverse, so just
    // the 1 takes effect. An index out of range, such as 99999999, leaves the colour as it was.
    expectRows(
        {
            {"", {}},
            {"plain text", {{"plain text", plain()}}},
            {"\x1b[1;32mbox\x1b[0m:~ ls", {{"box", greenStrong}, {":~ ls", plain()}}},
            {"\x1b[1;31mred", {{"red", redStrong}}},
            {"\x1b[1;;31mred", {{"red", fg(AnsiPalette::red)}}},
            {"\x1b[mX", {{"X", plain()}}},
            {"\x1b[31m\x1b[mX", {{"X", plain()}}},
            {"\x1b[31;39mX", {{"X", plain()}}},
            {"\x1b[2;33mdim", {{"dim", dimYellow}}},
            {"\x1b[1;2;22mX", {{"X", plain()}}},
            {"\x1b[4:0mX", {{"X", plain()}}},
            {"\x1b[4:3mX", {{"X", underlined}}},
            {"\x1b[21mX", {{"X", doubled}}},
            {"\x1b[4:2mX\x1b[4mY", {{"X", doubled}, {"Y", underlined}}},
            {"\x1b[53mX\x1b[55mY", {{"X", overlined}, {"Y", plain()}}},
            {"\x1b[8mX\x1b[28mY", {{"X", concealed}, {"Y", plain()}}},
            {"\x1b[4mA\x1b[24mB", {{"A", underlined}, {"B", plain()}}},
            {"\x1b[3mX\x1b[23mY", {{"X", italic}, {"Y", plain()}}},
            {"\x1b[9mX\x1b[29mY", {{"X", strike}, {"Y", plain()}}},
            {"\x1b[90mX", {{"X", fg(AnsiPalette::brightBlack)}}},
            {"\x1b[38;5;196mX", {{"X", fg(Color::rgb8(255, 0, 0))}}},
            {"\x1b[38;2;1;2;3mX", {{"X", fg(Color::rgb8(1, 2, 3))}}},
            {"\x1b[38:2::1:2:3mX", {{"X", fg(Color::rgb8(1, 2, 3))}}},
            {"\x1b[38;5;99999999mX", {{"X", plain()}}},
            {"\x1b[38;5;9;1mX", {{"X", brightRedStrong}}},
            {"\x1b[38;7;1mX", {{"X", strong}}},
            // 38;2 runs out of groups and ends the list, so 1 is not bold.
            {"\x1b[38;2;1;2mX", {{"X", plain()}}},
            {"\x1b[58;2;1;2;3;1mX", {{"X", strong}}},
            // A code with sub-parameters it does not take is passed over.
            {"\x1b[31;1:2mX", {{"X", fg(AnsiPalette::red)}}},
            {"\x1b[1;0:1mX", {{"X", strong}}},
            {"\x1b[4:mX", {{"X", underlined}}},
            // Equal neighbours merge; runs differ from their neighbours.
            {"a\x1b[0mb\x1b[31m\x1b[39mc", {{"abc", plain()}}},
        },
        true);
}

TEST(ANSIParserTest, BackgroundsAndInverse)
{
    TextStyle onRed = plain();
    onRed.background = AnsiPalette::red;
    // Inverse swaps the colours in effect, so with nothing else set the two defaults change
    // places.
    TextStyle inverse = fg(kBackground);
    inverse.background = kDefault;
    // For 7;44 the blue background becomes the text colour, and the default foreground is painted
    // behind it.
    TextStyle inverseOnBlue = fg(AnsiPalette::blue);
    inverseOnBlue.background = kDefault;
    // Dim fades the foreground only, also when inverse swaps the colours.
    TextStyle dimInverse = fg(AnsiPalette::green.withOpacity(0.6f));
    // For 2;7;31;42 the pen is red on green. Swapped, the text is green at opacity 0.6 and the red
    // behind it stays at full strength.
    dimInverse.background = AnsiPalette::red;

    expectRows(
        {
            {"\x1b[41mX", {{"X", onRed}}},
            {"\x1b[41;49mX", {{"X", plain()}}},
            {"\x1b[7mX", {{"X", inverse}}},
            {"\x1b[7;44mX", {{"X", inverseOnBlue}}},
            {"\x1b[7;27mX", {{"X", plain()}}},
            {"\x1b[2;7;31;42mX", {{"X", dimInverse}}},
        },
        true);
    // Without backgrounds inverse is dropped as a whole. Swapping the foreground alone would draw
    // text in the background's colour with nothing painted behind it.
    expectRows(
        {
            {"\x1b[41mX", {{"X", plain()}}},
            {"\x1b[7mX", {{"X", plain()}}},
            {"\x1b[7;44mX", {{"X", plain()}}},
        },
        false);
}

TEST(ANSIParserTest, LineEditingControls)
{
    TextStyle red = fg(AnsiPalette::red);
    // A carriage return discards the line once something follows it: "abc\r\r\rx" gives "x" and
    // not "xbc", and even an escape sequence that shows nothing is enough. Returns at the very end
    // keep the text. Backspace and DEL remove the last character and do nothing on an empty line.
    // Characters are what a reader sees as one: of four regional indicators, which make two flags,
    // one backspace takes the last two. BEL, SO and SI vanish, while tab, newline and 0x01 stay in
    // the text.
    expectRows(
        {
            {"abc\rxyz", {{"xyz", plain()}}},
            {"abc\r", {{"abc", plain()}}},
            {"abc\r\r\r", {{"abc", plain()}}},
            {"abc\r\r\rx", {{"x", plain()}}},
            {"\rabc", {{"abc", plain()}}},
            {"abc\r\x1b[31m", {}},
            {"abc\r\x1b[31mX", {{"X", red}}},
            {"ab\bc", {{"ac", plain()}}},
            {"ab\x7f", {{"a", plain()}}},
            {"\b", {}},
            {"a\b\b\bb", {{"b", plain()}}},
            // With an empty segment the last character of the result goes.
            {"\x1b[31mab\x1b[0m\b", {{"a", red}}},
            {"x\x1b[31mab\b", {{"x", plain()}, {"a", red}}},
            // Backspace takes whole characters.
            {"e\xcc\x81\b", {}},
            {"a\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\b", {{"a", plain()}}},
            {"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab\xf0\x9f\x87\xb7\b",
             {{"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa", plain()}}},
            // A character split over two runs goes as a whole.
            {"a\x1b[31m\xcc\x81\x1b[0m\b", {}},
            {"a\x07"
             "b\x0e"
             "c\x0f",
             {{"abc", plain()}}},
            {"a\tb\nc\x01", {{"a\tb\nc\x01", plain()}}},
        },
        true);
}

TEST(ANSIParserTest, OtherEscapesAreRemoved)
{
    TextStyle red = fg(AnsiPalette::red);
    // Several literals are split because a hex escape takes all hex digits after it: "\x1b7" would
    // be one escape that is too large, not ESC and "7". An OSC ends at BEL, at ESC backslash or at
    // a bare ESC, and an unfinished sequence at the end of the line is dropped. In the row with 3
    // and an accented letter, the letter's bytes do not end the CSI; the m does, and the damaged
    // sequence sets no italic.
    expectRows(
        {
            {"\x1b[?25hX", {{"X", plain()}}},
            {"\x1b[2JX", {{"X", plain()}}},
            {"\x1b[1 qX", {{"X", plain()}}},
            {"\x1b]0;title\x07X", {{"X", plain()}}},
            {"\x1b]0;title\x1b\\X", {{"X", plain()}}},
            {"\x1b]0;title\x1b"
             "7X",
             {{"X", plain()}}},
            // A bare ESC ends an OSC and begins the next sequence.
            {"\x1b]0;t\x1b[31mX", {{"X", red}}},
            {"ab\x1b]0;title", {{"ab", plain()}}},
            // Charset designations, cursor saves and string sequences show nothing.
            {"a\x1b(Bb\x1b[m", {{"ab", plain()}}},
            {"\x1b"
             "7x\x1b"
             "8\x1b=",
             {{"x", plain()}}},
            {"\x1bPq#0;2;0;0;0\x1b\\x", {{"x", plain()}}},
            {"a\x1b\x01"
             "b",
             {{"a\x01"
               "b",
               plain()}}},
            {"\x1b\x1b[31mX", {{"X", red}}},
            {"abc\x1b", {{"abc", plain()}}},
            {"ab\x1b[31", {{"ab", plain()}}},
            // An ESC inside a CSI: "[" is a final byte and ends it.
            {"\x1b[1\x1b[31mX", {{"31mX", plain()}}},
            {"\x1b[3\xc3\xa9mX", {{"X", plain()}}},
            // C1 controls are text.
            {"\xc2\x9b"
             "31mX",
             {{"\xc2\x9b"
               "31mX",
               plain()}}},
            {"\xe6\x97\xa5\x1b[1m\xe6\x9c\xac",
             {{"\xe6\x97\xa5", plain()}, {"\xe6\x9c\xac", TextStyle{.foreground = kDefault, .strong = true}}}},
        },
        true);
}

TEST(ANSIParserTest, RunsCarryTheLineFontAndItsItalicVariant)
{
    const StyledText styled = ANSIParser::parse("a\x1b[3mb", kDefault, kBackground, "JetBrains Mono", 13.5, true);
    // An ASSERT, because the lines below index the second run.
    ASSERT_EQ(styled.runs().size(), 2u);
    EXPECT_EQ(styled.font(), (FontDescription{"JetBrains Mono", 13.5, false}));
    EXPECT_EQ(styled.fontOf(styled.runs()[0]), (FontDescription{"JetBrains Mono", 13.5, false}));
    EXPECT_EQ(styled.fontOf(styled.runs()[1]), (FontDescription{"JetBrains Mono", 13.5, true}));
    EXPECT_FALSE(styled.font().isSystemMonospaced());
    // An empty line has no runs but still carries its font.
    EXPECT_TRUE(ANSIParser::parse("", kDefault, kBackground, "SF Mono", 12, true).font().isSystemMonospaced());
}

TEST(ANSIParserTest, ReusedOutputMatchesAFreshOne)
{
    // Kept across the loop so that each line meets what the one before left: a long styled line, a
    // short one, an empty one, then one whose backspace removes its only italic character. Text or
    // runs left over would make the comparison fail.
    StyledText reused;
    for (const char* line : {"\x1b[1;31mlong red line with some text\x1b[0m tail", "x", "", "a\x1b[3mb\b"}) {
        ANSIParser::parseInto(reused, line, kDefault, kBackground, "SF Mono", 12, true);
        EXPECT_EQ(reused, ANSIParser::parse(line, kDefault, kBackground, "SF Mono", 12, true)) << line;
    }
}

// parse takes plain lines a short way and copies the rest out of a reused
// buffer; parseInto styles into the caller's text. Both agree on coloured
// and edited lines cut at every byte, under two sets of defaults.
TEST(ANSIParserTest, EveryLineCutAnywhereStylesAlikeFreshAndReused)
{
    const std::string lines[] = {
        "\x1b[01;34mdir\x1b[0m  \x1b[01;32mexe\x1b[0m  \x1b[00;33mfifo\x1b[0m  file",
        "\x1b[1;31merror\x1b[0m: \x1b[1mmain.c:3:5\x1b[m note",
        "grep \x1b[01;31m\x1b[Kmatch\x1b[m\x1b[K rest \x1b[32m\x1b[Kmore\x1b[m\x1b[K",
        "\x1b[38;5;196mred\x1b[48;2;1;2;3mon rgb\x1b[0m \x1b[38:2::10:20:30mcolon\x1b[39m end",
        "\x1b[1;2;3;4;5;6;7;8;9mmany parameters\x1b[0m\x1b[22;23;24;25;27;28;29mand off",
        "\x1b[7minverse\x1b[27m \x1b[2mdim\x1b[22m \x1b[7;41mboth\x1b[m",
        "\xe6\x97\xa5\xe6\x9c\xac\x1b[31m\xe8\xaa\x9e\x1b[0m\xcc\x81 e\x1b[1m\xcc\x81\x1b[m",
        "\x1b[?25lhidden\x1b[?25h shown",
        "a\x1b(Bb\x1b"
        "7c\x1b"
        "8",
        "\x1b]0;title\x07text\x1b[1mbold",
        "\x1b[31mred\rblue\x1b[34m",
        "\x1b[1 qspace intermediate\x1b[0m",
        "",
    };
    // Shares its red channel with kDefault and differs in the other two, so the two defaults are
    // close but not equal.
    const Color otherDefault = Color::rgb8(200, 200, 200);
    StyledText general; // reused from line to line
    for (const std::string& line : lines) {
        // Runs from the empty text up to the whole line. Cuts fall inside escape sequences and
        // inside multi-byte characters too.
        for (std::size_t cut = 0; cut <= line.size(); ++cut) {
            // The view is not terminated at the cut: the rest of the line still follows in memory,
            // so a parser that reads past the given length would see it.
            const std::string_view part = std::string_view(line).substr(0, cut);
            for (const bool backgrounds : {true, false}) {
                // The defaults alternate from call to call on the same text, so a style remembered
                // under one default and used under the other shows up here.
                for (const Color& color : {kDefault, otherDefault}) {
                    ANSIParser::parseInto(general, part, color, kBackground, "SF Mono", 12, backgrounds);
                    const StyledText coloured = ANSIParser::parse(part, color, kBackground, "SF Mono", 12, backgrounds);
                    // ASSERT ends the test at the first difference, which would otherwise be
                    // likely to repeat for many longer cuts.
                    ASSERT_TRUE(coloured == general) << testing::PrintToString(std::string(part));
                    ASSERT_EQ(fuzz::styledTextViolation(coloured), "") << testing::PrintToString(std::string(part));
                }
            }
        }
    }
}

// What a sequence does to a pen, and the style of a pen, are remembered per
// thread: a line styled after many others (the same sequences on other pens,
// under other defaults) must come out as on a thread that styled nothing.
TEST(ANSIParserTest, StylingDoesNotDependOnTheLinesBefore)
{
    const std::vector<std::string> lines = {
        "\x1b[34mA\x1b[1mB\x1b[34mC\x1b[0m\x1b[34mD",
        "\x1b[01;34mA\x1b[0m \x1b[1;34mB\x1b[m \x1b[;34mC\x1b[0;34mD",
        "\x1b[7mA\x1b[41mB\x1b[27mC\x1b[2mD\x1b[22;39mE",
        "\x1b[1;2;3;4;9mA\x1b[1;2;3;4;9;3xB\x1b[1;2;3;4;9;31mC",
        "\x1b[38;5;196mA\x1b[48:2::1:2:3mB\x1b[4:0mC\x1b[4:3mD\x1b[58;5;1mE",
        "\x1b[31mA\x1b[31;1mB\x1b[1;31mC\x1b[0;31mD\x1b[00031mE\x1b[0000031mF\x1b[00000031mG",
        "\x1b[97;100mA\x1b[99mB\x1b[39;49mC\x1b[0mD",
        // Every cell in its own colours, more pens than the cache holds.
        [] {
            std::string line;
            // Each cell starts with 0, so nothing carries over from the cell before. The
            // background index goes past 255: i = 33 gives 33 * 7 + 31 = 262. Every third cell is
            // inverse, and the characters run from '!' to '~'.
            for (int i = 0; i < 600; ++i)
                line += "\x1b[0;1;38;5;" + std::to_string(i % 256) + ";48;5;" + std::to_string((i * 7 + 31) % 299)
                    + (i % 3 == 0 ? ";7" : "") + "m" + char('!' + i % 94);
            return line;
        }(),
        // Cells in colours alone, the default foreground and background
        // among them: the pens found by their two colours.
        [] {
            std::string line;
            // The list lengths 4 and 3 share no factor, so twelve cells in a row meet every
            // pairing of a foreground form with a background form. For i = 5 the cell is
            // 35;48;5;35 followed by '&'. There is no reset; each cell sets both colours itself.
            for (int i = 0; i < 700; ++i) {
                const std::string foregrounds[] = {"39", std::to_string(30 + i % 8), std::to_string(90 + i % 8),
                                                   "38;5;" + std::to_string(i % 256)};
                const std::string backgrounds[] = {"49", std::to_string(40 + i % 8),
                                                   "48;5;" + std::to_string(i * 7 % 256)};
                line += "\x1b[" + foregrounds[i % 4] + ";" + backgrounds[i % 3] + "m" + char('!' + i % 94);
            }
            return line;
        }(),
    };
    struct Defaults {
        Color color;
        Color background;
        bool renderBackgrounds;
    };
    // The second set differs from the first in the flag alone and the third in both colours, so
    // remembered styles have to be told apart by each of these.
    const std::vector<Defaults> defaults = {{kDefault, kBackground, true},
                                            {kDefault, kBackground, false},
                                            {Color::rgb8(1, 2, 3), Color::rgb8(250, 251, 252), true}};
    // The same sequence on other pens, in one line and from line to line.
    TextStyle blueStrong = fg(AnsiPalette::blue);
    blueStrong.strong = true;
    TextStyle blueDim = fg(AnsiPalette::blue.withOpacity(0.6f));
    TextStyle strongPlain = plain();
    strongPlain.strong = true;
    // The second pass repeats the lines with the first pass's results already remembered. Colour
    // 34 keeps the bold of the pen it meets, while 0;34 drops it. In the second row C and D are
    // one run, because 34 on a pen that is already blue and dim changes nothing.
    for (int pass = 0; pass < 2; ++pass)
        expectRows(
            {
                {"\x1b[34mA\x1b[1mB\x1b[0;34mC\x1b[1mD",
                 {{"A", fg(AnsiPalette::blue)}, {"B", blueStrong}, {"C", fg(AnsiPalette::blue)}, {"D", blueStrong}}},
                {"\x1b[1mA\x1b[34mB\x1b[22;2mC\x1b[34mD\x1b[0mE\x1b[34mF",
                 {{"A", strongPlain},
                  {"B", blueStrong},
                  {"CD", blueDim},
                  {"E", plain()},
                  {"F", fg(AnsiPalette::blue)}}},
            },
            true);
    // In the second pass the first defaults come back after the others have been used on this
    // thread.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Defaults& d : defaults) {
            for (const std::string& line : lines) {
                const StyledText warm = ANSIParser::parse(line, d.color, d.background, "SF Mono", 12,
                                                          d.renderBackgrounds);
                StyledText cold;
                // A new thread starts with nothing remembered, so its result is the reference.
                // Joining at once makes it right to read cold below and keeps the captured
                // references valid while the thread runs.
                std::thread([&] {
                    cold = ANSIParser::parse(line, d.color, d.background, "SF Mono", 12, d.renderBackgrounds);
                }).join();
                EXPECT_EQ(runsOf(warm), runsOf(cold)) << testing::PrintToString(line) << " pass " << pass;
            }
        }
    }
}

} // namespace
} // namespace vantile
