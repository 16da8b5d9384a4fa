#pragma once

#include "model/CalendarEvent.h"
#include "model/GridPreset.h"
#include "model/QuickActionFolder.h"
#include "model/SettingsTable.h"
#include "model/ShortcutConfig.h"
#include "model/WidgetType.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantile {

class AppearanceStore;
class DefaultsStore;
class LayoutStore;
class PresetStore;
class PTYSessionManager;
class ShortcutStore;
class SidebarStore;
class TerminalSettingsStore;
class WidgetDataStore;

// The settings backup and the factory reset. Both read and write the stores
// they are handed, through the stores' own setters, so views, palette and
// sessions follow at once. Main thread only.
class SettingsBackup final {
public:
    // The stores it reads and writes.
    struct Stores {
        AppearanceStore& appearance;
        WidgetDataStore& widgetData;
        SidebarStore& sidebars;
        TerminalSettingsStore& terminalSettings;
        LayoutStore& layouts;
        ShortcutStore& shortcuts;
        PresetStore& presets;
    };

    SettingsBackup(DefaultsStore& defaults, PTYSessionManager& sessionManager, Stores stores);
    SettingsBackup(const SettingsBackup&) = delete;
    SettingsBackup& operator=(const SettingsBackup&) = delete;

    // The settings backup file: every setting and the widget data that the
    // user would miss on another machine. Its JSON keys are the field names,
    // the settings' property names in SettingsTable, which also says which
    // may be missing.
    struct SettingsExport {
        std::string version = "1.0";
        std::string accentPreset;
        std::string noteContent;
        bool isPreviewing = false;
        std::optional<QDateTime> noteLastEdited;
        bool showLeftSidebar = SettingsTable::showLeftSidebar.flag;
        bool showRightSidebar = SettingsTable::showRightSidebar.flag;
        bool isLayoutsCollapsed = SettingsTable::isLayoutsCollapsed.flag;
        bool isQuickActionsCollapsed = SettingsTable::isQuickActionsCollapsed.flag;
        double terminalFontSize = SettingsTable::terminalFontSize.number;
        std::string terminalFontName;
        std::string terminalTextColorHex;
        std::string terminalBgColorHex;
        std::string cpuColorHex;
        std::string ramColorHex;
        std::string diskColorHex;
        std::optional<double> terminalOpacity;
        std::optional<std::string> ringColorPreset;
        double ringOpacity = SettingsTable::ringOpacity.number;
        std::string defaultShell;
        std::optional<std::map<std::string, std::int64_t>> layoutTerminalCols;
        std::optional<std::map<std::string, std::int64_t>> layoutTerminalRows;
        std::optional<std::int64_t> terminalCols;
        std::optional<std::int64_t> terminalRows;
        bool showSystemStats = SettingsTable::showSystemStats.flag;
        bool showShortcuts = SettingsTable::showShortcuts.flag;
        bool showCalendar = SettingsTable::showCalendar.flag;
        bool showNotes = SettingsTable::showNotes.flag;
        std::vector<WidgetType> widgetOrder;
        ShortcutConfig shortcutConfig;
        std::vector<GridPreset> savedPresets;
        CalendarEvents calendarEvents;
        std::optional<std::vector<QuickActionFolder>> quickActionFolders;

        // Indented, keys sorted, absent optionals left out.
        QByteArray toJson() const;
        // Strict: every required key with a value of its type, or nothing
        // and `error` says which key and why. Unknown keys are ignored.
        static std::optional<SettingsExport> fromJson(const QByteArray& data, QString* error = nullptr);
    };
    // What the export came to: the file written, the panel cancelled (both
    // without a message), or the text to show.
    struct SettingsExportResult {
        bool written = false;
        std::optional<std::string> errorMessage;
    };
    struct SettingsImportResult {
        bool success = false;
        // Nothing when the user cancelled.
        std::optional<std::string> errorMessage;
    };
    // A backup is a few hundred kilobytes; anything past this is not one.
    static constexpr qint64 kMaxSettingsFileBytes = qint64(64) * 1024 * 1024;
    // The backup as the store holds it now.
    SettingsExport makeSettingsExport() const;
    // Save panel, then the file written atomically.
    SettingsExportResult exportSettingsData();
    // Open panel, then the whole file decoded before anything is applied.
    SettingsImportResult importSettingsData();
    // Every setting and the widget data back to their factory values; the
    // layout, the panes, the row weights and the recent commands stay.
    void resetAllSettings();

private:
    void applySettingsImport(const SettingsExport& settings);
    // The stores that hold the plain settings of the table.
    SettingsTable::Stores settingStores() const;

    DefaultsStore& m_defaults;
    PTYSessionManager& m_sessionManager;
    Stores m_stores;
};

} // namespace vantile
