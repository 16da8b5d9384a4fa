#pragma once

#include "model/CalendarEvent.h"
#include "model/CommandRecord.h"
#include "model/QuickActionFolder.h"
#include "model/StoreSupport.h"
#include "model/WidgetType.h"

#include <QDateTime>
#include <QObject>
#include <QUuid>

#include <chrono>
#include <string>
#include <vector>

namespace vantile {

class DefaultsStore;

// The right sidebar's data: which widgets show and in which order, the
// recent commands, the calendar, the note and the quick-action folders. Read
// from the defaults at launch (the application store runs the steps in its
// order), written back as it changes. Main thread only.
class WidgetDataStore final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kSampleNote = SettingsTable::noteContent.text;
    static constexpr std::size_t kMaxRecentCommands = 50;
    static constexpr std::chrono::milliseconds kRecentCommandsSaveDelay{1000};
    static constexpr std::chrono::milliseconds kCalendarEventsSaveDelay{1000};
    static constexpr std::chrono::milliseconds kNoteSaveDelay{500};
    // The note's size in UTF-8 bytes: the whole settings file is read at
    // launch and written on every saved setting, so a note of many megabytes
    // would slow both by seconds. A mebibyte is some 500 pages of text.
    static constexpr std::size_t kMaxNoteBytes = 1024 * 1024;
    // "1 MiB", for the messages that name the cap.
    static QString maxNoteSizeText();

    explicit WidgetDataStore(DefaultsStore& defaults);
    ~WidgetDataStore() override;
    WidgetDataStore(const WidgetDataStore&) = delete;
    WidgetDataStore& operator=(const WidgetDataStore&) = delete;

    // Start-up steps; each stores what it reads without running a handler.
    void loadNote();
    void loadWidgetsAndRecentCommands();
    void loadQuickActionFolders();
    // Through the property: the loaded days are written back, pruned, once
    // the save's delay has passed.
    void loadCalendarEvents();
    // Writes every debounced value of its own now (the quit save).
    void flushRecentCommandsPersist();
    void flushCalendarEventsPersist();

    // The note
    const std::string& noteContent() const { return m_noteContent.get(); }
    // False, changing nothing, when the text is over kMaxNoteBytes: each
    // place that adds to the note says so to the user.
    bool setNoteContent(std::string value);
    bool isPreviewing() const { return m_isPreviewing.get(); }
    void setIsPreviewing(bool value);
    const QDateTime& noteLastEdited() const { return m_noteLastEdited.get(); }
    void setNoteLastEdited(QDateTime value);
    int notesFocusTrigger() const { return m_notesFocusTrigger.get(); }
    void setNotesFocusTrigger(int value);
    void raiseNotesFocusTrigger() { setNotesFocusTrigger(notesFocusTrigger() + 1); }
    // Writes the note and its date at once, cancelling a pending save; the
    // notes widget flushes its own autosave through it.
    void persistNoteNow();
    bool isNoteSavePending() const { return m_notePersistTask.isPending(); }

    // Which widgets show
    bool showSystemStats() const { return m_showSystemStats.get(); }
    void setShowSystemStats(bool value);
    bool showShortcuts() const { return m_showShortcuts.get(); }
    void setShowShortcuts(bool value);
    bool showCalendar() const { return m_showCalendar.get(); }
    void setShowCalendar(bool value);
    bool showNotes() const { return m_showNotes.get(); }
    void setShowNotes(bool value);
    bool showRecentCommands() const { return m_showRecentCommands.get(); }
    void setShowRecentCommands(bool value);

    // Each widget type exactly once; an order that repeats or misses a type
    // is repaired as a stored one is at launch.
    const std::vector<WidgetType>& widgetOrder() const { return m_widgetOrder.get(); }
    void setWidgetOrder(std::vector<WidgetType> value);

    // Recent commands, newest first
    const std::vector<CommandRecord>& recentCommands() const { return m_recentCommands; }
    void setRecentCommands(std::vector<CommandRecord> value);
    // A command line as a session captured it (escapes, prompt, several
    // lines): cleaned, refused when implausible or secret, then put at the
    // top of the recent commands, once.
    void addRecentCommand(const std::string& line, const std::string& paneTitle);
    // A command as the shell ran it: kept as it stands, trimmed, unless it
    // holds a control character, no letter or digit, looks like a secret or
    // is over its cap.
    void recordCommand(const std::string& command, const std::string& paneTitle);
    void removeRecentCommand(QUuid id);
    void clearRecentCommands();
    bool isRecentCommandsSavePending() const { return m_recentCommandsPersistTask.isPending(); }

    // The calendar
    const CalendarEvents& calendarEvents() const { return m_calendarEvents.get(); }
    void setCalendarEvents(CalendarEvents value);
    // A title blank after trimming spaces and tabs, or over its cap, adds
    // nothing; nor does a day or calendar that is full (StoredValueCaps).
    void addCalendarEvent(const std::string& dateKey, const std::string& title, EventColor color);
    void removeCalendarEvent(std::string dateKey, QUuid eventID);
    // The title as given: the widget trims and refuses a blank one first. A
    // title over its cap changes nothing.
    void updateCalendarEvent(std::string dateKey, QUuid eventID, std::string newTitle, EventColor newColor);
    bool isCalendarEventsSavePending() const { return m_calendarEventsPersistTask.isPending(); }

    // Quick-action folders
    const std::vector<QuickActionFolder>& quickActionFolders() const { return m_quickActionFolders.get(); }
    void setQuickActionFolders(std::vector<QuickActionFolder> value);
    // Refused (silently) when the label is blank after trimming spaces and
    // tabs, the path is listed already (compared exactly) or over its cap,
    // or the list is full; a long label is cut to its cap.
    void addQuickActionFolder(const std::string& label, const std::string& path);
    void removeQuickActionFolder(QUuid id);

signals:
    void noteContentChanged();
    void isPreviewingChanged();
    void noteLastEditedChanged();
    void notesFocusTriggerChanged();
    void showSystemStatsChanged();
    void showShortcutsChanged();
    void showCalendarChanged();
    void showNotesChanged();
    void showRecentCommandsChanged();
    void widgetOrderChanged();
    void recentCommandsChanged();
    void calendarEventsChanged();
    void quickActionFoldersChanged();

private:
    void writeBool(const SettingKey& setting, bool value);
    std::vector<WidgetType> readWidgetOrder() const;
    void persistWidgetOrder();
    std::vector<CommandRecord> readRecentCommands();
    void scheduleRecentCommandsPersist();
    void persistRecentCommandsNow();
    CalendarEvents readCalendarEvents();
    void scheduleCalendarEventsPersist();
    void persistCalendarEventsNow();
    // An edit in place always announces, though events compare by id.
    void replaceCalendarEvents(CalendarEvents events);
    std::string calendarCutoffKeyNow() const;
    void scheduleNotePersist();
    void writeNote();
    std::vector<QuickActionFolder> readQuickActionFolders();
    void persistQuickActionFolders();

    DefaultsStore& m_defaults;
    Observed<std::string> m_noteContent;
    Observed<bool> m_isPreviewing{SettingsTable::isPreviewing.flag};
    Observed<QDateTime> m_noteLastEdited;
    Observed<int> m_notesFocusTrigger{0};
    TaskHandle m_notePersistTask;
    Observed<bool> m_showSystemStats{SettingsTable::showSystemStats.flag};
    Observed<bool> m_showShortcuts{SettingsTable::showShortcuts.flag};
    Observed<bool> m_showCalendar{SettingsTable::showCalendar.flag};
    Observed<bool> m_showNotes{SettingsTable::showNotes.flag};
    Observed<bool> m_showRecentCommands{SettingsTable::showRecentCommands.flag};
    Observed<std::vector<WidgetType>> m_widgetOrder{
        std::vector<WidgetType>(kAllWidgetTypes.begin(), kAllWidgetTypes.end())};
    // No equality: every change announces.
    std::vector<CommandRecord> m_recentCommands;
    TaskHandle m_recentCommandsPersistTask;
    Observed<CalendarEvents> m_calendarEvents;
    TaskHandle m_calendarEventsPersistTask;
    Observed<std::vector<QuickActionFolder>> m_quickActionFolders;
};

} // namespace vantile
