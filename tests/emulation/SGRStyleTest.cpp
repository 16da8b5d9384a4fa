/*
 * Checks that SGRStyle reads SGR parameter text and writes it back without loss. One table applies
 * text to a chosen start style, compares the result, and then sends that result's own parameters
 * through a default style to prove that writing and reading agree. A second table pins the exact
 * text written, bare and wrapped as an escape sequence, and a last test pins when two colour specs
 * are equal. Rows build their own styles, so their order does not matter.
 */
#include "emulation/SGRStyle.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vantile {

// Readable failures: the style in its own notation.
void PrintTo(const SGRStyle& style, std::ostream* os)
{
    *os << "SGRStyle{" << (style.isDefault() ? "default" : style.parameters()) << "}";
}

namespace {

using ColorSpec = SGRStyle::ColorSpec;

// A start value that differs from the default in a colour and a flag. It lets a row tell text that
// was ignored, which leaves this value, from text that reset the style, which leaves {}.
SGRStyle boldRed()
{
    return SGRStyle{.foreground = ColorSpec::palette(1), .bold = true};
}

TEST(SGRStyleTest, ApplyFollowsTheParameterRules)
{
    struct Row {
        SGRStyle start;
        const char* text;
        SGRStyle expected;
    };
    // The colours are set beside the flags so that the row of flag-off codes can prove it leaves
    // colours alone, and the row starting with 39;49 can prove the reverse. Double underline and
    // overline stay false here.
    const SGRStyle all{.foreground = ColorSpec::palette(1),
                       .background = ColorSpec::palette(2),
                       .bold = true,
                       .dim = true,
                       .italic = true,
                       .underline = true,
                       .blink = true,
                       .inverse = true,
                       .hidden = true,
                       .strikethrough = true};
    // An empty part counts as 0, so "1;;31" sets bold, resets it, then sets palette 1, and only
    // the colour is left. In "38;;5" the empty part is used up as the colour's mode, so nothing is
    // reset and the 5 is read afresh as blink. "38;2;1;2;3;4" takes three components and leaves
    // the 4 to mean underline.
    const Row rows[] = {
        // Resets: empty text, 0, empty parts.
        {boldRed(), "", {}},
        {boldRed(), "0", {}},
        {boldRed(), ";", {}},
        {boldRed(), "1;", {}},
        {{}, "1;;31", {.foreground = ColorSpec::palette(1)}},
        // Text no framer calls SGR changes nothing; huge codes saturate into
        // codes that mean nothing.
        {boldRed(), "x", boldRed()},
        {boldRed(), "?25", boldRed()},
        {boldRed(), "1 ", boldRed()},
        {boldRed(), "9223372036854775808", boldRed()},
        {boldRed(), "9223372036854775807", boldRed()},
        {{}, "+1", {}},
        {boldRed(), "-1", boldRed()},
        // Flags on and off.
        {{},
         "1;2;3;4;5;7;8;9",
         {.bold = true,
          .dim = true,
          .italic = true,
          .underline = true,
          .blink = true,
          .inverse = true,
          .hidden = true,
          .strikethrough = true}},
        {{}, "21;6", {.underline = true, .blink = true, .doubleUnderline = true}},
        {all, "22;23;24;25;27;28;29", {.foreground = ColorSpec::palette(1), .background = ColorSpec::palette(2)}},
        {all,
         "39;49;10;26;53;99;1000000",
         {.bold = true,
          .dim = true,
          .italic = true,
          .underline = true,
          .blink = true,
          .inverse = true,
          .hidden = true,
          .strikethrough = true,
          .overline = true}},
        // Basic colours.
        {{}, "30;47", {.foreground = ColorSpec::palette(0), .background = ColorSpec::palette(7)}},
        {{}, "97", {.foreground = ColorSpec::palette(15)}},
        {{}, "103", {.background = ColorSpec::palette(11)}},
        // Extended colours, semicolon form.
        // A colour out of range, or without its index, is passed over.
        {boldRed(), "38;5;300", boldRed()},
        {boldRed(), "48;5;", boldRed()},
        {{}, "38;5", {}},
        {boldRed(), "38;2;300;5;10", boldRed()},
        {{}, "48;2;;;7", {.background = ColorSpec::rgb(0, 0, 7)}},
        {{}, "38;2;1;2;3;4", {.foreground = ColorSpec::rgb(1, 2, 3), .underline = true}},
        // A short colour takes what is left of the list.
        {{}, "38;2;1;2", {}},
        {{}, "38;;5", {.blink = true}},
        {{.dim = true}, "38;;1", {.bold = true, .dim = true}},
        {{}, "38;7;1", {.bold = true}},
        {{}, "58;5;9", {}},
        {{}, "58;2;1;2;3;1", {.bold = true}},
        {{}, "38", {}},
        // Sub-parameter parts.
        {{.underline = true}, "4:0", {}},
        {{}, "4:3", {.underline = true}},
        {{}, "4:", {.underline = true}},
        {boldRed(), "1:2", boldRed()},
        {boldRed(), "0:1", boldRed()},
        {boldRed(), ":", boldRed()},
        {{}, "38:2::1:2:3", {.foreground = ColorSpec::rgb(1, 2, 3)}},
        {{}, "38:2:1:2:3", {.foreground = ColorSpec::rgb(1, 2, 3)}},
        {{}, "38:2:9:3:4:5", {.foreground = ColorSpec::rgb(3, 4, 5)}},
        {{}, "38:2:9:3:4:5:6", {.foreground = ColorSpec::rgb(3, 4, 5)}},
        {boldRed(), "38:2:256:0:0", boldRed()},
        {{}, "38:2:1:2", {}},
        {{}, "38:5:9", {.foreground = ColorSpec::indexed(9)}},
        {boldRed(), "38:5:300", boldRed()},
        {{}, "38:5:x", {}},
        {{}, "48:5:9", {.background = ColorSpec::indexed(9)}},
        {{}, "58:5:9", {}},
        {{}, "38::5:9", {}},
    };
    for (const Row& row : rows) {
        SGRStyle style = row.start;
        style.apply(row.text);
        EXPECT_EQ(style, row.expected) << '"' << row.text << '"';

        // Whatever apply produced, its parameters rebuild it from the default.
        SGRStyle rebuilt;
        // This holds only if parameters() writes out whatever apply() can set. It is the one check
        // here that double underline and overline are written, through the rows "21;6" and the one
        // with 53, as the table of the next test has neither.
        rebuilt.apply(style.parameters());
        EXPECT_EQ(rebuilt, style) << '"' << row.text << "\" -> \"" << style.parameters() << '"';
    }
}

TEST(SGRStyleTest, WritesItselfBackOut)
{
    struct Row {
        SGRStyle style;
        const char* parameters;
    };
    // Dim is written before bold, the other flags follow by code, then foreground, then
    // background. Palette colours take the short codes, so 7 gives 37 and, as a background, 8
    // gives 100. Indexed colours keep the long form: index 0 gives 38;5;0, not 30.
    const Row rows[] = {
        {{}, ""},
        {{.hidden = true}, "8"},
        {boldRed(), "1;31"},
        {{.background = ColorSpec::indexed(236), .bold = true, .dim = true}, "2;1;48;5;236"},
        {{.bold = true,
          .dim = true,
          .italic = true,
          .underline = true,
          .blink = true,
          .inverse = true,
          .hidden = true,
          .strikethrough = true},
         "2;1;3;4;5;7;8;9"},
        {{.foreground = ColorSpec::palette(7), .background = ColorSpec::palette(8)}, "37;100"},
        {{.foreground = ColorSpec::palette(15), .background = ColorSpec::palette(0)}, "97;40"},
        {{.foreground = ColorSpec::rgb(1, 2, 3), .background = ColorSpec::rgb(0, 0, 255)}, "38;2;1;2;3;48;2;0;0;255"},
        {{.foreground = ColorSpec::indexed(0)}, "38;5;0"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.style.parameters(), row.parameters);
        // A default style must serialize to nothing. Wrapping its empty parameters would give ESC
        // [ m, which a terminal reads as a reset.
        const std::string expected = *row.parameters ? std::string("\x1b[") + row.parameters + "m" : "";
        EXPECT_EQ(row.style.serialization(), expected);
        // Text already in the buffer shows that the call appends instead of overwriting.
        std::string appended = "x";
        row.style.appendSerialization(appended);
        EXPECT_EQ(appended, "x" + expected);
    }
}

TEST(SGRStyleTest, ColourSpecsCompareByCaseAndPayload)
{
    EXPECT_EQ(ColorSpec::palette(3), ColorSpec::palette(3));
    // The same number in another case is another colour spec: the first is written as 33, the
    // second as 38;5;3.
    EXPECT_NE(ColorSpec::palette(3), ColorSpec::indexed(3));
    EXPECT_NE(ColorSpec::rgb(1, 2, 3), ColorSpec::rgb(1, 2, 4));
    EXPECT_EQ(ColorSpec::none(), ColorSpec());
    // Guards against comparing the payload alone, where no colour could pass for index 0.
    EXPECT_NE(ColorSpec::none(), ColorSpec::indexed(0));
}

} // namespace
} // namespace vantile
