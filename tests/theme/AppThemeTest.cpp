/*
 * Checks the colours AppTheme hands out for each appearance, contrast level and user override, and
 * that its stored settings read back. All of that state is static, so a test sets it, reads the
 * getters and relies on the fixture to put the defaults back. The getters are read again after
 * each change of state, so a colour fixed at the first read would fail here. A few expected values
 * depend on state left by earlier steps in the same test, which makes the order of those steps
 * part of the check.
 */
#include "theme/AppTheme.h"

#include "platform/AccessibilityEnvironment.h"

#include <gtest/gtest.h>

namespace vantile {
namespace {

// The palette reads process-wide state; every test leaves it as it found it.
class AppThemeTest : public ::testing::Test {
protected:
    // gtest runs this after each test, also after a failed assertion, so one failure does not
    // spill into the next test. A setter newly used in this fixture needs its reset here too.
    void TearDown() override
    {
        AppTheme::setLightMode(false);
        // A default-built snapshot counts as standard contrast: the dark border the first test
        // expects, 42, 43, 46, is the standard dark row of the contrast table.
        AccessibilityEnvironment::shared().store({});
        AppTheme::setCurrentPreset(ThemePreset::green);
        AppTheme::setUserTerminalBgOverride(std::nullopt);
        AppTheme::setUserCPUColorOverride(std::nullopt);
        AppTheme::setUserRAMColorOverride(std::nullopt);
        AppTheme::setUserDiskColorOverride(std::nullopt);
        AppTheme::setUserRingOpacityOverride(std::nullopt);
    }

    // Stores a whole fresh snapshot, so every field other than the contrast goes back to its
    // default rather than keeping its earlier value.
    static void setContrast(bool increased)
    {
        AccessibilityEnvironment::Snapshot snapshot;
        snapshot.colorSchemeContrast = increased ? ColorSchemeContrast::Increased : ColorSchemeContrast::Standard;
        AccessibilityEnvironment::shared().store(snapshot);
    }
};

// No setter runs first, so this reads either the process's initial state or what TearDown
// restored, depending on test order. Both must give the same dark defaults.
TEST_F(AppThemeTest, DarkUntilTheAppearanceIsReported)
{
    EXPECT_FALSE(AppTheme::isLightMode());
    EXPECT_EQ(AppTheme::terminalBackground(), Color::rgb8(20, 21, 23));
    EXPECT_EQ(AppTheme::border(), Color::rgb8(42, 43, 46));
    EXPECT_EQ(AppTheme::windowBackground(), AppTheme::darkBackground);
    EXPECT_EQ(AppTheme::cardBackground(), AppTheme::darkCardBackground);
    EXPECT_EQ(AppTheme::textPrimary(), Color::white());
    EXPECT_EQ(AppTheme::currentPreset(), ThemePreset::green);
    EXPECT_EQ(AppTheme::userRingOpacityOverride(), std::nullopt);
}

TEST_F(AppThemeTest, ContrastAwareColoursFollowContrastAndAppearance)
{
    // The rows are filled by position, contrast first and appearance second; both are bools, so
    // swapping them would still compile.
    struct Row {
        bool increased;
        bool light;
        Color border;
        Color textSecondary;
        Color textMuted;
    };
    const Row rows[] = {
        {true, true, Color::rgb8(142, 142, 147), Color::rgb8(58, 58, 60), Color::rgb8(99, 99, 102)},
        {true, false, Color::rgb8(85, 85, 88), Color::rgb8(235, 235, 245), Color::rgb8(152, 152, 158)},
        {false, true, Color::rgb8(209, 209, 214), Color::rgb8(110, 110, 115), Color::rgb8(174, 174, 178)},
        {false, false, Color::rgb8(42, 43, 46), Color::rgb8(153, 153, 153), Color::rgb8(102, 102, 102)},
    };
    for (const Row& row : rows) {
        setContrast(row.increased);
        AppTheme::setLightMode(row.light);
        // The three checks share their lines across four rows, so the trace is what tells which
        // combination failed.
        SCOPED_TRACE(testing::Message() << "increased " << row.increased << " light " << row.light);
        EXPECT_EQ(AppTheme::border(), row.border);
        EXPECT_EQ(AppTheme::textSecondary(), row.textSecondary);
        EXPECT_EQ(AppTheme::textMuted(), row.textMuted);
    }
}

// Only the light half of each pair is checked here; the dark half is in the test of the defaults.
TEST_F(AppThemeTest, PairsFollowTheAppearance)
{
    AppTheme::setLightMode(true);
    EXPECT_EQ(AppTheme::windowBackground(), Color::rgb8(242, 242, 247));
    EXPECT_EQ(AppTheme::cardBackground(), Color::rgb8(255, 255, 255));
    EXPECT_EQ(AppTheme::textPrimary(), Color::rgb8(29, 29, 31));
    EXPECT_EQ(AppTheme::terminalBackground(), Color::rgb8(232, 232, 237));
}

TEST_F(AppThemeTest, UserTerminalBackgroundWinsInBothAppearancesUntilCleared)
{
    const Color user = Color::rgb8(1, 2, 3);
    AppTheme::setUserTerminalBgOverride(user);
    // Light comes last on purpose for the checks below: the loop leaves the light appearance on,
    // so clearing the override must uncover the light background, 232, 232, 237.
    for (bool light : {false, true}) {
        AppTheme::setLightMode(light);
        EXPECT_EQ(AppTheme::terminalBackground(), user);
    }
    AppTheme::setUserTerminalBgOverride(std::nullopt);
    EXPECT_EQ(AppTheme::terminalBackground(), Color::rgb8(232, 232, 237));
    AppTheme::setLightMode(false);
    EXPECT_EQ(AppTheme::terminalBackground(), Color::rgb8(20, 21, 23));
}

// The background actually in use decides, not the appearance: white text stays white on a black
// override in light mode, and turns dark on a 250, 250, 250 override in dark mode. A colour other
// than white, such as #FFB000 (255, 176, 0), is kept.
TEST_F(AppThemeTest, DefaultWhiteTextGivesWayOnALightTerminalBackground)
{
    const Color amber = Color::rgb8(255, 176, 0);
    const struct {
        bool light;
        std::optional<Color> background;
        const char* hex;
        Color shown;
    } cases[] = {
        {false, std::nullopt, "#FFFFFF", Color::white()},
        {true, std::nullopt, "#FFFFFF", AppTheme::lightTextPrimary},
        {true, std::nullopt, "not a colour", AppTheme::lightTextPrimary}, // unreadable reads as white
        {true, std::nullopt, "#FFB000", amber},
        {true, Color::rgb8(0, 0, 0), "#FFFFFF", Color::white()},
        {false, Color::rgb8(250, 250, 250), "#FFFFFF", AppTheme::lightTextPrimary},
    };
    for (const auto& c : cases) {
        AppTheme::setLightMode(c.light);
        // An empty optional clears the override of the row before, so the appearance's own
        // background applies again.
        AppTheme::setUserTerminalBgOverride(c.background);
        EXPECT_EQ(AppTheme::terminalTextColor(c.hex), c.shown) << c.hex << (c.light ? " light" : " dark");
    }
}

// Each override gets a different colour, so a getter that reads a neighbour's value fails. The
// opacity 0.5 is exact in binary, which lets plain equality work.
TEST_F(AppThemeTest, StoredSettingsReadBackWhatWasWritten)
{
    AppTheme::setCurrentPreset(ThemePreset::indigo);
    AppTheme::setUserCPUColorOverride(Color::rgb8(1, 1, 1));
    AppTheme::setUserRAMColorOverride(Color::rgb8(2, 2, 2));
    AppTheme::setUserDiskColorOverride(Color::rgb8(3, 3, 3));
    AppTheme::setUserRingOpacityOverride(0.5);
    EXPECT_EQ(AppTheme::currentPreset(), ThemePreset::indigo);
    EXPECT_EQ(AppTheme::userCPUColorOverride(), Color::rgb8(1, 1, 1));
    EXPECT_EQ(AppTheme::userRAMColorOverride(), Color::rgb8(2, 2, 2));
    EXPECT_EQ(AppTheme::userDiskColorOverride(), Color::rgb8(3, 3, 3));
    EXPECT_EQ(AppTheme::userRingOpacityOverride(), 0.5);
}

// Samples both halves of the palette, 0 to 7 and 8 to 15, including both ends, so a shifted or
// swapped entry shows up.
TEST_F(AppThemeTest, AnsiPaletteIsInIndexOrder)
{
    EXPECT_EQ(AppTheme::ansiPalette[0].toHex(), "#1E1E1E");
    EXPECT_EQ(AppTheme::ansiPalette[1], AppTheme::ansiRed);
    EXPECT_EQ(AppTheme::ansiPalette[7], Color::white());
    EXPECT_EQ(AppTheme::ansiPalette[8].toHex(), "#666666");
    EXPECT_EQ(AppTheme::ansiPalette[14].toHex(), "#9AE1FF");
    EXPECT_EQ(AppTheme::ansiPalette[15], Color::rgb8(255, 255, 255));
}

} // namespace
} // namespace vantile
