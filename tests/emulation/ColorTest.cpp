/*
 * Checks the conversion of colours to and from six-digit hex text, and the arithmetic of opacity.
 * Reading is lenient and falls back to white, so white can mean either a real value or unreadable
 * text; writing instead returns no value when a component is not finite. The round-trip test joins
 * the two directions over the whole range of a byte.
 */
#include "emulation/Color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace vantile {
namespace {

TEST(ColorTest, FromHexParsesOrGivesWhite)
{
    struct Row {
        const char* text;
        Color expected;
    };
    // A sign takes one of the six places and the rest is read as a number: +FFFFF is 0x0FFFFF,
    // hence 15, 255, 255. Minus zero is still zero and gives black, but -00001 is negative and
    // gives white. A # is dropped wherever it stands, even in the middle, before the length is
    // judged.
    const Row rows[] = {
        {" #1a2B3c\n", Color::rgb8(26, 43, 60)},
        {"abcdef", Color::rgb8(171, 205, 239)},
        {"##123456", Color::rgb8(18, 52, 86)},
        {"12#3456", Color::rgb8(18, 52, 86)},
        {"\t123456#\r\n", Color::rgb8(18, 52, 86)},
        // Unicode white space and line separators are trimmed too.
        {"\u00a0#abcdef\u2028", Color::rgb8(171, 205, 239)},
        {"+FFFFF", Color::rgb8(15, 255, 255)},
        {"-00000", Color::black()},
        {"-00001", Color::white()},
        {"++FFFF", Color::white()},
        {"+-FFFF", Color::white()},
        {"12345", Color::white()},
        {"1234567", Color::white()},
        {"12345G", Color::white()},
        {"0x1234", Color::white()},
        {"12 456", Color::white()},
        {"", Color::white()},
        {"#", Color::white()},
        {"\xef\xbc\xa1\xef\xbc\xa2", Color::white()}, // full-width letters
        {"12345\xcc\x81", Color::white()}, // a combining mark
        // An overlong encoding of a space is no space.
        {"\xc0\xa0"
         "123456",
         Color::white()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Color::fromHex(row.text), row.expected) << '"' << row.text << '"';
}

TEST(ColorTest, ToHexRoundsClampsAndDropsOpacity)
{
    // A finite value, however large, is clamped, so 1e30 becomes FF; NaN and infinity give no text
    // at all, even when the other two components are fine.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Row {
        Color color;
        std::optional<std::string> expected;
    };
    const Row rows[] = {
        {Color::rgb8(26, 43, 60), "#1A2B3C"},     {Color{0.5f, 0.5f, 0.5f, 1}, "#808080"}, // 127.5 rounds up
        {Color{-0.2f, 1.5f, 0.0f, 1}, "#00FF00"}, {Color{1, 0, 0, 0.3f}, "#FF0000"},
        {Color{1e30f, -1e30f, 0, 1}, "#FF0000"},  {Color{nan, 0, 0, 1}, std::nullopt},
        {Color{0, inf, 0, 1}, std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.color.toHex(), row.expected) << row.color.red << ',' << row.color.green << ',' << row.color.blue;
}

TEST(ColorTest, EveryComponentValueSurvivesAHexRoundTrip)
{
    // The three components move differently, so swapped channels would show: v = 10 gives #0AF505.
    // The buffer's eight bytes are just enough for the #, six digits and the terminating null.
    for (int v = 0; v < 256; ++v) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", v, 255 - v, v / 2);
        EXPECT_EQ(Color::fromHex(text).toHex(), std::string(text));
    }
}

TEST(ColorTest, OpacityMultiplies)
{
    EXPECT_FLOAT_EQ(Color::white().withOpacity(0.6f).alpha, 0.6f);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. Opacity scales the alpha already there: 0.5 times 0.6 is 0.3.
    EXPECT_FLOAT_EQ((Color{0, 0, 0, 0.5f}.withOpacity(0.6f).alpha), 0.3f);
}

} // namespace
} // namespace vantile
