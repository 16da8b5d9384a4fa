/*
 * Checks the preset names, their colours and symbols, and the active tab background that is picked
 * from the current appearance and contrast. The names and colour pairs are pure lookups, while
 * activeTabBg reads the process-wide theme state. There is no fixture here, so a test that changes
 * that state restores it in its last lines.
 */
#include "theme/ThemePreset.h"

#include "theme/AppTheme.h"
#include "platform/AccessibilityEnvironment.h"

#include <gtest/gtest.h>

#include <iterator>

namespace vantile {
namespace {

TEST(ThemePresetTest, RawStringsRoundTripInCaseOrder)
{
    const char* names[] = {"green", "blue", "purple", "amber", "pink", "teal", "red", "orange", "mint", "indigo"};
    // Has to be fatal: the loop indexes names by the preset count and would run past the array if
    // a preset were added without its name.
    ASSERT_EQ(kAllThemePresets.size(), std::size(names));
    for (std::size_t i = 0; i < kAllThemePresets.size(); ++i) {
        EXPECT_EQ(toString(kAllThemePresets[i]), names[i]);
        EXPECT_EQ(themePresetFromString(names[i]), kAllThemePresets[i]);
    }
    // Matching is exact: other case, a trailing space or an empty string gives no preset, not a
    // default one.
    for (const char* other : {"Green", "", "green ", "GREEN", "violet"})
        EXPECT_EQ(themePresetFromString(other), std::nullopt) << other;
}

TEST(ThemePresetTest, ColoursAndSymbols)
{
    EXPECT_EQ(accent(ThemePreset::green).toHex(), "#34C759");
    EXPECT_EQ(accent(ThemePreset::indigo).toHex(), "#6C5CE7");
    EXPECT_EQ(iconName(ThemePreset::mint), "arrow.up.heart.fill");
    // mint shares only its light header background with green.
    EXPECT_EQ(lightActiveTabBg(ThemePreset::mint), lightActiveTabBg(ThemePreset::green));
    EXPECT_NE(darkActiveTabBg(ThemePreset::mint), darkActiveTabBg(ThemePreset::green));
}

TEST(ThemePresetTest, ActiveTabBackgroundFollowsTheAppearance)
{
    // Relies on the dark appearance being in force on entry, which holds only while every earlier
    // test restores it.
    EXPECT_EQ(activeTabBg(ThemePreset::blue).toHex(), "#1A2530");
    AppTheme::setLightMode(true);
    EXPECT_EQ(activeTabBg(ThemePreset::blue).toHex(), "#E3F2FD");
    AppTheme::setLightMode(false);
}

// The pale header needs both light mode and standard contrast. Increased contrast in light mode
// gives the dark header, #182E25 for mint.
TEST(ThemePresetTest, OnlyTheStandardLightAppearanceGetsThePaleHeader)
{
    struct Row {
        bool light;
        ColorSchemeContrast contrast;
        const char* mint;
        const char* green;
    };
    const Row rows[] = {
        {true, ColorSchemeContrast::Standard, "#E8F5E9", "#E8F5E9"},
        {false, ColorSchemeContrast::Standard, "#182E25", "#1A2E1F"},
        {true, ColorSchemeContrast::Increased, "#182E25", "#1A2E1F"},
        {false, ColorSchemeContrast::Increased, "#182E25", "#1A2E1F"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.light ? "light" : "dark")
                     + (row.contrast == ColorSchemeContrast::Increased ? ", increased contrast" : ""));
        AccessibilityEnvironment::Snapshot snapshot;
        snapshot.colorSchemeContrast = row.contrast;
        AccessibilityEnvironment::shared().store(snapshot);
        AppTheme::setLightMode(row.light);
        EXPECT_EQ(activeTabBg(ThemePreset::mint).toHex(), row.mint);
        EXPECT_EQ(activeTabBg(ThemePreset::green).toHex(), row.green);
    }
    // The loop ends dark but with increased contrast, so the contrast reset is the one that later
    // tests would miss.
    AppTheme::setLightMode(false);
    AccessibilityEnvironment::shared().store({});
}

} // namespace
} // namespace vantile
