// The reset to factory values: the stored keys go first, then every setting
// is assigned through its setter, so views, palette and sessions follow at
// once and the setters store the values again.
#include "model/AppState.h"

#include "theme/AppTheme.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"

#include <QJsonObject>

#include <array>

namespace vantile {

namespace {

// These spellings must match the keys the settings are stored under. The array size must follow
// the list too: with fewer names than 28, the rest would be null pointers.
constexpr std::array<const char*, 28> kResetKeys = {
    "accentPreset",
    "noteContent",
    "notesPreviewMode",
    "noteLastEdited",
    "sidebarLeftVisible",
    "sidebarLeftWidth",
    "sidebarRightVisible",
    "sidebarLayoutsCollapsed",
    "sidebarQuickActionsCollapsed",
    "terminalFontSize",
    "terminalFontName",
    "terminalTextColorHex",
    "terminalBgColorHex",
    "cpuColorHex",
    "ramColorHex",
    "diskColorHex",
    "terminalOpacity",
    "ringColorPreset",
    "ringOpacity",
    "widgetSystemStats",
    "widgetShortcuts",
    "widgetCalendar",
    "widgetNotes",
    "widgetOrder",
    "savedGridPresets",
    "calendarEvents",
    "quickActionFolders",
    "suppressPaneCloseAlert",
};

} // namespace

void AppState::resetAllSettings()
{
    // One batch of removals; the defaults file is written once for the whole
    // reset at the end of this turn.
    QJsonObject removals;
    // A JSON null in the batch marks its key for removal.
    for (const char* name : kResetKeys)
        removals.insert(QString::fromLatin1(name), QJsonValue::Null);
    // Pane weights have one key per layout, so every layout is covered and not just the current
    // one. The prefix is the one paneKey uses.
    for (LayoutType layout : kAllLayoutTypes)
        removals.insert(QStringLiteral("paneProportions_") + QString::fromLatin1(toString(layout).data()),
                        QJsonValue::Null);
    // The removals must come before the setters below; run later, they would wipe the factory
    // values the setters have just stored.
    m_defaults.setValues(removals);

    setShortcutConfig(ShortcutConfig());
    // This saves whichever set is current. Had setShortcutConfig refused the default one, the old
    // set would be written back.
    shortcutConfig().save(m_defaults);
    setAccentPreset(ThemePreset::green);
    setDefaultShell(systemDefaultShell());
    m_sessionManager->setDefaultShell(systemDefaultShell());
    m_widgetData->setNoteContent(WidgetDataStore::kSampleNote);
    m_widgetData->setIsPreviewing(false);
    m_widgetData->setNoteLastEdited(QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::shared().wallNow().time_since_epoch()).count(),
        Qt::UTC));
    setShowLeftSidebar(true);
    setLeftSidebarWidth(kDefaultSidebarWidth);
    setShowRightSidebar(true);
    setIsLayoutsCollapsed(false);
    setIsQuickActionsCollapsed(true);
    setTerminalFontSize(12);
    setTerminalFontName("SF Mono");
    setTerminalTextColorHex("#FFFFFF");
    setTerminalBgColorHex("");
    setCpuColorHex("");
    setRamColorHex("");
    setDiskColorHex("");
    // Comes after the colours, so no palette is named once all three are empty.
    setRingColorPreset(std::nullopt);
    setRingOpacity(1.0);
    // Must follow setRingOpacity, whose handler ringOpacityDidChange installs the 1.0 as a user
    // override. Clearing it here leaves the theme with no override at all.
    AppTheme::setUserRingOpacityOverride(std::nullopt);
    setTerminalOpacity(1.0);

    PTYSessionManager& manager = *m_sessionManager;
    // The same text colour, font and size as given to the setters above; change both places
    // together.
    manager.setDefaultTextColorHex("#FFFFFF");
    manager.setDefaultFontName("SF Mono");
    manager.setDefaultFontSize(12);

    // An empty map makes each layout fall back to the default size. The push comes after both maps
    // are cleared, because it reads them to work out what the sessions get.
    setLayoutTerminalCols({});
    setLayoutTerminalRows({});
    pushTerminalDimensionsToSessions();

    m_widgetData->setShowSystemStats(true);
    m_widgetData->setShowShortcuts(true);
    m_widgetData->setShowCalendar(true);
    m_widgetData->setShowNotes(true);
    m_widgetData->setWidgetOrder(std::vector<WidgetType>(kAllWidgetTypes.begin(), kAllWidgetTypes.end()));
    m_widgetData->setQuickActionFolders(QuickActionFolder::defaults());
    setSavedPresets({});
    m_widgetData->setCalendarEvents({});
    // With no entries left, weightsJson writes 1.0 for each pane.
    setPaneProportions({});
}

} // namespace vantile
