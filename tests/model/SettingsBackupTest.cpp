/*
 * Checks settings backups: exporting to a JSON file, importing one, refusing a file that is no
 * backup, and adjusting odd but acceptable values. No real file dialog opens; a scripted presenter
 * answers with a queued path, or with nothing for a cancel, so an answer is queued before each
 * export or import that asks for one. Two tables carry most cases. Refused files must give a
 * fitting message and leave the defaults file byte for byte as it was, while accepted ones bring
 * their own edit and their own check of the store.
 */
#include "model/AppStateFixture.h"
#include "model/StoredValueCaps.h"

#include "platform/Log.h"
#include "platform/qt/FilePanelPresenter.h"
#include "sessions/PTYSessionManager.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace vantile;

namespace {

// Gives each test a scripted panel and a temporary folder on top of the application state fixture,
// with helpers that make a valid backup and push bytes through the import.
class SettingsBackupTest : public AppStateTest {
protected:
    SettingsBackupTest()
        : m_panels(m_presenter)
    {
    }

    QString filePath(const char* name) const { return m_files.path() + "/" + name; }

    // What a fresh store exports, as an object to edit.
    QJsonObject freshBackup()
    {
        // Takes the record directly, with no panel and no file. The store is gone on return, and
        // only its JSON remains as a valid starting point.
        const auto state = launchWithoutShells();
        return QJsonDocument::fromJson(state->settingsBackup().makeSettingsExport().toJson()).object();
    }

    // Imports `backup` into a store launched on the defaults.
    SettingsBackup::SettingsImportResult importInto(AppState& state, const QByteArray& data)
    {
        // The file and the answer must both be in place before the call, as the import asks the
        // panel and reads the file while it runs.
        writeFileBytes(filePath("in.json"), data);
        m_presenter.queueAnswer(filePath("in.json"));
        return state.settingsBackup().importSettingsData();
    }

    // Declared before m_panels, which is built from it. Members are destroyed in reverse order, so
    // the presenter also outlives the scope object.
    ScriptedFilePanelPresenter m_presenter;
    ScopedFilePanelPresenter m_panels;
    QTemporaryDir m_files;
};

TEST_F(SettingsBackupTest, ExportThenImportGivesBackEverySetting)
{
    QTemporaryDir folder;
    // Stays alive to the end of the test, because its sizes are compared with those of the target
    // layout by layout.
    const auto source = launchWithoutShells();
    source->appearance().setAccentPreset(ThemePreset::teal);
    // The line break, the quotes and the accented letter need escaping or multi-byte UTF-8 in the
    // file.
    source->widgetData().setNoteContent("line one\n\"quoted\" \u00e9");
    source->widgetData().setIsPreviewing(true);
    // The file holds seconds since 2001 as a floating-point number. These milliseconds become
    // 721692800.25, and a quarter has an exact binary form, so the stamp can come back without
    // rounding.
    source->widgetData().setNoteLastEdited(QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC));
    source->sidebars().setShowLeftSidebar(false);
    source->sidebars().setShowRightSidebar(false);
    source->sidebars().setIsLayoutsCollapsed(true);
    source->sidebars().setIsQuickActionsCollapsed(false);
    source->terminalSettings().setTerminalFontSize(15.5);
    source->terminalSettings().setTerminalFontName("DejaVu Sans Mono");
    source->terminalSettings().setTerminalTextColorHex("#EEEEEE");
    source->terminalSettings().setTerminalBgColorHex("#101010");
    // The preset also sets the ring opacity, which is why 0.75 is expected of the target although
    // no opacity is set here.
    source->appearance().applyRingColorPreset(RingColorPreset::pastel);
    source->terminalSettings().setTerminalOpacity(0.8);
    source->terminalSettings().setDefaultShell("/bin/sh");
    // Two layouts get sizes of their own and the rest stay unset, so the loop at the end sees both
    // stored and fallback sizes.
    source->terminalSizes().setTerminalDimensions(120, 30, LayoutType::grid4);
    source->terminalSizes().setTerminalDimensions(100, 40, LayoutType::twoRows);
    source->widgetData().setShowCalendar(false);
    source->widgetData().setShowNotes(false);
    source->widgetData().setWidgetOrder({WidgetType::notes, WidgetType::calendar, WidgetType::systemStats,
                                         WidgetType::shortcuts, WidgetType::recentCommands});
    ShortcutConfig shortcuts;
    shortcuts.moveUp = {"k", {ShortcutModifier::control, ShortcutModifier::option}};
    source->shortcuts().setShortcutConfig(shortcuts);
    // The grid is set to 3 x 2 first, because the preset is saved from customGrid() as it stands
    // at that moment.
    source->layouts().setCustomGridRows(3);
    source->layouts().setCustomGridColumns(2);
    source->presets().savePreset("three by two", source->layouts().customGrid());
    source->widgetData().addCalendarEvent("2030-05-01", "Launch", EventColor::purple);
    // Taken after the last change and before any import, this is the reference for the comparison
    // below.
    const SettingsBackup::SettingsExport exported = source->settingsBackup().makeSettingsExport();

    m_presenter.queueAnswer(filePath("out.json"));
    const SettingsBackup::SettingsExportResult result = source->settingsBackup().exportSettingsData();
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.errorMessage, std::nullopt);
    ASSERT_EQ(m_presenter.requests().size(), 1u);
    EXPECT_TRUE(m_presenter.requests()[0].isSave);
    EXPECT_EQ(m_presenter.requests()[0].title, "Export Settings");
    EXPECT_EQ(m_presenter.requests()[0].message, "Choose where to save your terminal settings and data.");
    EXPECT_EQ(m_presenter.requests()[0].proposedName, "vantile-settings.json");

    const auto target = launchWithoutShells();
    m_presenter.queueAnswer(filePath("out.json"));
    const SettingsBackup::SettingsImportResult imported = target->settingsBackup().importSettingsData();
    EXPECT_TRUE(imported.success);
    EXPECT_EQ(imported.errorMessage, std::nullopt);
    // The presenter keeps its earlier requests, so the import is the last entry and the export the
    // first.
    EXPECT_EQ(m_presenter.requests().back().title, "Import Settings");
    EXPECT_EQ(m_presenter.requests().back().message, "Choose a settings JSON file to restore.");

    // Field by field, through the record both stores make of themselves.
    const QJsonObject before = QJsonDocument::fromJson(exported.toJson()).object();
    const QJsonObject after = QJsonDocument::fromJson(target->settingsBackup().makeSettingsExport().toJson()).object();
    // The loop below walks the keys of the first record alone. Without this check, a key found
    // only in the second would go unnoticed.
    EXPECT_EQ(before.keys(), after.keys());
    for (const QString& key : before.keys())
        EXPECT_EQ(before.value(key), after.value(key)) << key.toStdString();
    for (LayoutType layout : kAllLayoutTypes) {
        SCOPED_TRACE(std::string(toString(layout)));
        // The current sizes depend on the current layout, so both stores are switched together
        // before they are compared.
        target->layouts().setCurrentLayout(layout);
        source->layouts().setCurrentLayout(layout);
        EXPECT_EQ(target->terminalSizes().currentTerminalCols(), source->terminalSizes().currentTerminalCols());
        EXPECT_EQ(target->terminalSizes().currentTerminalRows(), source->terminalSizes().currentTerminalRows());
    }
    EXPECT_EQ(target->appearance().ringColorPreset(), RingColorPreset::pastel);
    EXPECT_EQ(target->appearance().ringOpacity(), 0.75);
    EXPECT_EQ(AppTheme::currentPreset(), ThemePreset::teal);
    // The imported font and shell must also reach the session manager, which supplies them to
    // sessions.
    EXPECT_EQ(target->sessionManager().defaultFontName(), "DejaVu Sans Mono");
    EXPECT_EQ(target->sessionManager().defaultShell(), "/bin/sh");
}

// The import refuses a shortcut without a modifier, as the table of refused files shows for Move
// Up. If the export copied such a binding from the defaults, the program would write backups that
// it cannot read.
TEST_F(SettingsBackupTest, ABareShortcutInTheDefaultsStillMakesABackupThatImports)
{
    ShortcutConfig stored;
    stored.clearTerminal = {"k", {}};
    const auto source = launchWithoutShells({{ShortcutConfig::kDefaultsKey, stored.toJson()}});
    m_presenter.queueAnswer(filePath("out.json"));
    ASSERT_TRUE(source->settingsBackup().exportSettingsData().written);

    const auto target = launchWithoutShells();
    m_presenter.queueAnswer(filePath("out.json"));
    const SettingsBackup::SettingsImportResult imported = target->settingsBackup().importSettingsData();
    EXPECT_TRUE(imported.success) << imported.errorMessage.value_or("");
    // The default arrives in place of the bare "k", so the binding was replaced on the way and the
    // rest of the backup stayed usable.
    EXPECT_EQ(target->shortcuts().shortcutConfig().clearTerminal, ShortcutBinding::defaultClearTerminal);
}

TEST_F(SettingsBackupTest, TheExportedFileAndACancelledPanel)
{
    const auto state = launchWithoutShells();
    m_presenter.queueAnswer(std::nullopt);
    // A cancel is told apart from a failure by the message: neither result is written, but a
    // failure alone carries a text to show.
    const SettingsBackup::SettingsExportResult cancelled = state->settingsBackup().exportSettingsData();
    EXPECT_FALSE(cancelled.written);
    EXPECT_EQ(cancelled.errorMessage, std::nullopt);
    // The cancelled export must not leave even an empty file behind.
    EXPECT_TRUE(QDir(m_files.path()).isEmpty());

    m_presenter.queueAnswer(filePath("settings.json"));
    ASSERT_TRUE(state->settingsBackup().exportSettingsData().written);
    const QByteArray bytes = fileBytes(filePath("settings.json"));
    // The file opens as an object in Qt's indented style, four spaces per level. The search for
    // the keys below relies on that indent.
    EXPECT_TRUE(bytes.startsWith("{\n    \""));
    const QJsonObject file = QJsonDocument::fromJson(bytes).object();
    // A fresh store leaves out what it has no value for: ringColorPreset, the two layoutTerminal
    // dictionaries and quickActionFolders are not here, though the import understands them.
    const QStringList expectedKeys = {
        "accentPreset",       "calendarEvents",     "cpuColorHex",          "defaultShell",
        "diskColorHex",       "isLayoutsCollapsed", "isPreviewing",         "isQuickActionsCollapsed",
        "noteContent",        "noteLastEdited",     "ramColorHex",          "ringOpacity",
        "savedPresets",       "shortcutConfig",     "showCalendar",         "showLeftSidebar",
        "showNotes",          "showRightSidebar",   "showShortcuts",        "showSystemStats",
        "terminalBgColorHex", "terminalCols",       "terminalFontName",     "terminalFontSize",
        "terminalOpacity",    "terminalRows",       "terminalTextColorHex", "version",
        "widgetOrder",
    };
    EXPECT_EQ(file.keys(), expectedKeys);
    // Sorted in the file itself, not only in the object read back.
    qsizetype last = -1;
    for (const QString& key : expectedKeys) {
        // A line break with exactly four spaces matches top-level keys only, as nested ones are
        // indented further. A key that is not found gives -1, which is never greater than last, so
        // it fails here too.
        const qsizetype at = bytes.indexOf("\n    \"" + key.toUtf8() + "\":");
        EXPECT_GT(at, last) << key.toStdString();
        last = at;
    }
    EXPECT_EQ(file.value("version"), "1.0");
    EXPECT_EQ(file.value("terminalCols"), 88);
    EXPECT_EQ(file.value("terminalRows"), 20);
    EXPECT_EQ(file.value("widgetOrder").toArray(),
              QJsonArray({"systemStats", "shortcuts", "notes", "calendar", "recentCommands"}));
    // Seconds since 2001.
    const double edited = file.value("noteLastEdited").toDouble();
    // 978307200 seconds lie between the start of 1970 and the start of 2001. The tolerance is one
    // millisecond, the resolution of the time stamp.
    EXPECT_NEAR(edited, double(state->widgetData().noteLastEdited().toMSecsSinceEpoch()) / 1000.0 - 978307200.0, 0.001);

    // A place that cannot be written gives the text to show.
    m_presenter.queueAnswer(filePath("missing-folder/settings.json"));
    const SettingsBackup::SettingsExportResult failed = state->settingsBackup().exportSettingsData();
    EXPECT_FALSE(failed.written);
    ASSERT_TRUE(failed.errorMessage);
    // rfind() with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this text.
    EXPECT_EQ(failed.errorMessage->rfind("Could not write the settings file.\n\n", 0), 0u) << *failed.errorMessage;
    // Something must follow the fixed opening, so the message also gives a reason.
    EXPECT_GT(failed.errorMessage->size(), std::string("Could not write the settings file.\n\n").size());

    // A store without stored sizes hands 88 x 20 to every layout.
    const auto target = launchWithoutShells();
    m_presenter.queueAnswer(filePath("settings.json"));
    ASSERT_TRUE(target->settingsBackup().importSettingsData().success);
    for (LayoutType layout : kAllLayoutTypes) {
        // at() throws for a layout without an entry, so this also proves that the import stored a
        // size for each layout in the list.
        EXPECT_EQ(target->terminalSizes().layoutTerminalCols().at(std::string(toString(layout))), 88);
        EXPECT_EQ(target->terminalSizes().layoutTerminalRows().at(std::string(toString(layout))), 20);
    }
}

// The import must judge the whole file before it applies anything. Each row changes one thing in a
// valid backup, or is no backup at all, and afterwards neither the store nor its file may differ.
TEST_F(SettingsBackupTest, AFileThatIsNoBackupChangesNothing)
{
    const QJsonObject base = freshBackup();
    // An undefined value takes the key out, and any other value replaces it. The rest of the
    // backup stays valid, so the refusal has one cause.
    const auto with = [&base](const char* key, QJsonValue value) {
        QJsonObject edited = base;
        if (value.isUndefined())
            edited.remove(key);
        else
            edited.insert(key, value);
        return QJsonDocument(edited).toJson();
    };
    QJsonObject shortcuts = base.value("shortcutConfig").toObject();
    // Replaces a single binding and keeps the others valid, so the message has to name Move Up.
    const auto withBinding = [&](QJsonValue binding) {
        QJsonObject set = shortcuts;
        set.insert("moveUp", binding);
        return with("shortcutConfig", set);
    };
    // Lists and texts one over their caps.
    const QString overCapText(qsizetype(StoredValueCaps::kMaxTextBytes) + 1, u'x');
    // The import takes ids in capitals without braces. Using a proper one leaves the overlong text
    // as the sole reason for refusal.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // A new id on each call keeps repeated ids out of the rows that are about counts.
    const auto newID = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
    const auto presets = [&](std::size_t count) {
        QJsonArray list;
        for (std::size_t i = 0; i < count; ++i)
            list.append(QJsonObject{{"id", newID()}, {"name", QString::number(i)}, {"rows", 2}, {"columns", 2}});
        return list;
    };
    const auto titles = [](std::size_t count) {
        QJsonArray list;
        for (std::size_t i = 0; i < count; ++i)
            list.append(QString::number(i));
        return list;
    };
    // Spreads the events over days without passing the limit for a single day, so that the total
    // alone is too high. For 2001 events at 100 a day, that makes 20 full days from 2024-01-02 on
    // and one event on 2024-01-22.
    const auto manyDays = [&](std::size_t count) {
        QJsonObject days;
        for (int day = 1; count > 0; ++day) {
            const std::size_t here = std::min(count, StoredValueCaps::kMaxEventsPerDay);
            days.insert(QDate(2024, 1, 1).addDays(day).toString(Qt::ISODate), titles(here));
            count -= here;
        }
        return days;
    };
    // The paths are made up. The count has to be checked before folders that do not exist are
    // dropped, or such a list could shrink below the limit and pass.
    const auto folders = [&](std::size_t count) {
        QJsonArray list;
        for (std::size_t i = 0; i < count; ++i)
            list.append(QJsonObject{{"id", newID()}, {"label", "f"}, {"path", "/tmp/" + QString::number(i)}});
        return list;
    };
    // The common opening of the messages for a file that could be read but not accepted; an
    // unreadable file gets a different one.
    const char* notValid = "The selected file is not a valid settings backup.\n";
    // The prefix must open the message, while the mention may stand anywhere in it. Together they
    // show that the file was refused for the expected reason and not for another.
    struct Row {
        const char* what;
        QByteArray data;
        const char* prefix;
        const char* mentions;
    };
    // A binding of the wrong shape is reported by its key, moveUp, and one that breaks a shortcut
    // rule by its display name, Move Up. Shift does not count as a modifier for a letter, so it
    // gets the same message as a bare key. The rows about limits go just past them: 101 presets
    // against 100, for example.
    const std::vector<Row> rows = {
        {"not JSON", "{\"version\": \"1.0\",", notValid, "offset"},
        {"not an object", "[1, 2]", notValid, "not a JSON object"},
        {"a missing key", with("noteContent", QJsonValue::Undefined), notValid, "\u201CnoteContent\u201D is missing"},
        {"a wrong type", with("isPreviewing", "yes"), notValid, "\u201CisPreviewing\u201D is not true or false"},
        {"a wrong number type", with("terminalFontSize", "12"), notValid, "\u201CterminalFontSize\u201D"},
        {"a fractional size", with("terminalCols", 80.5), notValid, "\u201CterminalCols\u201D"},
        {"an unknown widget", with("widgetOrder", QJsonArray{"systemStats", "weather"}), notValid,
         "\u201Cweather\u201D in \u201CwidgetOrder\u201D names no widget"},
        {"an unknown modifier", withBinding(QJsonObject{{"key", "k"}, {"modifiers", QJsonArray{"cmd"}}}), notValid,
         "\u201CmoveUp\u201D"},
        {"a bare key", withBinding(QJsonObject{{"key", "k"}, {"modifiers", QJsonArray{}}}), notValid,
         "\u201CMove Up\u201D needs Super, Ctrl or Alt"},
        {"an empty key", withBinding(QJsonObject{{"key", ""}, {"modifiers", QJsonArray{"command"}}}), notValid,
         "\u201CMove Up\u201D needs exactly one key"},
        {"a private-use key", withBinding(QJsonObject{{"key", "\xef\x9c\x80"}, {"modifiers", QJsonArray{"command"}}}),
         notValid, "\u201CMove Up\u201D has a key that is neither"},
        {"a bidi override key", withBinding(QJsonObject{{"key", "\u202E"}, {"modifiers", QJsonArray{"command"}}}),
         notValid, "\u201CMove Up\u201D has a key that is neither"},
        {"Super twice", withBinding(QJsonObject{{"key", "t"}, {"modifiers", QJsonArray{"command", "command"}}}),
         notValid, "\u201CMove Up\u201D lists a modifier more than once"},
        {"Shift with a letter", withBinding(QJsonObject{{"key", "a"}, {"modifiers", QJsonArray{"shift"}}}), notValid,
         "\u201CMove Up\u201D needs Super, Ctrl or Alt"},
        {"a bad preset", with("savedPresets", QJsonArray{QJsonObject{{"name", "x"}}}), notValid,
         "\u201CsavedPresets\u201D"},
        {"a bad calendar", with("calendarEvents", QJsonArray{}), notValid, "\u201CcalendarEvents\u201D"},
        {"a bad folder", with("quickActionFolders", QJsonArray{1}), notValid, "\u201CquickActionFolders\u201D"},
        {"a note over its cap", with("noteContent", QString(qsizetype(WidgetDataStore::kMaxNoteBytes) + 1, u'x')),
         notValid, "The note in it is larger than 1 MiB."},
        {"a font name over its cap", with("terminalFontName", overCapText), notValid,
         "The terminal font name in it is longer than 4 KiB."},
        {"a shell path over its cap", with("defaultShell", "/" + overCapText), notValid,
         "The default shell's path in it is longer than 4 KiB."},
        {"a preset name over its cap",
         with("savedPresets", QJsonArray{QJsonObject{{"id", uuid}, {"name", overCapText}, {"rows", 2}, {"columns", 2}}}),
         notValid, "A preset name in it is longer than 4 KiB."},
        {"too many presets", with("savedPresets", presets(StoredValueCaps::kMaxPresets + 1)), notValid,
         "It holds more than 100 presets."},
        {"an event title over its cap", with("calendarEvents", QJsonObject{{"2024-01-02", QJsonArray{overCapText}}}),
         notValid, "An event title in it is longer than 4 KiB."},
        {"too many events in a day",
         with("calendarEvents", QJsonObject{{"2024-01-02", titles(StoredValueCaps::kMaxEventsPerDay + 1)}}), notValid,
         "The calendar in it has more than 100 events on 2024-01-02."},
        {"too many events", with("calendarEvents", manyDays(StoredValueCaps::kMaxCalendarEvents + 1)), notValid,
         "The calendar in it has more than 2000 events."},
        {"a folder label over its cap",
         with("quickActionFolders", QJsonArray{QJsonObject{{"id", uuid}, {"label", overCapText}, {"path", "/tmp"}}}),
         notValid, "A folder label in it is longer than 4 KiB."},
        {"a folder path over its cap",
         with("quickActionFolders", QJsonArray{QJsonObject{{"id", uuid}, {"label", "x"}, {"path", "/" + overCapText}}}),
         notValid, "A folder path in it is longer than 4 KiB."},
        {"too many folders", with("quickActionFolders", folders(StoredValueCaps::kMaxQuickActionFolders + 1)),
         notValid, "It holds more than 100 quick-action folders."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets its own store, so a change that slipped through in one row cannot hide in
        // the next. The note "mine" differs from the one in the backup and would be overwritten by
        // an import.
        const auto state = launchWithoutShells({{"noteContent", "mine"}});
        // Brings the file up to date first, so that a write left over from the launch is not
        // mistaken for one by the import.
        defaults().flush();
        const QByteArray before = fileBytes(path());
        const SettingsBackup::SettingsImportResult result = importInto(*state, row.data);
        EXPECT_FALSE(result.success);
        ASSERT_TRUE(result.errorMessage);
        EXPECT_EQ(result.errorMessage->rfind(row.prefix, 0), 0u) << *result.errorMessage;
        EXPECT_NE(result.errorMessage->find(row.mentions), std::string::npos) << *result.errorMessage;
        EXPECT_EQ(state->widgetData().noteContent(), "mine");
        EXPECT_EQ(onDisk(), fileContents(path()));
        // Compared as bytes, so even a rewrite of the same settings in another form would show. It
        // comes after onDisk(), which gives a delayed write the chance to land.
        EXPECT_EQ(fileBytes(path()), before);
    }

    const auto state = launchWithoutShells();
    defaults().flush();
    const QByteArray before = fileBytes(path());
    // A FIFO or a device would block the main thread or never end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(filePath("pipe.json")).constData(), 0600), 0);
    // A link to the device rather than the device itself, so the import has to judge what the link
    // points to.
    ASSERT_TRUE(QFile::link("/dev/zero", filePath("zero.json")));
    for (const char* name : {"absent.json", "pipe.json", "zero.json"}) {
        SCOPED_TRACE(name);
        m_presenter.queueAnswer(filePath(name));
        const SettingsBackup::SettingsImportResult unreadable = state->settingsBackup().importSettingsData();
        EXPECT_FALSE(unreadable.success);
        ASSERT_TRUE(unreadable.errorMessage);
        // The opening differs from that of an invalid backup, as the contents were never judged.
        EXPECT_EQ(unreadable.errorMessage->rfind("Could not read the selected file.\n", 0), 0u);
    }
    m_presenter.queueAnswer(std::nullopt);
    const SettingsBackup::SettingsImportResult cancelled = state->settingsBackup().importSettingsData();
    EXPECT_FALSE(cancelled.success);
    EXPECT_EQ(cancelled.errorMessage, std::nullopt);
    // Runs work still waiting in the event loop, so a delayed write would be in the file before
    // the last comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(fileBytes(path()), before);
}

// These files are accepted, although some values are out of range, unknown, repeated or missing.
// The rows fix what becomes of each: clamped, replaced by a default, dropped, or left as the store
// had it.
TEST_F(SettingsBackupTest, ImportedValuesAreApplied)
{
    QTemporaryDir folders;
    const QString existing = folders.path() + "/kept";
    ASSERT_TRUE(QDir().mkpath(existing));
    const QJsonObject base = freshBackup();
    const QUuid repeated = QUuid::createUuid();
    // The edit changes a copy of a valid backup and the check looks at the store after the import.
    // The log list is compared in full, so a row that leaves it empty demands that nothing is
    // logged.
    struct Row {
        const char* what;
        std::function<void(QJsonObject&)> edit;
        std::function<void(AppState&)> check;
        std::vector<std::string> logged = {};
    };
    // Builds the dictionary that results when one value is handed to every layout.
    const auto sizes = [](std::uint16_t value) {
        TerminalSizeStore::TerminalSizes result;
        for (LayoutType layout : kAllLayoutTypes)
            result[std::string(toString(layout))] = value;
        return result;
    };
    const std::vector<Row> rows = {
        {"another version, no optional keys",
         [](QJsonObject& o) {
             // The version is not compared with "1.0"; a file with another one is read like any
             // other.
             o.insert("version", "7.3");
             // Removing a key that a fresh backup does not have does nothing, so the list can name
             // all the optional keys.
             for (const char* key : {"terminalOpacity", "noteLastEdited", "ringColorPreset", "layoutTerminalCols",
                                     "layoutTerminalRows", "terminalCols", "terminalRows", "quickActionFolders"})
                 o.remove(key);
         },
         [](AppState& s) {
             EXPECT_EQ(s.terminalSettings().terminalOpacity(), 1.0);
             // The stored 5.0 is in seconds since 1970, hence 5000 milliseconds, unlike the stamp
             // in a backup, which counts from 2001.
             EXPECT_EQ(s.widgetData().noteLastEdited(), QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC));
             // Without sizes in the file, the stored ones stay: Grid 4 keeps its 50 columns and no
             // other layout gains an entry.
             EXPECT_EQ(s.terminalSizes().layoutTerminalCols(), (TerminalSizeStore::TerminalSizes{{"Grid 4", 50}}));
             EXPECT_EQ(s.widgetData().quickActionFolders().size(), 1u);
         }},
        {"an unknown accent", [](QJsonObject& o) { o.insert("accentPreset", "Indigo"); },
         [](AppState& s) {
             // An unknown accent name becomes green instead of refusing the file, and the theme
             // follows.
             EXPECT_EQ(s.appearance().accentPreset(), ThemePreset::green);
             EXPECT_EQ(AppTheme::currentPreset(), ThemePreset::green);
         }},
        {"an unknown ring preset keeps the colours",
         [](QJsonObject& o) {
             o.insert("ringColorPreset", "sparkly");
             o.insert("cpuColorHex", "#112233");
         },
         [](AppState& s) {
             // The unknown name leaves no preset selected, so the single colours in the file
             // count.
             EXPECT_EQ(s.appearance().ringColorPreset(), std::nullopt);
             EXPECT_EQ(s.appearance().cpuColorHex(), "#112233");
             EXPECT_EQ(AppTheme::userCPUColorOverride(), Color::rgb8(0x11, 0x22, 0x33));
         }},
        {"a ring preset wins over the colours, with its opacity",
         [](QJsonObject& o) {
             // All three are given and contradict each other. Pastel brings its own colours and an
             // opacity of 0.75, so both #112233 and 0.3 are discarded.
             o.insert("ringColorPreset", "pastel");
             o.insert("cpuColorHex", "#112233");
             o.insert("ringOpacity", 0.3);
         },
         [](AppState& s) {
             EXPECT_EQ(s.appearance().ringColorPreset(), RingColorPreset::pastel);
             EXPECT_EQ(s.appearance().cpuColorHex(), "A8D8EA");
             EXPECT_EQ(s.appearance().ringOpacity(), 0.75);
             EXPECT_EQ(s.defaults().stringValue("ringColorPreset"), "pastel");
         }},
        {"a preset without opacity keeps the file's",
         [](QJsonObject& o) {
             // Retro has no opacity of its own, so nothing replaces the 0.3 from the file.
             o.insert("ringColorPreset", "retro");
             o.insert("ringOpacity", 0.3);
         },
         [](AppState& s) {
             EXPECT_EQ(s.appearance().ringColorPreset(), RingColorPreset::retro);
             EXPECT_EQ(s.appearance().ringOpacity(), 0.3);
             EXPECT_EQ(AppTheme::userRingOpacityOverride(), 0.3);
         }},
        {"a font of 0 points", [](QJsonObject& o) { o.insert("terminalFontSize", 0); },
         [](AppState& s) {
             // Font sizes are held between 8 and 24 points: 0 is raised to 8, 1e300 is lowered to
             // 24, and 13.5 in a later row keeps its fraction.
             EXPECT_EQ(s.terminalSettings().terminalFontSize(), 8);
             EXPECT_EQ(s.sessionManager().defaultFontSize(), 8);
         }},
        {"a font of 1e300 points", [](QJsonObject& o) { o.insert("terminalFontSize", 1e300); },
         [](AppState& s) {
             EXPECT_EQ(s.terminalSettings().terminalFontSize(), 24);
             EXPECT_EQ(s.sessionManager().defaultFontSize(), 24);
         }},
        {"a font in range", [](QJsonObject& o) { o.insert("terminalFontSize", 13.5); },
         [](AppState& s) { EXPECT_EQ(s.terminalSettings().terminalFontSize(), 13.5); }},
        {"dictionaries clamp to 20 and 5",
         [](QJsonObject& o) {
             // Columns are held between 20 and 999, so 5 becomes 20 and 5000 becomes 999; a row
             // count of 1 becomes 5. The single terminalCols of 300 is ignored because a
             // dictionary is present.
             o.insert("layoutTerminalCols", QJsonObject{{"2 Columns", 5}, {"Grid 4", 5000}});
             o.insert("layoutTerminalRows", QJsonObject{{"2 Columns", 1}, {"Elsewhere", 30}});
             o.insert("terminalCols", 300);
         },
         [](AppState& s) {
             EXPECT_EQ(s.terminalSizes().layoutTerminalCols(),
                       (TerminalSizeStore::TerminalSizes{{"2 Columns", 20}, {"Grid 4", 999}}));
             // Elsewhere names no layout, yet its entry is kept as it came.
             EXPECT_EQ(s.terminalSizes().layoutTerminalRows(),
                       (TerminalSizeStore::TerminalSizes{{"2 Columns", 5}, {"Elsewhere", 30}}));
             // The session manager takes the clamped 999 columns of Grid 4. The file gives that
             // layout no row count, so the rows stand at 20.
             EXPECT_EQ(s.sessionManager().defaultCols(), 999);
             EXPECT_EQ(s.sessionManager().defaultRows(), 20);
         }},
        {"single values clamp to 40 and 10 for every layout",
         [](QJsonObject& o) {
             o.remove("layoutTerminalCols");
             o.remove("layoutTerminalRows");
             // Single values have higher lower limits than dictionary entries: 30 columns become
             // 40 here, where a dictionary would keep the 30, and 3 rows become 10.
             o.insert("terminalCols", 30);
             o.insert("terminalRows", 3);
         },
         [&sizes](AppState& s) {
             // The stored 50 of "Grid 4" is replaced too.
             EXPECT_EQ(s.terminalSizes().layoutTerminalCols(), (sizes(40)));
             EXPECT_EQ(s.terminalSizes().layoutTerminalRows(), (sizes(10)));
             EXPECT_EQ(s.sessionManager().defaultCols(), 40);
             EXPECT_EQ(s.sessionManager().defaultRows(), 10);
         }},
        {"an empty widget order hides nothing", [](QJsonObject& o) { o.insert("widgetOrder", QJsonArray{}); },
         [](AppState& s) {
             // An empty list is filled up with all widgets in their standard order.
             EXPECT_EQ(s.widgetData().widgetOrder(),
                       std::vector<WidgetType>(kAllWidgetTypes.begin(), kAllWidgetTypes.end()));
         }},
        {"a repeated widget stands once",
         [](QJsonObject& o) {
             o.insert("widgetOrder", QJsonArray{"notes", "notes", "calendar"});
         },
         [](AppState& s) {
             // Named widgets come first in the order of the file, with the repeat dropped. Those
             // it leaves out follow in their standard order: systemStats, shortcuts,
             // recentCommands.
             EXPECT_EQ(s.widgetData().widgetOrder(),
                       (std::vector<WidgetType>{WidgetType::notes, WidgetType::calendar, WidgetType::systemStats,
                                                WidgetType::shortcuts, WidgetType::recentCommands}));
         }},
        {"repeated preset ids",
         [&repeated](QJsonObject& o) {
             const QString id = repeated.toString(QUuid::WithoutBraces).toUpper();
             o.insert("savedPresets",
                      QJsonArray{QJsonObject{{"id", id}, {"name", "a"}, {"rows", 2}, {"columns", 2}},
                                 QJsonObject{{"id", id}, {"name", "b"}, {"rows", 3}, {"columns", 1}}});
         },
         [&repeated](AppState& s) {
             // Neither preset is lost. The first keeps the shared id and the second gets a new
             // one, so an id still picks out a single preset.
             ASSERT_EQ(s.presets().savedPresets().size(), 2u);
             EXPECT_EQ(s.presets().savedPresets()[0].id, repeated);
             EXPECT_NE(s.presets().savedPresets()[1].id, repeated);
             EXPECT_EQ(s.presets().savedPresets()[1].name, "b");
         }},
        {"a shell that is not allowed",
         [](QJsonObject& o) { o.insert("defaultShell", "/tmp/not-a-shell"); },
         [](AppState& s) {
             // The shell is replaced in the store and in the session manager, and the import still
             // succeeds. This is the one row that expects a log message.
             EXPECT_EQ(s.terminalSettings().defaultShell(), "/bin/zsh");
             EXPECT_EQ(s.sessionManager().defaultShell(), "/bin/zsh");
         },
         {"Rejected shell path '/tmp/not-a-shell' (not in /etc/shells), falling back to /bin/zsh"}},
        {"folders that no longer exist",
         [&existing](QJsonObject& o) {
             // One path does not exist, one is a folder and one is meant as a plain file. Existing
             // is not enough: the folder alone stays.
             o.insert("quickActionFolders",
                      QJsonArray{QuickActionFolder{QUuid::createUuid(), "Gone", "/nonexistent/folder"}.toJson(),
                                 QuickActionFolder{QUuid::createUuid(), "Kept", existing.toStdString()}.toJson(),
                                 QuickActionFolder{QUuid::createUuid(), "File", "/etc/hostname"}.toJson()});
         },
         [&existing](AppState& s) {
             ASSERT_EQ(s.widgetData().quickActionFolders().size(), 1u);
             EXPECT_EQ(s.widgetData().quickActionFolders()[0].path, existing.toStdString());
         }},
        {"only missing folders",
         [](QJsonObject& o) {
             // The key is present, so its list replaces the stored one even though nothing in it
             // is left. In the first row the key is absent and the stored folder stays.
             o.insert("quickActionFolders",
                      QJsonArray{QuickActionFolder{QUuid::createUuid(), "Gone", "/nonexistent/a"}.toJson()});
         },
         [](AppState& s) { EXPECT_TRUE(s.widgetData().quickActionFolders().empty()); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Edits a copy, so each row starts from the same untouched backup.
        QJsonObject backup = base;
        row.edit(backup);
        // Stored values that differ from the defaults show whether an import replaces or keeps
        // them. The rows on missing keys, single sizes and folders depend on these.
        const auto state = launchWithoutShells(
            {{"noteLastEdited", 5.0},
             {"layoutTerminalCols", QJsonObject{{"Grid 4", 50}}},
             {"quickActionFolders",
              QJsonArray{QuickActionFolder{QUuid::createUuid(), "Mine", "/somewhere"}.toJson()}}});
        // Starts after the launch, so messages from starting up are not counted against the row.
        LogCapture log;
        const SettingsBackup::SettingsImportResult result = importInto(*state, QJsonDocument(backup).toJson());
        // Stops at a refusal and prints its reason, since the check below makes sense only after a
        // successful import.
        ASSERT_TRUE(result.success) << result.errorMessage.value_or("");
        row.check(*state);
        EXPECT_EQ(log.messages("AppState"), row.logged);
    }
}

} // namespace
