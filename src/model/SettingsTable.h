#pragma once

// Every key of the defaults store, declared once: its name as the settings
// have always been stored, its type, its value when absent, its bounds, and
// what the settings backup and the factory reset do with it. The stores read
// their keys, defaults and clamps from here; the backup, the reset and the
// store driver walk the table.
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <array>

namespace vantile {

class AppearanceStore;
class SidebarStore;
class TerminalSettingsStore;
class WidgetDataStore;

enum class SettingType {
    flag,
    number,
    text,
    // Seconds since 1970; the time of the launch or the reset when absent.
    date,
    // JSON the owning store encodes (lists, dictionaries, the shortcut set).
    data,
};

enum class InBackup {
    no,
    required,
    // Left out of the file when the store holds none; may be missing.
    optional,
    // Never written, applied when a file has it.
    importOnly,
};

enum class OnReset {
    // Removed from the defaults store, then its factory value assigned.
    removed,
    // Not removed, but its factory value is assigned, which stores it again.
    assigned,
    kept,
};

enum class Clamp {
    none,
    // A stored value outside the bounds is read as the nearest bound.
    whenRead,
    // Stored as written (a hand edit stays in the file) but used at the
    // nearest bound, and at the default when it is no number.
    whenUsed,
};

struct SettingKey {
    // The defaults key. For a family the prefix, followed by each layout's
    // name.
    const char* key;
    // The store property and the name in the settings backup; the key's own
    // name when null.
    const char* property;
    SettingType type;
    InBackup backup;
    OnReset reset;
    bool flag = false;
    double number = 0;
    // Null for a text with no fixed default: none (the ring preset), or the
    // system's own (the shell).
    const char* text = nullptr;
    double min = 0;
    double max = 0;
    Clamp clamp = Clamp::none;
    bool family = false;
    // False for a key no store property mirrors.
    bool hasProperty = true;

    QString name() const { return QString::fromLatin1(key); }
    constexpr const char* propertyName() const { return property ? property : key; }
    // A number as the bounds allow it; no number at all is the default.
    constexpr double clamped(double value) const
    {
        if (value != value)
            return number;
        return clamp == Clamp::none ? value : std::clamp(value, min, max);
    }

    constexpr SettingKey withFlag(bool value) const
    {
        SettingKey k = *this;
        k.flag = value;
        return k;
    }
    constexpr SettingKey withNumber(double value) const
    {
        SettingKey k = *this;
        k.number = value;
        return k;
    }
    constexpr SettingKey withText(const char* value) const
    {
        SettingKey k = *this;
        k.text = value;
        return k;
    }
    constexpr SettingKey bounded(double low, double high, Clamp how) const
    {
        SettingKey k = *this;
        k.min = low;
        k.max = high;
        k.clamp = how;
        return k;
    }
    constexpr SettingKey perLayout() const
    {
        SettingKey k = *this;
        k.family = true;
        return k;
    }
    constexpr SettingKey unmirrored() const
    {
        SettingKey k = *this;
        k.hasProperty = false;
        return k;
    }
};

// The keys in the order the factory reset assigns their values.
namespace SettingsTable {

inline constexpr SettingType kFlag = SettingType::flag;
inline constexpr SettingType kNumber = SettingType::number;
inline constexpr SettingType kText = SettingType::text;
inline constexpr SettingType kData = SettingType::data;

inline constexpr SettingKey shortcutConfig{"customShortcuts", "shortcutConfig", kData, InBackup::required,
                                           OnReset::assigned};
inline constexpr SettingKey accentPreset =
    SettingKey{"accentPreset", nullptr, kText, InBackup::required, OnReset::removed}.withText("green");
inline constexpr SettingKey defaultShell{"defaultShell", nullptr, kText, InBackup::required, OnReset::assigned};
inline constexpr SettingKey noteContent =
    SettingKey{"noteContent", nullptr, kText, InBackup::required, OnReset::removed}.withText(
        "Remember to deploy the new version to production today.");
inline constexpr SettingKey isPreviewing{"notesPreviewMode", "isPreviewing", kFlag, InBackup::required,
                                         OnReset::removed};
inline constexpr SettingKey noteLastEdited{"noteLastEdited", nullptr, SettingType::date, InBackup::optional,
                                           OnReset::removed};
inline constexpr SettingKey showLeftSidebar =
    SettingKey{"sidebarLeftVisible", "showLeftSidebar", kFlag, InBackup::required, OnReset::removed}.withFlag(true);
inline constexpr SettingKey leftSidebarWidth =
    SettingKey{"sidebarLeftWidth", "leftSidebarWidth", kNumber, InBackup::no, OnReset::removed}.withNumber(230).bounded(
        210, 380, Clamp::whenRead);
inline constexpr SettingKey showRightSidebar =
    SettingKey{"sidebarRightVisible", "showRightSidebar", kFlag, InBackup::required, OnReset::removed}.withFlag(true);
inline constexpr SettingKey isLayoutsCollapsed{"sidebarLayoutsCollapsed", "isLayoutsCollapsed", kFlag,
                                               InBackup::required, OnReset::removed};
inline constexpr SettingKey isQuickActionsCollapsed =
    SettingKey{"sidebarQuickActionsCollapsed", "isQuickActionsCollapsed", kFlag, InBackup::required, OnReset::removed}
        .withFlag(true);
inline constexpr SettingKey terminalFontSize =
    SettingKey{"terminalFontSize", nullptr, kNumber, InBackup::required, OnReset::removed}.withNumber(12).bounded(
        8, 24, Clamp::whenUsed);
inline constexpr SettingKey terminalFontName =
    SettingKey{"terminalFontName", nullptr, kText, InBackup::required, OnReset::removed}.withText("SF Mono");
inline constexpr SettingKey terminalTextColorHex =
    SettingKey{"terminalTextColorHex", nullptr, kText, InBackup::required, OnReset::removed}.withText("#FFFFFF");
// An empty colour: the palette's own.
inline constexpr SettingKey terminalBgColorHex =
    SettingKey{"terminalBgColorHex", nullptr, kText, InBackup::required, OnReset::removed}.withText("");
inline constexpr SettingKey cpuColorHex =
    SettingKey{"cpuColorHex", nullptr, kText, InBackup::required, OnReset::removed}.withText("");
inline constexpr SettingKey ramColorHex =
    SettingKey{"ramColorHex", nullptr, kText, InBackup::required, OnReset::removed}.withText("");
inline constexpr SettingKey diskColorHex =
    SettingKey{"diskColorHex", nullptr, kText, InBackup::required, OnReset::removed}.withText("");
inline constexpr SettingKey ringColorPreset{"ringColorPreset", nullptr, kText, InBackup::optional, OnReset::removed};
inline constexpr SettingKey ringOpacity =
    SettingKey{"ringOpacity", nullptr, kNumber, InBackup::required, OnReset::removed}.withNumber(1.0).bounded(
        0.2, 1.0, Clamp::whenUsed);
inline constexpr SettingKey terminalOpacity =
    SettingKey{"terminalOpacity", nullptr, kNumber, InBackup::optional, OnReset::removed}.withNumber(1.0);
inline constexpr SettingKey layoutTerminalCols{"layoutTerminalCols", nullptr, kData, InBackup::optional,
                                               OnReset::assigned};
inline constexpr SettingKey layoutTerminalRows{"layoutTerminalRows", nullptr, kData, InBackup::optional,
                                               OnReset::assigned};
// The size from before it was kept per layout: read once at launch and
// removed. The backup carries the current layout's size under these names.
inline constexpr SettingKey terminalCols =
    SettingKey{"terminalCols", nullptr, kNumber, InBackup::optional, OnReset::kept}.unmirrored();
inline constexpr SettingKey terminalRows =
    SettingKey{"terminalRows", nullptr, kNumber, InBackup::optional, OnReset::kept}.unmirrored();
inline constexpr SettingKey showSystemStats =
    SettingKey{"widgetSystemStats", "showSystemStats", kFlag, InBackup::required, OnReset::removed}.withFlag(true);
inline constexpr SettingKey showShortcuts =
    SettingKey{"widgetShortcuts", "showShortcuts", kFlag, InBackup::required, OnReset::removed}.withFlag(true);
inline constexpr SettingKey showCalendar =
    SettingKey{"widgetCalendar", "showCalendar", kFlag, InBackup::required, OnReset::removed}.withFlag(true);
inline constexpr SettingKey showNotes =
    SettingKey{"widgetNotes", "showNotes", kFlag, InBackup::required, OnReset::removed}.withFlag(true);
// Goes with the recent commands, which neither the backup nor the reset
// touches.
inline constexpr SettingKey showRecentCommands =
    SettingKey{"widgetRecentCommands", "showRecentCommands", kFlag, InBackup::no, OnReset::kept}.withFlag(true);
inline constexpr SettingKey widgetOrder{"widgetOrder", nullptr, kData, InBackup::required, OnReset::removed};
inline constexpr SettingKey quickActionFolders{"quickActionFolders", nullptr, kData, InBackup::importOnly,
                                               OnReset::removed};
inline constexpr SettingKey savedPresets{"savedGridPresets", "savedPresets", kData, InBackup::required,
                                         OnReset::removed};
inline constexpr SettingKey calendarEvents{"calendarEvents", nullptr, kData, InBackup::required, OnReset::removed};
inline constexpr SettingKey paneProportions =
    SettingKey{"paneProportions_", "paneProportions", kData, InBackup::no, OnReset::removed}.perLayout();
inline constexpr SettingKey rowProportions =
    SettingKey{"rowProportions_", "rowProportions", kData, InBackup::no, OnReset::kept}.perLayout();
inline constexpr SettingKey recentCommands{"recentCommands", nullptr, kData, InBackup::no, OnReset::kept};
inline constexpr SettingKey recentCommandsStorageVersion =
    SettingKey{"recentCommandsStorageVersion", nullptr, kNumber, InBackup::no, OnReset::kept}.unmirrored();
inline constexpr SettingKey hasLaunchedBefore =
    SettingKey{"hasLaunchedBefore", nullptr, kFlag, InBackup::no, OnReset::kept}.unmirrored();
// The pane's close confirmation asks again after a reset.
inline constexpr SettingKey suppressPaneCloseAlert =
    SettingKey{"suppressPaneCloseAlert", nullptr, kFlag, InBackup::no, OnReset::removed}.unmirrored();
inline constexpr SettingKey useOptionAsMetaKey =
    SettingKey{"useOptionAsMetaKey", nullptr, kFlag, InBackup::no, OnReset::kept}.unmirrored();

inline constexpr std::array kAll = {
    &shortcutConfig,
    &accentPreset,
    &defaultShell,
    &noteContent,
    &isPreviewing,
    &noteLastEdited,
    &showLeftSidebar,
    &leftSidebarWidth,
    &showRightSidebar,
    &isLayoutsCollapsed,
    &isQuickActionsCollapsed,
    &terminalFontSize,
    &terminalFontName,
    &terminalTextColorHex,
    &terminalBgColorHex,
    &cpuColorHex,
    &ramColorHex,
    &diskColorHex,
    &ringColorPreset,
    &ringOpacity,
    &terminalOpacity,
    &layoutTerminalCols,
    &layoutTerminalRows,
    &terminalCols,
    &terminalRows,
    &showSystemStats,
    &showShortcuts,
    &showCalendar,
    &showNotes,
    &showRecentCommands,
    &widgetOrder,
    &quickActionFolders,
    &savedPresets,
    &calendarEvents,
    &paneProportions,
    &rowProportions,
    &recentCommands,
    &recentCommandsStorageVersion,
    &hasLaunchedBefore,
    &suppressPaneCloseAlert,
    &useOptionAsMetaKey,
};

// The stores whose plain values (flags, numbers, texts, dates) the table
// reaches by their properties.
struct Stores {
    AppearanceStore& appearance;
    WidgetDataStore& widgetData;
    SidebarStore& sidebars;
    TerminalSettingsStore& terminalSettings;
};

// True for a key whose value one property of those stores holds as a flag,
// number, text or date (not the JSON data the other stores encode).
bool isPlainProperty(const SettingKey& setting);
// The property's value as JSON: a flag, a number, a text, a date as seconds
// since 1970; undefined for a ring preset while none is chosen.
QJsonValue read(const SettingKey& setting, const Stores& stores);
// Assigned through the property's own setter, so its effects happen as for a
// change by hand; false, changing nothing, when the value is not of the
// property's form (a name that is no preset, a text for a flag). Null
// clears the ring preset.
bool write(const SettingKey& setting, Stores& stores, const QJsonValue& value);
// What the factory reset assigns: the table's default, the time now for a
// date, the system's shell for the shell.
QJsonValue factoryValue(const SettingKey& setting, const Stores& stores);

} // namespace SettingsTable

} // namespace vantile
