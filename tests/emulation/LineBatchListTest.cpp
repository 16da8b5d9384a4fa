#include "emulation/LineBatchList.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

namespace vantile {
namespace {

using Lines = std::vector<std::string>;

LineBatch batchOf(const Lines& lines)
{
    LineBatch batch;
    for (const std::string& line : lines)
        batch.push_back(line);
    return batch;
}

Lines linesFrom(const LineBatchList& list, std::size_t first)
{
    Lines lines;
    list.forEach(first, [&](const LineBatch& batch, std::size_t i) { lines.emplace_back(batch[i]); });
    return lines;
}

// Whole batches moved in, ranges copied and single lines pushed read back in
// the order they came, from any line on; empty batches add nothing.
TEST(LineBatchList, KeepsTheOrderOfEverythingHandedIn)
{
    LineBatchList list;
    LineBatch read = batchOf({"a", "b"});
    list.take(read);
    EXPECT_TRUE(read.empty());
    LineBatch empty;
    list.take(empty);
    const LineBatch other = batchOf({"x", "c", "d", "y"});
    list.append(other, 1, 3);
    list.push_back("e");
    read = batchOf({"f"});
    list.take(read);

    const Lines all{"a", "b", "c", "d", "e", "f"};
    ASSERT_EQ(list.size(), all.size());
    EXPECT_EQ(list.toStrings(), all);
    for (std::size_t first = 0; first <= all.size(); ++first) {
        EXPECT_EQ(linesFrom(list, first), Lines(all.begin() + std::ptrdiff_t(first), all.end())) << first;
        LineBatch out = batchOf({"before"});
        list.copyTo(out, first);
        Lines expected{"before"};
        expected.insert(expected.end(), all.begin() + std::ptrdiff_t(first), all.end());
        EXPECT_EQ(out.toStrings(), expected) << first;
    }
}

// A read's pieces travel with its batch.
TEST(LineBatchList, MovedBatchesKeepTheirPieces)
{
    LineBatch read;
    read.openLine().append("hi");
    read.addPiece(0, 2, SGRStyle());
    read.closeLineWithPieces();
    LineBatchList list;
    list.take(read);
    list.forEach(0, [](const LineBatch& batch, std::size_t i) {
        ASSERT_TRUE(batch.pieces(i).has_value());
        EXPECT_EQ(batch.pieces(i)->size(), 1u);
    });
}

// Taking the newest lines back leaves the older ones as they were, pieces
// and all, at every count, and lines handed in afterwards follow them.
TEST(LineBatchList, TruncatedKeepsTheOldestLinesInPlace)
{
    SGRStyle red;
    red.foreground = SGRStyle::ColorSpec::palette(1);
    const Lines all{"a", "b", "c", "d", "e", "f"};
    for (std::size_t count = 0; count <= all.size() + 1; ++count) {
        LineBatchList list;
        LineBatch read;
        for (const char* line : {"a", "b", "c"}) {
            read.openLine().append(line);
            read.addPiece(read.openLineStart(), read.openLineStart() + 1, red);
            read.closeLineWithPieces();
        }
        read.openLine().append("open"); // a line still being read goes with the cut
        list.take(read);
        list.append(batchOf({"d", "e"}), 0, 2);
        read = batchOf({"f"});
        list.take(read);

        list.truncate(count);
        const std::size_t kept = std::min(count, all.size());
        ASSERT_EQ(list.size(), kept) << count;
        EXPECT_EQ(list.toStrings(), Lines(all.begin(), all.begin() + std::ptrdiff_t(kept))) << count;
        list.forEach(0, [&](const LineBatch& batch, std::size_t i) {
            if (batch[i] < "d") {
                ASSERT_TRUE(batch.pieces(i).has_value()) << count;
                EXPECT_EQ(batch.pieces(i)->front().pen, red) << count;
            }
        });
        list.push_back("g");
        LineBatch more = batchOf({"h"});
        list.take(more);
        Lines expected(all.begin(), all.begin() + std::ptrdiff_t(kept));
        expected.insert(expected.end(), {"g", "h"});
        EXPECT_EQ(list.toStrings(), expected) << count;
    }
}

// Emptied batches come back, capacity and all, for the next reads: a flood
// stops allocating. Clearing without spares lets them go.
TEST(LineBatchList, ClearedBatchesComeBackAsSpares)
{
    LineBatchList list;
    for (int i = 0; i < 3; ++i) {
        LineBatch read = batchOf({std::string(1000, char('a' + i))});
        list.take(read);
    }
    list.clear(2);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.toStrings().empty());

    LineBatch read;
    for (const char* line : {"one", "two", "three"}) {
        read.push_back(line);
        list.take(read);
        EXPECT_TRUE(read.empty());
        const bool gotSpare = read.openLine().capacity() >= 1000;
        EXPECT_EQ(gotSpare, std::string(line) != "three") << line << ": two spares were kept";
    }
    EXPECT_EQ(list.toStrings(), (Lines{"one", "two", "three"}));

    LineBatchList other;
    other.swap(list);
    EXPECT_EQ(other.size(), 3u);
    EXPECT_TRUE(list.empty());
    other.clear();
    other.push_back("fresh");
    EXPECT_EQ(other.toStrings(), Lines{"fresh"});
}

} // namespace
} // namespace vantile
