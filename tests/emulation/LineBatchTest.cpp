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
    source.addPiece(0, 1, red);
    source.addPiece(1, 2, SGRStyle());
    source.closeLineWithPieces();
    source.openLine().append("plain");
    source.addPiece(0, 5, red); // dropped by a plain close
    source.closeLine();
    source.push_back("pushed");
    source.openLine();
    source.closeLineWithPieces(); // no pieces: framed, and empty
    source.openLine().append("cd");
    source.addPiece(0, 2, red);
    source.closeLineWithPieces();
    source.addPiece(0, 9, red); // a line left open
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
            target.addPiece(0, 1, SGRStyle());
            target.closeLineWithPieces();
            target.addPiece(0, 3, red); // open, dropped by the append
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

// A piece keeps its own pen however many pens a batch holds (more than its
// table of them has slots, each pen a piece apart or repeated), through an
// append to a batch with pens of its own and a swap.
TEST(LineBatch, PiecesKeepTheirPensAmongMany)
{
    using Color = SGRStyle::ColorSpec;
    std::vector<SGRStyle> pens;
    for (int i = 0; i < 256; ++i)
        pens.push_back(SGRStyle{.foreground = Color::indexed(i)});
    for (int i = 0; i < 64; ++i)
        pens.push_back(SGRStyle{.background = Color::rgb(i, 255 - i, 7), .bold = (i % 2) != 0});
    // Each pen once, then all again in reverse between the default pen.
    std::vector<SGRStyle> order = pens;
    for (std::size_t i = pens.size(); i-- > 0;) {
        order.push_back(SGRStyle());
        order.push_back(pens[i]);
    }
    const auto fill = [&](LineBatch& batch) {
        std::string& out = batch.openLine();
        const std::size_t start = batch.openLineStart();
        for (std::size_t i = 0; i < order.size(); ++i) {
            out.push_back('x');
            batch.addPiece(std::uint32_t(out.size() - start - 1), std::uint32_t(out.size() - start), order[i]);
        }
        batch.closeLineWithPieces();
    };
    const auto check = [&](const LineBatch& batch, std::size_t index) {
        const auto pieces = batch.pieces(index);
        ASSERT_TRUE(pieces.has_value());
        ASSERT_EQ(pieces->size(), order.size());
        std::size_t i = 0;
        for (const LinePiece& piece : *pieces) {
            EXPECT_EQ(piece.begin, i);
            EXPECT_EQ(piece.end, i + 1);
            EXPECT_TRUE(piece.pen == order[i]) << "piece " << i;
            ++i;
        }
    };

    LineBatch source;
    fill(source);
    check(source, 0);
    LineBatch target;
    target.openLine().append("ab");
    target.addPiece(0, 1, pens[5]);
    target.addPiece(1, 2, pens[300]);
    target.closeLineWithPieces();
    target.append(source, 0, 1);
    fill(target);
    EXPECT_TRUE(target.pieces(0)->front().pen == pens[5]);
    EXPECT_TRUE(target.pieces(0)->back().pen == pens[300]);
    check(target, 1);
    check(target, 2);
    LineBatch swapped;
    swapped.swap(target);
    check(swapped, 2);
}

// A piece keeps offsets up to 65535 within its line: a longer line goes
// without pieces (styled from its bytes instead), and the lines around it
// keep theirs.
TEST(LineBatch, LineTooLongForItsPiecesGoesWithout)
{
    const SGRStyle red{.foreground = SGRStyle::ColorSpec::palette(1)};
    LineBatch batch;
    for (const std::size_t length : {std::size_t(65535), std::size_t(65536), std::size_t(3)}) {
        batch.openLine().append(length, 'x');
        batch.addPiece(0, 1, red);
        batch.addPiece(1, std::uint32_t(length), SGRStyle());
        batch.closeLineWithPieces();
    }
    ASSERT_EQ(batch.size(), 3u);
    ASSERT_TRUE(batch.pieces(0).has_value());
    EXPECT_EQ(batch.pieces(0)->back().end, 65535u);
    EXPECT_FALSE(batch.pieces(1).has_value());
    ASSERT_TRUE(batch.pieces(2).has_value());
    EXPECT_EQ(batch.pieces(2)->size(), 2u);
    EXPECT_TRUE(batch.pieces(2)->front().pen == red);
    EXPECT_EQ(batch.pieces(2)->back().end, 3u);
}

} // namespace
} // namespace vantile
