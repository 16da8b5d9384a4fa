#include "fuzz/CorpusFiles.h"
#include "fuzz/LineModelChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace vantile {
namespace {

// Every input the fuzzer kept stays a regression case of the normal build.
TEST(LineModelCorpusTest, EveryCorpusInputKeepsTheInvariants)
{
    const auto files = fuzz::corpusFiles("tests/fuzz/line-model-corpus");
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(fuzz::lineModelViolation(bytes), "") << name;
    EXPECT_FALSE(files.empty());
}

// Each check notices the fault it is there for, on a run the model did not
// produce: a check that cannot fail would keep the corpus green for nothing.
TEST(LineModelCorpusTest, EachCheckCatchesItsFault)
{
    const auto runOf = [](std::string_view stream) {
        auto run = std::make_unique<fuzz::LineModelRun>();
        run->read(stream);
        return run;
    };

    auto plain = runOf("one\ntwo\nrest");
    EXPECT_EQ(fuzz::plainTextViolation(*plain), "");
    plain->target.lines[1] += " ";
    EXPECT_NE(fuzz::plainTextViolation(*plain), "");

    auto styled = runOf("\x1b[31mred\nstill red\n");
    EXPECT_EQ(fuzz::carriedPenViolation(*styled), "");
    styled->target.lines.back() += "\x1b[1m";
    EXPECT_NE(fuzz::carriedPenViolation(*styled), "");

    // A repeated pen in front shows the same; other bytes do not.
    auto whole = runOf("\x1b[32mgreen\nmore\n");
    auto split = runOf("\x1b[32mgreen\nmore\n");
    split->target.lines[1].insert(0, "\x1b[32m");
    EXPECT_EQ(fuzz::shownDifference(*whole, *split), "");
    split->target.lines[1] += "!";
    EXPECT_NE(fuzz::shownDifference(*whole, *split), "");

    fuzz::LineModelRun bounded;
    bounded.target.lines.push_back(std::string(NormalScreenModel::kMaxCommittedLineBytes + 4, 'x'));
    bounded.read("");
    EXPECT_NE(bounded.violation, "");
    fuzz::LineModelRun broken;
    broken.target.lines.push_back("\xC3");
    broken.read("");
    EXPECT_NE(broken.violation, "");
}

// Streams too long for the corpus, and the routing the reads may change.
TEST(LineModelCorpusTest, StreamsAtTheBoundsKeepTheInvariants)
{
    using namespace std::string_literals;
    const std::string rows[] = {
        // A cut line with a carried pen, live when some reads end: the pen
        // in front of it must not be repeated, or it would lose characters.
        "\x00\x10\x1b[31mred\n"s + std::string(20000, 'x') + "\n$ ",
        // A live line over its bound loses its front.
        "\x1f\xff\x1b[31mred\n"s + std::string(300000, 'y'),
        // An exit from a screen never entered leaves the rest of its read
        // unsearched, so the enter after it is acted on in some reads only.
        "\x00\x03\x1b[?1049l a \x1b[?1049h vim\x1b[?1049l\n$ "s,
    };
    for (const std::string& row : rows)
        EXPECT_EQ(fuzz::lineModelViolation(row), "") << row.substr(0, 40);
}

TEST(LineModelCorpusTest, TheFirstTwoBytesChooseTheReads)
{
    EXPECT_EQ(fuzz::readsOf("\x01\x02"
                            "abcdefg"),
              (std::vector<std::string_view>{"ab", "cde", "fg"}));
    EXPECT_EQ(fuzz::readsOf("x"), (std::vector<std::string_view>{"x"}));
}

} // namespace
} // namespace vantile
