/*
 * Runs the application delegate against a real window and a store launched without shells. One
 * test follows the order of a launch, checking what a quit does before and after the window's
 * first showing. The other switches the appearance back and forth and measures rendered pixels of
 * the menu bar and a menu, then checks the accent in the palette. The second changes state shared
 * by the whole process and puts it back at its end.
 */
#include "app/AppDelegate.h"
#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantile;
using namespace vantile::test;

namespace {

class AppDelegateTest : public AppStateTest {
protected:
    ScopedXdgHome m_xdg;
};

TEST_F(AppDelegateTest, TheWindowsFirstShowingHandsOverTheStoreAndCompletesTheLaunch)
{
    const auto state = launchWithoutShells();
    AppDelegate delegate;
    delegate.willFinishLaunching();
    EXPECT_FALSE(QApplication::windowIcon().pixmap(64).isNull()) << "our own icon from the resources";
    ASSERT_NE(delegate.keyMonitor(), nullptr);

    int terminated = 0;
    // Counts terminations instead of ending the test process; both quits below reach it, hence 1
    // and then 2.
    delegate.quitController().setTerminateHandler([&] { ++terminated; });
    QMainWindow window;
    delegate.attachMainWindow(window, state);

    // Before the first showing a quit ends at once, without saving.
    EXPECT_EQ(delegate.quitController().requestQuit(), QuitController::Reply::TerminateNow);
    EXPECT_FALSE(state->didSaveSessionThisQuit());
    EXPECT_EQ(terminated, 1);

    window.show();
    // Nothing may run the event loop between show() and this check; the wait below is what gives
    // the deferred step its turn.
    EXPECT_FALSE(state->didCompleteLaunch()) << "on the next turn";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(state->didCompleteLaunch());

    // Now the quit flow works on the store: no shells, so it saves and ends.
    EXPECT_EQ(delegate.quitController().requestQuit(), QuitController::Reply::TerminateNow);
    EXPECT_TRUE(state->didSaveSessionThisQuit());
    EXPECT_EQ(terminated, 2);
}

// The lightest and darkest pixel of what a widget shows.
std::pair<double, double> lightnessRange(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    // The extremes start swapped so that the first pixel replaces both. An empty image returns {1,
    // 0}, which fails the text checks below instead of passing them.
    double lightest = 0;
    double darkest = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double l = double(image.pixelColor(x, y).lightnessF());
            lightest = std::max(lightest, l);
            darkest = std::min(darkest, l);
        }
    return {darkest, lightest};
}

TEST_F(AppDelegateTest, MenusFollowTheAppearanceAndTheAccent)
{
    const QPalette desktop = QApplication::palette();
    // Set before the launch, so the delegate starts out in the dark appearance.
    qputenv("VANTILE_APPEARANCE", "dark");
    const auto state = launchWithoutShells();
    AppDelegate delegate;
    delegate.willFinishLaunching();

    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("New Tab"));
    window.menuBar()->addMenu(QStringLiteral("Terminal"));
    window.resize(400, 200);
    delegate.attachMainWindow(window, state);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Look {
        const char* appearance;
        bool light;
    };
    // Going back to dark at the end catches colours left over from the light round.
    for (const Look look : {Look{"dark", false}, Look{"light", true}, Look{"dark", false}}) {
        SCOPED_TRACE(look.appearance);
        qputenv("VANTILE_APPEARANCE", look.appearance);
        // Changing the environment variable signals nothing by itself, so the notifier is told to
        // look again.
        AppearanceNotifier::shared().refreshAppearance();
        // The window paints its own background, as the window chrome does
        // (near-black in the dark).
        QPalette windowPalette = window.palette();
        // A role set explicitly on a widget no longer follows the application's palette, so it has
        // to be set anew each round.
        windowPalette.setColor(QPalette::Window, toQColor(AppTheme::windowBackground()));
        window.setPalette(windowPalette);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightnessF() > 0.5, look.light);
        for (QWidget* part : std::initializer_list<QWidget*>{window.menuBar(), file}) {
            SCOPED_TRACE(part->metaObject()->className());
            // The menu is never opened, so no showing has polished it with the style yet.
            part->ensurePolished();
            // Inside the menu's frame, left of any text.
            const QColor background = part->grab().toImage().pixelColor(4, part->height() / 2);
            const auto [darkest, lightest] = lightnessRange(part);
            // Titles and items read clearly on their background.
            if (look.light) {
                // Together the two bounds keep background and text at least 0.5 apart in
                // lightness; the dark case below asks for 0.55.
                EXPECT_GT(background.lightnessF(), 0.8);
                EXPECT_LT(darkest, 0.3);
            } else {
                EXPECT_LT(background.lightnessF(), 0.25);
                EXPECT_GT(lightest, 0.8);
            }
        }
    }
    state->appearance().setAccentPreset(ThemePreset::indigo);
    // Checked with no event loop in between, so the accent must reach the palette within the
    // setter's call.
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), toQColor(accent(ThemePreset::indigo)));

    window.hide();
    // The variable, the palette and the light mode belong to the process, and tests that run later
    // would inherit them.
    qunsetenv("VANTILE_APPEARANCE");
    QApplication::setPalette(desktop);
    AppTheme::setLightMode(false);
}

} // namespace
