#include "fuzz/CorpusFiles.h"
#include "fuzz/ScreenBufferChecks.h"

#include <gtest/gtest.h>

namespace vantile {
namespace {

// Every input the fuzzer kept stays a regression case of the normal build.
TEST(ScreenBufferCorpusTest, EveryCorpusInputKeepsTheInvariants)
{
    const auto files = fuzz::corpusFiles("tests/fuzz/screen-buffer-corpus");
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(fuzz::screenBufferViolation(bytes), "") << name;
    EXPECT_FALSE(files.empty());
}

// The operations of a fuzz input reach the grid: sizes at both ends, a
// resize far beyond the bounds, limits, clears and publications.
TEST(ScreenBufferCorpusTest, OperationsAtTheBoundsKeepTheInvariants)
{
    using namespace std::string_literals;
    const std::string rows[] = {
        "\x00"
        "ab\xE4\xB8\xAD\x1b[5@\xFF\x00\xFF\xFF"
        "x\x1b[999;999H\xFF\x03"s,
        "\x1f" + std::string(3000, '\n') + "\xFF\x01\x00\xFF\x03\xFF\x02\xFF\x03\r\na\r\n\xFF\x03"s,
        "\x0e\x1b[3J\xFF\x05\x07\x1b[?25l\xFF\x03\xFF\x00\x01\x01\x1b[6n"s,
    };
    for (const std::string& row : rows)
        EXPECT_EQ(fuzz::screenBufferViolation(row), "") << testing::PrintToString(row.substr(0, 20));
}

} // namespace
} // namespace vantile
