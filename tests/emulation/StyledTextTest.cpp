#include "emulation/StyledText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <thread>
#include <vector>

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

// Runs as values: offsets, lengths and styles.
std::vector<StyledRun> runValues(const StyledText& text)
{
    std::vector<StyledRun> runs;
    for (const StyledRun& run : text.runs())
        runs.push_back(run);
    return runs;
}

// The plain form runs had before they named their styles by number: each
// run holds its range and its style, equal neighbours merged by value.
struct ReferenceStyledText {
    std::string text;
    std::vector<StyledRun> runs;
    std::size_t styled = 0;

    void appendPending(std::string_view piece) { text.append(piece); }
    void commitPending(const TextStyle& style)
    {
        const std::size_t length = text.size() - styled;
        if (length == 0)
            return;
        if (!runs.empty() && runs.back().style == style)
            runs.back().length += length;
        else
            runs.push_back(StyledRun{styled, length, style});
        styled = text.size();
    }
    void removeLastPendingCharacter()
    {
        const std::string_view pending = std::string_view(text).substr(styled);
        if (!pending.empty())
            text.resize(styled + lastGraphemeStart(pending));
    }
    void removeLastCharacter()
    {
        if (text.empty())
            return;
        const std::size_t newSize = lastGraphemeStart(text);
        text.resize(newSize);
        while (!runs.empty() && runs.back().offset >= newSize)
            runs.pop_back();
        if (!runs.empty() && runs.back().offset + runs.back().length > newSize)
            runs.back().length = newSize - runs.back().offset;
        styled = std::min(styled, newSize);
    }
    void clear()
    {
        text.clear();
        runs.clear();
        styled = 0;
    }
};

// The same edits on a styled text and on the plain form, checked after each
// one, and on copies. `styles` are the styles the edits pick from.
void expectSameAsReference(const std::vector<TextStyle>& styles, std::uint64_t seed)
{
    const std::string_view pieces[] = {
        "a", "bc", "\xcc\x81", "\xe6\x97\xa5", "e\xcc\x81x", "\r", "\n", "\xf0\x9f\x91\x8d", "\xf0\x9f\x8f\xbd", "",
    };
    std::uint64_t state = seed;
    const auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return std::uint32_t(state >> 33);
    };
    StyledText text;
    ReferenceStyledText reference;
    for (int step = 0; step < 4000; ++step) {
        const std::uint32_t r = next();
        switch (r % 16) {
        case 0:
            text.removeLastCharacter();
            reference.removeLastCharacter();
            break;
        case 1:
            text.removeLastPendingCharacter();
            reference.removeLastPendingCharacter();
            break;
        case 2:
            if (r % 64 == 2) {
                text.clear();
                reference.clear();
            }
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7: {
            const TextStyle& style = styles[(r >> 8) % styles.size()];
            text.commitPending(style);
            reference.commitPending(style);
            break;
        }
        case 8: {
            // append() is pending text and a commit in one.
            const TextStyle& style = styles[(r >> 8) % styles.size()];
            const std::string_view piece = pieces[(r >> 16) % std::size(pieces)];
            text.append(piece, style);
            reference.appendPending(piece);
            reference.commitPending(style);
            break;
        }
        default: {
            const std::string_view piece = pieces[(r >> 8) % std::size(pieces)];
            text.appendPending(piece);
            reference.appendPending(piece);
            break;
        }
        }
        ASSERT_EQ(text.text(), reference.text) << "step " << step;
        ASSERT_EQ(text.pendingText(), std::string_view(reference.text).substr(reference.styled)) << "step " << step;
        ASSERT_EQ(runValues(text), reference.runs) << "step " << step;
        if (step % 50 == 0) {
            const StyledText copy = text;
            ASSERT_EQ(runValues(copy), reference.runs) << "step " << step;
            ASSERT_TRUE(copy == text);
            StyledText assigned;
            assigned.append("x", styles[0]);
            assigned = copy;
            ASSERT_TRUE(assigned == text);
            // A slice keeps its runs' styles; text past the runs takes the
            // default style. Appended after a run of its own.
            const std::size_t begin = text.text().empty() ? 0 : next() % text.text().size();
            const std::size_t end = begin + next() % (text.text().size() - begin + 2);
            StyledText slice;
            slice.append("x", styles[1]);
            slice.appendSlice(text, begin, end);
            ReferenceStyledText expected;
            expected.appendPending("x");
            expected.commitPending(styles[1]);
            const std::size_t stop = std::min(end, reference.text.size());
            for (const StyledRun& run : reference.runs) {
                const std::size_t from = std::max(begin, run.offset);
                const std::size_t to = std::min(stop, run.offset + run.length);
                if (from < to) {
                    expected.appendPending(reference.text.substr(from, to - from));
                    expected.commitPending(run.style);
                }
            }
            if (stop > std::max(begin, reference.styled)) {
                const std::size_t from = std::max(begin, reference.styled);
                expected.appendPending(reference.text.substr(from, stop - from));
                expected.commitPending(TextStyle{});
            }
            ASSERT_EQ(slice.text(), expected.text) << "step " << step;
            ASSERT_EQ(runValues(slice), expected.runs) << "step " << step;
        }
    }
}

std::vector<TextStyle> sampleStyles(float shade)
{
    std::vector<TextStyle> styles;
    styles.push_back(TextStyle{});
    styles.push_back(TextStyle{.foreground = Color{shade, 0, 0, 1}});
    styles.push_back(TextStyle{.foreground = Color{shade, 0, 0, 1}, .background = Color{0, shade, 0, 1}});
    styles.push_back(TextStyle{.foreground = Color{shade, 0, 0, 1}, .strong = true});
    styles.push_back(TextStyle{.foreground = Color{shade, 0, 0, 0.6f}, .italic = true, .underline = true});
    styles.push_back(TextStyle{.foreground = Color{0, 0, shade, 1}, .strikethrough = true});
    // Equal to the first by value: -0 and +0 are the same colour.
    styles.push_back(TextStyle{.foreground = Color{-0.0f, -0.0f, -0.0f, 1}, .background = Color{}});
    styles.push_back(TextStyle{.foreground = Color{0, 0, 0, 1}, .background = Color{}});
    return styles;
}

TEST(StyledTextTest, RunsMatchThePlainFormUnderAnyEdits)
{
    for (std::uint64_t seed = 1; seed <= 8; ++seed)
        expectSameAsReference(sampleStyles(0.25f), seed);
}

// Lookups probe the table without its lock while other threads add to it,
// and grow it: each style still gets one number, whichever thread asked
// first.
TEST(StyledTextTest, ThreadsAddingStylesAtOnceAgreeOnTheirNumbers)
{
    constexpr int kThreads = 4;
    constexpr std::uint32_t kStyles = 20000;
    std::vector<std::vector<std::uint32_t>> ids(kThreads, std::vector<std::uint32_t>(kStyles));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            // Each thread walks the styles from its own end, so that adds meet.
            for (std::uint32_t k = 0; k < kStyles; ++k) {
                const std::uint32_t i = t % 2 == 0 ? k : kStyles - 1 - k;
                const TextStyle style{.foreground = Color{0.25f, float(i) / 1e5f, 0.75f, 1}, .underline = true};
                ids[std::size_t(t)][i] = StylePool::find(style);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::uint32_t i = 0; i < kStyles; ++i) {
        for (int t = 1; t < kThreads; ++t) {
            ASSERT_EQ(ids[std::size_t(t)][i], ids[0][i]) << "style " << i;
        }
        if (ids[0][i] != StylePool::kNone) {
            EXPECT_EQ(StylePool::get(ids[0][i]).foreground.green, float(i) / 1e5f);
        }
    }
    std::vector<std::uint32_t> sorted = ids[0];
    std::sort(sorted.begin(), sorted.end());
    const auto firstNone = std::lower_bound(sorted.begin(), sorted.end(), StylePool::kNone);
    EXPECT_EQ(std::adjacent_find(sorted.begin(), firstNone), firstNone) << "two styles share a number";
}

// The program-wide table of styles is bounded; once it is full, each text
// keeps the styles the table lacks, and behaves exactly the same.
TEST(StyledTextTest, ATextKeepsItsOwnStylesOnceTheTableIsFull)
{
    std::uint32_t filled = 0;
    for (std::uint32_t i = 0; filled < 1'000'000; ++i, ++filled) {
        const TextStyle style{.foreground = Color{float(i) / 1e6f, 0.5f, 0.5f, 1}};
        if (StylePool::find(style) == StylePool::kNone)
            break;
    }
    ASSERT_LT(filled, 1'000'000u) << "the table takes any number of styles";
    // Styles the full table lacks, mixed with one it holds.
    std::vector<TextStyle> styles = sampleStyles(0.75f);
    styles.push_back(TextStyle{.foreground = Color{0, 0.5f, 0.5f, 1}});
    EXPECT_EQ(StylePool::find(styles[1]), StylePool::kNone);
    EXPECT_NE(StylePool::find(styles.back()), StylePool::kNone);
    for (std::uint64_t seed = 1; seed <= 4; ++seed)
        expectSameAsReference(styles, seed);

    // Equality reads styles by value, wherever they are kept.
    StyledText own;
    own.append("ab", styles[1]);
    StyledText copy = own;
    EXPECT_TRUE(copy == own);
    copy.clear();
    copy.append("ab", styles[2]);
    EXPECT_FALSE(copy == own);
}

} // namespace
} // namespace vantile
