/*
 * Checks how the note and the quick action folders are kept in the defaults store. Note changes
 * wait for half a second of quiet on a clock the tests advance by hand, while folder changes are
 * written at once. Further tests cover loading: a note that is too long or a folder list that
 * cannot be read is copied to a file in the config directory before the app goes on with a usable
 * value. The quit test checks that one flush writes the waiting values in a fixed order and leaves
 * no timer behind.
 */
#include "model/AppStateFixture.h"

#include "platform/Log.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

class NoteAndFoldersTest : public AppStateTest {
protected:
    // The key is stored before the state is made, because a state reads the defaults while it is
    // being built.
    std::shared_ptr<AppState> makeVersionedState()
    {
        store({{"recentCommandsStorageVersion", 1}});
        return makeState();
    }
    std::vector<std::string> labels(const AppState& state)
    {
        std::vector<std::string> result;
        for (const QuickActionFolder& folder : state.widgetData().quickActionFolders())
            result.push_back(folder.label);
        return result;
    }
};

TEST_F(NoteAndFoldersTest, TheNoteIsWrittenHalfASecondAfterItsLastChange)
{
    const auto state = makeVersionedState();
    // Typing a character every 0.4 seconds never writes.
    for (int i = 0; i < 5; ++i) {
        // Each change restarts the half second. The five steps of 400 ms add up to two seconds,
        // and still no write may happen.
        state->widgetData().setNoteContent(std::string(std::size_t(i + 1), 'x'));
        m_clock.advance(400ms);
        EXPECT_FALSE(defaults().contains("noteContent")) << i;
    }
    // A new edit time restarts the wait as well: 400 ms have already passed since the last
    // character, yet nothing is written 499 ms after this line.
    state->widgetData().setNoteLastEdited(QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC));
    m_clock.advance(499ms);
    EXPECT_FALSE(defaults().contains("noteContent"));
    m_clock.advance(1ms);
    EXPECT_EQ(defaults().value("noteContent"), "xxxxx");
    EXPECT_EQ(defaults().value("noteLastEdited"), 1700000000.25); // seconds since 1970

    // The widget's own flush writes at once and the pending save goes.
    state->widgetData().setNoteContent("flushed");
    EXPECT_TRUE(state->widgetData().isNoteSavePending());
    state->widgetData().persistNoteNow();
    EXPECT_FALSE(state->widgetData().isNoteSavePending());
    EXPECT_EQ(defaults().value("noteContent"), "flushed");
    // With the key removed, a save that was still waiting would put it back within the next second
    // and be noticed.
    defaults().remove("noteContent");
    m_clock.advance(1s);
    EXPECT_FALSE(defaults().contains("noteContent"));

    // The preview switch is written at once, also when unchanged.
    state->widgetData().setIsPreviewing(false);
    EXPECT_EQ(defaults().value("notesPreviewMode"), false);
    state->widgetData().setIsPreviewing(true);
    EXPECT_EQ(defaults().value("notesPreviewMode"), true);
}

TEST_F(NoteAndFoldersTest, TheNoteHoldsAMebibyteAndALongerStoredNoteIsKeptWholeAside)
{
    constexpr std::size_t cap = WidgetDataStore::kMaxNoteBytes;
    const auto state = makeVersionedState();
    const std::string atCap(cap, 'x');
    // The limit is inclusive and counts bytes: exactly cap bytes are accepted, and one more is
    // refused with false.
    EXPECT_TRUE(state->widgetData().setNoteContent(atCap));
    EXPECT_FALSE(state->widgetData().setNoteContent(atCap + "y"));
    EXPECT_EQ(state->widgetData().noteContent(), atCap) << "a refused note changes nothing";

    // A note stored before the cap, ending in a character of three bytes
    // that straddles it: cut before that character, the whole kept aside.
    const std::string stored = std::string(cap - 1, 'a') + "\u20ac" + "tail";
    // The first state still has its own note waiting to be saved. The clock is not advanced from
    // here on, so that save cannot overwrite the text stored below.
    m_defaults->clear();
    store({{"recentCommandsStorageVersion", 1}, {"noteContent", QString::fromStdString(stored)}});
    // Has to exist before the state is made, since the message is logged during loading.
    LogCapture log;
    const auto loaded = makeState();
    EXPECT_EQ(loaded->widgetData().noteContent(), std::string(cap - 1, 'a'));
    // No time has passed on the clock, so this value was written while loading and not by the
    // delayed save.
    EXPECT_EQ(defaults().value("noteContent").toString().toStdString(), std::string(cap - 1, 'a'))
        << "the cut note replaces the long one at once";
    // The end of the file name varies, so it is found by pattern. There must be exactly one match
    // before aside[0] is used.
    const QStringList aside = QDir(m_dir.path() + "/config").entryList({"noteContent.whole-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile file(m_dir.path() + "/config/" + aside[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), stored);
    const auto lines = log.messages("AppState");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("The note is larger than 1 MiB; loaded its first 1 MiB, the whole text is kept in "
                            + (m_dir.path() + "/config/" + aside[0]).toStdString()),
              std::string::npos)
        << lines[0];
}

TEST_F(NoteAndFoldersTest, AnEmptyNoteStaysEmpty)
{
    {
        // The inner scope ends this state once its note is saved, so the state made below can take
        // the note only from the defaults.
        const auto state = makeVersionedState();
        state->widgetData().setNoteContent("");
        m_clock.advance(500ms);
    }
    EXPECT_EQ(defaults().value("noteContent"), "");
    EXPECT_EQ(makeState()->widgetData().noteContent(), "");
}

TEST_F(NoteAndFoldersTest, TheQuitFlushWritesEveryDebouncedValueInItsPlace)
{
    const auto state = makeVersionedState();
    m_clock.advance(1s); // past the calendar's write-back
    state->widgetData().setNoteContent("quitting");
    state->addRecentCommand("make install", "T");
    state->sidebars().setLeftSidebarWidth(300);
    state->widgetData().addCalendarEvent("2024-01-02", "Release", EventColor::red);
    state->terminalSizes().setTerminalDimensions(120, 30, LayoutType::grid4);
    // Shorter than the note's half second, so the values are still waiting when the flush comes.
    // The recorder is connected after this and sees only what the flush writes.
    m_clock.advance(100ms);
    QStringList order;
    QObject::connect(&defaults(), &DefaultsStore::changed, [&order](const QString& key) { order << key; });
    state->flushPendingSaves();
    // The order is part of the check. The note is saved as a pair, so noteLastEdited appears
    // although only the content was set, and the terminal size gives one key for columns and one
    // for rows.
    EXPECT_EQ(order,
              (QStringList{"paneProportions_Grid 4", "rowProportions_Grid 4", "noteContent", "noteLastEdited",
                           "recentCommands", "sidebarLeftWidth", "calendarEvents", "layoutTerminalCols",
                           "layoutTerminalRows"}));
    EXPECT_FALSE(state->widgetData().isNoteSavePending() || state->widgetData().isRecentCommandsSavePending()
                 || state->widgetData().isCalendarEventsSavePending()
                 || state->terminalSizes().isTerminalDimensionsSavePending()
                 || state->proportions().isProportionsSavePending());
    // The flush must also cancel the timers, or the values would be written again later. This
    // covers the sidebar width too, which the flags above leave out.
    EXPECT_EQ(m_clock.pendingCount(), 0u);
}

// Case is ignored, but the label is neither trimmed nor searched for parts: "DOWNLOADS" matches,
// while "My Downloads" and " code" fall back to the plain folder.
TEST(QuickActionFolderTest, SymbolByTheWholeLabel)
{
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"Downloads", "arrow.down.circle"},
        {"DOWNLOADS", "arrow.down.circle"},
        {"My Downloads", "folder"},
        {"Documents", "doc.circle"},
        {"desktop", "desktopcomputer"},
        {"Projects", "folder.circle"},
        {"project", "folder.circle"},
        {"Sites", "folder.circle"},
        {"Code", "folder.circle"},
        {"GitHub", "folder.circle"},
        {"Applications", "app.dashed"},
        {"Movies", "film"},
        {"video", "film"},
        {"Music", "music.note"},
        {"Audio", "music.note"},
        {"Pictures", "photo"},
        {"Photos", "photo"},
        {"Images", "photo"},
        {"Trash", "trash"},
        {"", "folder"},
        {" code", "folder"},
    };
    for (const auto& [label, symbol] : rows)
        EXPECT_EQ((QuickActionFolder{QUuid::createUuid(), label, "/somewhere"}.iconName()), symbol) << label;
}

TEST_F(NoteAndFoldersTest, AddingAFolder)
{
    const auto state = makeVersionedState();
    // Replaces the default folders with a single known one, whose path the duplicate row below
    // repeats.
    state->widgetData().setQuickActionFolders({{QUuid::createUuid(), "Work", "/srv/work"}});
    struct Row {
        const char* label;
        const char* path;
        const char* added; // the stored label, or null when refused
    };
    // Labels are trimmed before they are tested, so "  Logs\t" is stored as "Logs" and " \t "
    // counts as empty and is refused. The rows share one list, which grows from one folder to
    // five.
    const std::vector<Row> rows = {
        {"  Logs\t", "/var/log", "Logs"},     {" \t ", "/tmp", nullptr},
        {"Again", "/srv/work", nullptr}, // the path is listed already
        {"Again", "/srv/work/", "Again"}, // a trailing slash makes another path
        {"Case", "/SRV/WORK", "Case"}, // paths compare exactly
        {"Two\nlines", "/opt", "Two\nlines"}, // a line break stays
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::size_t before = state->widgetData().quickActionFolders().size();
        // Made anew for each row, so it counts the signals of this one call only.
        QSignalSpy changed(&state->widgetData(), &WidgetDataStore::quickActionFoldersChanged);
        state->widgetData().addQuickActionFolder(row.label, row.path);
        if (!row.added) {
            EXPECT_EQ(state->widgetData().quickActionFolders().size(), before);
            EXPECT_EQ(changed.count(), 0);
            continue;
        }
        // The checks below read the last folder, which is the new one only if the list has grown.
        ASSERT_EQ(state->widgetData().quickActionFolders().size(), before + 1);
        EXPECT_EQ(state->widgetData().quickActionFolders().back().label, row.added);
        EXPECT_EQ(state->widgetData().quickActionFolders().back().path, row.path);
        EXPECT_EQ(changed.count(), 1);
        // Written at once, whole.
        const QJsonArray saved = defaults().value("quickActionFolders").toArray();
        ASSERT_EQ(saved.size(), qsizetype(before + 1));
        EXPECT_EQ(saved.last().toObject(), state->widgetData().quickActionFolders().back().toJson());
    }
}

TEST_F(NoteAndFoldersTest, DefaultsComeBackAfterEveryFolderIsRemoved)
{
    // Builds the expected list from the same system locations: one the platform does not report is
    // left out, while "Projects" is expected on any machine and comes last.
    const std::vector<std::string> expected = [] {
        std::vector<std::string> result;
        for (auto [location, label] : {std::pair{QStandardPaths::DownloadLocation, "Downloads"},
                                       std::pair{QStandardPaths::DocumentsLocation, "Documents"},
                                       std::pair{QStandardPaths::DesktopLocation, "Desktop"}})
            if (!QStandardPaths::standardLocations(location).value(0).isEmpty())
                result.push_back(label);
        result.push_back("Projects");
        return result;
    }();
    {
        const auto state = makeVersionedState();
        EXPECT_EQ(labels(*state), expected);
        EXPECT_EQ(state->widgetData().quickActionFolders().back().path, (QDir::homePath() + "/Projects").toStdString());
        EXPECT_FALSE(defaults().contains("quickActionFolders")) << "loading writes nothing";
        // Ends only if each call really removes the folder with the given id.
        while (!state->widgetData().quickActionFolders().empty())
            state->widgetData().removeQuickActionFolder(state->widgetData().quickActionFolders().front().id);
        // Removing the last folder stores an empty array and does not bring the defaults back
        // while this state is in use.
        EXPECT_EQ(defaults().value("quickActionFolders"), QJsonArray());
        state->widgetData().removeQuickActionFolder(QUuid::createUuid()); // nothing matches: saved all the same
        EXPECT_EQ(defaults().value("quickActionFolders"), QJsonArray());
    }
    // A new state treats the stored empty array like a missing list, so the default folders are
    // back after a restart.
    EXPECT_EQ(labels(*makeState()), expected);
}

TEST_F(NoteAndFoldersTest, StoredFoldersLoadAndAnUnreadableListIsKeptAside)
{
    const QJsonArray stored{
        QJsonObject{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}, {"label", "Src"}, {"path", "/src"}}};
    store({{"recentCommandsStorageVersion", 1}, {"quickActionFolders", stored}});
    const auto state = makeState();
    ASSERT_EQ(labels(*state), std::vector<std::string>{"Src"});
    // The stored id has to be kept, not replaced by a new one, because folders are removed by id.
    EXPECT_EQ(state->widgetData().quickActionFolders()[0].id, QUuid("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

    // A single entry without an id is enough to make the list unreadable, and the state then
    // starts with the default folders.
    const QJsonArray unreadable{QJsonObject{{"label", "No id"}, {"path", "/x"}}};
    m_defaults->clear();
    store({{"recentCommandsStorageVersion", 1}, {"quickActionFolders", unreadable}});
    const auto fallback = makeState();
    EXPECT_EQ(fallback->widgetData().quickActionFolders(), QuickActionFolder::defaults());
    // Adding a folder saves the list at once under the same key, which would destroy the
    // unreadable one if no copy of it had been kept.
    fallback->widgetData().addQuickActionFolder("New", "/new");
    const QStringList aside = QDir(m_dir.path() + "/config").entryList({"quickActionFolders.undecodable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile file(m_dir.path() + "/config/" + aside[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared as parsed JSON, so the layout of the text in the file does not matter.
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).array(), unreadable);
}

} // namespace
