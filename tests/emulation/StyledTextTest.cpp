#include "emulation/StyledText.h"

#include <gtest/gtest.h>

namespace vantile {
namespace {

TEST(StyledTextTest, LastCharacterIsAWholeGraphemeCluster)
{
    struct Row {
        std::string text;
        std::size_t start;
    };
    const Row rows[] = {
        {"", 0},
        {"a", 0},
        {"abc", 2},
        {"a\r\n", 1}, // CR LF is one character
        {"ae\xcc\x81", 1}, // e + combining acute
        {"a\xe6\x97\xa5", 1}, // CJK
        {"\xe6\x97\xa5\xe6\x9c\xac", 3},
        {"\xc3\xa9x", 2},
        {"x\xd8\x80\xe6\x97\xa5", 1}, // prepend mark before CJK
        {"\xf0\x9f\x98\x80\xe2\x80\x8d\xc2\xa9", 0}, // emoji, ZWJ, a Latin-1 pictograph
        {"a\xe3\x81\x8b\xe3\x82\x99", 1}, // kana + combining voicing
        {"a\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 1}, // emoji + skin tone
        {"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", 8}, // two flags
        {"\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab", 8}, // a flag and a lone indicator
        {"x\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", 1}, // ZWJ family
        {"x\xe1\x84\x80\xe1\x85\xa1\xe1\x86\xa8", 1}, // Hangul jamo syllable
        {"x\xd8\x80"
         "a",
         1}, // prepend mark binds forward
        {"ab\xff", 2}, // a stray byte stands alone
    };
    for (const Row& row : rows)
        EXPECT_EQ(lastGraphemeStart(row.text), row.start) << testing::PrintToString(row.text);
}

TEST(StyledTextTest, RemovingTheLastCharacterTrimsItsRuns)
{
    const TextStyle red{.foreground = Color::rgb8(255, 0, 0)};
    const TextStyle blue{.foreground = Color::rgb8(0, 0, 255)};

    StyledText text;
    text.append("ab", red);
    text.append("\xcc\x81", blue); // joins the b into one character across runs
    text.removeLastCharacter();
    EXPECT_EQ(text.text(), "a");
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(text.runs()[0], (StyledRun{0, 1, red}));

    text.removeLastCharacter();
    text.removeLastCharacter();
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(text.runs().empty());
}

TEST(StyledTextTest, EqualNeighboursMergeAndPendingTextIsEditedAlone)
{
    const TextStyle red{.foreground = Color::rgb8(255, 0, 0)};
    StyledText text;
    text.append("a", red);
    text.append("b", red);
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(text.runs()[0].length, 2u);

    // The pending character is taken on its own, not joined with "b".
    text.appendPending("\xcc\x81x");
    text.removeLastPendingCharacter();
    EXPECT_EQ(text.pendingText(), "\xcc\x81");
    text.removeLastPendingCharacter();
    EXPECT_EQ(text.pendingText(), "");
    text.removeLastPendingCharacter();
    EXPECT_EQ(text.text(), "ab");
    text.commitPending(TextStyle{});
    EXPECT_EQ(text.runs().size(), 1u);
}

} // namespace
} // namespace vantile
