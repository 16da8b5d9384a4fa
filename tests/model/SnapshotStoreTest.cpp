/*
 * Checks how the app's panes, layout and sidebars survive a quit and the next start. A test sets
 * up an AppState through launch(), changes it, calls saveSessionState() and reads the JSON file it
 * left, or writes such a file by hand and launches to see what comes back. Settings and snapshot
 * live in per-test storage, and launch() empties the settings, so restored values must come from
 * the snapshot. A state saves once per quit attempt, so a test that saves again on the same state
 * must call quitCancelled() first. A launch that restores a snapshot also removes it, while a file
 * that does not decode stays.
 */
#include "model/AppStateFixture.h"
#include "model/PaneTestSupport.h"

#include "common/TestSupport.h"
#include "platform/Log.h"
#include "sessions/PTYSessionManager.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vantile;
using namespace vantile::test;
using namespace std::chrono_literals;

namespace {

// Adds a private cache folder to AppStateTest, plus helpers that read and write the snapshot
// directly, without going through the code under test.
class SessionSnapshotTest : public AppStateTest {
protected:
    // Only builds the path and creates nothing: AMissingCacheFolderIsMadePrivate relies on the
    // folder being absent until the first save.
    QString cacheFolder() const { return m_xdg.path() + "/XDG_CACHE_HOME"; }
    QString snapshotPath() const { return cacheFolder() + "/com.vantile.sessionrestore.json"; }

    // A fresh defaults file unless `keepDefaults`.
    std::shared_ptr<AppState> launch(bool keepDefaults = false)
    {
        // Rows of a table test launch one after another on the same store; without the clear, a
        // sidebar hidden by one row would still be hidden in the next.
        if (!keepDefaults)
            m_defaults->clear();
        // Must come after the clear, which would take this key away again.
        store({{"recentCommandsStorageVersion", 1}});
        return makeState();
    }

    // Creates the folder if needed and replaces older content. It returns void because ASSERT_
    // macros need that; a failed assert leaves just this helper, and the calling test runs on.
    void writeSnapshot(const QByteArray& data)
    {
        ASSERT_TRUE(QDir().mkpath(cacheFolder()));
        QFile file(snapshotPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // A missing file and an empty one both give an empty array, so a test that cares about the
    // difference has to check for the file itself.
    QByteArray readSnapshot() const
    {
        QFile file(snapshotPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Declared in the derived class, so it is set up after AppStateTest's own members and torn
    // down before them. A state has to be made in the test body, when this is in place.
    ScopedXdgHome m_xdg;
};

// Numbers from 1, so the text of a line tells its place and shows which lines a cut dropped. A
// count of 0 gives an empty list.
std::deque<std::string> numbered(int count)
{
    std::deque<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

// The count is in pieces, not bytes; the two agree for the default one-byte piece, which is how
// the cap test places a character at an exact byte offset.
std::string repeat(std::size_t count, const std::string& piece = "a")
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Two limits are tested: the bytes kept of one line (16384) and the number of lines kept (100). A
// line that is too long is cut at or before the byte limit, never inside what a reader sees as one
// character.
TEST(SessionSnapshotCapTest, KeepsTheLastHundredLinesCutAtWholeCharacters)
{
    // Three bytes in UTF-8, added after the cut and not counted in the limit: a 16385-byte line is
    // saved as 16384 + 3 = 16387 bytes.
    const std::string ellipsis = "\u2026";
    // Three emoji of four bytes and two joiners of three: 3 * 4 + 2 * 3 = 18. Placed at 16380, its
    // first emoji ends exactly at 16384, so a cut that respected only code points would keep that
    // emoji alone. Placed at 16366, the whole cluster ends at 16384 and stays.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // one cluster, 18 bytes
    // The padding puts the limit inside the character under test. In the combining marks case
    // 16381 + 1 + 2 = 16384 falls between the two accents, a valid code point boundary, yet the
    // letter and both accents must go together.
    struct Case {
        const char* name;
        std::string line;
        std::string saved;
    } cases[] = {
        {"short", "hello \x1b[31mred\x1b[0m", "hello \x1b[31mred\x1b[0m"},
        {"exactly 16384 bytes", repeat(16384), repeat(16384)},
        {"16385 bytes", repeat(16385), repeat(16384) + ellipsis},
        {"20000 ASCII", repeat(20000), repeat(16384) + ellipsis},
        {"boundary inside a two-byte character", repeat(16383) + "\u00e9" + repeat(10), repeat(16383) + ellipsis},
        {"boundary inside a four-byte character", repeat(16382) + "\U0001F642" + repeat(10), repeat(16382) + ellipsis},
        {"boundary inside an emoji sequence", repeat(16380) + family + repeat(10), repeat(16380) + ellipsis},
        {"boundary inside combining marks", repeat(16381) + "e\u0301\u0301" + repeat(10), repeat(16381) + ellipsis},
        {"a sequence that ends at the bound", repeat(16366) + family + repeat(10), repeat(16366) + family + ellipsis},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> saved = SnapshotStore::cappedRawLinesForSave({c.line});
        ASSERT_EQ(saved.size(), 1u) << c.name;
        EXPECT_EQ(saved[0], c.saved) << c.name;
    }

    const std::vector<std::string> tail = SnapshotStore::cappedRawLinesForSave(numbered(150));
    ASSERT_EQ(tail.size(), 100u);
    EXPECT_EQ(tail.front(), "line 51");
    EXPECT_EQ(tail.back(), "line 150");
    EXPECT_EQ(SnapshotStore::cappedRawLinesForSave(numbered(3)).size(), 3u);
    EXPECT_TRUE(SnapshotStore::cappedRawLinesForSave({}).empty());
}

// The four panes of the initial layout each take a different role: one never had a session, one
// has normal output, one shows the alternate screen, and the last is given to an opened folder.
TEST_F(SessionSnapshotTest, SavesEveryPaneWithoutCreatingSessions)
{
    auto state = launch();
    PTYSessionManager& manager = state->sessionManager();
    // With no shells running, the panes hold just what feedOutput gives them, and the saved lines
    // can be compared exactly.
    manager.setSpawnsShells(false);
    // A copy, so the ids stay at hand while the rename and the opened folder below change the live
    // list.
    const std::vector<PaneInfo> panes = state->layouts().paneList();
    ASSERT_EQ(panes.size(), 4u);
    auto shown = manager.session(panes[1].id, std::nullopt);
    // Two finished lines, then OSC 2 setting the title to "build", then the cursor style sequence
    // with 5, and last a line without a line break, which must be saved as the current line and
    // not among rawLines.
    feedOutput(*shown, "first\r\nsecond\r\n\x1b]2;build\x07\x1b[5 qtyped so far");
    shown->outputRoad().flushNow();
    // An alternate screen's content stays out of the file.
    auto full = manager.session(panes[2].id, std::nullopt);
    // Private mode 1049 switches to the alternate screen, as full-screen editors do. It is not
    // switched back, so the pane is still on that screen when the save runs.
    feedOutput(*full, "\x1b[?1049hEDITOR SCREEN");
    full->outputRoad().flushNow();
    // This pane has no session, so the title in the file can only come from the layout's own data.
    state->layouts().renamePane(panes[0].id, "Build");
    state->layouts().openTerminalHere(QDir::tempPath().toStdString(), "tmp");
    state->layouts().setActivePaneID(std::nullopt);
    // Counted right before the save. Asking the manager for a missing session creates one, so a
    // save that did so for the untouched pane would raise this number.
    const std::size_t sessions = manager.sessions().size();

    state->saveSessionState();
    EXPECT_EQ(manager.sessions().size(), sessions) << "saving started a session";

    QFileInfo info(snapshotPath());
    ASSERT_TRUE(info.isFile());
    // Only the access of group and others is tested, because the file holds terminal output; the
    // owner's bits are masked away.
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    const QByteArray text = readSnapshot();
    EXPECT_FALSE(text.contains('\n')) << "compact";
    const QJsonObject saved = QJsonDocument::fromJson(text).object();
    // QJsonObject returns its keys sorted, so the expected list is in alphabetical order. The
    // comparison is exact: a key added to the format has to be added here.
    EXPECT_EQ(saved.keys(),
              (QStringList{"customGridColumns", "customGridRows", "isLayoutsCollapsed", "isQuickActionsCollapsed",
                           "layoutType", "panes", "showLeftSidebar", "showRightSidebar"}))
        << "no active pane: no key";
    EXPECT_EQ(saved.value("layoutType"), "Grid 4");
    const QJsonArray list = saved.value("panes").toArray();
    ASSERT_EQ(list.size(), 4);

    const QStringList paneKeys{
        "altRawCurrentLine", "altRawLines", "currentWorkingDirectory", "cursorStyle", "id", "rawCurrentLine",
        "rawLines",          "sessionName", "terminalTitle",           "title"};
    // A pane without a session still writes every key, with empty values. They cannot be left out:
    // the RestoreTable row without altRawLines shows that one missing key makes the whole file be
    // refused.
    const QJsonObject never = list[0].toObject();
    EXPECT_EQ(never.keys(), paneKeys);
    EXPECT_EQ(never.value("title"), "Build");
    EXPECT_EQ(never.value("id"), panes[0].id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(never.value("rawLines"), QJsonArray());
    EXPECT_EQ(never.value("rawCurrentLine"), "");
    EXPECT_EQ(never.value("currentWorkingDirectory"), "");
    EXPECT_EQ(never.value("terminalTitle"), "");
    EXPECT_EQ(never.value("cursorStyle"), 0);

    const QJsonObject live = list[1].toObject();
    EXPECT_EQ(live.value("rawLines"), (QJsonArray{"first", "second"}));
    // The raw line may carry escape sequences ahead of the text, so just the last 12 characters,
    // the length of "typed so far", are compared.
    EXPECT_EQ(live.value("rawCurrentLine").toString().right(12), "typed so far");
    EXPECT_EQ(live.value("terminalTitle"), "build");
    EXPECT_EQ(live.value("cursorStyle"), 5);

    const QJsonObject alternate = list[2].toObject();
    EXPECT_EQ(alternate.value("altRawLines"), QJsonArray());
    EXPECT_EQ(alternate.value("altRawCurrentLine"), "");
    EXPECT_FALSE(text.contains("EDITOR SCREEN"));

    // The folder's pane took the untouched last place; its start folder is kept.
    const QJsonObject folder = list[3].toObject();
    // workingDirectory is written only for a pane that has a start folder. Appending it keeps the
    // list sorted, as it comes after "title".
    EXPECT_EQ(folder.keys(), (QStringList(paneKeys) << "workingDirectory"));
    EXPECT_EQ(folder.value("workingDirectory"), QDir::tempPath());
}

// The note, the sidebar width and the calendar event stand for settings that may still be waiting
// to be written when the user quits; the save has to bring them to disk itself.
TEST_F(SessionSnapshotTest, QuitWritesSettingsFirstOncePerAttempt)
{
    auto state = launch();
    state->widgetData().setNoteContent("typed just before quitting");
    state->sidebars().setLeftSidebarWidth(300);
    state->widgetData().addCalendarEvent("2999-01-01", "Launch", EventColor::blue);
    // If the note were already stored, finding it on disk later would not show that the quit
    // flushed it.
    ASSERT_TRUE(state->widgetData().isNoteSavePending());

    // Every defaults write lands before the snapshot exists.
    bool snapshotExistedAtDefaultsWrite = false;
    int defaultsWrites = 0;
    // Looks for the snapshot at the moment of each defaults write. The |= keeps a single hit, so a
    // late write cannot be hidden by others.
    QObject::connect(m_defaults.get(), &DefaultsStore::changed, [&] {
        ++defaultsWrites;
        snapshotExistedAtDefaultsWrite |= QFileInfo::exists(snapshotPath());
    });
    state->saveSessionState();
    // Without at least one write the flag below would be false for no reason.
    EXPECT_GT(defaultsWrites, 0);
    EXPECT_FALSE(snapshotExistedAtDefaultsWrite);
    EXPECT_FALSE(m_defaults->hasPendingWrite());
    const QJsonObject disk = fileContents(path());
    EXPECT_EQ(disk.value("noteContent"), "typed just before quitting");
    EXPECT_EQ(disk.value("sidebarLeftWidth"), 300);
    EXPECT_TRUE(disk.value("calendarEvents").toObject().contains("2999-01-01"));
    const QByteArray first = readSnapshot();
    ASSERT_FALSE(first.isEmpty());

    // The second call of the same attempt (at termination) does nothing.
    state->widgetData().setNoteContent("after the first save");
    // Changes what a snapshot would contain, so a second write would show as a difference from the
    // first bytes.
    state->layouts().selectLayout(LayoutType::twoColumns, false);
    const int writes = m_defaults->writeCount();
    state->saveSessionState();
    EXPECT_TRUE(state->widgetData().isNoteSavePending());
    EXPECT_EQ(m_defaults->writeCount(), writes);
    EXPECT_EQ(readSnapshot(), first);

    // A cancelled quit: the next quit writes what is there by then.
    state->quitCancelled();
    state->saveSessionState();
    // Both changes that the blocked call passed over, the note and the layout, are in the files
    // now.
    EXPECT_EQ(fileContents(path()).value("noteContent"), "after the first save");
    EXPECT_EQ(QJsonDocument::fromJson(readSnapshot()).object().value("layoutType"), "2 Columns");
}

TEST_F(SessionSnapshotTest, NothingToSaveLeavesAFileAndAFailureIsLogged)
{
    // Launched before the file is written, so startup never meets "older" and only the save could
    // replace it.
    auto state = launch();
    // No panes: an older file stays.
    writeSnapshot("older");
    state->layouts().selectLayout(LayoutType::custom, true);
    std::vector<PaneInfo> none;
    state->layouts().setPanes(none);
    state->saveSessionState();
    EXPECT_EQ(readSnapshot(), "older");

    // A cache folder that cannot hold the file: one log line, the quit goes on.
    state->quitCancelled();
    // Gives the save a pane to write; with the list still empty it would stop early and never
    // reach the failing path.
    state->layouts().newTab();
    ASSERT_TRUE(QFile::remove(snapshotPath()));
    // A folder with something in it stands where the file belongs, so the path can neither be
    // opened for writing nor be replaced by a rename. The old file had to be removed first for the
    // folder to be made.
    ASSERT_TRUE(QDir().mkpath(snapshotPath() + "/blocked"));
    LogCapture log;
    state->saveSessionState();
    const auto messages = log.messages("AppState");
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 tests for a prefix; the reason that follows depends on the system and
    // is left open.
    EXPECT_EQ(messages[0].rfind("Failed to save session state: ", 0), 0u) << messages[0];
}

// The target decides: a link to a pipe is refused with one log line, a link to a regular file is
// written through.
TEST_F(SessionSnapshotTest, ALinkAtTheSnapshotsPathIsFollowedOnlyToTheUsersOwnFile)
{
    ASSERT_TRUE(QDir().mkpath(cacheFolder()));
    const QString pipe = m_xdg.path() + "/pipe";
    // Opening a pipe blocks until something opens its other end, and nothing here does. Code that
    // opened it plainly would hang, at the quit or already at the launch below, which finds the
    // link in place.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, snapshotPath()));

    auto state = launch();
    state->layouts().newTab();
    LogCapture log;
    state->saveSessionState();
    const auto messages = log.messages("AppState");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("which is not a regular file; not writing through it"), std::string::npos)
        << messages[0];
    struct stat info {};
    // lstat looks at the pipe's own path. Pipe and link must both be unchanged, so the refused
    // save did not put a file in place of either.
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(QFile::symLinkTarget(snapshotPath()), pipe);

    // A link to a file of the user's own: that file gets the snapshot.
    const QString kept = m_xdg.path() + "/kept-snapshot.json";
    ASSERT_TRUE(QFile::remove(snapshotPath()));
    ASSERT_TRUE(QFile::link(kept, snapshotPath()));
    {
        // The link dangles until this creates its target as an empty regular file. The block
        // closes the file before the save writes to it.
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    state->quitCancelled();
    state->saveSessionState();
    // Still a link, so the save did not replace it with a file; readSnapshot() below follows it
    // and reads the target's content.
    EXPECT_EQ(QFile::symLinkTarget(snapshotPath()), kept);
    EXPECT_FALSE(QJsonDocument::fromJson(readSnapshot()).object().value("panes").toArray().isEmpty());
}

// Modes are compared as numbers after & 0777, which strips the file type bits that st_mode also
// carries.
TEST_F(SessionSnapshotTest, AMissingCacheFolderIsMadePrivate)
{
    // The mode checked below means something only if the save is what creates the folder.
    ASSERT_FALSE(QFileInfo::exists(cacheFolder()));
    auto state = launch();
    state->saveSessionState();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(cacheFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(snapshotPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An existing folder keeps its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(cacheFolder()).constData(), 0755), 0);
    // Without this the second save would do nothing, and the folder would keep 0755 without having
    // been tested.
    state->quitCancelled();
    state->saveSessionState();
    ASSERT_EQ(::stat(QFile::encodeName(cacheFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
}

// A snapshot of `count` panes, each with one line naming it.
SavedSessionState snapshotOf(const std::string& layout, int rows, int columns, int count)
{
    SavedSessionState state;
    state.layoutType = layout;
    state.customGridRows = rows;
    state.customGridColumns = columns;
    // Both sidebars are hidden because a launch on empty settings shows the left one, so a hidden
    // one must come from the file. activePaneID stays unset, and a row that wants one sets it.
    state.showLeftSidebar = false;
    state.showRightSidebar = false;
    state.isLayoutsCollapsed = true;
    state.isQuickActionsCollapsed = false;
    for (int i = 0; i < count; ++i) {
        SavedPaneState pane;
        pane.id = QUuid::createUuid();
        pane.title = "Saved " + std::to_string(i + 1);
        pane.sessionName = "Local";
        pane.rawLines = {"output of " + std::to_string(i + 1)};
        // A folder that does not exist, so a pane restores without a working directory unless the
        // test gives it a real one.
        pane.currentWorkingDirectory = "/nowhere/at/all";
        state.panes.push_back(std::move(pane));
    }
    return state;
}

// Returns the state's JSON with one key taken from the first pane only, to show that a single bad
// pane is enough to refuse the file. The state needs at least one pane.
QByteArray withoutKey(const SavedSessionState& state, const QString& paneKey)
{
    QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(state.toJson())).object();
    QJsonArray panes = object.value("panes").toArray();
    QJsonObject first = panes[0].toObject();
    first.remove(paneKey);
    // The JSON values were copied out, so the changed pane goes back into the array and the array
    // back into the object; otherwise the key would still be there.
    panes[0] = first;
    object.insert("panes", panes);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST_F(SessionSnapshotTest, RestoreTable)
{
    // Both folders must exist while the states launch, because a restored pane gets a folder only
    // if it is there.
    QTemporaryDir live, opened;
    const std::string liveFolder = live.path().toStdString();
    struct Row {
        const char* name;
        // Fills the state that the loop compares with and returns the bytes for the file; the two
        // differ where a row damages the file.
        std::function<QByteArray(SavedSessionState&)> file;
        // Restored: the layout, its grid, and the saved panes the list holds,
        // exactly those (at most 64).
        bool restored;
        const char* layout;
        int rows;
        int columns;
        // Panes expected after the launch. Rows that are not restored give 0, and the loop moves
        // on before looking at it.
        std::size_t shownSaved;
    };
    const auto plain = [](SavedSessionState& s) { return QByteArray::fromStdString(s.toJson()); };
    const Row rows[] = {
        {"custom 0 x 12",
         [&](SavedSessionState& s) {
             // Each grid side is brought into 1 to 8: 0 becomes 1 and 12 becomes 8. All ten panes
             // return although 1 x 8 has eight places.
             s = snapshotOf("Custom", 0, 12, 10);
             return plain(s);
         },
         true, "Custom", 1, 8, 10},
        {"unknown layout: mapped by position onto the initial one",
         [&](SavedSessionState& s) {
             // The unknown name gives the initial Grid 4, yet the two saved panes are not filled
             // up to four.
             s = snapshotOf("Grid 9", 2, 2, 2);
             return plain(s);
         },
         true, "Grid 4", 2, 2, 2},
        {"more saved panes than the layout holds: all of them come back",
         [&](SavedSessionState& s) {
             s = snapshotOf("2 Columns", 3, 3, 5);
             // The active pane is the fifth, beyond the layout's two columns, and must still be
             // the active one.
             s.activePaneID = s.panes[4].id;
             return plain(s);
         },
         true, "2 Columns", 3, 3, 5},
        {"more than 64",
         [&](SavedSessionState& s) {
             s = snapshotOf("Custom", 8, 8, 70);
             // Index 63 is the last pane inside the limit of 64, so it stays active while the six
             // after it are dropped.
             s.activePaneID = s.panes[63].id;
             return plain(s);
         },
         true, "Custom", 8, 8, 64},
        {"start folder gone, the live one is there; the live one wins over the start folder",
         [&](SavedSessionState& s) {
             s = snapshotOf("3 Columns", 1, 1, 3);
             // The three panes cover the choices: the first has no existing folder and gets none,
             // the second falls to its live folder, and the third has two existing ones and takes
             // the live one.
             s.panes[1].workingDirectory = "/gone/for/good";
             s.panes[1].currentWorkingDirectory = liveFolder;
             s.panes[2].workingDirectory = opened.path().toStdString();
             s.panes[2].currentWorkingDirectory = liveFolder;
             s.activePaneID = s.panes[1].id;
             return plain(s);
         },
         true, "3 Columns", 1, 1, 3},
        {"without altRawLines",
         [&](SavedSessionState& s) { return withoutKey(s = snapshotOf("2 Rows", 1, 1, 2), "altRawLines"); }, false,
         "Grid 4", 1, 1, 0},
        {"a grid size written as a fraction",
         [&](SavedSessionState& s) {
             s = snapshotOf("2 Rows", 1, 1, 2);
             // 1.0 equals 1 as a number, so this row fails to decode only because the reader looks
             // at how the number is written.
             return QByteArray::fromStdString(s.toJson()).replace("\"customGridRows\":1", "\"customGridRows\":1.0");
         },
         false, "Grid 4", 1, 1, 0},
        {"an id that is no UUID",
         [&](SavedSessionState& s) {
             s = snapshotOf("2 Rows", 1, 1, 2);
             return QByteArray::fromStdString(s.toJson()).replace(uuidText(s.panes[0].id).c_str(), "pane-1");
         },
         false, "Grid 4", 1, 1, 0},
        {"not JSON", [](SavedSessionState&) { return QByteArray("{\"layoutType\":"); }, false, "Grid 4", 1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SavedSessionState saved;
        const QByteArray data = row.file(saved);
        writeSnapshot(data);
        auto state = launch();
        const std::vector<PaneInfo>& panes = state->layouts().paneList();
        EXPECT_EQ(toString(state->layouts().currentLayout()), row.layout);
        EXPECT_EQ(state->layouts().customGridRows(), row.rows);
        EXPECT_EQ(state->layouts().customGridColumns(), row.columns);
        const auto& pending = state->sessionManager().pendingRestoreData();
        // A refused file must leave the launch as if there were none: initial layout, no waiting
        // content, sidebar shown. Nothing removes the file, so the row does.
        if (!row.restored) {
            EXPECT_EQ(readSnapshot(), data) << "a file that does not decode stays";
            EXPECT_TRUE(pending.empty());
            EXPECT_TRUE(state->sidebars().showLeftSidebar());
            QFile::remove(snapshotPath());
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(snapshotPath())) << "restored: the file is gone";
        ASSERT_EQ(panes.size(), row.shownSaved);
        for (std::size_t i = 0; i < panes.size(); ++i) {
            EXPECT_EQ(panes[i].id, saved.panes[i].id) << i;
            EXPECT_EQ(panes[i].title, saved.panes[i].title) << i;
            EXPECT_EQ(panes[i].sessionName, "Local");
        }
        // Every saved pane's content waits for its session, shown or not; a
        // file holds no more than 64 panes.
        const std::size_t kept = std::min<std::size_t>(saved.panes.size(), 64);
        EXPECT_EQ(pending.size(), kept);
        for (std::size_t i = 0; i < kept; ++i) {
            ASSERT_TRUE(pending.count(saved.panes[i].id));
            EXPECT_EQ(pending.at(saved.panes[i].id).rawLines, saved.panes[i].rawLines);
        }
        // With a saved active pane in the list, that one is expected; with none saved, as in the
        // rows that leave it unset, the first pane becomes active.
        const bool activeShown = saved.activePaneID
            && std::any_of(panes.begin(), panes.end(), [&](const PaneInfo& p) { return p.id == saved.activePaneID; });
        EXPECT_EQ(state->layouts().activePaneID(), activeShown ? saved.activePaneID : std::optional(panes.front().id));
        EXPECT_FALSE(state->sidebars().showLeftSidebar());
        EXPECT_FALSE(state->sidebars().showRightSidebar());
        EXPECT_TRUE(state->sidebars().isLayoutsCollapsed());
        EXPECT_FALSE(state->sidebars().isQuickActionsCollapsed());
        // The fallback is true, so a missing key fails here and only a stored false passes.
        EXPECT_FALSE(onDisk().value("sidebarLeftVisible").toBool(true)) << "stored as set";
        if (std::string(row.layout) == "3 Columns") {
            EXPECT_EQ(panes[0].workingDirectory, std::nullopt) << "no directory exists";
            EXPECT_EQ(panes[1].workingDirectory, liveFolder);
            EXPECT_EQ(panes[2].workingDirectory, liveFolder) << "where the shell was, not where it was opened";
        }
    }
}

// Panes 1 and 3 share an id. The first one wins, with its place and its content, so "the repeat"
// must not show up anywhere.
TEST_F(SessionSnapshotTest, ARepeatedIdRestoresOnePane)
{
    SavedSessionState saved = snapshotOf("Grid 4", 1, 1, 4);
    saved.panes[2].id = saved.panes[0].id;
    saved.panes[2].rawLines = {"the repeat"};
    writeSnapshot(QByteArray::fromStdString(saved.toJson()));
    auto state = launch();
    const std::vector<PaneInfo> panes = state->layouts().paneList();
    ASSERT_EQ(panes.size(), 3u) << "the repeat is left out";
    EXPECT_EQ(panes[0].id, saved.panes[0].id);
    EXPECT_EQ(panes[1].id, saved.panes[1].id);
    EXPECT_EQ(panes[2].id, saved.panes[3].id);
    const std::set<QUuid> unique(state->layouts().currentPaneIDs().begin(), state->layouts().currentPaneIDs().end());
    EXPECT_EQ(unique.size(), 3u);
    const auto& pending = state->sessionManager().pendingRestoreData();
    EXPECT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending.at(saved.panes[0].id).rawLines, (std::vector<std::string>{"output of 1"}));

    // Closing the first pane leaves the others and their sessions alone.
    state->sessionManager().setSpawnsShells(false);
    // One session per pane makes three; closing the first pane ends its session alone, which
    // leaves two panes and two sessions.
    for (const PaneInfo& pane : panes)
        state->sessionManager().session(pane.id, pane.workingDirectory);
    state->layouts().closePane(saved.panes[0].id);
    EXPECT_EQ(state->layouts().paneList().size(), 2u);
    EXPECT_EQ(state->sessionManager().sessions().size(), 2u);
}

// The panes come back as they were saved: as many (a pane added beyond the
// layout's count too, none of the layout's own added), under their titles,
// each title once.
TEST_F(SessionSnapshotTest, PaneCountsAndTitlesComeBackAsSaved)
{
    struct Row {
        const char* name;
        const char* layout;
        std::vector<std::string> titles; // saved
        // Only numbered titles are made unique; "build" may appear twice. In the last row the
        // second "Terminal 4" becomes "Terminal 3" and not "Terminal 2", because titles further
        // down the list count as taken too.
        std::vector<std::string> restored;
    };
    const Row rows[] = {
        {"Grid 4 with a fifth pane",
         "Grid 4",
         {"Terminal 1", "Terminal 2", "Terminal 3", "Terminal 4", "Terminal 5"},
         {"Terminal 1", "Terminal 2", "Terminal 3", "Terminal 4", "Terminal 5"}},
        {"Grid 4 after a pane was closed",
         "Grid 4",
         {"Terminal 1", "Terminal 2", "Terminal 4"},
         {"Terminal 1", "Terminal 2", "Terminal 4"}},
        {"titles the user gave", "3 Columns", {"build", "logs", "build"}, {"build", "logs", "build"}},
        {"a repeated numbered title from an older file",
         "Grid 4",
         {"Terminal 1", "Terminal 4", "Terminal 4", "Terminal 2"},
         {"Terminal 1", "Terminal 4", "Terminal 3", "Terminal 2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SavedSessionState saved = snapshotOf(row.layout, 1, 1, int(row.titles.size()));
        for (std::size_t i = 0; i < row.titles.size(); ++i)
            saved.panes[i].title = row.titles[i];
        writeSnapshot(QByteArray::fromStdString(saved.toJson()));
        auto state = launch();
        std::vector<std::string> titles;
        for (const PaneInfo& pane : state->layouts().paneList())
            titles.push_back(pane.title);
        EXPECT_EQ(titles, row.restored);
        ASSERT_EQ(state->layouts().paneList().size(), saved.panes.size());
        for (std::size_t i = 0; i < saved.panes.size(); ++i)
            EXPECT_EQ(state->layouts().paneList()[i].id, saved.panes[i].id);
        // A new pane takes the first free number, never one already shown.
        state->layouts().newTab();
        // The check is that the title is not in use, not which number it got.
        const std::string added = state->layouts().paneList().back().title;
        EXPECT_EQ(std::count(titles.begin(), titles.end(), added), 0) << added;

        // Saved again and brought back: the same panes.
        state->saveSessionState();
        // The first state has to be gone before the next launch, which works on the same settings
        // and the same snapshot path.
        state.reset();
        auto again = launch();
        std::vector<std::string> after;
        for (const PaneInfo& pane : again->layouts().paneList())
            after.push_back(pane.title);
        std::vector<std::string> expected = row.restored;
        // The new pane was added at the end and must return there, after the restored titles.
        expected.push_back(added);
        EXPECT_EQ(after, expected);
        QFile::remove(snapshotPath());
    }
}

TEST_F(SessionSnapshotTest, SaveThenLaunchComesBackTheSame)
{
    // Outlives both states: the second launch gives the pane this folder only if it still exists.
    QTemporaryDir folder;
    // Kept outside the block, whose end destroys the first state before the second one starts.
    SavedSessionState before;
    {
        auto state = launch();
        state->layouts().selectLayout(LayoutType::custom, true);
        // 2 x 3 gives the six panes counted after the relaunch.
        state->layouts().requestCustomGridSize(2, 3);
        PTYSessionManager& manager = state->sessionManager();
        manager.setSpawnsShells(false);
        const QUuid second = state->layouts().paneList()[1].id;
        auto session = manager.session(second, std::nullopt);
        std::string output;
        for (int i = 1; i <= 150; ++i)
            output += "row " + std::to_string(i) + "\r\n";
        // OSC 7 reports the shell's folder as a file URL, which sets the pane's current directory.
        // The "$ " after it is an unfinished line, so it does not count among the 150 rows.
        feedOutput(*session, output + "\x1b]7;file://localhost" + folder.path().toStdString() + "\x07$ ");
        session->outputRoad().flushNow();
        state->layouts().setActivePaneID(second);
        state->sidebars().toggleLeftSidebar();
        state->saveSessionState();
        // Nothing changes between the save and this call, so it holds the ids and the folder that
        // the file holds.
        before = *state->snapshot().collectSessionState();
    }
    auto state = launch();
    EXPECT_EQ(state->layouts().currentLayout(), LayoutType::custom);
    EXPECT_EQ(state->layouts().customGridRows(), 2);
    EXPECT_EQ(state->layouts().customGridColumns(), 3);
    EXPECT_FALSE(state->sidebars().showLeftSidebar());
    ASSERT_EQ(state->layouts().paneList().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(state->layouts().paneList()[i].id, before.panes[i].id);
    const PaneInfo restored = state->layouts().paneList()[1];
    EXPECT_EQ(state->layouts().activePaneID(), restored.id);
    // Makes sure the reported folder reached the saved state, so that a failure on the next line
    // points at the restore.
    ASSERT_EQ(before.panes[1].currentWorkingDirectory, folder.path().toStdString());
    EXPECT_EQ(restored.workingDirectory, folder.path().toStdString());

    state->sessionManager().setSpawnsShells(false);
    // The saved content waits in the manager until the pane's session is asked for. Of 150 rows
    // the save kept the last 100, hence 51 to 150.
    auto session = state->sessionManager().session(restored.id, restored.workingDirectory);
    EXPECT_TRUE(session->restorer().isRestoredSession());
    ASSERT_EQ(session->rawLines().size(), 100u);
    EXPECT_EQ(session->rawLines().front(), "row 51");
    EXPECT_EQ(session->rawLines().back(), "row 150");
}

} // namespace
