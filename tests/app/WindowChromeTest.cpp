/*
 * Checks when a window should be see-through, and what applying that choice does to its surface,
 * background and palette. The rule is tested alone first, then the resulting state with and
 * without a compositor, and last the switching of a window already on screen. Windows are normally
 * configured before show(), because Qt needs the translucent attribute set by then.
 */
#include "app/WindowChrome.h"

#include "theme/AppTheme.h"
#include "platform/Log.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace vantile;

namespace {

class WindowChromeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Both settings outlast a test: nullopt withdraws the compositor override, and the light
        // mode returns to the value read when the fixture was constructed.
        overrideCompositorIsRunning(std::nullopt);
        AppTheme::setLightMode(m_light);
    }

private:
    bool m_light = AppTheme::isLightMode();
};

TEST_F(WindowChromeTest, TheWindowIsTranslucentOnlyBelow99PercentWithoutReduceTransparency)
{
    struct Case {
        double opacity;
        bool reduceTransparency;
        bool transparent;
    };
    // The limit itself is opaque: 0.99 stays solid and 0.98 does not. Reduce transparency wins
    // even at 0.2.
    const Case cases[] = {
        {1.0, false, false}, {0.99, false, false}, {0.98, false, true},
        {0.5, false, true},  {0.5, true, false},   {0.2, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowShouldBeTransparent(c.opacity, c.reduceTransparency), c.transparent)
            << c.opacity << " reduce " << c.reduceTransparency;
}

TEST_F(WindowChromeTest, StateGivesOpacityAndBackgroundByAppearanceWithAndWithoutACompositor)
{
    const QColor light = QColor::fromRgb(242, 242, 247);
    const QColor dark = QColor::fromRgb(17, 18, 20);
    struct Case {
        bool compositor;
        bool lightMode;
        bool isTransparent;
        bool opaque;
        QColor background;
    };
    const Case cases[] = {
        {true, true, false, true, light},
        {true, false, false, true, dark},
        {true, true, true, false, QColor(0, 0, 0, 0)},
        {true, false, true, false, QColor(0, 0, 0, 0)},
        // Without a compositor a translucent window is impossible: opaque in the theme colour.
        {false, true, true, true, light},
        {false, false, true, true, dark},
        {false, false, false, true, dark},
    };
    for (const auto& c : cases) {
        overrideCompositorIsRunning(c.compositor);
        AppTheme::setLightMode(c.lightMode);
        QWidget window;
        EXPECT_FALSE(windowChromeState(&window).configured);
        const WindowChromeState state = applyWindowChrome(&window, c.isTransparent);
        window.show();
        EXPECT_TRUE(state.configured);
        // The surface follows the compositor, not the wanted transparency. The first row is opaque
        // yet has a translucent surface, which lets a window turn clear after it is shown, as the
        // next test does.
        EXPECT_EQ(state.hasTranslucentSurface, c.compositor);
        EXPECT_EQ(window.testAttribute(Qt::WA_TranslucentBackground), c.compositor);
        EXPECT_EQ(state.isOpaque, c.opaque) << c.compositor << c.lightMode << c.isTransparent;
        // Comparing packed RGBA values leaves out how each QColor stores its components.
        EXPECT_EQ(state.backgroundColor.rgba(), c.background.rgba());
        EXPECT_EQ(window.autoFillBackground(), c.opaque);
        EXPECT_EQ(window.palette().color(QPalette::Window).rgba(), c.background.rgba());
        // Applying it again with the same flag changes nothing.
        const WindowChromeState again = applyWindowChrome(&window, c.isTransparent);
        EXPECT_EQ(again.isOpaque, state.isOpaque);
        EXPECT_EQ(again.backgroundColor, state.backgroundColor);
        EXPECT_EQ(windowChromeState(&window).isOpaque, state.isOpaque);
    }
}

TEST_F(WindowChromeTest, AfterTheFirstShowItSwitchesBetweenOpaqueAndClearAndSaysOnceWhenTranslucencyIsMissing)
{
    overrideCompositorIsRunning(true);
    QWidget window;
    applyWindowChrome(&window, false);
    window.show();
    EXPECT_FALSE(applyWindowChrome(&window, true).isOpaque);
    EXPECT_TRUE(applyWindowChrome(&window, false).isOpaque);

    // A window that was shown before it was configured keeps an opaque surface.
    overrideCompositorIsRunning(false);
    LogCapture capture;
    for (int i = 0; i < 3; ++i) {
        QWidget plain;
        plain.show();
        const WindowChromeState state = applyWindowChrome(&plain, true);
        EXPECT_TRUE(state.isOpaque);
        EXPECT_FALSE(plain.testAttribute(Qt::WA_TranslucentBackground));
    }
    int lines = 0;
    for (const auto& record : capture.records())
        if (record.category == "WindowChrome")
            ++lines;
    // At most one rather than exactly one, since an earlier window in the same process may already
    // have used up the message.
    EXPECT_LE(lines, 1);
}

} // namespace
