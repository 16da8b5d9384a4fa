/*
 * Checks how a command is recovered from the line a shell echoed, prompt and escape sequences
 * included. The early tests pin the separate steps: removing sequences, removing colour codes that
 * lost their ESC, and cutting off an end-of-line mark, a prompt or leading directories. Later ones
 * run commandFromEchoedLine, which has to give the combined result, and compare it with what the
 * line styler shows. The last decides whether what remains looks like a command at all.
 */
#include "emulation/CommandText.h"

#include "emulation/ANSIParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vantile::ANSIParser {
namespace {

struct Row {
    std::string input;
    std::string expected;
};

struct BoolRow {
    std::string input;
    bool expected;
};

TEST(CommandText, StripEscapeSequences)
{
    // A string sequence with no terminator swallows the rest of the input, while a lone ESC takes
    // just one scalar. That is why ESC ( B leaves its B here, although commandFromEchoedLine
    // removes all three bytes.
    const std::vector<Row> rows = {
        {"\x1b[1;32mok\x1b[0m", "ok"},
        {"\x1b]0;t\x07x", "x"},
        {"\x1b]0;t\x1b\\x", "x"},
        {"\x1b]0;t\x1b[1mx", "x"}, // the ESC that ends the OSC starts a CSI
        {"\x1b]0;t", ""},
        {"a\x1b]0;t\x1b", "a"},
        {"\x1b(Bx", "Bx"},
        {"\x1b\x1b[31mx", "[31mx"}, // ESC takes only the one scalar after it
        {"a\x1b\u00e9b", "ab"}, // ... even a multi-byte one
        {"ok\x1b", "ok"},
        {"a\x1b[31", "a"},
        {"git\tstatus", "gitstatus"},
        {"a\r\nb\x7f\x01"
         "c",
         "abc"},
        {"\u00e9\u276F \u0085", "\u00e9\u276F \u0085"}, // C1 controls stay
        {"a\xff"
         "b",
         "a\uFFFD"
         "b"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(stripEscapeSequences(row.input), row.expected) << row.input;
}

TEST(CommandText, StripBareSGRResidue)
{
    // Only a bracket followed by digits or semicolons and then m is residue, so array[i] and the
    // unfinished a[12 are kept. In [[1m the first bracket does not match, and the search goes on
    // from the second, leaving one bracket.
    const std::vector<Row> rows = {
        {"[01;32mls[0m", "ls"},
        {"[m", ""},
        {"array[i]", "array[i]"},
        {"a[12", "a[12"},
        {"[[1m", "["},
        {"[1;xm", "[1;xm"},
        {"\u00e9[31m\u00e9", "\u00e9\u00e9"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(stripBareSGRResidue(row.input), row.expected) << row.input;
}

TEST(CommandText, TrailingEOLMarkStripped)
{
    // The mark counts only as the very last character and with white space before it, which goes
    // too. So 100% keeps its sign, a lone % stays, and a space after the mark protects it.
    const std::vector<Row> rows = {
        {"ls %", "ls"},
        {"  ls \t $", "ls"},
        {"ls\u00a0#", "ls"},
        {"100%", "100%"},
        {"%", "%"},
        {" %", ""},
        {"ls % ", "ls % "},
        {"ls \u276F", "ls \u276F"}, // only %, $ and # end a line
        {"ls #\u0301", "ls #\u0301"}, // the last character is #\u0301, not #
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(detail::trailingEOLMarkStripped(row.input), row.expected) << row.input;
}

TEST(CommandText, StrippingPromptPrefix)
{
    // The result starts after a marker that still has a command behind it. In the row ending in #
    // % $, one closing mark is removed, and the # and % then left at the end are not taken for a
    // prompt, so the cut falls after the first $. A ~ right after the marker is dropped as well,
    // and runs of white space become one space.
    const std::vector<Row> rows = {
        {"box ~ % ls -la", "ls -la"},
        {"\u279C project git status", "project git status"},
        {"box:~$ make", "make"},
        {"\u03BB:\u276F make", "make"},
        {"%", "%"},
        {"$ echo 100 %", "echo 100"},
        {"% ~ vim", "vim"},
        {"% ~", ""},
        {"a $ b # % $", "b # %"}, // markers at the end are not the prompt
        {"box %  git\t status  ", "git status"},
        {"$", "$"},
        {"make", "make"},
        {"make:$", "make:$"}, // a glued prompt needs a command after it
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(detail::strippingPromptPrefix(row.input), row.expected) << row.input;
}

// Leading paths are judged by what exists on disk, so each test gets its own temporary tree with
// one directory and one plain file, removed again afterwards.
class CommandTextDirectories : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string; root is
        // set from that string only once the call has succeeded.
        std::string pattern = (std::filesystem::temp_directory_path() / "vantile-cmdtext-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        std::filesystem::create_directory(root / "sub");
        std::ofstream(root / "file") << "x";
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::string path(const char* name) const { return (root / name).string(); }

    std::filesystem::path root;
};

TEST_F(CommandTextDirectories, DropsLeadingDirectoriesButNotTheLastWord)
{
    // A leading word goes only if it names an existing directory and another word follows: a plain
    // file, a missing path and a path after ls all stay. With two directories and nothing else,
    // the second is kept as the command. The single dot also names a directory, yet it stays
    // because it is the shell's source command.
    const std::vector<Row> rows = {
        {root.string() + " " + path("sub") + "  ls -la", "ls -la"},
        {path("sub"), path("sub")},
        {root.string() + " " + path("sub"), path("sub")},
        {path("file") + " ls", path("file") + " ls"},
        {path("missing") + " ls", path("missing") + " ls"},
        {"ls " + root.string(), "ls " + root.string()},
        {". venv/bin/activate", ". venv/bin/activate"},
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(detail::stripDirectoryPromptPrefixes(row.input), row.expected) << row.input;
}

TEST_F(CommandTextDirectories, CommandFromEchoedLine)
{
    // With several lines, the last one that is not blank supplies the command, and U+2028
    // separates lines just as a newline does. The title row needs several steps in turn: the title
    // and the bare colour codes go first, which leaves box:~$ make -j8 for the prompt step.
    const std::vector<Row> rows = {
        {"\x1b[1mbox\x1b[0m ~ % git status", "git status"},
        {"   ", ""},
        {"", ""},
        {"\x1b]0;title\x07[01;32mbox[0m:~$ make -j8\r\n", "make -j8"},
        {path("sub") + " \u276F cargo build", "cargo build"},
        {root.string() + " cargo build", "cargo build"},
        {"box % echo a\nbox % echo b\n  \n", "echo b"},
        {"box % echo a\u2028box % echo b", "echo b"},
        {"box % git\tstatus", "git status"},
        {"box % . ./env.sh", ". ./env.sh"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(commandFromEchoedLine(row.input), row.expected) << row.input;
}

// The command is what the echoed line showed: sequences are framed exactly as
// the line styler frames them, so none leaves a stray byte behind.
TEST(CommandText, CommandsLoseWhatTheStylerHides)
{
    const std::vector<Row> rows = {
        {"\x1b(B\x1b[m$ ls -la", "ls -la"}, // tput sgr0
        {"\x1b(B\x1b[mls -la", "ls -la"},
        {"$ echo hi\x1b(B", "echo hi"},
        {"\x1bPq#0;2\x1b\\ls", "ls"},
        {"\x1b)0\x1b"
         "7$ make\x1b"
         "8",
         "make"},
        {"\x1bPq#0;2\x1b\\$ vim", "vim"},
        {"\x1b_x\x07\x1b^y\x07\x1bXz\x07$ top", "top"},
        {"\x1b\x1b[1m$ ls", "ls"},
        {"\x1b]0;t\x1b[1m$ ls", "ls"},
        {"\x1b(\x01$ (ls)", "(ls)"}, // no final: only the ESC goes
        {"$ echo \x1b\u00e9", "echo \u00e9"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(commandFromEchoedLine(row.input), row.expected) << testing::PrintToString(row.input);
        // The styler's visible text is put through the same function and must give the same
        // command, so it makes no difference whether a caller passes the raw line or the displayed
        // one.
        const std::string shown = ANSIParser::parse(row.input, Color(), Color(), "SF Mono", 12, false).text();
        EXPECT_EQ(commandFromEchoedLine(shown), row.expected) << testing::PrintToString(row.input);
    }
    // If the B of ESC ( B were left behind, it would count as a letter and an empty line would
    // pass for a command.
    EXPECT_FALSE(isPlausibleCommand("\x1b(B\x1b[m"));
}

TEST(CommandText, IsPlausibleCommand)
{
    // One letter or digit in any script is enough, but it is looked for after stripping: the row
    // of bare colour codes contains digits and an m, and is still rejected.
    const std::vector<BoolRow> rows = {
        {"\x1b[0m", false},
        {"---", false},
        {" \t\r\n", false},
        {"[01;32m[0m", false},
        {"ls", true},
        {"42", true},
        {"  \x1b[1mls\x1b[0m\n", true},
        {"\u00e9", true},
        {"\u4e2d", true},
        {"\u2167", true}, // a letter-like number
        {"\u2192 \u276F", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(isPlausibleCommand(row.input), row.expected) << row.input;
}

} // namespace
} // namespace vantile::ANSIParser
