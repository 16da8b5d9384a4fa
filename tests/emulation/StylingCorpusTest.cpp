#include "fuzz/CorpusFiles.h"
#include "fuzz/StylingChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vantile {
namespace {

// Every input the fuzzer kept stays a regression case of the normal build.
TEST(StylingCorpusTest, EveryCorpusInputKeepsTheInvariants)
{
    const auto files = fuzz::corpusFiles("tests/fuzz/corpus");
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(fuzz::stylingViolation(fuzz::decodeLeniently(bytes)), "") << name;
    EXPECT_FALSE(files.empty());
}

TEST(StylingCorpusTest, LenientDecodingGivesValidText)
{
    struct Row {
        std::string bytes;
        std::string expected;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Row rows[] = {
        {"abc", "abc"},
        {"\xc3\xa9", "\xc3\xa9"},
        {"\xc3", fffd},
        {"\xc0\xaf", fffd + fffd}, // overlong
        {"\xed\xa0\x80", fffd + fffd + fffd}, // a surrogate
        {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd}, // beyond U+10FFFF
        {"\xe2\x82"
         "a",
         fffd + "a"}, // one for the cut-off character, as the session's decoder has it
    };
    for (const Row& row : rows)
        EXPECT_EQ(fuzz::decodeLeniently(row.bytes), row.expected);
}

} // namespace
} // namespace vantile
