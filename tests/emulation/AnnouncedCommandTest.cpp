/*
 * Checks that AnnouncedCommand reads a typed command off the drawn InlineRegion, and not from the
 * raw bytes. The tests play the session's part: output goes into the region first, then
 * AnnouncedCommand is told about it or about a mark, always with the same region. A prompt end
 * must come before the command start for a command to be returned, and it serves one command.
 */
#include "emulation/AnnouncedCommand.h"

#include "emulation/InlineRegion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantile {
namespace {

// What the region is given, in order: output, or one of the two marks.
struct Part {
    enum Kind { Output, InputStart, CommandStart } kind;
    // Empty by default, so that a mark can be written with its kind alone.
    std::string text = {};
};

Part out(std::string text)
{
    return {Part::Output, std::move(text)};
}

// The marks carry no bytes for the region: the loop below hands them to AnnouncedCommand directly.
const Part kB{Part::InputStart};
const Part kC{Part::CommandStart};

// The command a shell's marks announce, read off a region as the session
// reads it: the text after the prompt's end when the command starts, without
// the prompt's other rows or a right prompt beside it.
TEST(AnnouncedCommandTest, TheCommandIsWhatStandsAfterThePromptsEnd)
{
    struct Row {
        const char* name;
        std::vector<Part> parts;
        // No value means that no command could be told, which differs from an empty string, a
        // command line left empty.
        std::optional<std::string> expected;
        int cols = 80;
    };
    // In the first row the cursor stands at column 2 after "> ", moves 70 right, writes the 7
    // characters of [22:19] and goes 77 back to column 2, where typing begins. In the wrapped row
    // 18 of the 30 characters fit beside the prompt in 20 columns, and the 12 on the next row must
    // join them without a break.
    const Row rows[] = {
        {"a two-row prompt with a right prompt (zsh)",
         {out("~/repo [main]\r\n> "), kB, out("\x1b[K\x1b[70C[22:19]\x1b[77D"), out("l\bls -la"), out("\r\r\n"), kC},
         "ls -la"},
        {"a two-row prompt (bash)", {out("~/repo [main]\r\n> "), kB, out("echo hi"), out("\r\n"), kC}, "echo hi"},
        {"text that looks like colour codes stays",
         {out("$ "), kB, out("printf '\\e[31mred\\e[0m\\n'\r\n"), kC},
         "printf '\\e[31mred\\e[0m\\n'"},
        {"a command wrapped over rows",
         {out("> "), kB, out(std::string(30, 'x') + "\r\n"), kC},
         std::string(30, 'x'),
         20},
        {"a recalled command redrawn over a longer one",
         {out("> "), kB, out("printf abcdef"), out("\r\x1b[2Cls\x1b[K"), out("\r\n"), kC},
         "ls"},
        {"the right prompt's text typed as part of the command stays",
         {out("> "), kB, out("\x1b[20C[rp]\x1b[24D"), out("echo [rp]"), out("\r\n"), kC},
         "echo [rp]"},
        {"a prompt end marked only with the command start (an older mark)",
         {out("$ echo hi\r\n"), kB, kC},
         std::nullopt},
        {"no prompt end at all", {out("$ echo hi\r\n"), kC}, std::nullopt},
        {"an empty line", {out("$ "), kB, out("\r\n"), kC}, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh region and a fresh AnnouncedCommand for each row, so no mark is left from the
        // row before.
        InlineRegion region(10, row.cols);
        AnnouncedCommand announced;
        std::optional<std::string> command;
        for (const Part& part : row.parts) {
            switch (part.kind) {
            case Part::Output:
                region.process(part.text);
                // Told after the region has drawn each chunk, so it sees the row between the right
                // prompt's chunk and the typed text.
                announced.regionDrew(region);
                break;
            case Part::InputStart: announced.inputStarted(region); break;
            case Part::CommandStart: command = announced.commandStarted(region); break;
            }
        }
        EXPECT_EQ(command, row.expected);
    }
}

TEST(AnnouncedCommandTest, EachPromptEndServesOneCommand)
{
    InlineRegion region(10, 80);
    AnnouncedCommand announced;
    region.process("$ ");
    announced.inputStarted(region);
    region.process("ls\r\n");
    EXPECT_EQ(announced.commandStarted(region), std::optional<std::string>("ls"));
    region.process("out\r\n");
    // The first command used up the prompt end, so the output "out" is not taken for a command.
    EXPECT_EQ(announced.commandStarted(region), std::nullopt) << "no new prompt end since";
    region.process("$ ");
    announced.inputStarted(region);
    // Comes after the mark and before the command, so the mark is gone although the region still
    // shows the prompt.
    announced.reset();
    region.process("pwd\r\n");
    EXPECT_EQ(announced.commandStarted(region), std::nullopt) << "a new region forgets the old one's marks";
}

} // namespace
} // namespace vantile
