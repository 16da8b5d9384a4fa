// The reset to factory values: the stored keys go first, then every setting
// is assigned through its setter, so views, palette and sessions follow at
// once and the setters store the values again.
#include "model/SettingsBackup.h"

#include "model/AppearanceStore.h"
#include "model/LayoutStore.h"
#include "model/PresetStore.h"
#include "model/ShortcutStore.h"
#include "model/SidebarStore.h"
#include "model/TerminalSettingsStore.h"
#include "model/WidgetDataStore.h"

#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"
#include "theme/AppTheme.h"

#include <QJsonObject>

#include <array>

namespace vantile {

namespace {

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

void SettingsBackup::resetAllSettings()
{
    // One batch of removals; the defaults file is written once for the whole
    // reset at the end of this turn.
    QJsonObject removals;
    for (const char* name : kResetKeys)
        removals.insert(QString::fromLatin1(name), QJsonValue::Null);
    for (LayoutType layout : kAllLayoutTypes)
        removals.insert(QStringLiteral("paneProportions_") + QString::fromLatin1(toString(layout).data()),
                        QJsonValue::Null);
    m_defaults.setValues(removals);

    m_stores.shortcuts.setShortcutConfig(ShortcutConfig());
    m_stores.shortcuts.save();
    m_stores.appearance.setAccentPreset(ThemePreset::green);
    m_stores.terminalSettings.setDefaultShell(m_stores.terminalSettings.systemDefaultShell());
    m_sessionManager.setDefaultShell(m_stores.terminalSettings.systemDefaultShell());
    m_stores.widgetData.setNoteContent(WidgetDataStore::kSampleNote);
    m_stores.widgetData.setIsPreviewing(false);
    m_stores.widgetData.setNoteLastEdited(QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::shared().wallNow().time_since_epoch()).count(),
        Qt::UTC));
    m_stores.sidebars.setShowLeftSidebar(true);
    m_stores.sidebars.setLeftSidebarWidth(SidebarStore::kDefaultSidebarWidth);
    m_stores.sidebars.setShowRightSidebar(true);
    m_stores.sidebars.setIsLayoutsCollapsed(false);
    m_stores.sidebars.setIsQuickActionsCollapsed(true);
    m_stores.terminalSettings.setTerminalFontSize(12);
    m_stores.terminalSettings.setTerminalFontName("SF Mono");
    m_stores.terminalSettings.setTerminalTextColorHex("#FFFFFF");
    m_stores.terminalSettings.setTerminalBgColorHex("");
    m_stores.appearance.setCpuColorHex("");
    m_stores.appearance.setRamColorHex("");
    m_stores.appearance.setDiskColorHex("");
    m_stores.appearance.setRingColorPreset(std::nullopt);
    m_stores.appearance.setRingOpacity(1.0);
    AppTheme::setUserRingOpacityOverride(std::nullopt);
    m_stores.terminalSettings.setTerminalOpacity(1.0);

    PTYSessionManager& manager = m_sessionManager;
    manager.setDefaultTextColorHex("#FFFFFF");
    manager.setDefaultFontName("SF Mono");
    manager.setDefaultFontSize(12);

    m_stores.layouts.terminalSizes().setLayoutTerminalCols({});
    m_stores.layouts.terminalSizes().setLayoutTerminalRows({});
    m_stores.layouts.terminalSizes().pushTerminalDimensionsToSessions();

    m_stores.widgetData.setShowSystemStats(true);
    m_stores.widgetData.setShowShortcuts(true);
    m_stores.widgetData.setShowCalendar(true);
    m_stores.widgetData.setShowNotes(true);
    m_stores.widgetData.setWidgetOrder(std::vector<WidgetType>(kAllWidgetTypes.begin(), kAllWidgetTypes.end()));
    m_stores.widgetData.setQuickActionFolders(QuickActionFolder::defaults());
    m_stores.presets.setSavedPresets({});
    m_stores.widgetData.setCalendarEvents({});
    m_stores.layouts.proportions().setPaneProportions({});
}

} // namespace vantile
