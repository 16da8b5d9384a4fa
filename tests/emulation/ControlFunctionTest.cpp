/*
 * Checks how terminal sequences become named functions with numeric parameters. Control sequences
 * go through EscapeScanner first, so those tables hold raw terminal text and exercise framing and
 * decoding together; plain escapes are handed to the decoder directly as intermediates and a final
 * byte. The tests differ in what they read from the result: the accessors that fill in defaults,
 * the raw first and second fields, or the walk over a whole mode list. No state passes from one
 * case to the next, so rows can be added or reordered freely.
 */
#include "emulation/ControlFunction.h"

#include "emulation/EscapeScanner.h"

#include <gtest/gtest.h>

#include <string>

namespace vantile {
namespace {

// One control sequence as EscapeScanner frames it, decoded.
ControlFunction decoded(std::string_view sequence, SubParameters rule = SubParameters::firstElement)
{
    // The default options will do: no sequence in these tables holds a control byte besides its
    // leading ESC, so the choice of which controls split the text plays no part.
    EscapeScanner scanner(sequence, {});
    EscapeToken token;
    // Only the first token is read, so the argument has to be one whole CSI with nothing before
    // it. These checks are not fatal: after a failure the body is still decoded, and later
    // mismatches in the same case may merely follow from it.
    EXPECT_TRUE(scanner.next(token));
    EXPECT_EQ(token.kind, EscapeToken::Kind::CSI);
    EXPECT_TRUE(token.complete);
    return ControlFunction::decodeBody(token.parameters, token.final, token.plainParameters, rule);
}

struct Row {
    const char* sequence;
    Mnemonic op;
    int count; // the first parameter under the count rule
    int selector; // the first parameter under the selector rule
    // The second parameter under the count rule: 10 for "\033[2;10r", and 1 both when there is no
    // second parameter and for the explicit zero in "\033[0;0f".
    int secondCount;
};

TEST(ControlFunctionTest, NamesEachSequenceAndReadsItsParameters)
{
    const Row rows[] = {
        // Counts and positions: absent or zero read as one, values saturate.
        {"\033[A", Mnemonic::CUU, 1, 0, 1},
        {"\033[0A", Mnemonic::CUU, 1, 0, 1},
        {"\033[7B", Mnemonic::CUD, 7, 7, 1},
        {"\033[3C", Mnemonic::CUF, 3, 3, 1},
        {"\033[3D", Mnemonic::CUB, 3, 3, 1},
        {"\033[2E", Mnemonic::CNL, 2, 2, 1},
        {"\033[2F", Mnemonic::CPL, 2, 2, 1},
        {"\033[5G", Mnemonic::CHA, 5, 5, 1},
        {"\033[5`", Mnemonic::HPA, 5, 5, 1},
        {"\033[5a", Mnemonic::HPR, 5, 5, 1},
        {"\033[4d", Mnemonic::VPA, 4, 4, 1},
        {"\033[4e", Mnemonic::VPR, 4, 4, 1},
        {"\033[H", Mnemonic::CUP, 1, 0, 1},
        {"\033[3;9H", Mnemonic::CUP, 3, 3, 9},
        {"\033[;9H", Mnemonic::CUP, 1, 0, 9},
        {"\033[0;0f", Mnemonic::HVP, 1, 0, 1},
        {"\033[99999999999A", Mnemonic::CUU, ControlFunction::kMaxValue, ControlFunction::kMaxValue, 1},
        {"\033[2@", Mnemonic::ICH, 2, 2, 1},
        {"\033[2P", Mnemonic::DCH, 2, 2, 1},
        {"\033[2X", Mnemonic::ECH, 2, 2, 1},
        {"\033[2L", Mnemonic::IL, 2, 2, 1},
        {"\033[2M", Mnemonic::DL, 2, 2, 1},
        {"\033[2S", Mnemonic::SU, 2, 2, 1},
        {"\033[2T", Mnemonic::SD, 2, 2, 1},
        {"\033[2I", Mnemonic::CHT, 2, 2, 1},
        {"\033[2Z", Mnemonic::CBT, 2, 2, 1},
        {"\033[3b", Mnemonic::REP, 3, 3, 1},
        {"\033[2;10r", Mnemonic::DECSTBM, 2, 2, 10},
        {"\033[s", Mnemonic::SCOSC, 1, 0, 1},
        {"\033[u", Mnemonic::SCORC, 1, 0, 1},
        // Selectors: absent reads as zero.
        {"\033[J", Mnemonic::ED, 1, 0, 1},
        {"\033[2J", Mnemonic::ED, 2, 2, 1},
        {"\033[K", Mnemonic::EL, 1, 0, 1},
        {"\033[1K", Mnemonic::EL, 1, 1, 1},
        {"\033[6n", Mnemonic::DSR, 6, 6, 1},
        {"\033[c", Mnemonic::DA, 1, 0, 1},
        {"\033[4h", Mnemonic::SM, 4, 4, 1},
        {"\033[4l", Mnemonic::RM, 4, 4, 1},
        {"\033[1;31m", Mnemonic::SGR, 1, 0, 1}, // the pen reads its own text
        // Private, with intermediates.
        {"\033[?2J", Mnemonic::DECSED, 2, 2, 1},
        {"\033[?K", Mnemonic::DECSEL, 1, 0, 1},
        {"\033[?25h", Mnemonic::DECSET, 25, 25, 1},
        {"\033[?25l", Mnemonic::DECRST, 25, 25, 1},
        {"\033[!p", Mnemonic::DECSTR, 1, 0, 1},
        {"\033[5 q", Mnemonic::DECSCUSR, 5, 5, 1},
        // Not ours, or malformed.
        {"\033[1;2;3;4;5T", Mnemonic::unknown, 1, 0, 1}, // highlight mouse tracking
        {"\033[>c", Mnemonic::unknown, 1, 0, 1},
        {"\033[=5u", Mnemonic::unknown, 1, 0, 1},
        {"\033[?5A", Mnemonic::unknown, 1, 0, 1},
        {"\033[1?5h", Mnemonic::unknown, 1, 0, 1}, // a marker not first
        {"\033[1 2q", Mnemonic::unknown, 1, 0, 1}, // an intermediate among the parameters
        {"\033[!!p", Mnemonic::unknown, 1, 0, 1},
        {"\033[?!p", Mnemonic::unknown, 1, 0, 1},
        {"\033[5y", Mnemonic::unknown, 1, 0, 1},
        // Screen switches as xterm reads them: none of these is DECSET.
        {"\033[?1049;.5h", Mnemonic::unknown, 1, 0, 1}, // a parameter after an intermediate
        {"\033[?1049;5.h", Mnemonic::unknown, 1, 0, 1}, // an intermediate names another function
        {"\033[1;?1049h", Mnemonic::unknown, 1, 0, 1}, // a marker not first
        {"\033[?10:49h", Mnemonic::unknown, 1, 0, 1}, // a sub-parameter in a private mode list
        {"\033[?25;1049:1l", Mnemonic::unknown, 1, 0, 1},
    };
    for (const Row& row : rows) {
        // Printed through std::string, the sequence appears with its ESC escaped; the bare pointer
        // would add its address, and the raw byte could act on the terminal showing the failure.
        SCOPED_TRACE(testing::PrintToString(std::string(row.sequence)));
        const ControlFunction fn = decoded(row.sequence);
        EXPECT_STREQ(toString(fn.op), toString(row.op));
        // The numbers in unknown and SGR rows are not compared, so the 1, 0, 1 beside "\033[1;31m"
        // says nothing about how its parameters read.
        if (fn.op == Mnemonic::unknown || fn.op == Mnemonic::SGR)
            continue;
        EXPECT_EQ(fn.count(), row.count);
        EXPECT_EQ(fn.selector(), row.selector);
        EXPECT_EQ(fn.secondCount(), row.secondCount);
    }
}

// Looks at the raw fields, where -1 marks an absent parameter before an accessor replaces it with
// a default. The rule affects only the group that has the colon: in "\033[3;4:1H" the 3 survives
// both rules, while the second parameter reads 4 under firstElement and -1 under absent.
TEST(ControlFunctionTest, SubParametersReadAsTheirFirstElementOrAsAbsent)
{
    struct SubRow {
        const char* sequence;
        SubParameters rule;
        // An empty first element is absent under either rule's reading: "\033[:5A" gives -1 with
        // firstElement and does not fall through to the 5.
        int first;
        int second;
    };
    const SubRow rows[] = {
        {"\033[5:2A", SubParameters::firstElement, 5, -1}, {"\033[5:2A", SubParameters::absent, -1, -1},
        {"\033[:5A", SubParameters::firstElement, -1, -1}, {"\033[3;4:1H", SubParameters::firstElement, 3, 4},
        {"\033[3;4:1H", SubParameters::absent, 3, -1},     {"\033[3;4H", SubParameters::absent, 3, 4},
    };
    for (const SubRow& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.sequence)));
        const ControlFunction fn = decoded(row.sequence, row.rule);
        EXPECT_EQ(fn.first, row.first);
        EXPECT_EQ(fn.second, row.second);
    }
}

TEST(ControlFunctionTest, ModeListsGiveEachGroupsFirstElement)
{
    // A sub-parameter would make the list no DECSET (see above).
    const ControlFunction fn = decoded("\033[?1;;25;01049h");
    EXPECT_EQ(fn.op, Mnemonic::DECSET);
    // The empty group counts too: 1, nothing, 25 and 01049 make four.
    EXPECT_EQ(fn.groupCount, 4u);
    std::vector<std::optional<int>> modes;
    fn.forEachParameter([&](std::optional<int> mode) { modes.push_back(mode); });
    // The empty group arrives as nullopt in its own place, which keeps it distinct from an
    // explicit 0. The leading zero of 01049 changes nothing: it reads as decimal 1049.
    EXPECT_EQ(modes, (std::vector<std::optional<int>>{1, std::nullopt, 25, 1049}));
}

// Intermediates match as a whole, not by their first byte: "(" with '0' is SCS_G0, but "((" with
// '0' is unknown. The final byte matters as much, since "#" with '8' is DECALN and with '3' is
// unknown.
TEST(ControlFunctionTest, NamesEscapes)
{
    const struct {
        const char* intermediates;
        char final;
        EscapeFunction op;
    } rows[] = {
        {"", '7', EscapeFunction::DECSC},   {"", '8', EscapeFunction::DECRC},    {"", 'D', EscapeFunction::IND},
        {"", 'E', EscapeFunction::NEL},     {"", 'M', EscapeFunction::RI},       {"", 'c', EscapeFunction::RIS},
        {"#", '8', EscapeFunction::DECALN}, {"(", '0', EscapeFunction::SCS_G0},  {")", 'B', EscapeFunction::SCS_G1},
        {"", '=', EscapeFunction::unknown}, {"#", '3', EscapeFunction::unknown}, {"((", '0', EscapeFunction::unknown},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.intermediates) + row.final);
        EXPECT_STREQ(toString(ControlFunction::decodeEscape(row.intermediates, row.final)), toString(row.op));
    }
}

} // namespace
} // namespace vantile
