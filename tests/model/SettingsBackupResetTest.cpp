/*
 * Checks that a factory reset returns settings to their defaults while the layout, panes, row
 * proportions and recent commands stay. The main test seeds the defaults file, changes settings
 * through the stores, resets, and then compares the file, the stores, the global theme and a live
 * session. It depends on a controlled clock: delayed saves are run out before the reset so that
 * its writes can be counted, and again afterwards to see the late ones. The second test does the
 * same for the size of a terminal with a launched shell.
 */
#include "model/AppStateFixture.h"

#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

using FactoryResetTest = AppStateTest;

// The seeded keys stand on both sides of the line: the reset removes suppressPaneCloseAlert and
// the paneProportions keys, and leaves hasLaunchedBefore, useOptionAsMetaKey and the
// rowProportions keys.
TEST_F(FactoryResetTest, SettingsGoBackWhileLayoutPanesAndHistoryStay)
{
    const auto state = launchWithoutShells({
        {"suppressPaneCloseAlert", true},
        {"hasLaunchedBefore", true},
        {"useOptionAsMetaKey", true},
        {"widgetRecentCommands", false},
        {"rowProportions_Grid 4", QJsonArray{1.5, 0.5}},
        {"rowProportions_2 Rows", QJsonArray{0.7, 1.3}},
        {"paneProportions_2 Columns", QJsonArray{1.2, 0.8}},
        {"paneProportions_Custom", QJsonArray{1.0}},
        {"terminalCols", 100},
    });
    PTYSessionManager& manager = state->sessionManager();
    const QUuid paneID = state->layouts().paneList().front().id;
    // The session is created before the settings change, so the reset has to reach an existing
    // session and not just supply defaults to later ones.
    const PTYSessionManager::SessionPtr session = manager.session(paneID, std::nullopt);
    state->terminalSizes().setTerminalDimensions(120, 30, LayoutType::grid4);
    state->terminalSettings().setTerminalFontName("Other Mono");
    state->terminalSettings().setTerminalFontSize(17);
    state->terminalSettings().setTerminalTextColorHex("#00FF00");
    state->terminalSettings().setTerminalBgColorHex("#202020");
    state->appearance().setAccentPreset(ThemePreset::pink);
    state->appearance().applyRingColorPreset(RingColorPreset::pastel);
    state->terminalSettings().setDefaultShell("/bin/sh");
    state->widgetData().setNoteContent("my note");
    state->widgetData().setShowNotes(false);
    state->widgetData().setWidgetOrder({WidgetType::notes});
    state->presets().savePreset("mine", state->layouts().customGrid());
    state->widgetData().addCalendarEvent("2030-01-01", "Event", EventColor::red);
    state->widgetData().setQuickActionFolders({});
    ShortcutConfig shortcuts;
    shortcuts.newTab = {"y", {ShortcutModifier::control}};
    state->shortcuts().setShortcutConfig(shortcuts);
    state->sidebars().setLeftSidebarWidth(300);
    // This switch survives the reset, unlike setShowNotes(false) above, which goes back to true.
    state->widgetData().setShowRecentCommands(false);
    state->widgetData().setRecentCommands(
        {{QUuid::createUuid(), "git status", "git", std::chrono::system_clock::now(), "T1"}});
    const auto rows = state->proportions().rowProportions();
    // With no rows here, the later comparison would hold even if the reset had wiped them.
    ASSERT_FALSE(rows.empty());
    const LayoutType layout = state->layouts().currentLayout();
    const std::size_t paneCount = state->layouts().paneList().size();
    // Lets the delayed saves of the setters above come due and reach the file. Otherwise they
    // would be counted among the writes of the reset.
    m_clock.advance(2s);
    onDisk();
    // A fixed time makes the new edit stamp of the note exact: the reset must stamp it with
    // 1800000000 seconds.
    m_clock.setWallTime(std::chrono::system_clock::time_point(std::chrono::seconds(1800000000)));

    const int writesBefore = defaults().writeCount();
    state->settingsBackup().resetAllSettings();
    // The whole reset is one write of the defaults file, after this turn.
    EXPECT_EQ(defaults().writeCount(), writesBefore);
    const QJsonObject disk = onDisk();
    EXPECT_EQ(defaults().writeCount(), writesBefore + 1);

    struct Row {
        const char* key;
        QJsonValue expected; // undefined: absent
    };
    // Not all defaults are stored alike. Some keys are written with their default, such as
    // savedGridPresets as an empty list, while others, such as ringColorPreset, are removed from
    // the file.
    const std::vector<Row> keys = {
        {"accentPreset", "green"},
        {"terminalFontName", "SF Mono"},
        {"terminalFontSize", 12.0},
        {"terminalTextColorHex", "#FFFFFF"},
        {"terminalBgColorHex", ""},
        {"defaultShell", "/bin/zsh"},
        {"cpuColorHex", ""},
        {"ringColorPreset", QJsonValue::Undefined},
        {"ringOpacity", 1.0},
        {"terminalOpacity", 1.0},
        {"notesPreviewMode", false},
        {"sidebarLeftVisible", true},
        {"sidebarQuickActionsCollapsed", true},
        {"widgetNotes", true},
        {"widgetOrder", QJsonArray{"systemStats", "shortcuts", "notes", "calendar", "recentCommands"}},
        {"savedGridPresets", QJsonArray{}},
        {"customShortcuts", ShortcutConfig().toJson()},
        {"suppressPaneCloseAlert", QJsonValue::Undefined},
        {"paneProportions_2 Columns", QJsonValue::Undefined},
        {"paneProportions_Custom", QJsonValue::Undefined},
        {"rowProportions_2 Rows", QJsonArray{0.7, 1.3}},
        {"hasLaunchedBefore", true},
        {"useOptionAsMetaKey", true},
        {"widgetRecentCommands", false},
        {"recentCommandsStorageVersion", 1},
    };
    for (const Row& row : keys) {
        SCOPED_TRACE(row.key);
        // QJsonObject::value() gives an undefined value for a key that is absent, so this one
        // comparison covers removed keys too. A stored null would not match.
        EXPECT_EQ(disk.value(row.key), row.expected);
    }

    EXPECT_EQ(state->layouts().currentLayout(), layout);
    EXPECT_EQ(state->layouts().paneList().size(), paneCount);
    EXPECT_EQ(state->proportions().rowProportions(), rows);
    EXPECT_TRUE(state->proportions().paneProportions().empty());
    // The reset clears presets, calendar events and the note, but the command history is kept.
    ASSERT_EQ(state->widgetData().recentCommands().size(), 1u);
    EXPECT_FALSE(state->widgetData().showRecentCommands());
    EXPECT_TRUE(state->widgetData().showNotes());
    EXPECT_EQ(state->widgetData().noteContent(), WidgetDataStore::kSampleNote);
    EXPECT_EQ(state->widgetData().noteLastEdited().toSecsSinceEpoch(), 1800000000);
    EXPECT_TRUE(state->presets().savedPresets().empty());
    EXPECT_TRUE(state->widgetData().calendarEvents().empty());
    EXPECT_EQ(state->widgetData().quickActionFolders(), QuickActionFolder::defaults());
    EXPECT_EQ(state->sidebars().leftSidebarWidth(), SidebarStore::kDefaultSidebarWidth);
    EXPECT_EQ(state->appearance().ringColorPreset(), std::nullopt);
    // The theme is read through static calls, outside the stores, so it can keep old overrides
    // even when the stores are right. An unset override is expected here, although the file holds
    // 1.0 for ringOpacity and empty strings for the colours.
    EXPECT_EQ(AppTheme::currentPreset(), ThemePreset::green);
    EXPECT_EQ(AppTheme::userCPUColorOverride(), std::nullopt);
    EXPECT_EQ(AppTheme::userTerminalBgOverride(), std::nullopt);
    EXPECT_EQ(AppTheme::userRingOpacityOverride(), std::nullopt);
    EXPECT_TRUE(state->terminalSizes().layoutTerminalCols().empty());

    // The running session follows at once.
    EXPECT_EQ(manager.defaultCols(), 88);
    EXPECT_EQ(manager.defaultRows(), 20);
    EXPECT_EQ(session->outputRoad().currentFontName(), "SF Mono");
    EXPECT_EQ(session->outputRoad().defaultTextColorHex(), "#FFFFFF");
    EXPECT_EQ(manager.defaultFontSize(), 12);
    EXPECT_EQ(manager.defaultShell(), "/bin/zsh");

    // The debounced saves follow later: the sizes, the note, the calendar.
    m_clock.advance(2s);
    const QJsonObject later = onDisk();
    // These are stored as empty objects, not removed.
    EXPECT_EQ(later.value("layoutTerminalCols"), QJsonObject());
    EXPECT_EQ(later.value("noteContent"), WidgetDataStore::kSampleNote);
    EXPECT_EQ(later.value("calendarEvents"), QJsonObject());
    EXPECT_EQ(later.value("sidebarLeftWidth"), SidebarStore::kDefaultSidebarWidth);
    // The late saves must not bring back a key that the reset removed, nor disturb the row
    // proportions it left.
    EXPECT_FALSE(later.contains("paneProportions_2 Columns"));
    EXPECT_EQ(later.value("rowProportions_2 Rows"), QJsonArray({0.7, 1.3}));
}

// Uses launch() with a real shell setting, where the test above runs without shells.
TEST_F(FactoryResetTest, ARunningShellIsResizedAtOnce)
{
    const auto state = launch({{"defaultShell", "/bin/sh"}});
    // The size is set for the current layout before the session is asked for, so the session
    // starts with 120 columns and the change to 88 is visible.
    state->terminalSizes().setTerminalDimensions(120, 30, state->layouts().currentLayout());
    const PTYSessionManager::SessionPtr session = state->sessionManager().session(
        state->layouts().paneList().front().id, std::nullopt);
    EXPECT_EQ(session->currentTermCols(), 120);
    state->settingsBackup().resetAllSettings();
    EXPECT_EQ(session->currentTermCols(), 88);
    EXPECT_EQ(session->currentTermRows(), 20);
    // The size is asked for in a second way as well, and both answers must agree without any clock
    // advance or event processing in between.
    EXPECT_EQ(PTYSessionManager::terminalSize(*session), std::make_pair(std::uint16_t(88), std::uint16_t(20)));
    // A shell was started here, so the sessions are released before the state is destroyed.
    state->sessionManager().releaseAll();
}

} // namespace
