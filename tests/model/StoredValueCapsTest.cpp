/*
 * Checks that oversized settings are brought within their caps on two paths: loading from the
 * settings file and adding through the stores. The helpers build JSON values that go over one cap
 * at a time, and a table pairs each with the state expected after launch. On load, long display
 * texts are cut at a character boundary, long paths and commands are replaced or dropped, and long
 * lists lose entries. A load that had to change something must also log one line, keep the
 * original value in a side file and rewrite the setting. Additions made at run time follow a
 * stricter rule, since an oversized one leaves the store as it was.
 */
#include "model/AppStateFixture.h"
#include "model/StoredValueCaps.h"

#include "platform/Log.h"

#include <QDir>
#include <QJsonArray>

#include <functional>

using namespace vantile;
using Caps = std::size_t;

namespace {

// Caps count bytes of UTF-8, not characters, so a text of plain ASCII letters has as many bytes as
// letters while other characters take more.
constexpr Caps kText = StoredValueCaps::kMaxTextBytes;

// A text over the cap whose last character (three bytes) straddles it.
QString straddling()
{
    // One byte under the cap plus a three-byte character gives kText + 2 bytes. A plain cut at
    // kText would keep the first byte of the last character and leave invalid UTF-8.
    return QString(qsizetype(kText) - 1, u'a') + QStringLiteral("\u20ac");
}
// The expected cut drops the split character whole, so the result is one byte shorter than the cap
// allows.
const std::string kCutStraddling = std::string(kText - 1, 'a');

QString newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Only entry 0 can be given an unusual command or title; the others are "make target1", "make
// target2" and so on, which lets a row tell which entry survived. An empty firstCommand means
// entry 0 gets "make target0".
QJsonArray commands(int count, const QString& firstCommand = {}, const QString& firstTitle = "T")
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"id", newID()},
                                {"command", i == 0 && !firstCommand.isEmpty() ? firstCommand
                                                                             : QStringLiteral("make target%1").arg(i)},
                                {"category", "build"},
                                {"paneTitle", i == 0 ? firstTitle : QStringLiteral("T")},
                                {"timestamp", 1700000000.0 + i}});
    return list;
}

// Names are the index as text, so the last name kept shows which end of a long list was trimmed.
QJsonArray presets(int count, const QString& firstName = {})
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"id", newID()},
                                {"name", i == 0 && !firstName.isEmpty() ? firstName : QString::number(i)},
                                {"rows", 2},
                                {"columns", 2}});
    return list;
}

// Each folder gets its own path, "/tmp/0", "/tmp/1" and so on, so a surviving entry can be
// recognised by it.
QJsonArray folders(int count, const QString& firstLabel = "f", const QString& firstPath = "/tmp/0")
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"id", newID()},
                                {"label", i == 0 ? firstLabel : QStringLiteral("f")},
                                {"path", i == 0 ? firstPath : QStringLiteral("/tmp/%1").arg(i)}});
    return list;
}

// `days` days from today, `perDay` titles each.
QJsonObject calendar(int days, int perDay, const QString& firstTitle = "e")
{
    // The keys are consecutive local dates, and titles count from 0 within each day. Only the
    // first title of today can be replaced, so a row can put one oversized text among ordinary
    // ones.
    QJsonObject value;
    for (int day = 0; day < days; ++day) {
        QJsonArray titles;
        for (int i = 0; i < perDay; ++i)
            titles.append(day == 0 && i == 0 ? firstTitle : QString::number(i));
        value.insert(QString::fromStdString(calendarDateKey(calendarLocalDateNow().addDays(day))), titles);
    }
    return value;
}

// The map's own size counts days, while the overall cap counts events, so the lists have to be
// added up.
std::size_t eventCount(const CalendarEvents& events)
{
    std::size_t total = 0;
    for (const auto& [day, list] : events)
        total += list.size();
    return total;
}

class StoredValueCapsTest : public AppStateTest {};

// A settings file holding one value over its cap loads that value within
// it, with one log line, and every other setting as stored.
TEST_F(StoredValueCapsTest, AValueStoredOverItsCapLoadsWithinItAndTheRestLoadsWhole)
{
    struct Row {
        const char* what;
        const char* key;
        // Goes into the settings under the key as it is, and is compared again after the load to
        // see that it was replaced.
        QJsonValue stored;
        std::function<void(AppState&)> check;
        // Part of the one expected log line, enough to tell which setting was reported.
        const char* logMentions;
    };
    // What happens to an oversized value depends on its kind. A font name, title or label still
    // makes sense when shortened and is cut. A shell path falls back to /bin/zsh, and a folder
    // path or command is dropped with its entry, because a shortened one would mean something
    // else.
    const std::vector<Row> rows = {
        {"a font name", "terminalFontName", straddling(),
         [](AppState& s) { EXPECT_EQ(s.terminalSettings().terminalFontName(), kCutStraddling); },
         "The terminal font name is longer than 4 KiB; loaded its start"},
        {"a shell path", "defaultShell", "/" + QString(qsizetype(kText), u'x'),
         [](AppState& s) { EXPECT_EQ(s.terminalSettings().defaultShell(), "/bin/zsh"); },
         "The default shell's path is longer than 4 KiB; using /bin/zsh"},
        {"a preset name", "savedGridPresets", presets(2, straddling()),
         [](AppState& s) {
             ASSERT_EQ(s.presets().savedPresets().size(), 2u);
             EXPECT_EQ(s.presets().savedPresets()[0].name, kCutStraddling);
         },
         "The grid presets were over their caps"},
        {"too many presets", "savedGridPresets", presets(int(StoredValueCaps::kMaxPresets) + 5),
         [](AppState& s) {
             // The extra five come off the end: names run from "0", so the last one kept is the
             // cap minus one.
             ASSERT_EQ(s.presets().savedPresets().size(), StoredValueCaps::kMaxPresets);
             EXPECT_EQ(s.presets().savedPresets().back().name, std::to_string(StoredValueCaps::kMaxPresets - 1));
         },
         "The grid presets were over their caps"},
        {"an event title", "calendarEvents", calendar(1, 2, straddling()),
         [](AppState& s) {
             // Cutting a title must not cost the event: both events of the day are still there,
             // and the cut one stays first.
             const CalendarEvents& events = s.widgetData().calendarEvents();
             ASSERT_EQ(eventCount(events), 2u);
             EXPECT_EQ(events.begin()->second[0].title, kCutStraddling);
         },
         "The calendar was over its caps"},
        {"too many events in a day", "calendarEvents", calendar(2, int(StoredValueCaps::kMaxEventsPerDay) + 1),
         [](AppState& s) {
             const CalendarEvents& events = s.widgetData().calendarEvents();
             // Both days are one event over, and each is trimmed on its own, so neither day
             // disappears. The last title left is the daily cap minus one, so the first titles of
             // the day are kept.
             ASSERT_EQ(events.size(), 2u);
             EXPECT_EQ(events.begin()->second.size(), StoredValueCaps::kMaxEventsPerDay);
             EXPECT_EQ(events.begin()->second.back().title, std::to_string(StoredValueCaps::kMaxEventsPerDay - 1));
         },
         "The calendar was over its caps"},
        {"too many events", "calendarEvents",
         calendar(int(StoredValueCaps::kMaxCalendarEvents / StoredValueCaps::kMaxEventsPerDay) + 1,
                  int(StoredValueCaps::kMaxEventsPerDay)),
         [](AppState& s) {
             // The input is one full day more than the overall cap holds. Both expectations can
             // hold together only while the overall cap is a multiple of the daily cap, so keep
             // that in mind when changing either.
             const CalendarEvents& events = s.widgetData().calendarEvents();
             EXPECT_EQ(eventCount(events), StoredValueCaps::kMaxCalendarEvents);
             EXPECT_EQ(events.size(), StoredValueCaps::kMaxCalendarEvents / StoredValueCaps::kMaxEventsPerDay)
                 << "the earliest days are kept";
         },
         "The calendar was over its caps"},
        {"a folder label", "quickActionFolders", folders(2, straddling()),
         [](AppState& s) {
             ASSERT_EQ(s.widgetData().quickActionFolders().size(), 2u);
             EXPECT_EQ(s.widgetData().quickActionFolders()[0].label, kCutStraddling);
         },
         "The quick-action folders were over their caps"},
        {"a folder path", "quickActionFolders",
         folders(2, "long", "/" + QString(qsizetype(StoredValueCaps::kMaxPathBytes), u'x')),
         [](AppState& s) {
             // The size is asserted before the index is used, as an empty list would make the next
             // line read out of bounds.
             ASSERT_EQ(s.widgetData().quickActionFolders().size(), 1u) << "a cut path names another folder";
             EXPECT_EQ(s.widgetData().quickActionFolders()[0].path, "/tmp/1");
         },
         "The quick-action folders were over their caps"},
        {"too many folders", "quickActionFolders", folders(int(StoredValueCaps::kMaxQuickActionFolders) + 1),
         [](AppState& s) {
             EXPECT_EQ(s.widgetData().quickActionFolders().size(), StoredValueCaps::kMaxQuickActionFolders);
         },
         "The quick-action folders were over their caps"},
        {"a command", "recentCommands", commands(2, "make " + QString(qsizetype(StoredValueCaps::kMaxCommandBytes), u'x')),
         [](AppState& s) {
             // The oversized command is entry 0, so the one left must be entry 1 with its text
             // untouched.
             ASSERT_EQ(s.widgetData().recentCommands().size(), 1u) << "a cut command would run something else";
             EXPECT_EQ(s.widgetData().recentCommands()[0].command, "make target1");
         },
         "The recent commands were over their caps"},
        {"a pane title kept with a command", "recentCommands", commands(2, {}, straddling()),
         [](AppState& s) {
             ASSERT_EQ(s.widgetData().recentCommands().size(), 2u);
             EXPECT_EQ(s.widgetData().recentCommands()[0].paneTitle, kCutStraddling);
         },
         "The recent commands were over their caps"},
        {"too many commands", "recentCommands", commands(int(WidgetDataStore::kMaxRecentCommands) + 10),
         [](AppState& s) { EXPECT_EQ(s.widgetData().recentCommands().size(), WidgetDataStore::kMaxRecentCommands); },
         "The recent commands were over their caps"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Rows share one settings store and several use the same key, so a value left from the row
        // before would spoil the next.
        m_defaults->clear();
        // The note and the font size are witnesses: they are well within bounds and must come
        // through unchanged whichever value is over its cap.
        store({{"recentCommandsStorageVersion", 1},
               {"noteContent", "mine"},
               {"terminalFontSize", 15},
               {row.key, row.stored}});
        // Must exist before the state is made, because the line to catch is logged while loading.
        LogCapture log;
        const auto state = makeState();
        row.check(*state);
        EXPECT_EQ(state->widgetData().noteContent(), "mine");
        EXPECT_EQ(state->terminalSettings().terminalFontSize(), 15);
        const auto lines = log.messages("AppState");
        // Exactly one line, however many entries were cut or dropped: the row with two overfull
        // days also gets a single message. It is an assertion because lines[0] is read next.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(row.logMentions), std::string::npos) << lines[0];
        // The side file's name starts with the setting's key; the rest varies, hence the wildcard.
        const QStringList aside = QDir(m_dir.path() + "/config").entryList({QString(row.key) + ".whole-*"});
        EXPECT_EQ(aside.size(), 1) << "the whole value is kept aside";
        EXPECT_NE(defaults().value(row.key), row.stored) << "the value within its caps replaces it at once";
        // The folder outlives the row. Without this, the second row for savedGridPresets would
        // find two side files and fail its count of one.
        for (const QString& name : aside)
            QFile::remove(m_dir.path() + "/config/" + name);
    }
}

// What the user adds goes no further than the caps: refused, never cut.
TEST_F(StoredValueCapsTest, AnAdditionOverACapChangesNothing)
{
    const auto state = launchWithoutShells();
    WidgetDataStore& data = state->widgetData();
    // One byte over the text cap, the smallest length that must be refused.
    const std::string overCap(kText + 1, 'x');
    const std::string today = calendarDateKey(calendarLocalDateNow());

    data.addCalendarEvent(today, overCap, EventColor::red);
    EXPECT_TRUE(data.calendarEvents().empty());
    // The loop tries one event more than a day may hold, and the last attempt must be ignored. The
    // refused title before it must not have taken a place.
    for (Caps i = 0; i < StoredValueCaps::kMaxEventsPerDay + 1; ++i)
        data.addCalendarEvent(today, "e", EventColor::red);
    EXPECT_EQ(data.calendarEvents().at(today).size(), StoredValueCaps::kMaxEventsPerDay);
    const QUuid first = data.calendarEvents().at(today)[0].id;
    // Editing is held to the same cap as adding, so the old title stays.
    data.updateCalendarEvent(today, first, overCap, EventColor::blue);
    EXPECT_EQ(data.calendarEvents().at(today)[0].title, "e");

    // Compared with the count before the call, so the test holds whether or not a fresh state
    // already has folders.
    const std::size_t foldersBefore = data.quickActionFolders().size();
    // The leading slash makes the path exactly one byte too long.
    data.addQuickActionFolder("long", "/" + std::string(StoredValueCaps::kMaxPathBytes, 'p'));
    EXPECT_EQ(data.quickActionFolders().size(), foldersBefore);

    data.recordCommand("make " + std::string(StoredValueCaps::kMaxCommandBytes, 'x'), "T");
    EXPECT_TRUE(data.recentCommands().empty());

    PresetStore& presets = state->presets();
    presets.savePreset(overCap, {2, 2});
    EXPECT_TRUE(presets.savedPresets().empty());
    // Tries the names "0" up to the cap itself; the last one finds the list full and is refused.
    for (Caps i = 0; i < StoredValueCaps::kMaxPresets + 1; ++i)
        presets.savePreset(std::to_string(i), {2, 2});
    EXPECT_EQ(presets.savedPresets().size(), StoredValueCaps::kMaxPresets);
    presets.renamePreset(presets.savedPresets()[0].id, overCap);
    // Presets keep the order in which they were saved, so the first is still "0" after the refused
    // rename.
    EXPECT_EQ(presets.savedPresets()[0].name, "0");

    // These settings always hold some value, so refusal shows as the previous one staying in
    // place, neither cut nor replaced.
    TerminalSettingsStore& terminal = state->terminalSettings();
    const std::string font = terminal.terminalFontName();
    terminal.setTerminalFontName(overCap);
    EXPECT_EQ(terminal.terminalFontName(), font);
    const std::string shell = terminal.defaultShell();
    terminal.setDefaultShell("/" + overCap);
    EXPECT_EQ(terminal.defaultShell(), shell);
}

} // namespace
