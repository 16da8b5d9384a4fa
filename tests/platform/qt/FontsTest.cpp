/*
 * Checks that fonts are built with the requested size, weight and design. Some checks read back
 * the QFont that was asked for, others the font Qt really matched through QFontInfo and
 * QFontMetricsF. The latter depend on the fonts installed, which is why they allow wider
 * tolerances.
 */
#include "platform/qt/Fonts.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace vantile {
namespace {

TEST(Fonts, SizesArePointsAsDeviceIndependentPixels)
{
    for (double size : {7.0, 9.0, 11.5, 13.0, 28.0}) {
        SCOPED_TRACE(size);
        const QFont font = Fonts::system(size);
        EXPECT_NEAR(Fonts::points(font), size, 1e-6);
        // The matched font may have a whole pixel size, so 11.5 may come back as 11 or 12 and
        // still pass.
        EXPECT_NEAR(QFontInfo(font).pixelSize(), size, 1.0);
        EXPECT_NEAR(Fonts::points(Fonts::system(size, FontWeight::Bold, FontDesign::Monospaced)), size, 1e-6);
    }
    // Twice the size draws about twice as tall.
    const double small = QFontMetricsF(Fonts::system(10)).height();
    const double large = QFontMetricsF(Fonts::system(20)).height();
    EXPECT_NEAR(large / small, 2.0, 0.3);
}

TEST(Fonts, WeightsMapInOrderFromUltralightToBlack)
{
    // The pairs follow the names, not Qt's numbers: UltraLight gets ExtraLight (200) while Thin
    // gets Thin (100).
    const struct {
        FontWeight weight;
        QFont::Weight qt;
    } cases[] = {
        {FontWeight::UltraLight, QFont::ExtraLight},
        {FontWeight::Thin, QFont::Thin},
        {FontWeight::Light, QFont::Light},
        {FontWeight::Regular, QFont::Normal},
        {FontWeight::Medium, QFont::Medium},
        {FontWeight::Semibold, QFont::DemiBold},
        {FontWeight::Bold, QFont::Bold},
        {FontWeight::Heavy, QFont::ExtraBold},
        {FontWeight::Black, QFont::Black},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Fonts::qtWeight(c.weight), c.qt);
        EXPECT_EQ(Fonts::system(12, c.weight).weight(), c.qt);
    }
}

TEST(Fonts, MonospacedDesignIsTheTerminalsFamilyAndFixedPitch)
{
    const QFont mono = Fonts::system(12, FontWeight::Regular, FontDesign::Monospaced);
    EXPECT_EQ(mono.family(), Fonts::monospacedFamily());
    EXPECT_TRUE(QFontInfo(mono).fixedPitch());
    const QFontMetricsF metrics(mono);
    // The narrowest and widest letters must advance equally, which holds only if the matched font
    // has a fixed pitch.
    EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("iiii")),
                     metrics.horizontalAdvance(QStringLiteral("MMMM")));
}

TEST(Fonts, SizesThatAreNoSizeStillGiveAFont)
{
    // Zero, negative and NaN sizes must all resolve to something drawable.
    for (double size : {0.0, -3.0, std::nan("")})
        EXPECT_GT(QFontInfo(Fonts::system(size)).pixelSize(), 0);
}

} // namespace
} // namespace vantile
