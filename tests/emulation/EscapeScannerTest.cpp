#include "emulation/EscapeScanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vantile {
namespace {

using Kind = EscapeToken::Kind;

constexpr EscapeScanner::Options kCROnly{.controls = EscapeScanner::bit('\r')};
constexpr EscapeScanner::Options kCRCuts{.controls = EscapeScanner::bit('\r'), .crCutsSequences = true};
constexpr EscapeScanner::Options kAllControls{.controls = 0xFFFFFFFFu, .del = true};

// A token as "kind:bytes", with "!" after the kind when it is incomplete.
std::string describe(std::string_view text, const EscapeToken& token)
{
    static const char* const names[] = {"text", "ctl", "csi", "str", "esc"};
    std::string out = names[static_cast<int>(token.kind)];
    if (!token.complete)
        out += '!';
    out += ':';
    out.append(text.substr(token.begin, token.end - token.begin));
    return out;
}

std::vector<std::string> scan(std::string_view text, EscapeScanner::Options options)
{
    std::vector<std::string> tokens;
    EscapeScanner scanner(text, options);
    EscapeToken token;
    while (scanner.next(token))
        tokens.push_back(describe(text, token));
    return tokens;
}

TEST(EscapeScannerTest, FramesEachKindOfSequence)
{
    struct Row {
        std::string text;
        EscapeScanner::Options options;
        std::vector<std::string> tokens;
    };
    const Row rows[] = {
        {"", kCROnly, {}},
        {"plain text, long enough for several words", kCROnly, {"text:plain text, long enough for several words"}},
        {"a\rb", kCROnly, {"text:a", "ctl:\r", "text:b"}},
        {"a\tb\x7f", kCROnly, {"text:a\tb\x7f"}}, // controls nobody asked for are text
        {"a\tb\x7f", kAllControls, {"text:a", "ctl:\t", "text:b", "ctl:\x7f"}},
        {"\x1b[1;31mred\x1b[0m", kCROnly, {"csi:\x1b[1;31m", "text:red", "csi:\x1b[0m"}},
        {"\x1b[?25h\x1b[1 q\x1b[>4;1m", kCROnly, {"csi:\x1b[?25h", "csi:\x1b[1 q", "csi:\x1b[>4;1m"}},
        {"\x1b[31", kCROnly, {"csi!:\x1b[31"}},
        // A CR is a byte of the sequence, or cuts it, as the reader chooses.
        {"\x1b[3\r1mX", kCROnly, {"csi:\x1b[3\r1m", "text:X"}},
        {"\x1b[3\r1mX", kCRCuts, {"csi!:\x1b[3", "ctl:\r", "text:1mX"}},
        // An ESC inside a CSI: "[" is a final byte and ends it.
        {"\x1b[1\x1b[31m", kCROnly, {"csi:\x1b[1\x1b[", "text:31m"}},
        {"\x1b]0;title\x07x", kCROnly, {"str:\x1b]0;title\x07", "text:x"}},
        {"\x1b]0;title\x1b\\x", kCROnly, {"str:\x1b]0;title\x1b\\", "text:x"}},
        // A bare ESC ends a string and begins the next sequence.
        {"\x1b]0;t\x1b[31mx", kCROnly, {"str!:\x1b]0;t", "csi:\x1b[31m", "text:x"}},
        {"\x1b]0;t\rx\x07", kCROnly, {"str:\x1b]0;t\rx\x07"}},
        {"\x1b]0;t\rx\x07", kCRCuts, {"str!:\x1b]0;t", "ctl:\r", "text:x\x07"}},
        {"\x1b]0;title", kCROnly, {"str!:\x1b]0;title"}},
        {"\x1bPq#0\x1b\\\x1bX.\x07\x1b^.\x07\x1b_.\x07",
         kCROnly,
         {"str:\x1bPq#0\x1b\\", "str:\x1bX.\x07", "str:\x1b^.\x07", "str:\x1b_.\x07"}},
        {"\x1b(B\x1b)0\x1b"
         "7\x1b=\x1b#8",
         kCROnly,
         {"esc:\x1b(B", "esc:\x1b)0",
          "esc:\0337", // ESC 7 (octal, so the 7 is not read as a hex digit)
          "esc:\x1b=", "esc:\x1b#8"}},
        // Without a final: the ESC alone, or with its intermediates.
        {"\x1b\x01x", kCROnly, {"esc!:\x1b", "text:\x01x"}},
        {"\x1b\x1b[m", kCROnly, {"esc!:\x1b", "csi:\x1b[m"}},
        {"\x1b\xc3\xa9", kCROnly, {"esc!:\x1b", "text:\xc3\xa9"}},
        {"\x1b(\x01", kCROnly, {"esc!:\x1b(", "text:\x01"}},
        {"\x1b(", kCROnly, {"esc!:\x1b("}},
        {"ab\x1b", kCROnly, {"text:ab", "esc!:\x1b"}},
        {"\x1b\r", kCRCuts, {"esc!:\x1b", "ctl:\r"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(scan(row.text, row.options), row.tokens) << testing::PrintToString(row.text);
}

TEST(EscapeScannerTest, ControlSequenceFields)
{
    struct Row {
        std::string text;
        std::string parameters;
        std::string intermediates;
        char final;
        char privateMarker;
        bool valid;
        bool sgr;
    };
    const Row rows[] = {
        {"\x1b[1;38:2::1:2:3m", "1;38:2::1:2:3", "", 'm', 0, true, true},
        {"\x1b[m", "", "", 'm', 0, true, true},
        {"\x1b[>4;1m", ">4;1", "", 'm', '>', true, false},
        {"\x1b[31$m", "31$", "$", 'm', 0, true, false},
        {"\x1b[ 31m", " 31", "", 'm', 0, true, false},
        {"\x1b[+31m", "+31", "", 'm', 0, true, false},
        {"\x1b[3\x01"
         "1m",
         "3\x01"
         "1",
         "", 'm', 0, false, false},
        {"\x1b[3\xc3\xa9m", "3\xc3\xa9", "", 'm', 0, false, false},
        {"\x1b[?2004h", "?2004", "", 'h', '?', true, false},
        {"\x1b[2 q", "2 ", " ", 'q', 0, true, false},
    };
    for (const Row& row : rows) {
        EscapeScanner scanner(row.text, kCROnly);
        EscapeToken token;
        ASSERT_TRUE(scanner.next(token));
        EXPECT_EQ(token.kind, Kind::CSI);
        EXPECT_EQ(token.parameters, row.parameters) << testing::PrintToString(row.text);
        EXPECT_EQ(token.intermediates, row.intermediates) << testing::PrintToString(row.text);
        EXPECT_EQ(token.final, row.final) << testing::PrintToString(row.text);
        EXPECT_EQ(token.privateMarker, row.privateMarker) << testing::PrintToString(row.text);
        EXPECT_EQ(token.valid, row.valid) << testing::PrintToString(row.text);
        EXPECT_EQ(token.isSGR(), row.sgr) << testing::PrintToString(row.text);
        EXPECT_FALSE(scanner.next(token));
    }
}

// On any bytes the tokens cover the text in order, text runs hold no byte
// that should have stopped them, and scanning from any token's start gives
// the same tokens from there on: a reader may seek to a boundary and lose
// nothing.
TEST(EscapeScannerTest, TokensTileAnyTextAndRestartAtTheirBoundaries)
{
    const char alphabet[] = {'\x1b', '[', ']', 'P', '\\', '\x07', '\r',   '\t',   '(',   ' ',
                             '1',    ';', 'm', '?', 'a',  '\x7f', '\xc3', '\xa9', '\x01'};
    std::mt19937 random(3);
    for (int round = 0; round < 3000; ++round) {
        std::string text(random() % 40, 'a');
        for (char& c : text)
            c = alphabet[random() % sizeof alphabet];
        for (const auto options : {kCROnly, kCRCuts, kAllControls}) {
            std::vector<EscapeToken> tokens;
            EscapeScanner scanner(text, options);
            EscapeToken token;
            while (scanner.next(token))
                tokens.push_back(token);
            std::size_t at = 0;
            for (const EscapeToken& t : tokens) {
                ASSERT_EQ(t.begin, at) << testing::PrintToString(text);
                ASSERT_GT(t.end, t.begin) << testing::PrintToString(text);
                if (t.kind == Kind::Text) {
                    for (std::size_t i = t.begin; i < t.end; ++i) {
                        const auto b = static_cast<unsigned char>(text[i]);
                        const bool stops = b == 0x1b || (b < 0x20 && ((options.controls >> b) & 1u))
                            || (b == 0x7f && options.del);
                        ASSERT_FALSE(stops) << testing::PrintToString(text);
                    }
                }
                at = t.end;
            }
            ASSERT_EQ(at, text.size()) << testing::PrintToString(text);

            for (std::size_t k = 0; k < tokens.size(); ++k) {
                EscapeScanner resumed(text, options);
                resumed.seek(tokens[k].begin);
                for (std::size_t m = k; m < tokens.size(); ++m) {
                    ASSERT_TRUE(resumed.next(token));
                    ASSERT_EQ(describe(text, token), describe(text, tokens[m])) << testing::PrintToString(text);
                }
                ASSERT_FALSE(resumed.next(token));
            }
        }
    }
}

// Where a read's unfinished part begins is decided from its last escapes
// when it can be, and must always agree with framing the whole text.
TEST(EscapeScannerTest, TheUnfinishedSequenceAtTheEndIsFoundAsFullFramingFindsIt)
{
    const struct {
        std::string text;
        std::size_t start;
    } cases[] = {
        {"plain", 5},
        {"a\x1b[1;31mb\x1b[0;1;3", 9}, // cut inside a control sequence
        {"a\x1b[1;31mb\x1b[0m", 13}, // whole
        {"a\x1b[1;31mb\x1b", 9}, // a lone ESC
        {"\x1b[12\x1b[34\x1b[5", 8}, // a stray ESC [ ends the first one
        {"\x1b]0;title\x1b[1", 0}, // the string it broke off waits with it
        {"\x1b]0;title\x1b\\x\x1b[1", 12}, // a finished string does not
        {"\x1b[1m\x1b]0;tit", 4}, // cut inside a string
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cutSequenceStart(c.text), c.start) << testing::PrintToString(c.text);
        EXPECT_EQ(cutSequenceStartByFraming(c.text), c.start) << testing::PrintToString(c.text);
    }

    const char alphabet[] = {'\x1b', '[', ']', 'P', '\\', '\x07', '\r', '(', ' ', '1', ';', 'm', '?', 'a', '\xc3'};
    std::mt19937 random(11);
    for (int round = 0; round < 200000; ++round) {
        std::string text(random() % 24, 'a');
        for (char& c : text)
            c = alphabet[random() % sizeof alphabet];
        ASSERT_EQ(cutSequenceStart(text), cutSequenceStartByFraming(text)) << testing::PrintToString(text);
    }
}

} // namespace
} // namespace vantile
