#include "emulation/LineBatch.h"

#include <gtest/gtest.h>

#include <string>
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

} // namespace
} // namespace vantile
