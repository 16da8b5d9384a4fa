#include "fuzz/CorpusFiles.h"
#include "fuzz/InlineRegionChecks.h"

#include <gtest/gtest.h>

namespace vantile {
namespace {

// Every input the fuzzer kept stays a regression case of the normal build.
TEST(InlineRegionCorpusTest, EveryCorpusInputKeepsTheInvariants)
{
    const auto files = fuzz::corpusFiles("tests/fuzz/inline-region-corpus");
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(fuzz::inlineRegionViolation(bytes), "") << name;
    EXPECT_FALSE(files.empty());
}

// Each check notices the fault it is there for, on a state the region did
// not produce: a check that cannot fail would keep the corpus green for
// nothing.
TEST(InlineRegionCorpusTest, EachCheckCatchesItsFault)
{
    InlineRegion region(2, 4);
    region.process("a中\r\n\033[31mb");
    const InlineRegion::Snapshot good = region.snapshot();
    ASSERT_EQ(fuzz::structureViolation(good, 2, 4), "");

    auto broken = [&](auto change) {
        InlineRegion::Snapshot s = good;
        change(s);
        return fuzz::structureViolation(s, 2, 4);
    };
    EXPECT_NE(broken([](auto& s) { s.rows[0][2].glyph = GlyphWord::of(U' ', 1); }), ""); // a right half alone
    EXPECT_NE(broken([](auto& s) { s.rows[0][1].glyph = GlyphWord::of(U'中', 1); }), ""); // a wide character cut
    EXPECT_NE(broken([](auto& s) { s.rows[1][0].glyph = GlyphWord::of(U'\r', 1); }), "");
    EXPECT_NE(broken([](auto& s) {
                  s.clusters.push_back("\xC3");
                  s.rows[1][0].glyph = GlyphWord::cluster(static_cast<std::uint32_t>(s.clusters.size() - 1), 1);
              }),
              "");
    EXPECT_NE(broken([](auto& s) { s.rows[1].pop_back(); }), "");
    EXPECT_NE(broken([](auto& s) { s.cursorCol = 4; }), "");

    const std::vector<std::string> texts = InlineRegion::rawRows(good, true);
    EXPECT_EQ(fuzz::rowTextViolation(good.rows[1], good.clusters, texts[1]), "");
    EXPECT_NE(fuzz::rowTextViolation(good.rows[1], good.clusters, "\033[31mc\033[0m"), "");
    EXPECT_NE(fuzz::rowTextViolation(good.rows[0], good.clusters, "a"), "");
}

TEST(InlineRegionCorpusTest, TheSetUpBytesChooseSizesAndReads)
{
    EXPECT_EQ(fuzz::rowsFrom(0x03), 3);
    EXPECT_EQ(fuzz::rowsFrom(0xFF), 64);
    EXPECT_EQ(fuzz::colsFrom(0x0A), 10);
    EXPECT_EQ(fuzz::colsFrom(0xFF), 255);
    // Reads end between characters: a wide character is never cut.
    fuzz::InlineRegionRun run(1, 10);
    run.feed("a中b", 2, 1);
    const InlineRegion::Snapshot s = run.region.snapshot();
    EXPECT_EQ(s.text(s.rows[0][1]), "中");
}

} // namespace
} // namespace vantile
