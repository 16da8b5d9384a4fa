/*
 * Checks where SystemAppearance gets its answers: from environment variables when they are set,
 * otherwise from the application palette. Both are state of the whole process, so each test has to
 * undo its changes.
 */
#include "platform/qt/SystemAppearance.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

using namespace vantile;

namespace {
// Sets a variable for the length of a scope. The destructor unsets it rather than restoring an
// earlier value, and the name is kept as a bare pointer, so it must outlive the object; string
// literals do.
struct ScopedEnv {
    ScopedEnv(const char* name, const char* value)
        : m_name(name)
    {
        qputenv(name, value);
    }
    ~ScopedEnv() { qunsetenv(m_name); }
    const char* m_name;
};
} // namespace

TEST(SystemAppearanceTest, EnvironmentOverridesAppearanceAndAccessibility)
{
    {
        ScopedEnv env("VANTILE_APPEARANCE", "light");
        EXPECT_TRUE(SystemAppearance::isLight());
    }
    {
        // The capital letter shows that the value is matched without regard to case.
        ScopedEnv env("VANTILE_APPEARANCE", "Dark");
        EXPECT_FALSE(SystemAppearance::isLight());
    }
    // Holds only if none of the accessibility variables is set in the environment the tests are
    // started from.
    EXPECT_EQ(SystemAppearance::accessibility(), AccessibilityEnvironment::Snapshot{});
    ScopedEnv motion("VANTILE_REDUCE_MOTION", "1");
    ScopedEnv contrast("VANTILE_HIGH_CONTRAST", "yes");
    // "no" is read as off, so being set is not enough to turn an option on.
    ScopedEnv bold("VANTILE_BOLD_TEXT", "no");
    const auto snapshot = SystemAppearance::accessibility();
    EXPECT_TRUE(snapshot.reduceMotion);
    EXPECT_FALSE(snapshot.reduceTransparency);
    EXPECT_EQ(snapshot.legibilityWeight, LegibilityWeight::Regular);
    EXPECT_EQ(snapshot.colorSchemeContrast, ColorSchemeContrast::Increased);
}

TEST(SystemAppearanceTest, OurOwnPaletteIsNotTakenForTheDesktops)
{
    const QPalette desktop = QGuiApplication::palette();
    QPalette light = desktop;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    QPalette dark = desktop;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));

    // A light desktop: our dark palette in force leaves the appearance light.
    QGuiApplication::setPalette(light);
    // From here the palette in force has a dark window colour, yet the answer must still come from
    // the light palette that was there before.
    SystemAppearance::installApplicationPalette(dark);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), QColor(30, 30, 30));
    EXPECT_TRUE(SystemAppearance::isLight());
    // Installed again (the accent changed), still the desktop's.
    SystemAppearance::installApplicationPalette(light);
    SystemAppearance::installApplicationPalette(dark);
    EXPECT_TRUE(SystemAppearance::isLight());

    // A palette someone else sets is the desktop's again.
    QGuiApplication::setPalette(dark);
    QPalette other = dark;
    // The changed text colour makes this palette differ from the installed one although the window
    // colour is the same dark grey.
    other.setColor(QPalette::Text, Qt::white);
    QGuiApplication::setPalette(other);
    EXPECT_FALSE(SystemAppearance::isLight());
    // Later tests in the process would otherwise inherit the dark palette.
    QGuiApplication::setPalette(desktop);
}
