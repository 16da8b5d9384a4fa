/*
 * Runs terminal output through the character-set translator and checks that letters turn into
 * drawing glyphs only in plain text, while escape sequences come out byte for byte. One table is
 * replayed with a new translator for each way of cutting the output in two, so the designation and
 * shift state has to survive from one call to the next. A second test covers text that needs no
 * translation, where the caller's own bytes are returned.
 */
#include "emulation/CharsetTranslator.h"

#include <gtest/gtest.h>

#include <string>

namespace vantile {
namespace {

// The text the normal screen's models read after the designated sets are
// applied, fed whole and split at every byte: a designation or a sequence
// cut by the end of a read reads as it does whole.
TEST(CharsetTranslatorTest, LineDrawingAppliesToPlainTextOnly)
{
    // In the SO row the first q stays q, since G1 is still ASCII; ESC ) 0 then changes G1 while it
    // is in use, so the next q is a line, and SI returns to G0 and a plain q.
    const struct {
        const char* name;
        const char* output;
        const char* shown;
    } rows[] = {
        {"nothing designated", "lqqk \x1b[1mx\x1b[m", "lqqk \x1b[1mx\x1b[m"},
        {"G0 line drawing and back", "\x1b(0lqqk\x1b(B lqqk", "\x1b(0┌──┐\x1b(B lqqk"},
        {"a box", "\x1b(0x  x\r\nmqqj\x1b(B", "\x1b(0│  │\r\n└──┘\x1b(B"},
        {"G1 shifted out and in", "\x1b)0a\x0eqx\x0fq", "\x1b)0a\x0e─│\x0fq"},
        {"SO with G1 still ASCII", "\x0eq\x1b)0q\x0fq", "\x0eq\x1b)0─\x0fq"},
        {"sequences keep their bytes", "\x1b(0q\x1b[1;31mq\x1b[2Kq\x1b]0;lqk\x07q\x1b]2;x\x1b\\q",
         "\x1b(0─\x1b[1;31m─\x1b[2K─\x1b]0;lqk\x07─\x1b]2;x\x1b\\─"},
        {"a control inside a sequence", "\x1b(0\x1b[1\rmq", "\x1b(0\x1b[1\rm─"},
        {"CAN ends a sequence", "\x1b(0\x1b[1\x18q", "\x1b(0\x1b[1\x18─"},
        {"UK pound", "\x1b(A#3\x1b(B#", "\x1b(A£3\x1b(B#"},
        {"below 0x5F and past ASCII unchanged", "\x1b(0AZ^ é", "\x1b(0AZ^ é"},
        {"the whole range", "\x1b(0_`abcdefghijklmnopqrstuvwxyz{|}~",
         "\x1b(0\u00a0◆▒␉␌␍␊°±␤␋┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥π≠£·"},
        {"reset", "\x1b(0q\x1b" "cq", "\x1b(0─\x1b" "cq"},
        {"ESC ESC", "\x1b(0\x1b\x1b(Bq", "\x1b(0\x1b\x1b(Bq"},
        {"an unknown set is ASCII", "\x1b(0q\x1b(%5q", "\x1b(0─\x1b(%5q"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string_view output = row.output;
        // The bound is inclusive: the first and last rounds pair the whole output with an empty
        // read. Cuts also fall between the two bytes of é, which must still come out intact.
        for (std::size_t cut = 0; cut <= output.size(); ++cut) {
            CharsetTranslator translator;
            std::string buffer;
            std::string shown(translator.translate(output.substr(0, cut), buffer));
            // The first result was copied into a string above, so this call can reuse the same
            // buffer without disturbing it.
            shown += translator.translate(output.substr(cut), buffer);
            EXPECT_EQ(shown, row.shown) << "cut at " << cut;
        }
    }
}

TEST(CharsetTranslatorTest, AsciiTextIsHandedBackAsItIs)
{
    CharsetTranslator translator;
    std::string buffer;
    const std::string_view text = "plain \x1b[1mtext\x1b[m\r\n";
    // Comparing pointers, not characters, proves that the result is a view of the input and not a
    // copy in the buffer.
    EXPECT_EQ(translator.translate(text, buffer).data(), text.data());
    EXPECT_FALSE(translator.isShifted());
    translator.translate("\x1b(0", buffer);
    EXPECT_TRUE(translator.isShifted());
}

} // namespace
} // namespace vantile
