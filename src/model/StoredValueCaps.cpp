/*
 * Holds stored values to their size caps in two ways. The cap functions shorten data in place and
 * report whether anything changed, while the OverCap functions leave the data alone and return the
 * first reason to refuse it, or an empty string. Once a loader has shortened a value, replaceCut
 * sets the original aside before writing the short one back.
 */
#include "model/StoredValueCaps.h"
#include "model/StoreSupport.h"

#include "platform/Log.h"
#include "platform/qt/DefaultsStore.h"

#include <algorithm>

namespace vantile::StoredValueCaps {

namespace {

const Logger& capsLog()
{
    // Never deleted, so the reference stays valid even while other statics are being destroyed.
    static const Logger* logger = new Logger("com.vantile", "AppState");
    return *logger;
}

} // namespace

QString sizeText(std::size_t bytes)
{
    // The largest unit that divides evenly wins, so no size is rounded: 4096 gives "4 KiB", 4097
    // gives "4097 bytes".
    if (bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    if (bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes / 1024);
    return QStringLiteral("%1 bytes").arg(bytes);
}

std::size_t wholeCharactersWithin(const std::string& text, std::size_t maxBytes)
{
    std::size_t end = std::min(maxBytes, text.size());
    // Bytes of the form 10xxxxxx continue a UTF-8 character. For "aé" (3 bytes) and a limit of 2,
    // text[2] is a continuation byte, so end steps back to 1 and the half character is dropped.
    // When the whole text fits, end equals its size and no byte is read.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

bool cut(std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return false;
    text.resize(wholeCharactersWithin(text, maxBytes));
    return true;
}

bool capCalendarEvents(CalendarEvents& events)
{
    bool changed = false;
    std::size_t total = 0;
    for (auto day = events.begin(); day != events.end();) {
        std::vector<CalendarEvent>& list = day->second;
        // The subtraction cannot wrap, because no list is left longer than room and total
        // therefore stays within the cap. With 1950 events counted, a day of 80 keeps 50, and each
        // later day gets room 0.
        const std::size_t room = std::min(kMaxEventsPerDay, kMaxCalendarEvents - total);
        if (list.size() > room) {
            list.resize(room);
            changed = true;
        }
        // cut stands before the || so that it still runs on every title once changed is true.
        for (CalendarEvent& event : list)
            changed = cut(event.title, kMaxTextBytes) || changed;
        total += list.size();
        // Days reached after the total is used up are erased rather than left as empty entries; a
        // day that was empty before that point stays.
        if (list.empty() && total == kMaxCalendarEvents) {
            day = events.erase(day);
            changed = true;
        } else {
            ++day;
        }
    }
    return changed;
}

QString calendarEventsOverCap(const CalendarEvents& events)
{
    std::size_t total = 0;
    for (const auto& [day, list] : events) {
        if (list.size() > kMaxEventsPerDay)
            return QStringLiteral("The calendar in it has more than %1 events on %2.")
                .arg(kMaxEventsPerDay)
                .arg(QString::fromStdString(day));
        total += list.size();
        for (const CalendarEvent& event : list)
            if (event.title.size() > kMaxTextBytes)
                return QStringLiteral("An event title in it is longer than %1.").arg(sizeText(kMaxTextBytes));
    }
    if (total > kMaxCalendarEvents)
        return QStringLiteral("The calendar in it has more than %1 events.").arg(kMaxCalendarEvents);
    return {};
}

QString presetsOverCap(const std::vector<GridPreset>& presets)
{
    if (presets.size() > kMaxPresets)
        return QStringLiteral("It holds more than %1 presets.").arg(kMaxPresets);
    for (const GridPreset& preset : presets)
        if (preset.name.size() > kMaxTextBytes)
            return QStringLiteral("A preset name in it is longer than %1.").arg(sizeText(kMaxTextBytes));
    return {};
}

QString foldersOverCap(const std::vector<QuickActionFolder>& folders)
{
    if (folders.size() > kMaxQuickActionFolders)
        return QStringLiteral("It holds more than %1 quick-action folders.").arg(kMaxQuickActionFolders);
    for (const QuickActionFolder& folder : folders) {
        if (folder.label.size() > kMaxTextBytes)
            return QStringLiteral("A folder label in it is longer than %1.").arg(sizeText(kMaxTextBytes));
        if (folder.path.size() > kMaxPathBytes)
            return QStringLiteral("A folder path in it is longer than %1.").arg(sizeText(kMaxPathBytes));
    }
    return {};
}

bool capPresets(std::vector<GridPreset>& presets)
{
    bool changed = false;
    if (presets.size() > kMaxPresets) {
        presets.resize(kMaxPresets);
        changed = true;
    }
    for (GridPreset& preset : presets)
        changed = cut(preset.name, kMaxTextBytes) || changed;
    return changed;
}

void replaceCut(DefaultsStore& defaults, const char* key, const QJsonValue& withinCaps, const std::string& what)
{
    // The copy has to succeed before the overwrite, since the stored value may be the only whole
    // one.
    const QString kept = defaults.keepAside(defaultsKey(key), QStringLiteral("whole"));
    if (kept.isEmpty()) {
        capsLog().error(what + "; the whole value could not be kept aside, so it stays stored");
        return;
    }
    defaults.setValue(defaultsKey(key), withinCaps);
    capsLog().error(what + "; the whole value is kept in " + kept.toStdString());
}

} // namespace vantile::StoredValueCaps
