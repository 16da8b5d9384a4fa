#include "emulation/LineBatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantile {
namespace {

using Lines = std::vector<std::string>;

// Lines built in place and pushed whole come back as they went in, also
// empty ones; a line left open is no line.
TEST(LineBatch, HoldsItsLinesInOrder)
{
    LineBatch batch;
    batch.push_back("one");
    batch.push_back("");
    std::string& out = batch.openLine();
    EXPECT_EQ(batch.openLineStart(), 3u);
    out.append("tw").append("o");
    batch.closeLine();
    batch.openLine().append("unfinished");
    EXPECT_EQ(batch.toStrings(), (Lines{"one", "", "two"}));
    EXPECT_EQ(batch.back(), "two");
    EXPECT_EQ(batch.byteSize(), 6u);
    // The next line starts where the last one ended, not after the open bytes.
    batch.push_back("three");
    EXPECT_EQ(batch.toStrings(), (Lines{"one", "", "two", "three"}));
}

// Any range of one batch appended behind another's lines.
TEST(LineBatch, AppendsARangeOfAnother)
{
    LineBatch source;
    for (const char* line : {"a", "bb", "", "dddd", "e"})
        source.push_back(line);
    struct Case {
        std::size_t first, last;
        Lines expected;
    };
    const Case cases[] = {
        {0, 5, {"x", "a", "bb", "", "dddd", "e"}},
        {1, 3, {"x", "bb", ""}},
        {3, 5, {"x", "dddd", "e"}},
        {2, 2, {"x"}},
    };
    for (const Case& c : cases) {
        LineBatch target;
        target.push_back("x");
        target.append(source, c.first, c.last);
        EXPECT_EQ(target.toStrings(), c.expected) << c.first << ".." << c.last;
    }
}

TEST(LineBatch, ClearedOrSwappedItIsReadyForMore)
{
    LineBatch batch;
    batch.push_back(std::string(1000, 'x'));
    batch.clearKeeping(4096);
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(batch.byteSize(), 0u);
    batch.push_back("y");
    EXPECT_EQ(batch.toStrings(), Lines{"y"});
    batch.push_back(std::string(10000, 'z'));
    batch.clearKeeping(4096);
    EXPECT_TRUE(batch.empty());
    LineBatch other;
    other.push_back("w");
    batch.swap(other);
    EXPECT_EQ(batch.toStrings(), Lines{"w"});
    EXPECT_TRUE(other.empty());
}

// Pieces travel with their lines: through a range appended to another
// batch, a swap and a clear; a line closed or pushed without them has none,
// and pieces of a line left open or closed plainly are dropped.
TEST(LineBatch, PiecesStayWithTheirLines)
{
    const SGRStyle red{.foreground = SGRStyle::ColorSpec::palette(1)};
    const auto piecesOf = [](const LineBatch& batch, std::size_t index) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
        const auto pieces = batch.pieces(index);
        if (!pieces)
            return std::optional<decltype(spans)>();
        for (const LinePiece& piece : *pieces)
            spans.emplace_back(piece.begin, piece.end);
        return std::optional(spans);
    };
    using Spans = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    LineBatch source;
    source.openLine().append("ab");
    source.openPieces().push_back({0, 1, red});
    source.openPieces().push_back({1, 2, SGRStyle()});
    source.closeLineWithPieces();
    source.openLine().append("plain");
    source.openPieces().push_back({0, 5, red}); // dropped by a plain close
    source.closeLine();
    source.push_back("pushed");
    source.openLine();
    source.closeLineWithPieces(); // no pieces: framed, and empty
    source.openLine().append("cd");
    source.openPieces().push_back({0, 2, red});
    source.closeLineWithPieces();
    source.openPieces().push_back({0, 9, red}); // a line left open
    ASSERT_EQ(source.size(), 5u);
    const std::optional<Spans> expected[] = {Spans{{0, 1}, {1, 2}}, std::nullopt, std::nullopt, Spans{}, Spans{{0, 2}}};
    for (std::size_t i = 0; i < source.size(); ++i)
        EXPECT_EQ(piecesOf(source, i), expected[i]) << i;
    EXPECT_TRUE(source.pieces(0)->front().pen == red);
    EXPECT_TRUE(source.pieces(0)->back().pen == SGRStyle());

    for (std::size_t first = 0; first <= source.size(); ++first) {
        for (std::size_t last = first; last <= source.size(); ++last) {
            LineBatch target;
            target.openLine().append("x");
            target.openPieces().push_back({0, 1, SGRStyle()});
            target.closeLineWithPieces();
            target.openPieces().push_back({0, 3, red}); // open, dropped by the append
            target.append(source, first, last);
            target.push_back("y");
            ASSERT_EQ(target.size(), 2 + last - first);
            EXPECT_EQ(piecesOf(target, 0), (Spans{{0, 1}}));
            for (std::size_t i = first; i < last; ++i)
                EXPECT_EQ(piecesOf(target, 1 + i - first), expected[i]) << first << ".." << last << ": " << i;
            EXPECT_EQ(piecesOf(target, target.size() - 1), std::nullopt);
        }
    }

    LineBatch other;
    other.swap(source);
    EXPECT_EQ(piecesOf(other, 4), (Spans{{0, 2}}));
    other.clear();
    other.openLine().append("z");
    other.closeLineWithPieces();
    EXPECT_EQ(piecesOf(other, 0), Spans{});
}

} // namespace
} // namespace vantile
