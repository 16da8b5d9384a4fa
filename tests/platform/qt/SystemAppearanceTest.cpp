#include "platform/qt/SystemAppearance.h"

#include <QByteArray>
#include <gtest/gtest.h>

using namespace vantile;

namespace {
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
        ScopedEnv env("VANTILE_APPEARANCE", "Dark");
        EXPECT_FALSE(SystemAppearance::isLight());
    }
    EXPECT_EQ(SystemAppearance::accessibility(), AccessibilityEnvironment::Snapshot{});
    ScopedEnv motion("VANTILE_REDUCE_MOTION", "1");
    ScopedEnv contrast("VANTILE_HIGH_CONTRAST", "yes");
    ScopedEnv bold("VANTILE_BOLD_TEXT", "no");
    const auto snapshot = SystemAppearance::accessibility();
    EXPECT_TRUE(snapshot.reduceMotion);
    EXPECT_FALSE(snapshot.reduceTransparency);
    EXPECT_EQ(snapshot.legibilityWeight, LegibilityWeight::Regular);
    EXPECT_EQ(snapshot.colorSchemeContrast, ColorSchemeContrast::Increased);
}
