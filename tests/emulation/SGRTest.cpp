/*
 * Checks the shared SGR reader from the bottom up. Parameter text is split into groups at
 * semicolons and into sub-parameters at colons, and the resulting list is what the extended colour
 * reader walks with an index that it moves itself. Other tables pin the 256-colour lookup, the
 * basic colour codes, and the quick test for text whose sequences a query reader may skip.
 */
#include "emulation/SGR.h"

#include "emulation/AnsiPalette.h"
#include "emulation/PenTransitions.h"

#include <gtest/gtest.h>

namespace vantile {
namespace {

using Groups = std::vector<std::vector<std::optional<int>>>;
// A value with no digits is kept apart from 0, because the readers treat the two differently: in a
// colon colour an empty place can be the skipped colour space.
constexpr std::nullopt_t absent = std::nullopt;

TEST(SGRTest, ParametersSplitGroupsAndSubParameters)
{
    struct Row {
        const char* text;
        std::optional<Groups> expected;
    };
    // Separators always leave one value more than their number, so empty text is still one group
    // with one absent value. Numbers stop growing at 1000000, which is why 99999999 comes out as
    // that. One bad byte anywhere refuses the whole text, not just its group.
    const Row rows[] = {
        {"", Groups{{absent}}},
        {";", Groups{{absent}, {absent}}},
        {"1;", Groups{{1}, {absent}}},
        {"1;;31", Groups{{1}, {absent}, {31}}},
        {":", Groups{{absent, absent}}},
        {"1;4:3", Groups{{1}, {4, 3}}},
        {"38:2::255:0:0", Groups{{38, 2, absent, 255, 0, 0}}},
        {"0001", Groups{{1}}},
        {"1000000", Groups{{1000000}}},
        {"99999999", Groups{{1000000}}},
        {"?25", std::nullopt},
        {"1 2", std::nullopt},
        {"1a", std::nullopt},
        {"31;\xc3\xa9", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const Row& row : rows) {
        const auto got = SGR::parameters(row.text);
        if (!row.expected) {
            EXPECT_EQ(got, std::nullopt) << row.text;
            // A refused text has no list to compare, and the check below would read through an
            // empty optional.
            continue;
        }
        ASSERT_TRUE(got) << row.text;
        EXPECT_EQ(*got, SGR::ParameterList::fromGroups(*row.expected)) << row.text;
    }
}

TEST(SGRTest, LongListsOutgrowInlineStorage)
{
    std::string text;
    // Multiples of 3 end a group, so 0, 3, up to 198 give 67 semicolons and 68 groups. Group 0 is
    // {0}, group 1 is {1, 2, 3} and group 66 is {196, 197, 198}. The last is {199, absent}, as 199
    // is followed by a colon.
    for (int i = 0; i < 200; ++i)
        text += std::to_string(i) + (i % 3 ? ":" : ";");
    const auto list = SGR::parameters(text);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 68u); // 67 semicolons
    EXPECT_EQ((*list)[0].size(), 1u);
    EXPECT_EQ((*list)[1].size(), 3u);
    EXPECT_EQ((*list)[66][2], 198);
    ASSERT_EQ((*list)[67].size(), 2u);
    EXPECT_EQ((*list)[67][0], 199);
    EXPECT_EQ((*list)[67][1], absent);
}

TEST(SGRTest, PaletteColours)
{
    struct Row {
        int index;
        Color expected;
    };
    // Index 67 is 51 past 16, and 51 = 1*36 + 2*6 + 3, which picks the levels 95, 135 and 175.
    // Greys step by 10 from 8 at 232, so 244 is 8 + 12*10 = 128. An index outside 0 to 255 falls
    // back to white.
    const Row rows[] = {
        {0, AnsiPalette::black},
        {7, Color::white()},
        {9, AnsiPalette::brightRed},
        {15, Color::rgb8(255, 255, 255)},
        {16, Color::rgb8(0, 0, 0)},
        {21, Color::rgb8(0, 0, 255)},
        {67, Color::rgb8(95, 135, 175)},
        {196, Color::rgb8(255, 0, 0)},
        {231, Color::rgb8(255, 255, 255)},
        {232, Color::rgb8(8, 8, 8)},
        {244, Color::rgb8(128, 128, 128)},
        {255, Color::rgb8(238, 238, 238)},
        {256, Color::white()},
        {-1, Color::white()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SGR::color256(row.index), row.expected) << row.index;

    // Unlike color256, this has no answer for the first 16 colours, which come from the palette,
    // and no fallback colour past 255.
    EXPECT_EQ(SGR::rgb256(15), std::nullopt);
    EXPECT_EQ(SGR::rgb256(16), (SGR::RGB{0, 0, 0}));
    EXPECT_EQ(SGR::rgb256(255), (SGR::RGB{238, 238, 238}));
    EXPECT_EQ(SGR::rgb256(256), std::nullopt);
}

TEST(SGRTest, BasicColourCodes)
{
    struct Row {
        int code;
        std::optional<Color> expected;
    };
    // Foreground and background codes give the same colour, so the caller must tell from the code
    // which of the two to set. 38 and 39 lie next to the range but name no basic colour.
    const Row rows[] = {
        {30, AnsiPalette::black},
        {37, AnsiPalette::white},
        {40, AnsiPalette::black},
        {47, AnsiPalette::white},
        {90, AnsiPalette::brightBlack},
        {97, AnsiPalette::brightWhite},
        {100, AnsiPalette::brightBlack},
        {107, AnsiPalette::brightWhite},
        {29, std::nullopt},
        {38, std::nullopt},
        {39, std::nullopt},
        {98, std::nullopt},
        {108, std::nullopt},
        {-30, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SGR::basicColor(row.code), row.expected) << row.code;
}

TEST(SGRTest, ExtendedColoursAndHowFarTheyMoveTheIndex)
{
    // The index goes in at the 38 or 48 and comes out on the last group used, so a caller that
    // then steps by one lands on the next code. After "38;5;9;1" it is 2, and the 1 can still mean
    // bold. A colour out of range moves it just as far: with "38;2;300;0;0" it ends at 4, or the
    // zeros would be read as resets.
    struct Row {
        const char* text;
        std::size_t start;
        std::optional<Color> colour;
        std::size_t end;
    };
    const Color red = Color::rgb8(255, 0, 0);
    const Row rows[] = {
        // Semicolon form.
        {"38;2;255;0;0", 0, red, 4},
        {"38;2;300;0;0", 0, std::nullopt, 4},
        {"38;2;;;", 0, Color::rgb8(0, 0, 0), 4},
        {"38;2;1;2", 0, std::nullopt, 3},
        {"38;5;196", 0, red, 2},
        {"38;5;9;1", 0, AnsiPalette::brightRed, 2},
        {"38;5;256", 0, std::nullopt, 2},
        {"38;5;", 0, std::nullopt, 2},
        {"38;5", 0, std::nullopt, 1},
        {"38", 0, std::nullopt, 0},
        {"38;;5", 0, std::nullopt, 1},
        {"38;7;1", 0, std::nullopt, 1},
        {"1;48;5;21", 1, Color::rgb8(0, 0, 255), 3},
        // Colon form: everything in one group, the index stays.
        {"38:2:255:0:0", 0, red, 0},
        {"38:2::255:0:0", 0, red, 0},
        {"38:2:9:1:2:3:99", 0, Color::rgb8(1, 2, 3), 0},
        {"38:2:255:0", 0, std::nullopt, 0},
        {"38:2:256:0:0", 0, std::nullopt, 0},
        {"38:5:9", 0, AnsiPalette::brightRed, 0},
        {"38:5", 0, std::nullopt, 0},
        {"38:5:", 0, std::nullopt, 0},
        {"38::5", 0, std::nullopt, 0},
        {"38:7:1", 0, std::nullopt, 0},
        // An index outside the list is refused, not read.
        {"38", 3, std::nullopt, 3},
    };
    for (const Row& row : rows) {
        const auto list = SGR::parameters(row.text);
        ASSERT_TRUE(list) << row.text;
        // A copy, because the call writes to it.
        std::size_t index = row.start;
        EXPECT_EQ(SGR::extendedColor(*list, index), row.colour) << row.text;
        EXPECT_EQ(index, row.end) << row.text;
    }
}

// What a reader looking for strings, private modes and queries may skip:
// only texts whose every sequence is a whole plain one with another final.
TEST(SGRTest, TextsHoldingOnlyPlainSequences)
{
    struct Row {
        std::string_view text;
        bool expected;
    };
    // The second argument of the call lists the finals that make a sequence unfit to skip, here n
    // and c. A sequence cut off at the end also fails, as its final is not known yet. The literal
    // for ESC c is split in two because c would otherwise be read as another hex digit.
    const Row rows[] = {
        {"", true},
        {"plain text", true},
        {"\x1b[01;34mdir\x1b[0m  \x1b[mfile", true},
        {"\x1b[H\x1b[38;5;9;48;5;200mX\x1b[2J\x1b[3;4H", true},
        {"\x1b[38:2::1:2:3mX", true},
        {"\x1b[6n", false},
        {"\x1b[c", false},
        {"\x1b[0c", false},
        {"\x1b[?25l", false},
        {"\x1b[>4;1m", false},
        {"\x1b[2 q", false},
        {"\x1b]0;title\x07", false},
        {"\x1b(0", false},
        {"\x1b" "c", false},
        {"a\x1b", false},
        {"a\x1b[", false},
        {"a\x1b[31", false},
        {"\x1b[3\x07" "1m", false},
        {"\x1b[31mX\x1b[1", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SGR::holdsOnlyPlainSequences(row.text, "nc"), row.expected) << testing::PrintToString(row.text);
}

} // namespace
} // namespace vantile
