/*
 * Pins down how a style number, a cell size and a visibility flag become a cursor drawing, and
 * which conditions yield a cursor presence. The result of cursorDrawing is passed on to
 * drawnOpacity and fillColor together with the blink phase, while liveCursorPresence is tested by
 * itself.
 */
#include "output/TerminalCursor.h"

#include <gtest/gtest.h>

using namespace vantile::TerminalCursor;

TEST(TerminalCursor, ShapeTable)
{
    constexpr double W = 10;
    constexpr double H = 20; // H × 0.15 = 3
    const QRectF block(0, 0, W, H);
    const QRectF underline(0, H - 3, W, 3);
    const QRectF bar(0, 0, 2, H); // W × 0.15 = 1.5, at least 2
    // Numbers outside 0 to 6, such as 7, 100 and -1, give the same blinking block as 0 and 1.
    const struct {
        int style;
        QRectF rect;
        ColorRole role;
        bool blinks;
    } cases[] = {
        {0, block, ColorRole::AccentTranslucent, true},
        {1, block, ColorRole::AccentTranslucent, true},
        {2, block, ColorRole::AccentTranslucent, false},
        {3, underline, ColorRole::Accent, true},
        {4, underline, ColorRole::Accent, false},
        {5, bar, ColorRole::Accent, true},
        {6, bar, ColorRole::Accent, false},
        {7, block, ColorRole::AccentTranslucent, true},
        {100, block, ColorRole::AccentTranslucent, true},
        {-1, block, ColorRole::AccentTranslucent, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        const CursorDrawing d = cursorDrawing(c.style, W, H, true);
        EXPECT_EQ(d.rect, c.rect);
        EXPECT_EQ(d.colorRole, c.role);
        EXPECT_EQ(d.blinks, c.blinks);
        EXPECT_TRUE(d.isVisible);
        // Steady shapes ignore the phase; blinking ones follow it.
        EXPECT_DOUBLE_EQ(drawnOpacity(d, true), 1);
        EXPECT_DOUBLE_EQ(drawnOpacity(d, false), c.blinks ? 0 : 1);
        // Invisible: fully transparent and out of the blink.
        const CursorDrawing hidden = cursorDrawing(c.style, W, H, false);
        // Hiding changes the opacity and the blinking but keeps the rectangle.
        EXPECT_EQ(hidden.rect, c.rect);
        EXPECT_FALSE(hidden.blinks);
        EXPECT_DOUBLE_EQ(drawnOpacity(hidden, true), 0);
    }
    // Thick cells: the thin shapes scale with the cell.
    EXPECT_EQ(cursorRect(3, 40, 60), QRectF(0, 51, 40, 9));
    // 40 × 0.15 = 6 exceeds the minimum of 2, so the bar's width follows the cell.
    EXPECT_EQ(cursorRect(6, 40, 60), QRectF(0, 0, 6, 60));
}

TEST(TerminalCursor, FillColourCarriesBothOpacities)
{
    const QColor accent(40, 200, 120);
    const auto block = cursorDrawing(1, 8, 16, true);
    // The alpha is the block's 0.55 times the phase's 1 or 0.
    EXPECT_NEAR(fillColor(block, accent, true).alphaF(), 0.55, 1e-4);
    // rgb() leaves the alpha out, so this compares the colour channels alone.
    EXPECT_EQ(fillColor(block, accent, true).rgb(), accent.rgb());
    EXPECT_NEAR(fillColor(block, accent, false).alphaF(), 0, 1e-4);
    // Style 4 is steady, so the off phase leaves it opaque.
    EXPECT_NEAR(fillColor(cursorDrawing(4, 8, 16, true), accent, false).alphaF(), 1, 1e-4);
    EXPECT_NEAR(fillColor(cursorDrawing(2, 8, 16, false), accent, true).alphaF(), 0, 1e-4);
}

TEST(TerminalCursor, PresenceConditions)
{
    // With the first flag set, clearing any one of the other four gives no presence. With it
    // clear, the second and fifth are still required, but a clear third flag gives a presence
    // whose first member is false, which is not the same as nullopt.
    const struct {
        CursorConditions in;
        std::optional<CursorPresence> expected;
    } cases[] = {
        {{true, true, true, true, true}, CursorPresence{true, true}},
        {{true, false, true, true, true}, std::nullopt},
        {{true, true, false, true, true}, std::nullopt},
        {{true, true, true, false, true}, std::nullopt},
        {{true, true, true, true, false}, std::nullopt},
        {{false, true, true, true, true}, CursorPresence{true, false}},
        {{false, true, true, false, true}, CursorPresence{true, false}},
        {{false, true, false, true, true}, CursorPresence{false, false}},
        {{false, false, true, true, true}, std::nullopt},
        {{false, true, true, true, false}, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(liveCursorPresence(cases[i].in), cases[i].expected) << "case " << i;
}
