// The store's widget data: widget order, recent commands, calendar events,
// the note's saves and the quick-action folders.
#include "model/WidgetDataStore.h"
#include "model/StoredValueCaps.h"

#include "emulation/CommandText.h"
#include "emulation/TypedLineTracker.h"
#include "platform/Log.h"
#include "platform/ThreadCheck.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/MainThread.h"

#include <QJsonArray>

#include <algorithm>

namespace vantile {

namespace {

const Logger& noteLog()
{
    static const Logger* logger = new Logger("com.vantile", "AppState");
    return *logger;
}

// Every element of a stored array, or nothing when the value is not an array
// or any element does not decode: a list is read whole or not at all.
template <typename Record> std::optional<std::vector<Record>> decodedArray(const QJsonValue& stored)
{
    if (!stored.isArray())
        return std::nullopt;
    std::vector<Record> records;
    for (const QJsonValue& item : stored.toArray()) {
        std::optional<Record> record = Record::fromJson(item);
        if (!record)
            return std::nullopt;
        records.push_back(std::move(*record));
    }
    return records;
}

constexpr const char* kNoteContentKey = SettingsTable::noteContent.key;
constexpr const char* kNoteLastEditedKey = SettingsTable::noteLastEdited.key;
constexpr const char* kWidgetOrderKey = SettingsTable::widgetOrder.key;
constexpr const char* kRecentCommandsStorageVersionKey = SettingsTable::recentCommandsStorageVersion.key;
constexpr const char* kRecentCommandsKey = SettingsTable::recentCommands.key;
constexpr const char* kCalendarEventsKey = SettingsTable::calendarEvents.key;
constexpr const char* kQuickActionFoldersKey = SettingsTable::quickActionFolders.key;

} // namespace

WidgetDataStore::WidgetDataStore(DefaultsStore& defaults)
    : m_defaults(defaults)
{
}

WidgetDataStore::~WidgetDataStore() = default;

void WidgetDataStore::loadNote()
{
    const DefaultsStore& d = m_defaults;
    std::string note = stringOr(d, kNoteContentKey, kSampleNote);
    if (note.size() > kMaxNoteBytes) {
        // A note from before the cap: the whole text is copied aside first,
        // so cutting it loses nothing.
        // Should that fail, the note loads whole: slow, but nothing is lost.
        const QString kept = m_defaults.keepAside(defaultsKey(kNoteContentKey), QStringLiteral("whole"));
        if (!kept.isEmpty()) {
            StoredValueCaps::cut(note, kMaxNoteBytes);
            // Written back at once: until then every saved setting would
            // write the long text again.
            m_defaults.setValue(defaultsKey(kNoteContentKey), QString::fromStdString(note));
            noteLog().error("The note is larger than " + maxNoteSizeText().toStdString() + "; loaded its first "
                            + maxNoteSizeText().toStdString() + ", the whole text is kept in " + kept.toStdString());
        }
    }
    m_noteContent.store(std::move(note));
    m_isPreviewing.store(storedFlag(d, SettingsTable::isPreviewing));
    const std::optional<double> edited = d.doubleValue(defaultsKey(kNoteLastEditedKey));
    m_noteLastEdited.store(edited
                               ? QDateTime::fromMSecsSinceEpoch(qint64(*edited * 1000.0), Qt::UTC)
                               : QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                    Clock::shared().wallNow().time_since_epoch())
                                                                    .count(),
                                                                Qt::UTC));
}

void WidgetDataStore::loadWidgetsAndRecentCommands()
{
    const DefaultsStore& d = m_defaults;
    m_showSystemStats.store(storedFlag(d, SettingsTable::showSystemStats));
    m_showShortcuts.store(storedFlag(d, SettingsTable::showShortcuts));
    m_showCalendar.store(storedFlag(d, SettingsTable::showCalendar));
    m_showNotes.store(storedFlag(d, SettingsTable::showNotes));
    m_showRecentCommands.store(storedFlag(d, SettingsTable::showRecentCommands));
    m_widgetOrder.store(readWidgetOrder());
    // Lists recorded before commands were cleaned of prompts and secrets are
    // not trusted: dropped once, and the version marks the new form.
    if (m_defaults.integerConverting(defaultsKey(kRecentCommandsStorageVersionKey)) < 1) {
        m_defaults.remove(defaultsKey(kRecentCommandsKey));
        m_defaults.setValue(defaultsKey(kRecentCommandsStorageVersionKey), 1);
        m_recentCommands.clear();
        return;
    }
    m_recentCommands = readRecentCommands();
}

void WidgetDataStore::loadQuickActionFolders()
{
    m_quickActionFolders.store(readQuickActionFolders());
}

void WidgetDataStore::loadCalendarEvents()
{
    setCalendarEvents(readCalendarEvents());
}

void WidgetDataStore::writeBool(const SettingKey& setting, bool value)
{
    m_defaults.setValue(defaultsKey(setting), value);
}

// The note and which widgets show

QString WidgetDataStore::maxNoteSizeText()
{
    return QStringLiteral("%1 MiB").arg(kMaxNoteBytes / (1024 * 1024));
}

bool WidgetDataStore::setNoteContent(std::string value)
{
    if (value.size() > kMaxNoteBytes)
        return false;
    assignObserved(*this, m_noteContent, std::move(value), &WidgetDataStore::noteContentChanged,
                   [this] { scheduleNotePersist(); });
    return true;
}
void WidgetDataStore::setIsPreviewing(bool value)
{
    assignObserved(*this, m_isPreviewing, value, &WidgetDataStore::isPreviewingChanged,
                   [this] { writeBool(SettingsTable::isPreviewing, isPreviewing()); });
}
void WidgetDataStore::setNoteLastEdited(QDateTime value)
{
    assignObserved(*this, m_noteLastEdited, std::move(value), &WidgetDataStore::noteLastEditedChanged,
                   [this] { scheduleNotePersist(); });
}
void WidgetDataStore::setNotesFocusTrigger(int value)
{
    assignObserved(*this, m_notesFocusTrigger, value, &WidgetDataStore::notesFocusTriggerChanged);
}
void WidgetDataStore::setShowSystemStats(bool value)
{
    assignObserved(*this, m_showSystemStats, value, &WidgetDataStore::showSystemStatsChanged,
                   [this] { writeBool(SettingsTable::showSystemStats, showSystemStats()); });
}
void WidgetDataStore::setShowShortcuts(bool value)
{
    assignObserved(*this, m_showShortcuts, value, &WidgetDataStore::showShortcutsChanged,
                   [this] { writeBool(SettingsTable::showShortcuts, showShortcuts()); });
}
void WidgetDataStore::setShowCalendar(bool value)
{
    assignObserved(*this, m_showCalendar, value, &WidgetDataStore::showCalendarChanged,
                   [this] { writeBool(SettingsTable::showCalendar, showCalendar()); });
}
void WidgetDataStore::setShowNotes(bool value)
{
    assignObserved(*this, m_showNotes, value, &WidgetDataStore::showNotesChanged,
                   [this] { writeBool(SettingsTable::showNotes, showNotes()); });
}
void WidgetDataStore::setShowRecentCommands(bool value)
{
    assignObserved(*this, m_showRecentCommands, value, &WidgetDataStore::showRecentCommandsChanged,
                   [this] { writeBool(SettingsTable::showRecentCommands, showRecentCommands()); });
}

// Widget order

std::vector<WidgetType> WidgetDataStore::readWidgetOrder() const
{
    const std::vector<WidgetType> fallback(kAllWidgetTypes.begin(), kAllWidgetTypes.end());
    const std::optional<QJsonArray> stored = m_defaults.arrayValue(defaultsKey(kWidgetOrderKey));
    if (!stored)
        return fallback;
    std::vector<std::string> names;
    for (const QJsonValue& name : *stored) {
        if (!name.isString())
            return fallback;
        names.push_back(name.toString().toStdString());
    }
    return widgetOrderFromNames(names);
}

void WidgetDataStore::setWidgetOrder(std::vector<WidgetType> value)
{
    assignObserved(*this, m_widgetOrder, repairedWidgetOrder(value), &WidgetDataStore::widgetOrderChanged,
                   [this] { persistWidgetOrder(); });
}

void WidgetDataStore::persistWidgetOrder()
{
    QJsonArray names;
    for (WidgetType type : widgetOrder())
        names.append(QString::fromLatin1(toString(type).data(), qsizetype(toString(type).size())));
    m_defaults.setValue(defaultsKey(kWidgetOrderKey), names);
}

// recent commands

void WidgetDataStore::addRecentCommand(const std::string& line, const std::string& paneTitle)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    recordCommand(ANSIParser::commandFromEchoedLine(line), paneTitle);
}

namespace {

// What a command as typed must be to be listed: shown text, without the
// controls a terminal acts on, with a letter or digit.
std::optional<std::string> listableCommand(std::string_view command)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!command.empty() && isSpace(command.front()))
        command.remove_prefix(1);
    while (!command.empty() && isSpace(command.back()))
        command.remove_suffix(1);
    // Never listed cut: run again, a cut command would do something else.
    if (command.size() > StoredValueCaps::kMaxCommandBytes)
        return std::nullopt;
    for (const char c : command)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == '\x7f')
            return std::nullopt;
    if (!ANSIParser::isPlausibleCommand(command))
        return std::nullopt;
    return std::string(command);
}

} // namespace

void WidgetDataStore::recordCommand(const std::string& typed, const std::string& paneTitle)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    std::optional<std::string> listable = listableCommand(typed);
    if (!listable || looksLikeSecret(*listable))
        return;
    std::string command = std::move(*listable);
    std::string category = CommandRecord::detectCategory(command);
    std::string title = paneTitle;
    StoredValueCaps::cut(title, StoredValueCaps::kMaxTextBytes);
    CommandRecord record{QUuid::createUuid(), std::move(command), std::move(category), Clock::shared().wallNow(),
                         std::move(title)};
    std::vector<CommandRecord> list;
    list.reserve(std::min(m_recentCommands.size() + 1, kMaxRecentCommands));
    list.push_back(std::move(record));
    for (CommandRecord& earlier : m_recentCommands) {
        if (list.size() == kMaxRecentCommands)
            break;
        if (earlier.command != list.front().command)
            list.push_back(std::move(earlier));
    }
    setRecentCommands(std::move(list));
}

void WidgetDataStore::setRecentCommands(std::vector<CommandRecord> value)
{
    m_recentCommands = std::move(value);
    emit recentCommandsChanged();
    scheduleRecentCommandsPersist();
}

void WidgetDataStore::removeRecentCommand(QUuid id)
{
    std::vector<CommandRecord> list = m_recentCommands;
    std::erase_if(list, [&id](const CommandRecord& record) { return record.id == id; });
    setRecentCommands(std::move(list));
}

void WidgetDataStore::clearRecentCommands()
{
    if (m_recentCommands.empty())
        return;
    setRecentCommands({});
}

std::vector<CommandRecord> WidgetDataStore::readRecentCommands()
{
    const QJsonValue stored = m_defaults.value(defaultsKey(kRecentCommandsKey));
    if (stored.isUndefined())
        return {};
    std::optional<std::vector<CommandRecord>> read = decodedArray<CommandRecord>(stored);
    if (!read) {
        // The quit flush writes the list whatever happens: keep the old one.
        m_defaults.keepAsideUndecodable(defaultsKey(kRecentCommandsKey));
        return {};
    }
    // Checked again by today's rules, but kept as stored: a command is what
    // the user typed, and a text such as "\e[31m" in it is no escape to
    // clean away. Only a line an older version kept with its escapes and
    // prompt is cleaned as an echoed line. The stored time keeps each age.
    // A command over its cap is dropped, not cut (see listableCommand).
    std::vector<CommandRecord> result;
    std::size_t overCap = 0;
    for (CommandRecord& record : *read) {
        if (result.size() == kMaxRecentCommands) {
            ++overCap;
            break;
        }
        if (record.command.size() > StoredValueCaps::kMaxCommandBytes) {
            ++overCap;
            continue;
        }
        std::optional<std::string> listable = listableCommand(record.command);
        if (!listable)
            listable = listableCommand(ANSIParser::commandFromEchoedLine(record.command));
        if (!listable)
            continue;
        std::string command = std::move(*listable);
        std::string category = CommandRecord::detectCategory(command);
        if (StoredValueCaps::cut(record.paneTitle, StoredValueCaps::kMaxTextBytes))
            ++overCap;
        result.push_back({QUuid::createUuid(), std::move(command), std::move(category), record.timestamp,
                          std::move(record.paneTitle)});
    }
    if (overCap > 0) {
        QJsonArray list;
        for (const CommandRecord& record : result)
            list.append(record.toJson());
        StoredValueCaps::replaceCut(m_defaults, kRecentCommandsKey, list,
                                   "The recent commands were over their caps (" + std::to_string(kMaxRecentCommands)
                                       + " commands of at most "
                                       + StoredValueCaps::sizeText(StoredValueCaps::kMaxCommandBytes).toStdString()
                                       + "); loaded within them");
    }
    return result;
}

void WidgetDataStore::scheduleRecentCommandsPersist()
{
    schedulePersist(m_recentCommandsPersistTask, kRecentCommandsSaveDelay, [this] { persistRecentCommandsNow(); });
}

void WidgetDataStore::persistRecentCommandsNow()
{
    QJsonArray list;
    for (const CommandRecord& record : m_recentCommands)
        list.append(record.toJson());
    m_defaults.setValue(defaultsKey(kRecentCommandsKey), list);
}

void WidgetDataStore::flushRecentCommandsPersist()
{
    m_recentCommandsPersistTask = TaskHandle();
    persistRecentCommandsNow();
}

// calendar

std::string WidgetDataStore::calendarCutoffKeyNow() const
{
    return calendarCutoffKey(calendarLocalDateNow());
}

void WidgetDataStore::setCalendarEvents(CalendarEvents value)
{
    assignObserved(*this, m_calendarEvents, std::move(value), &WidgetDataStore::calendarEventsChanged,
                   [this] { scheduleCalendarEventsPersist(); });
}

void WidgetDataStore::addCalendarEvent(const std::string& dateKey, const std::string& title, EventColor color)
{
    std::string trimmed = trimmedSpacesAndTabs(title);
    if (trimmed.empty() || trimmed.size() > StoredValueCaps::kMaxTextBytes)
        return;
    CalendarEvents events = calendarEvents();
    std::size_t total = 0;
    for (const auto& [key, day] : events)
        total += day.size();
    const auto day = events.find(dateKey);
    if (total >= StoredValueCaps::kMaxCalendarEvents
        || (day != events.end() && day->second.size() >= StoredValueCaps::kMaxEventsPerDay))
        return;
    events[dateKey].push_back({QUuid::createUuid(), std::move(trimmed), color});
    replaceCalendarEvents(std::move(events));
}

void WidgetDataStore::removeCalendarEvent(std::string dateKey, QUuid eventID)
{
    if (!calendarEvents().contains(dateKey))
        return;
    CalendarEvents events = calendarEvents();
    std::vector<CalendarEvent>& day = events[dateKey];
    std::erase_if(day, [&eventID](const CalendarEvent& event) { return event.id == eventID; });
    if (day.empty())
        events.erase(dateKey);
    replaceCalendarEvents(std::move(events));
}

void WidgetDataStore::updateCalendarEvent(std::string dateKey, QUuid eventID, std::string newTitle, EventColor newColor)
{
    if (newTitle.size() > StoredValueCaps::kMaxTextBytes)
        return;
    const auto day = calendarEvents().find(dateKey);
    if (day == calendarEvents().end())
        return;
    const auto found = std::find_if(day->second.begin(), day->second.end(),
                                    [&eventID](const CalendarEvent& event) { return event.id == eventID; });
    if (found == day->second.end())
        return;
    const auto index = std::size_t(found - day->second.begin());
    CalendarEvents events = calendarEvents();
    CalendarEvent& event = events[dateKey][index];
    event.title = newTitle;
    event.color = newColor;
    replaceCalendarEvents(std::move(events));
}

void WidgetDataStore::replaceCalendarEvents(CalendarEvents events)
{
    m_calendarEvents.store(std::move(events));
    emit calendarEventsChanged();
    scheduleCalendarEventsPersist();
}

CalendarEvents WidgetDataStore::readCalendarEvents()
{
    const QJsonValue stored = m_defaults.value(defaultsKey(kCalendarEventsKey));
    if (stored.isUndefined())
        return {};
    std::optional<CalendarEvents> decoded = decodeCalendarEvents(stored);
    if (!decoded) {
        // One unknown colour (a newer build, a hand edit) would otherwise
        // cost every event at the write-back a second after launch.
        m_defaults.keepAsideUndecodable(defaultsKey(kCalendarEventsKey));
        return {};
    }
    if (decoded->empty())
        return {};
    CalendarEvents recent = calendarEventsFrom(*decoded, calendarCutoffKeyNow());
    // A calendar of only old days still shows them this once.
    CalendarEvents& kept = recent.empty() ? *decoded : recent;
    // Capped after the old days go, so that they cost no recent event.
    if (StoredValueCaps::capCalendarEvents(kept))
        StoredValueCaps::replaceCut(
            m_defaults, kCalendarEventsKey, encodeCalendarEvents(kept),
            "The calendar was over its caps (" + std::to_string(StoredValueCaps::kMaxEventsPerDay) + " events a day, "
                + std::to_string(StoredValueCaps::kMaxCalendarEvents) + " in all, titles of at most "
                + StoredValueCaps::sizeText(StoredValueCaps::kMaxTextBytes).toStdString() + "); loaded within them");
    return std::move(kept);
}

void WidgetDataStore::scheduleCalendarEventsPersist()
{
    schedulePersist(m_calendarEventsPersistTask, kCalendarEventsSaveDelay, [this] { persistCalendarEventsNow(); });
}

void WidgetDataStore::persistCalendarEventsNow()
{
    // Old days leave the stored value here and memory at the next launch.
    m_defaults.setValue(defaultsKey(kCalendarEventsKey),
                        encodeCalendarEvents(calendarEvents(), calendarCutoffKeyNow()));
}

void WidgetDataStore::flushCalendarEventsPersist()
{
    m_calendarEventsPersistTask = TaskHandle();
    persistCalendarEventsNow();
}

// note

void WidgetDataStore::scheduleNotePersist()
{
    schedulePersist(m_notePersistTask, kNoteSaveDelay, [this] { writeNote(); });
}

void WidgetDataStore::persistNoteNow()
{
    m_notePersistTask = TaskHandle();
    writeNote();
}

void WidgetDataStore::writeNote()
{
    m_defaults.setValue(defaultsKey(kNoteContentKey), QString::fromStdString(noteContent()));
    m_defaults.setValue(defaultsKey(kNoteLastEditedKey), double(noteLastEdited().toMSecsSinceEpoch()) / 1000.0);
}

// quick-action folders

std::vector<QuickActionFolder> WidgetDataStore::readQuickActionFolders()
{
    const QJsonValue stored = m_defaults.value(defaultsKey(kQuickActionFoldersKey));
    if (stored.isUndefined())
        return QuickActionFolder::defaults();
    std::optional<std::vector<QuickActionFolder>> read = decodedArray<QuickActionFolder>(stored);
    if (!read) {
        // The next change of the list writes over it: keep the user's folders.
        m_defaults.keepAsideUndecodable(defaultsKey(kQuickActionFoldersKey));
        return QuickActionFolder::defaults();
    }
    if (read->empty())
        return QuickActionFolder::defaults();
    // A path over its cap names no folder the system can open: dropped, not
    // cut into another folder's path.
    const std::size_t storedCount = read->size();
    std::erase_if(*read, [](const QuickActionFolder& f) { return f.path.size() > StoredValueCaps::kMaxPathBytes; });
    bool overCap = read->size() != storedCount;
    if (read->size() > StoredValueCaps::kMaxQuickActionFolders) {
        read->resize(StoredValueCaps::kMaxQuickActionFolders);
        overCap = true;
    }
    for (QuickActionFolder& folder : *read)
        overCap = StoredValueCaps::cut(folder.label, StoredValueCaps::kMaxTextBytes) || overCap;
    if (overCap) {
        QJsonArray list;
        for (const QuickActionFolder& folder : *read)
            list.append(folder.toJson());
        StoredValueCaps::replaceCut(m_defaults, kQuickActionFoldersKey, list,
                                   "The quick-action folders were over their caps ("
                                       + std::to_string(StoredValueCaps::kMaxQuickActionFolders)
                                       + " folders, labels and paths of at most "
                                       + StoredValueCaps::sizeText(StoredValueCaps::kMaxTextBytes).toStdString()
                                       + "); loaded within them");
    }
    return std::move(*read);
}

void WidgetDataStore::setQuickActionFolders(std::vector<QuickActionFolder> value)
{
    assignObserved(*this, m_quickActionFolders, std::move(value), &WidgetDataStore::quickActionFoldersChanged,
                   [this] { persistQuickActionFolders(); });
}

void WidgetDataStore::addQuickActionFolder(const std::string& label, const std::string& path)
{
    std::string trimmed = trimmedSpacesAndTabs(label);
    if (trimmed.empty() || path.size() > StoredValueCaps::kMaxPathBytes)
        return;
    StoredValueCaps::cut(trimmed, StoredValueCaps::kMaxTextBytes);
    const auto& folders = quickActionFolders();
    if (folders.size() >= StoredValueCaps::kMaxQuickActionFolders)
        return;
    if (std::any_of(folders.begin(), folders.end(), [&path](const QuickActionFolder& f) { return f.path == path; }))
        return;
    std::vector<QuickActionFolder> list = folders;
    list.push_back({QUuid::createUuid(), std::move(trimmed), path});
    setQuickActionFolders(std::move(list));
}

void WidgetDataStore::removeQuickActionFolder(QUuid id)
{
    std::vector<QuickActionFolder> list = quickActionFolders();
    std::erase_if(list, [&id](const QuickActionFolder& folder) { return folder.id == id; });
    setQuickActionFolders(std::move(list));
}

void WidgetDataStore::persistQuickActionFolders()
{
    QJsonArray list;
    for (const QuickActionFolder& folder : quickActionFolders())
        list.append(folder.toJson());
    m_defaults.setValue(defaultsKey(kQuickActionFoldersKey), list);
}

} // namespace vantile
