/*
 * Connects setting keys to live store properties, so callers can walk the table and read or assign
 * values as JSON without knowing which store holds them. A map built on first use pairs the
 * address of a key with two closures, one calling the store's getter, the other checking the JSON
 * form and then calling the setter. Reading, writing and the plain-property test all go through
 * one lookup in that map. Factory values come from the key's own fields instead, apart from the
 * shell and the date, and have the form the setters accept, so a reset can pass them straight to
 * write.
 */
#include "model/SettingsTable.h"

#include "model/AppearanceStore.h"
#include "model/SidebarStore.h"
#include "model/TerminalSettingsStore.h"
#include "model/WidgetDataStore.h"

#include "platform/qt/Clock.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <map>

namespace vantile::SettingsTable {

namespace {

// Both closures take the stores on each call and keep no reference to them, so the one static
// table serves whichever Stores is passed.
struct Access {
    std::function<QJsonValue(const Stores&)> get;
    std::function<bool(Stores&, const QJsonValue&)> set;
};

// Picks the member of Stores by type. The general template has no body, so a further store needs
// its own specialization. A const Stores still yields a mutable store, because its members are
// references.
template <typename Store> Store& storeOf(const Stores& stores);
template <> AppearanceStore& storeOf(const Stores& s)
{
    return s.appearance;
}
template <> WidgetDataStore& storeOf(const Stores& s)
{
    return s.widgetData;
}
template <> SidebarStore& storeOf(const Stores& s)
{
    return s.sidebars;
}
template <> TerminalSettingsStore& storeOf(const Stores& s)
{
    return s.terminalSettings;
}

// Store is deduced from the getter's member pointer. In the setter the form check comes first, and
// the comma operator drops whatever the store's setter returns and reports true.
template <typename Store, typename R, typename Setter> Access flagAccess(R (Store::*get)() const, Setter set)
{
    return {
        [get](const Stores& s) { return QJsonValue((storeOf<Store>(s).*get)()); },
        [set](Stores& s, const QJsonValue& v) { return v.isBool() && ((storeOf<Store>(s).*set)(v.toBool()), true); }};
}

template <typename Store, typename R, typename Setter> Access numberAccess(R (Store::*get)() const, Setter set)
{
    return {[get](const Stores& s) { return QJsonValue((storeOf<Store>(s).*get)()); },
            [set](Stores& s, const QJsonValue& v) {
                // The key's bounds are not applied here; the number reaches the store's setter as
                // given.
                return v.isDouble() && ((storeOf<Store>(s).*set)(v.toDouble()), true);
            }};
}

template <typename Store, typename R, typename Setter> Access textAccess(R (Store::*get)() const, Setter set)
{
    return {[get](const Stores& s) { return QJsonValue(QString::fromStdString((storeOf<Store>(s).*get)())); },
            [set](Stores& s, const QJsonValue& v) {
                return v.isString() && ((storeOf<Store>(s).*set)(v.toString().toStdString()), true);
            }};
}

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// Each plain setting's store property, the one place that names its getter
// and setter.
const std::map<const SettingKey*, Access>& accesses()
{
    using A = AppearanceStore;
    using W = WidgetDataStore;
    using B = SidebarStore;
    using T = TerminalSettingsStore;
    // Keys are compared by address, so a copy of a SettingKey is not found even when its fields
    // are equal.
    static const std::map<const SettingKey*, Access> table = {
        {&accentPreset,
         {[](const Stores& s) { return QJsonValue(text(toString(s.appearance.accentPreset()))); },
          [](Stores& s, const QJsonValue& v) {
              // A value that is not a string converts to an empty one here, so isString is still
              // tested before the setter runs.
              const auto preset = themePresetFromString(v.toString().toStdString());
              return v.isString() && preset && (s.appearance.setAccentPreset(*preset), true);
          }}},
        {&defaultShell, textAccess(&T::defaultShell, &T::setDefaultShell)},
        {&noteContent, textAccess(&W::noteContent, &W::setNoteContent)},
        {&isPreviewing, flagAccess(&W::isPreviewing, &W::setIsPreviewing)},
        {&noteLastEdited,
         {[](const Stores& s) {
              // Dividing by a double keeps the milliseconds: 1500 becomes 1.5.
              return QJsonValue(double(s.widgetData.noteLastEdited().toMSecsSinceEpoch()) / 1000.0);
          },
          [](Stores& s, const QJsonValue& v) {
              // Rounded rather than truncated, since a product such as seconds times 1000 can land
              // just below the whole millisecond.
              return v.isDouble()
                  && (s.widgetData.setNoteLastEdited(
                          QDateTime::fromMSecsSinceEpoch(qint64(std::llround(v.toDouble() * 1000)), Qt::UTC)),
                      true);
          }}},
        {&showLeftSidebar, flagAccess(&B::showLeftSidebar, &B::setShowLeftSidebar)},
        {&leftSidebarWidth, numberAccess(&B::leftSidebarWidth, &B::setLeftSidebarWidth)},
        {&showRightSidebar, flagAccess(&B::showRightSidebar, &B::setShowRightSidebar)},
        {&isLayoutsCollapsed, flagAccess(&B::isLayoutsCollapsed, &B::setIsLayoutsCollapsed)},
        {&isQuickActionsCollapsed, flagAccess(&B::isQuickActionsCollapsed, &B::setIsQuickActionsCollapsed)},
        {&terminalFontSize, numberAccess(&T::terminalFontSize, &T::setTerminalFontSize)},
        {&terminalFontName, textAccess(&T::terminalFontName, &T::setTerminalFontName)},
        {&terminalTextColorHex, textAccess(&T::terminalTextColorHex, &T::setTerminalTextColorHex)},
        {&terminalBgColorHex, textAccess(&T::terminalBgColorHex, &T::setTerminalBgColorHex)},
        {&cpuColorHex, textAccess(&A::cpuColorHex, &A::setCpuColorHex)},
        {&ramColorHex, textAccess(&A::ramColorHex, &A::setRamColorHex)},
        {&diskColorHex, textAccess(&A::diskColorHex, &A::setDiskColorHex)},
        {&ringColorPreset,
         {[](const Stores& s) {
              return s.appearance.ringColorPreset() ? QJsonValue(text(toString(*s.appearance.ringColorPreset())))
                                                    : QJsonValue(QJsonValue::Undefined);
          },
          [](Stores& s, const QJsonValue& v) {
              // Only null clears the preset. The undefined value that the getter returns for no
              // preset is refused below, so a caller copying a value back must turn it into null.
              if (v.isNull())
                  return s.appearance.setRingColorPreset(std::nullopt), true;
              const auto preset = ringColorPresetFromString(v.toString().toStdString());
              return v.isString() && preset && (s.appearance.setRingColorPreset(preset), true);
          }}},
        {&ringOpacity, numberAccess(&A::ringOpacity, &A::setRingOpacity)},
        {&terminalOpacity, numberAccess(&T::terminalOpacity, &T::setTerminalOpacity)},
        {&showSystemStats, flagAccess(&W::showSystemStats, &W::setShowSystemStats)},
        {&showShortcuts, flagAccess(&W::showShortcuts, &W::setShowShortcuts)},
        {&showCalendar, flagAccess(&W::showCalendar, &W::setShowCalendar)},
        {&showNotes, flagAccess(&W::showNotes, &W::setShowNotes)},
        {&showRecentCommands, flagAccess(&W::showRecentCommands, &W::setShowRecentCommands)},
    };
    return table;
}

const Access* accessOf(const SettingKey& setting)
{
    const auto found = accesses().find(&setting);
    // The pointer stays valid because the map is static and never changes after it is built.
    return found == accesses().end() ? nullptr : &found->second;
}

} // namespace

bool isPlainProperty(const SettingKey& setting)
{
    // Membership in the map decides, not the type: terminalCols is a number but has no entry, so
    // it is not plain.
    return accessOf(setting) != nullptr;
}

QJsonValue read(const SettingKey& setting, const Stores& stores)
{
    const Access* access = accessOf(setting);
    return access ? access->get(stores) : QJsonValue(QJsonValue::Undefined);
}

bool write(const SettingKey& setting, Stores& stores, const QJsonValue& value)
{
    const Access* access = accessOf(setting);
    return access && access->set(stores, value);
}

QJsonValue factoryValue(const SettingKey& setting, const Stores& stores)
{
    // Must come before the switch, where the shell's missing text would give null, which its
    // setter refuses.
    if (&setting == &defaultShell)
        return QString::fromStdString(stores.terminalSettings.systemDefaultShell());
    switch (setting.type) {
    case SettingType::flag: return setting.flag;
    case SettingType::number: return setting.number;
    // A missing text becomes null, which is what clears the ring preset on reset.
    case SettingType::text: return setting.text ? QJsonValue(QString::fromUtf8(setting.text)) : QJsonValue();
    case SettingType::date:
        return double(
                   std::chrono::duration_cast<std::chrono::milliseconds>(Clock::shared().wallNow().time_since_epoch())
                       .count())
            / 1000.0;
    // JSON data has no default in the table, so it ends as undefined.
    case SettingType::data: break;
    }
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace vantile::SettingsTable
