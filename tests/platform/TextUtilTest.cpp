/*
 * Table-driven checks of three text helpers: trimming newlines off the end, taking the last
 * component of a path, and turning an errno value into its message.
 */
#include "platform/TextUtil.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace vantile;

TEST(TextUtilTest, TrimmingTrailingNewlines)
{
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"ls -la", "ls -la"},
        {"ls\n", "ls"},
        {"ls\n\n\r", "ls"},
        {"\n\n", ""},
        {"ls\r\n", "ls\r\n"}, // CR LF is one character
        {"ls\r\n\n", "ls\r\n"}, // the lone LF goes, the pair stays
        {"ls\n\r", "ls"}, // LF then CR are two lone characters
        {"a\nb\n", "a\nb"}, // only the end is trimmed
        {"é\n", "é"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimmingTrailingNewlines(c.input), c.expected) << '"' << c.input << '"';
}

TEST(TextUtilTest, LastPathComponent)
{
    // Trailing slashes are dropped before the component is taken, so "/usr/local/bin/fish/" gives
    // "fish". A path of slashes alone gives one slash, and an empty path stays empty.
    const std::pair<const char*, const char*> rows[] = {
        {"/bin/zsh", "zsh"}, {"/usr/local/bin/fish/", "fish"}, {"bash", "bash"}, {"/", "/"}, {"", ""}, {"//", "/"},
    };
    for (const auto& [path, expected] : rows)
        EXPECT_EQ(lastPathComponent(path), expected) << path;
}

TEST(TextUtilTest, SystemErrorTextGivesTheMessageNotAStatus)
{
    // The number with no errno name must still give a text, one that carries the number.
    const struct {
        int error;
        const char* expected;
    } cases[] = {
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {12345, "Unknown error 12345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(systemErrorText(c.error), c.expected) << c.error;
}
