/*
 * Checks how fitText squeezes a line of dot-separated items into a width: it first scales the font
 * down, to no less than 0.7 of its size, and then drops items from the end and adds an ellipsis.
 * The table walks through widths from ample to scant, and a last call takes a very narrow one.
 */
#include "widgets/ShrinkingLabel.h"

#include "platform/qt/Fonts.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace vantile;

namespace {

TEST(ShrinkingLabel, ShrinksToItsSmallestScaleThenCutsWholeItems)
{
    const QFont font = Fonts::system(9);
    const QString text = QStringLiteral("12 words · 80 chars · 3 lines");
    const qreal full = QFontMetricsF(font).horizontalAdvance(text);
    const struct {
        const char* what;
        qreal width;
        const char* shown;
        // 9 points times 0.7 is 6.3, so a width of 0.6 of the full length is past shrinking and
        // costs an item.
        double smallestPoints, largestPoints;
    } cases[] = {
        {"room enough", full + 1, "12 words · 80 chars · 3 lines", 9, 9},
        {"a little short: smaller", full * 0.85, "12 words · 80 chars · 3 lines", 6.3, 8.7},
        {"too short: the last item goes", full * 0.6, "12 words · 80 chars…", 6.3, 6.3},
        {"shorter: one item left", full * 0.35, "12 words…", 6.3, 6.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FittedText fitted = fitText(text, font, c.width, 0.7, QStringLiteral(" · "));
        EXPECT_EQ(fitted.text, QString::fromUtf8(c.shown));
        EXPECT_GE(Fonts::points(fitted.font), c.smallestPoints - 0.05);
        EXPECT_LE(Fonts::points(fitted.font), c.largestPoints + 0.05);
        EXPECT_LE(QFontMetricsF(fitted.font).horizontalAdvance(fitted.text), c.width);
    }
    const FittedText tail = fitText(text, font, 20, 0.7, QStringLiteral(" · "));
    EXPECT_TRUE(tail.text.endsWith(QStringLiteral("…")));
    EXPECT_LE(QFontMetricsF(tail.font).horizontalAdvance(tail.text), 20);
}

} // namespace
