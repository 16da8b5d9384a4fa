#include "emulation/OutputControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantile;

namespace {

// What the reads hand on, joined, and what is still held after the last.
struct Handed {
    std::string text;
    std::string held;
};

Handed apply(const std::vector<std::string>& reads)
{
    OutputControls hoist;
    Handed out;
    for (std::string read : reads) {
        hoist.apply(read);
        out.text += read;
    }
    out.held = hoist.held();
    return out;
}

} // namespace

TEST(OutputControlsTest, ControlsGoAheadOfTheirSequenceInOrder)
{
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"a line feed", "ab\x1b[2\n;5HX", "ab\n\x1b[2;5HX"},
        {"vertical tabs and form feeds, read as line feeds", "a\vb\f\x1b[1\v2H", "a\nb\n\n\x1b[12H"},
        {"several controls, in order", "\x1b[1\r;\n2\bH", "\r\n\b\x1b[1;2H"},
        {"in an intermediate", "\x1b[1 \tq", "\t\x1b[1 q"},
        {"in a sequence CAN cancels", "\x1b[3\n\x18x", "\n\x1b[3\x18x"},
        {"in a sequence a new ESC cuts short", "\x1b[3\n\x1b[m", "\n\x1b[3\x1b[m"},
        {"each of two sequences", "\x1b[\n1m\x1b[2\rJ", "\n\x1b[1m\r\x1b[2J"},
        // Left as they are: no control inside, or no control sequence.
        {"plain sequences", "a\x1b[1;31mb\x1b[m\r\n", "a\x1b[1;31mb\x1b[m\r\n"},
        {"a string's line feed", "\x1b]0;a\nb\x07", "\x1b]0;a\nb\x07"},
        {"an escape that is no control sequence", "\x1b(\n0", "\x1b(\n0"},
        {"a sequence spoilt by DEL", "\x1b[1\n\x7fm", "\x1b[1\n\x7fm"},
        {"a sequence spoilt by a scalar past ASCII", "\x1b[1\n\xc3\xa9m", "\x1b[1\n\xc3\xa9m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Handed handed = apply({c.in});
        EXPECT_EQ(handed.text, c.out);
        EXPECT_EQ(handed.held, "");
    }
}

// A read that ends inside a control sequence, or on an ESC that may begin
// one, hands on what comes before it; the rest waits for the next read.
TEST(OutputControlsTest, ASequenceTheReadCutsShortWaitsForItsRest)
{
    OutputControls hoist;
    std::string read = "ab\x1b[3";
    hoist.apply(read);
    EXPECT_EQ(read, "ab");
    EXPECT_EQ(hoist.held(), "\x1b[3");
    read = "\n4Hc\x1b";
    hoist.apply(read);
    EXPECT_EQ(read, "\n\x1b[34Hc");
    EXPECT_EQ(hoist.held(), "\x1b");
    read = "]0;t\x07";
    hoist.apply(read);
    EXPECT_EQ(read, "\x1b]0;t\x07");
    EXPECT_EQ(hoist.held(), "");

    // Past the bound, a sequence no program writes goes on as it stands.
    const std::string endless = "\x1b[" + std::string(OutputControls::kLongestHeld, '1');
    read = endless;
    hoist.apply(read);
    EXPECT_EQ(read, endless);
    EXPECT_EQ(hoist.held(), "");
}

// However the reads cut a stream, the text handed on is the same.
TEST(OutputControlsTest, EveryCutHandsOnTheSame)
{
    const std::string stream = "one\x1b[1\r\n;2Htwo\x1b[\v3\x1b[m\x1b]2;x\n\x07\x1b[\t1C\x1b";
    const Handed whole = apply({stream});
    for (std::size_t at = 0; at <= stream.size(); ++at) {
        for (std::size_t second = at; second <= stream.size(); ++second) {
            SCOPED_TRACE("cut at " + std::to_string(at) + " and " + std::to_string(second));
            const Handed cut = apply({stream.substr(0, at), stream.substr(at, second - at), stream.substr(second)});
            ASSERT_EQ(cut.text, whole.text);
            ASSERT_EQ(cut.held, whole.held);
        }
    }
}
