/*
 * Follows a command from its raw line into the recent commands list, into the settings and back.
 * There are two ways in: addRecentCommand() strips escapes and a prompt from the line, while
 * recordCommand() keeps the command as it stands apart from outer blanks. Both refuse lines with
 * nothing to record and lines that carry secrets. The list has the newest first, holds 50 and is
 * written one second after its last change, so most tests step a manual clock. The last test runs
 * a real zsh on the real clock.
 */
#include "model/AppStateFixture.h"

#include "common/TestSupport.h"
#include "sessions/PTYSessionManager.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>

#include <unistd.h>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

using TimePoint = CommandRecord::TimePoint;

// Keeps the list's order, newest first, so comparing the result also checks positions.
std::vector<std::string> commandsOf(const AppState& state)
{
    std::vector<std::string> result;
    for (const CommandRecord& record : state.widgetData().recentCommands())
        result.push_back(record.command);
    return result;
}

TEST(CommandRecordTest, CategoryByHowTheCommandBegins)
{
    // These are prefixes with exact letter case, not whole words: "github-cli" is Git and "lsof"
    // is Navigation, while "Git status" is Shell. "go" and "cd" need more than the bare word, so
    // "gofmt" and a lone "cd" fall back to Shell.
    const std::vector<std::pair<const char*, const char*>> rows = {
        {"npm install", "Frontend"},
        {"yarn", "Frontend"},
        {"pnpm dev", "Frontend"},
        {"docker ps", "DevOps"},
        {"kubectl get", "DevOps"},
        {"helm list", "DevOps"},
        {"git status", "Git"},
        {"github-cli", "Git"},
        {"Git status", "Shell"},
        {"cargo build", "Rust"},
        {"rustc x.rs", "Rust"},
        {"python3 -V", "Python"},
        {"pipx run", "Python"},
        {"poetry add", "Python"},
        {"go build", "Go"},
        {"go.mod", "Go"},
        {"go", "Shell"},
        {"gofmt x", "Shell"},
        {"swift run", "Swift"},
        {"xcodebuild", "Swift"},
        {"curl -I x", "Network"},
        {"wget x", "Network"},
        {"ssh host", "SSH"},
        {"sshfs a b", "SSH"},
        {"scp a b", "SSH"},
        {"cd /tmp", "Navigation"},
        {"cd", "Shell"},
        {"lsof -i", "Navigation"},
        {"pwd", "Navigation"},
        {"cat", "Files"},
        {"less f", "Files"},
        {"head -n1", "Files"},
        {"tail -f log", "Files"},
        {"", "Shell"},
        {"make", "Shell"},
        {" \tgit log \t", "Git"},
        {"\ngit log", "Shell"}, // line breaks are not trimmed
        {"cd \t", "Shell"}, // "cd " needs its space after trimming
    };
    for (const auto& [command, category] : rows)
        EXPECT_EQ(CommandRecord::detectCategory(command), category) << ::testing::PrintToString(command);
}

// The age is cut down to a whole number of its unit, not rounded: 3599 s is 59 minutes and 86399 s
// is 23 hours. Days are the largest unit, so 30 days stay "30d".
TEST(CommandRecordTest, AgeText)
{
    const TimePoint made = timeFromReferenceSeconds(700000000);
    const std::vector<std::pair<double, const char*>> rows = {
        {0, "0s ago"},
        {59.9, "59s ago"},
        {60, "1m ago"},
        {3599, "59m ago"},
        {3600, "1h ago"},
        {86399, "23h ago"},
        {86400, "1d ago"},
        {30 * 86400, "30d ago"},
        {-5, "0s ago"}, // the clock was set back: never
                        // a negative age
        {-1e6, "0s ago"},
    };
    for (const auto& [seconds, text] : rows) {
        const CommandRecord record{QUuid::createUuid(), "ls", "Navigation", made, ""};
        // Goes through a floating-point duration so that 59.9 s keeps its fraction; whole seconds
        // would not show whether timeAgo() cuts or rounds.
        const auto now = made + std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
        EXPECT_EQ(record.timeAgo(now), text) << seconds;
    }
}

TEST(CommandRecordTest, JsonForms)
{
    const QJsonObject good{{"id", "6f9619ff-8b86-d011-b42d-00c04fc964ff"},
                           {"command", "ls"},
                           {"category", "Navigation"},
                           {"timestamp", 725760000.25},
                           {"paneTitle", "T"}};
    const std::optional<CommandRecord> record = CommandRecord::fromJson(good);
    ASSERT_TRUE(record);
    // Stored times count seconds from 2001-01-01 UTC, which is 978307200 s after the Unix epoch:
    // 725760000.25 + 978307200 = 1704067200.25 s.
    EXPECT_EQ(record->timestamp, std::chrono::system_clock::time_point(std::chrono::milliseconds(1704067200250)));
    QJsonObject written = record->toJson();
    // The id is read in lower case and written in upper case, so it is checked and taken out here;
    // the rest must match the input as it was.
    EXPECT_EQ(written.take("id"), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    QJsonObject expected = good;
    expected.remove("id");
    EXPECT_EQ(written, expected);

    // A stored date comes back to the same number, fraction and all.
    for (double seconds : {725760000.25, 818958868.8947484, 0.1, -1.5, -978307200.0, 4.9e9})
        EXPECT_EQ(secondsSinceReferenceDate(timeFromReferenceSeconds(seconds)), seconds) << seconds;

    // Copies the good record and changes or removes one key, so each bad record below fails for a
    // single reason.
    auto with = [&good](const char* key, const QJsonValue& value) {
        QJsonObject changed = good;
        if (value.isUndefined())
            changed.remove(key);
        else
            changed.insert(key, value);
        return changed;
    };
    // Being a number is not enough for a timestamp: values too far from the reference date are
    // refused as well, in both directions. A missing pane title makes the record invalid too.
    for (const QJsonObject& bad :
         {with("timestamp", "725760000"), with("timestamp", 1e300), with("timestamp", -1e10),
          with("paneTitle", QJsonValue::Undefined), with("id", "not an id"), with("command", 5)})
        EXPECT_FALSE(CommandRecord::fromJson(bad)) << QJsonDocument(bad).toJson().toStdString();
}

class RecentCommandsTest : public AppStateTest {
protected:
    // Starts from settings that carry the storage version but no commands, so a test begins with
    // an empty list.
    std::shared_ptr<AppState> makeVersionedState()
    {
        store({{"recentCommandsStorageVersion", 1}});
        return makeState();
    }
};

TEST_F(RecentCommandsTest, LinesAreCleanedAndRefused)
{
    const auto state = makeVersionedState();
    struct Row {
        const char* line;
        const char* recorded; // null: refused
    };
    // In the first row the escapes go, leaving "box ~ % git status", then the prompt up to "% "
    // goes, leaving "git status". Of several lines the last one with text counts. What is then
    // blank or bare dashes, or holds a secret, is refused.
    const std::vector<Row> rows = {
        {"\x1b[1mbox\x1b[0m ~ % git status", "git status"},
        {"first line\nbox ~ % make test\n", "make test"},
        {"  ls -la  ", "ls -la"},
        {"", nullptr},
        {"   \n  ", nullptr},
        {"---", nullptr},
        {"\x1b[0m", nullptr},
        {"export PASSWORD=hunter2", nullptr},
        {"mysql --password=x db", nullptr},
        {"curl -H 'Authorization: Bearer x' host", nullptr},
        {"GITHUB_TOKEN=abc gh pr list", nullptr}, // the name's ending marks it
        {"DB_PASS=abc ./run", nullptr}, // an ending that counts only with a value
        {"KEY= ./run", "KEY= ./run"}, // ...which an empty one has not
        {"echo done", "echo done"},
    };
    for (const Row& row : rows) {
        // Prints the escapes and line breaks as visible text in the trace.
        SCOPED_TRACE(::testing::PrintToString(std::string(row.line)));
        // Without this a refused line would still find the previous row's command in the list.
        state->widgetData().clearRecentCommands();
        state->addRecentCommand(row.line, "Terminal 1");
        if (row.recorded)
            EXPECT_EQ(commandsOf(*state), std::vector<std::string>{row.recorded});
        else
            EXPECT_TRUE(state->widgetData().recentCommands().empty());
    }
}

// A command as the shell ran it or the user typed it is kept as it stands,
// also across a launch: text that looks like colour codes or a prompt is no
// escape and no prompt.
TEST_F(RecentCommandsTest, ACommandAsRunIsKeptAsItStands)
{
    // The doubled backslashes put a backslash and a letter into the command, as a user would type
    // it; no escape character is in it.
    const std::string colours = "printf '\\e[31mred\\e[32mgreen\\e[0m\\n'";
    struct Row {
        std::string command;
        const char* recorded; // null: refused
    };
    // The difference is the control character itself. A real ESC or BEL gets the command refused,
    // not cleaned, while "[0m" as ordinary text stays. Secrets are refused on this way in as well.
    const std::vector<Row> rows = {
        {colours, colours.c_str()},
        {"box ~ % git status", "box ~ % git status"},
        {"  ls -la \n", "ls -la"},
        {"echo [0m[1;32m", "echo [0m[1;32m"},
        {"\x1b[31mls", nullptr},
        {"echo \a", nullptr},
        {"---", nullptr},
        {"", nullptr},
        {"export API_KEY=abc", nullptr},
    };
    {
        // The inner block ends this state before the next launch reads what it saved.
        const auto state = makeVersionedState();
        for (const Row& row : rows) {
            SCOPED_TRACE(::testing::PrintToString(row.command));
            state->widgetData().clearRecentCommands();
            state->recordCommand(row.command, "Terminal 1");
            if (row.recorded)
                EXPECT_EQ(commandsOf(*state), std::vector<std::string>{row.recorded});
            else
                EXPECT_TRUE(state->widgetData().recentCommands().empty());
        }
        state->widgetData().clearRecentCommands();
        state->recordCommand("box ~ % git status", "Terminal 1");
        state->recordCommand(colours, "Terminal 1");
        // The save is due one second after the last change, so the list is on disk before the
        // state goes.
        m_clock.advance(1s);
    }
    const auto state = makeState();
    // Loading must not take "box ~ % " for a prompt here, though it does remove one from the
    // stored line with real escapes in LoadingCleansAgainAndKeepsEachAge.
    EXPECT_EQ(commandsOf(*state), (std::vector<std::string>{colours, "box ~ % git status"}));
}

TEST_F(RecentCommandsTest, ARepeatMovesToTheTopWithItsNewPaneTitleAndTheListStopsAt50)
{
    const auto state = makeVersionedState();
    // Expected to fire once for each of the four adds, the repeat included.
    QSignalSpy changed(&state->widgetData(), &WidgetDataStore::recentCommandsChanged);
    state->addRecentCommand("git status", "one");
    m_clock.advance(10s);
    state->addRecentCommand("ls", "one");
    // Differs from the first command in letter case, so it becomes an entry of its own.
    state->addRecentCommand("Git status", "one");
    m_clock.advance(10s);
    // Matches the oldest entry exactly: that one is replaced, which leaves three entries and not
    // four.
    state->addRecentCommand("git status", "two");
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(commandsOf(*state), (std::vector<std::string>{"git status", "Git status", "ls"}));
    // A reference into the list, valid only until the clear below.
    const CommandRecord& top = state->widgetData().recentCommands()[0];
    EXPECT_EQ(top.paneTitle, "two");
    // The clock has moved 20 s since the first add, so the repeat has taken the new time as well
    // as the new title.
    EXPECT_EQ(top.timestamp, m_clock.wallNow());
    EXPECT_EQ(state->widgetData().recentCommands()[1].category, "Shell");

    state->widgetData().clearRecentCommands();
    // Adds "echo 0" to "echo 50", one more than fits, so "echo 0" drops off the end.
    for (int i = 0; i < 51; ++i)
        state->addRecentCommand("echo " + std::to_string(i), "");
    ASSERT_EQ(state->widgetData().recentCommands().size(), WidgetDataStore::kMaxRecentCommands);
    EXPECT_EQ(state->widgetData().recentCommands().front().command, "echo 50");
    EXPECT_EQ(state->widgetData().recentCommands().back().command, "echo 1");
    // A repeat of the oldest at the cap keeps 50, not 49.
    state->addRecentCommand("echo 1", "");
    EXPECT_EQ(state->widgetData().recentCommands().size(), 50u);
    // The old "echo 1" made room for its own repeat, so nothing else fell out and "echo 2" is now
    // the oldest.
    EXPECT_EQ(state->widgetData().recentCommands().back().command, "echo 2");
}

TEST_F(RecentCommandsTest, RemovalsAndTheSavedForm)
{
    const auto state = makeVersionedState();
    state->addRecentCommand("git status", "Terminal 1");
    state->addRecentCommand("ls", "Terminal 2");
    // A burst: one write, a second after its last change.
    m_clock.advance(900ms);
    state->widgetData().removeRecentCommand(QUuid::createUuid()); // unknown: nothing goes, yet it saves
    EXPECT_EQ(state->widgetData().recentCommands().size(), 2u);
    // 1899 ms after the adds and so past their own due time; the removal at 900 ms has started the
    // delay anew.
    m_clock.advance(999ms);
    EXPECT_FALSE(defaults().contains("recentCommands"));
    m_clock.advance(1ms);
    const QJsonArray saved = defaults().value("recentCommands").toArray();
    ASSERT_EQ(saved.size(), 2);
    const QJsonObject first = saved[0].toObject();
    // keys() is sorted, so this pins the exact set of keys and would catch an extra one.
    EXPECT_EQ(first.keys(), (QStringList{"category", "command", "id", "paneTitle", "timestamp"}));
    // Both commands were added at the same clock time, so it is the order of the calls that puts
    // "ls" first.
    EXPECT_EQ(first.value("command"), "ls");
    EXPECT_EQ(first.value("category"), "Navigation");
    EXPECT_EQ(first.value("paneTitle"), "Terminal 2");
    EXPECT_EQ(first.value("id"), state->widgetData().recentCommands()[0].id.toString(QUuid::WithoutBraces).toUpper());
    // The manual clock starts at 2024-01-01 00:00:00 UTC: seconds since 2001.
    EXPECT_EQ(first.value("timestamp").toDouble(), 1704067200.0 - 978307200.0);

    state->widgetData().removeRecentCommand(state->widgetData().recentCommands()[0].id);
    EXPECT_EQ(commandsOf(*state), std::vector<std::string>{"git status"});
    state->widgetData().clearRecentCommands();
    EXPECT_TRUE(state->widgetData().recentCommands().empty());
    m_clock.advance(1s);
    // An emptied list is written as an empty array; the key is not removed.
    EXPECT_EQ(defaults().value("recentCommands"), QJsonArray());
    // Clearing an empty list has nothing to save.
    QSignalSpy changed(&state->widgetData(), &WidgetDataStore::recentCommandsChanged);
    state->widgetData().clearRecentCommands();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(state->widgetData().isRecentCommandsSavePending());
}

TEST_F(RecentCommandsTest, LoadingCleansAgainAndKeepsEachAge)
{
    const QString id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    // The records share one id, a category that fits none of them and an unknown key. Loading has
    // to put the first two right and pass over the third.
    auto record = [&](const char* command, double timestamp, const char* title) {
        return QJsonObject{{"id", id},           {"command", command}, {"category", "Stale"}, {"timestamp", timestamp},
                           {"paneTitle", title}, {"extra", "ignored"}};
    };
    // The first line is cleaned down to "git log" and "---" is dropped, so three of the four
    // records are left.
    store({{"recentCommandsStorageVersion", 1},
           {"recentCommands",
            QJsonArray{record("\x1b[32mbox\x1b[0m ~ % git log", 700000000.5, "A"), record("---", 1, "B"),
                       record("ls", 600000000, "C"), record("ls", 500000000, "D")}}});
    const auto state = makeState();
    ASSERT_EQ(commandsOf(*state), (std::vector<std::string>{"git log", "ls", "ls"})) << "no dedup at load";
    const auto& list = state->widgetData().recentCommands();
    // The category is worked out again from the cleaned command, not taken from the file.
    EXPECT_EQ(list[0].category, "Git");
    EXPECT_EQ(list[0].paneTitle, "A");
    // The stored time stays, with its half second; using the launch time would make old commands
    // look new.
    EXPECT_EQ(list[0].timestamp, timeFromReferenceSeconds(700000000.5));
    EXPECT_EQ(list[2].timestamp, timeFromReferenceSeconds(500000000));
    // Loaded records get new ids, so removing one by id cannot hit another that was stored under
    // the same id.
    EXPECT_NE(list[0].id, QUuid(id));
    EXPECT_NE(list[0].id, list[1].id);
    EXPECT_FALSE(state->widgetData().isRecentCommandsSavePending()) << "loading writes nothing back";
}

TEST_F(RecentCommandsTest, AnUndecodableListIsKeptAsideBeforeTheQuitFlushReplacesIt)
{
    // One record without a timestamp makes the whole list undecodable, not just that entry.
    const QJsonArray stored{QJsonObject{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
                                        {"command", "make"},
                                        {"category", "Shell"},
                                        {"paneTitle", ""}}}; // no timestamp
    store({{"recentCommandsStorageVersion", 1}, {"recentCommands", stored}});
    const auto state = makeState();
    EXPECT_TRUE(state->widgetData().recentCommands().empty());
    // The flush writes the empty list over the stored value, so from here on the copy set aside is
    // the one place that has the commands.
    state->flushPendingSaves();
    EXPECT_EQ(defaults().value("recentCommands"), QJsonArray());
    // The end of the name is not fixed, so the file is found by pattern.
    const QStringList aside = QDir(m_dir.path() + "/config").entryList({"recentCommands.undecodable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile file(m_dir.path() + "/config/" + aside[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The copy holds the value as it was stored, including the record that could not be read.
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).array(), stored);
}

// A real zsh through the session manager: the command as typed, correction
// and all, reaches the list and, a second later, the settings file.
TEST_F(RecentCommandsTest, ACommandTypedInARealZshReachesTheFile)
{
    if (::access("/bin/zsh", X_OK) != 0)
        GTEST_SKIP() << "zsh is not installed";
    test::ScopedXdgHome folders;
    const QString home = folders.path() + "/home";
    QDir().mkpath(home);
    // Puts HOME back on every way out of the test, a failed ASSERT included. It must be created
    // before HOME is changed, because it reads the old value as it is built, and it ends before
    // the folders do.
    struct HomeScope {
        QByteArray saved = qgetenv("HOME");
        ~HomeScope() { qputenv("HOME", saved); }
    } homeScope;
    // A new, empty home keeps start files from the user's home away from the shell.
    qputenv("HOME", home.toUtf8());
    // The shell runs in real time and does not follow the manual clock, so the state is created
    // under the system clock.
    SystemClock systemClock;
    ScopedClock realTime(systemClock);

    auto state = makeVersionedState();
    PTYSessionManager& manager = state->sessionManager();
    const QUuid pane = QUuid::createUuid();
    state->layouts().setPanes({PaneInfo{pane, "Terminal 1", "", false, false, home.toStdString()}});
    const auto session = manager.session(pane, home.toStdString());
    ASSERT_TRUE(session);
    session->setDisplayed(true);
    // Waits for the first prompt, so that the keys do not arrive before zsh is ready to edit a
    // line.
    ASSERT_TRUE(test::waitUntil([&] { return !session->outputRoad().promptMarkers().empty(); }, 10000));

    // Four deletes take "auts" off "git stauts", and "atus" turns "git st" into "git status". The
    // literal is split because the hex escape would otherwise take in the "a" that follows it.
    session->writeInput("git stauts\x7f\x7f\x7f\x7f"
                        "atus\r",
                        true);
    ASSERT_TRUE(test::waitUntil([&] { return !state->widgetData().recentCommands().empty(); }, 10000));
    // The list must show the corrected line, not the keys that were typed.
    EXPECT_EQ(commandsOf(*state), std::vector<std::string>{"git status"});
    EXPECT_EQ(state->widgetData().recentCommands()[0].category, "Git");
    // The save follows a second of real time later, so the file is polled. The size is checked
    // first because the array is empty until then.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const QJsonArray saved = onDisk().value("recentCommands").toArray();
            return saved.size() == 1 && saved[0].toObject().value("command") == "git status";
        },
        10000));
    // Ends the shell while the state and its temporary home still exist.
    session->shell().terminate();
}

} // namespace
