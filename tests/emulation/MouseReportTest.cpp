/*
 * Pins the exact bytes mouseReportString gives for presses, releases and motion, in both the SGR
 * and the X10 form. One table holds the arguments and the expected string of each case, and a
 * single loop compares them.
 */
#include "emulation/MouseReport.h"

#include <gtest/gtest.h>

#include <string>

namespace vantile {
namespace {

// The arguments already include the added 32 and must lie in 0 to 255: the casts keep one byte
// each, so 255 becomes 0xFF even where char is signed.
std::string x10(int first, int second, int third)
{
    return std::string("\033[M") + static_cast<char>(first) + static_cast<char>(second) + static_cast<char>(third);
}

TEST(MouseReportTest, ExactBytesOfEachForm)
{
    struct Case {
        int button;
        bool pressed;
        int col;
        int row;
        bool motion;
        bool sgr;
        std::string bytes;
    };
    // Motion adds 32 to the button: X10 button 0 gives 0 + 32 + 32 = 64. An X10 release reads as
    // button 3, so 35, with or without motion. X10 coordinates are held to 1 through 223, so 300
    // gives 255 and -3 gives 33; button 250 stops at 255 too.
    const Case cases[] = {
        // SGR: coordinates unlimited, a release keeps its button.
        {0, true, 1, 1, false, true, "\033[<0;1;1M"},
        {0, false, 1, 1, false, true, "\033[<0;1;1m"},
        {2, false, 95, 96, false, true, "\033[<2;95;96m"},
        {0, true, 223, 224, true, true, "\033[<32;223;224M"},
        {3, true, 300, 1000, true, true, "\033[<35;300;1000M"},
        {64, true, 10, 5, false, true, "\033[<64;10;5M"},
        {65, true, 10, 5, false, true, "\033[<65;10;5M"},
        // X10: one raw byte per value, value + 32, never UTF-8.
        {0, true, 1, 1, false, false, x10(32, 33, 33)},
        {2, true, 94, 95, false, false, x10(34, 126, 127)},
        {1, true, 96, 97, false, false, x10(33, 128, 129)},
        {0, true, 223, 223, false, false, x10(32, 255, 255)},
        {0, true, 224, 5000, false, false, x10(32, 255, 255)},
        {0, false, 300, 0, false, false, x10(35, 255, 33)},
        {2, false, 10, 10, true, false, x10(35, 42, 42)},
        {3, true, 10, 10, true, false, x10(67, 42, 42)},
        {0, true, 10, 10, true, false, x10(64, 42, 42)},
        {64, true, 10, -3, false, false, x10(96, 42, 33)},
        {65, true, 10, 10, false, false, x10(97, 42, 42)},
        {250, true, 1, 1, false, false, x10(255, 33, 33)},
    };
    for (const Case& c : cases) {
        const std::string got = MouseReport::mouseReportString(c.button, c.pressed, c.col, c.row, c.motion, c.sgr);
        // EXPECT_EQ carries on after a failure, so the message spells out which row failed.
        EXPECT_EQ(got, c.bytes) << c.button << (c.pressed ? " press " : " release ") << c.col << "," << c.row
                                << (c.motion ? " motion" : "") << (c.sgr ? " sgr" : " x10");
    }
    // The X10 form is always six bytes, whatever the values.
    EXPECT_EQ(MouseReport::mouseReportString(0, true, 223, 223, false, false).size(), 6u);
}

} // namespace
} // namespace vantile
