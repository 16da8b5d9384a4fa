/*
 * Checks the SessionEscapes functions one at a time, pairing raw terminal text with the exact
 * text, callback calls or optional value that must come back. The functions are called directly
 * and the rows share no state. Where a function reports through a callback, the test gathers the
 * calls in order and compares the whole list, so a missing or extra call fails as surely as a
 * wrong one.
 */
#include "emulation/SessionEscapes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vantile::SessionEscapes {
namespace {

// The std::string constructor repeats a single char; this repeats whole byte sequences, such as a
// letter with its combining mark.
std::string repeated(std::string_view piece, std::size_t count)
{
    std::string out;
    for (std::size_t k = 0; k < count; ++k)
        out.append(piece);
    return out;
}

TEST(SessionEscapesTest, ApplyingPrivateModesRemovesAndReportsListedModes)
{
    struct Row {
        std::string text;
        std::string expected;
        std::vector<std::pair<int, bool>> reports; // in the order of the mode list
    };
    // Listed modes are taken out and the rest is written back: ?1;25h becomes ?25h, while ?2004l
    // has nothing left and vanishes whole. Setting and then resetting mode 1 gives one report with
    // the last state, and 01 counts as 1. A sub-parameter or a number too large to read leaves the
    // sequence untouched.
    const Row rows[] = {
        {"no escapes", "no escapes", {}},
        {"\x1b[?1;25h", "\x1b[?25h", {{1, true}}},
        {"a\x1b[?2004lb", "ab", {{2004, false}}},
        {"a\x1b[?1hb\x1b[?1lc", "abc", {{1, false}}},
        {"\x1b[?2004;01h", "", {{1, true}, {2004, true}}},
        {"\x1b[?1;;25h", "\x1b[?25h", {{1, true}}},
        {"\x1b[?h\x1b[?1x\x1b[?1:2h\x1b[?1", "\x1b[?h\x1b[?1x\x1b[?1:2h\x1b[?1", {}},
        {"\x1b[?99999999999999999999h", "\x1b[?99999999999999999999h", {}},
        // A sequence broken off by a control: the search goes on from there.
        {"\x1b[?1\b\x1b[?2004h", "\x1b[?1\b", {{2004, true}}},
        {"\x1b[?1\x1b[?2004h", "\x1b[?1", {{2004, true}}},
        {"\x1b[31m\x1b[?1049;1h\x1b[0m", "\x1b[31m\x1b[?1049h\x1b[0m", {{1, true}}},
        {"\x1b]0;t\x1b[?1h\x07", "\x1b]0;t\x07", {{1, true}}},
    };
    const int modes[] = {1, 2004};
    for (const auto& row : rows) {
        std::vector<std::pair<int, bool>> reports;
        EXPECT_EQ(applyingPrivateModes(modes, row.text, [&](int mode, bool set) { reports.emplace_back(mode, set); }),
                  row.expected)
            << row.text;
        EXPECT_EQ(reports, row.reports) << row.text;
    }

    // The single-mode form passes just the state. A reset followed by a set yields one call, with
    // true, not one per sequence.
    std::vector<bool> values;
    EXPECT_EQ(applyingPrivateMode(25, "\x1b[?25l\x1b[?25h", [&](bool set) { values.push_back(set); }), "");
    EXPECT_EQ(values, std::vector<bool>{true});
}

TEST(SessionEscapesTest, ForEachCSIStopsAtAMalformedSequence)
{
    struct Row {
        std::string text;
        std::vector<std::string> calls; // params|intermediates|final
    };
    // The walk ends at a malformed sequence rather than stepping over it: the tab inside the
    // second sequence also loses the well-formed one behind it. A non-ASCII character between
    // sequences does no harm, but inside one it ends the walk.
    const Row rows[] = {
        {"plain", {}},
        {"\x1b[1;31mred\x1b[0m", {"1;31||m", "0||m"}},
        {"\x1b[2 q\x1b[?25h\x1b[>4;1m", {"2| |q", "?25||h", ">4;1||m"}},
        {"\x1b[0 2q", {"02| |q"}}, // collected apart, as they come
        {"\x1b[31m\xc3\xa9\x1b[1m", {"31||m", "1||m"}},
        {"\x1b[31m\x1b[1\tm\x1b[2 q", {"31||m"}},
        {"\x1b[1\xc3\xa9m\x1b[2m", {}},
        {"\x1b[5 q\x1b[31", {"5| |q"}},
        {"\x1b]0;t\x1b[5 q\x07", {"5| |q"}}, // OSC content is passed over, not skipped
    };
    for (const auto& row : rows) {
        std::vector<std::string> calls;
        forEachCSI(row.text, [&](std::string_view params, std::string_view intermediates, char final) {
            calls.push_back(std::string(params) + "|" + std::string(intermediates) + "|" + final);
        });
        EXPECT_EQ(calls, row.calls) << row.text;
    }
}

TEST(SessionEscapesTest, ForEachOSCSplitsCodeAndPayload)
{
    struct Row {
        std::string text;
        std::vector<std::string> calls; // code|payload
    };
    const Row rows[] = {
        {"\x1b[31mplain", {}},
        {"\x1b]0;title\x07", {"0|title"}},
        {"\x1b]2;a;b\x1b\\x\x1b]1;c\x07", {"2|a;b", "1|c"}},
        // Without ";" the content is the code: colour resets never become titles.
        {"\x1b]104\x07\x1b]112\x1b\\", {"104|", "112|"}},
        {"\x1b]\x07\x1b];t\x07", {"|", "|t"}},
        // An ESC that is not ST belongs to the content.
        {"\x1b]0;a\x1b[1mb\x07", {"0|a\x1b[1mb"}},
        {"\x1b]0;a \x1b]2;b\x07", {"0|a \x1b]2;b"}},
        {"\x1b]0;a\x07\x1b]2;unterminated", {"0|a"}},
        {"\x1b]0;unterminated", {}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> calls;
        forEachOSC(row.text, [&](std::string_view code, std::string_view payload) {
            calls.push_back(std::string(code) + "|" + std::string(payload));
        });
        EXPECT_EQ(calls, row.calls) << row.text;
    }
}

TEST(SessionEscapesTest, StrippingBareEscapesKeepsCSIOSCAndST)
{
    // Some literals are broken after a hex escape because C++ reads hex digits for as long as they
    // come: \x1b7b in one piece would be a single escape. ESC P loses just those two bytes and
    // leaves 1q, and in ESC ESC 7 the first ESC stays while the second goes with its 7.
    const std::pair<std::string, std::string> rows[] = {
        {"abc", "abc"},
        {"a\x1b"
         "7b\x1b"
         "8c",
         "abc"},
        {"\x1b=\x1b>\x1bM\x1b(B\x1b#8x", "x"},
        {"\x1b[31mx\x1b]0;t\x07\x1b\\", "\x1b[31mx\x1b]0;t\x07\x1b\\"},
        {"x\x1b", "x\x1b"},
        {"\x1b\x01y", "\x1b\x01y"},
        {"\x1b( \x01", "\x1b( \x01"},
        {"\x1b\x1b"
         "7x",
         "\x1bx"},
        {"\x1b\xc3\xa9", "\x1b\xc3\xa9"},
        // Whole characters: the accent goes with the final it sits on.
        {"\x1b"
         "7\xcc\x81x",
         "x"},
        {"\x1bP1q", "1q"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(strippingBareEscapes(text), expected) << text;
}

TEST(SessionEscapesTest, CursorStyle)
{
    struct Row {
        std::string params;
        std::string intermediates;
        std::optional<int> expected;
    };
    // Styles 0 to 6 are accepted, with one space or nothing as the intermediate. 002 reads as 2
    // and +3 as 3; an empty, negative, overflowing or partly numeric parameter gives an empty
    // optional, not a default style.
    const Row rows[] = {
        {"2", " ", 2},   {"5", "", 5},
        {"0", " ", 0},   {"6", " ", 6},
        {"002", " ", 2}, {"+3", " ", 3},
        {"", " ", {}},   {"7", " ", {}},
        {"-1", " ", {}}, {"1;2", " ", {}},
        {"2", "  ", {}}, {"2", "!", {}},
        {"2x", " ", {}}, {"99999999999999999999", " ", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(cursorStyle(row.params, row.intermediates), row.expected) << row.params << "|" << row.intermediates;
}

TEST(SessionEscapesTest, SanitizedTitle)
{
    // The cap is 1024 user-perceived characters, not bytes: 1023 letters plus an accented e fit,
    // and the zz after them is dropped. A joined three-person emoji counts once though it takes 18
    // bytes, so 1024 of them keep 18432 bytes. ESC is removed by itself, which leaves [31m as
    // text.
    const std::pair<std::string, std::string> rows[] = {
        {"vim main.cpp", "vim main.cpp"},
        {"a\x07"
         "b\x1b[31mc\x7f",
         "ab[31mc"},
        {"a\xc2\x85"
         "b\xc2\x9b"
         "c",
         "abc"}, // C1 controls
        {"x\u202Eevil\u202C \u2066a\u2069\u200Eb\u200F\u061C", "xevil ab"},
        {"a\xff"
         "b\xe2\x82",
         "a\uFFFDb\uFFFD"},
        {"\x01\x02", ""},
        {repeated("a", 2000), repeated("a", 1024)},
        {repeated("a", 1023) + "e\u0301zz", repeated("a", 1023) + "e\u0301"},
        {repeated("e\u0301", 1500), repeated("e\u0301", 1024)},
        {repeated("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", 1500),
         repeated("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", 1024)},
    };
    for (const auto& [payload, expected] : rows)
        EXPECT_EQ(sanitizedTitle(payload), expected) << payload.substr(0, 40);

    // One character of many marks keeps no title past the byte bound.
    EXPECT_LE(sanitizedTitle("ab" + repeated("\xcc\x81", 40000)).size(), kMaxTitleBytes);
    // An empty result would meet the bound too, so this requires the a in front to survive the
    // cut.
    EXPECT_EQ(sanitizedTitle("ab" + repeated("\xcc\x81", 40000)).substr(0, 1), "a");
}

TEST(SessionEscapesTest, DirectoryFromFileURLTakesLocalPathsOnly)
{
    struct Row {
        std::string payload;
        std::string host;
        std::optional<std::string> expected;
    };
    // The host may be absent, localhost or the given name, compared without case, whereas the
    // scheme must be lower case. Query and fragment are cut off. An escape for a bad byte, %FF,
    // stays as typed, but %00, a raw newline or a raw \xff byte makes the whole URL refused.
    const Row rows[] = {
        {"file:///Users/me/My%20Dir", "box", "/Users/me/My Dir"},
        {"file://localhost/tmp", "box", "/tmp"},
        {"file://LocalHost/tmp", "box", "/tmp"},
        {"file://box/tmp/a%20b", "box", "/tmp/a b"},
        {"file://BOX/tmp", "box", "/tmp"},
        {"file:/tmp", "box", "/tmp"},
        {"file:///", "box", "/"},
        {"file:///tmp/%E2%9C%93/x y", "box", "/tmp/\u2713/x y"},
        {"file:///tmp/dir?x=1#f", "box", "/tmp/dir"},
        {"file:///tmp/a%zz", "box", "/tmp/a%zz"}, // escapes that do not decode stay
        {"file:///tmp/%FF", "box", "/tmp/%FF"},
        // Other hosts: a remote shell or a crafted file must not pick the directory.
        {"file://other/tmp", "box", {}},
        {"file://box.example.com/tmp", "box", {}},
        {"file://box/tmp", "", {}},
        {"file:///tmp", "", "/tmp"},
        {"file://user@box/tmp", "box", {}},
        {"file://box:22/tmp", "box", {}},
        {"http://box/tmp", "box", {}},
        {"FILE:///tmp", "box", {}},
        {"file", "box", {}},
        {"", "box", {}},
        {"file://", "box", {}},
        {"file://box", "box", {}},
        {"file:tmp", "box", {}},
        {"file:///tmp/a%00b", "box", {}},
        {"file:///tmp/a\nb", "box", {}},
        {"file:///tmp/\xff", "box", {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(directoryFromFileURL(row.payload, row.host), row.expected) << row.payload << " on " << row.host;
}

} // namespace
} // namespace vantile::SessionEscapes
