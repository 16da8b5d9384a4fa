// The reset to factory values: the keys the settings table marks as removed
// go first, then every setting the reset touches is assigned through its
// setter, so views, palette and sessions follow at once and the setters store
// the values again.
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

namespace vantile {

void SettingsBackup::resetAllSettings()
{
    // One batch of removals; the defaults file is written once for the whole
    // reset at the end of this turn.
    QJsonObject removals;
    for (const SettingKey* setting : SettingsTable::kAll) {
        if (setting->reset != OnReset::removed)
            continue;
        if (!setting->family) {
            removals.insert(setting->name(), QJsonValue::Null);
            continue;
        }
        for (LayoutType layout : kAllLayoutTypes)
            removals.insert(setting->name() + QString::fromLatin1(toString(layout).data()), QJsonValue::Null);
    }
    m_defaults.setValues(removals);

    m_stores.shortcuts.setShortcutConfig(ShortcutConfig());
    m_stores.shortcuts.save();
    SettingsTable::Stores stores = settingStores();
    for (const SettingKey* setting : SettingsTable::kAll)
        if (setting->reset != OnReset::kept && SettingsTable::isPlainProperty(*setting))
            SettingsTable::write(*setting, stores, SettingsTable::factoryValue(*setting, stores));
    AppTheme::setUserRingOpacityOverride(std::nullopt);

    // Each re-applies the settings to every running session, changed or not.
    const TerminalSettingsStore& terminal = m_stores.terminalSettings;
    PTYSessionManager& manager = m_sessionManager;
    manager.setDefaultShell(terminal.defaultShell());
    manager.setDefaultTextColorHex(terminal.terminalTextColorHex());
    manager.setDefaultFontName(terminal.terminalFontName());
    manager.setDefaultFontSize(terminal.terminalFontSize());

    m_stores.layouts.terminalSizes().setLayoutTerminalCols({});
    m_stores.layouts.terminalSizes().setLayoutTerminalRows({});
    m_stores.layouts.terminalSizes().pushTerminalDimensionsToSessions();

    m_stores.widgetData.setWidgetOrder(std::vector<WidgetType>(kAllWidgetTypes.begin(), kAllWidgetTypes.end()));
    m_stores.widgetData.setQuickActionFolders(QuickActionFolder::defaults());
    m_stores.presets.setSavedPresets({});
    m_stores.widgetData.setCalendarEvents({});
    m_stores.layouts.proportions().setPaneProportions({});
}

} // namespace vantile
