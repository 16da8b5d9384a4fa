/*
 * Runs the session manager mostly against real shells and checks which session a pane gets, when
 * the spare shell is handed out or killed, and how the line cap follows the number of sessions.
 * The fixture gives each test a new manager, a fake pane list and an empty home; with that list in
 * place, a pane has to be in it before a session is registered for it. Output comes from a live
 * shell or is pushed into the read queue, and hand-offs are drained before results are compared.
 * Timed rules run on a manual clock, while the end of a process is polled with kill().
 */
#include "sessions/PTYSessionManager.h"

#include "common/TestSupport.h"
#include "emulation/CommandText.h"
#include "platform/BackgroundQueue.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"
#include "platform/TextUtil.h"
#include "platform/qt/MemoryPressureSource.h"
#include "sessions/MemoryPressureHandler.h"
#include "sessions/ProcessProbe.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <unistd.h>

using namespace vantile;
using test::childRunning;
using test::commandLineOf;
using namespace std::chrono_literals;

namespace {

// Stands in for the application's store. A test makes a pane known by appending to paneList, and
// leaves an identifier out to play a pane that was closed.
class FakeAppState : public SessionAppState {
public:
    void addRecentCommand(const std::string&, const std::string&) override {}
    std::vector<SessionPane> panes() const override { return paneList; }
    std::vector<SessionPane> paneList;
};

using test::handOffs;

// Signal 0 delivers nothing and only probes the pid. A zombie still answers it, so ESRCH means
// that the child was waited for, not just that it exited.
bool reaped(pid_t pid)
{
    return test::waitUntil([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; });
}

// Used on /proc folders to compare a count before and after. QDir::System is needed because many
// descriptors are links to pipes, sockets and devices, which Dirs and Files leave out. Listing a
// folder opens a descriptor of its own, so the difference between two counts means something, not
// one count alone.
std::size_t entries(const char* folder)
{
    return std::size_t(QDir(folder).entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}

// The directory a shell runs in, once it runs the shell (before exec the
// child is still a copy of this program, in this program's directory).
std::string directoryOfShell(pid_t pid, const std::string& shellPath)
{
    // The result is not checked: after a timeout the link is read all the same, and the caller's
    // comparison reports what was found.
    test::waitUntil([&] {
        const auto arguments = commandLineOf(pid);
        return !arguments.empty() && arguments[0] == shellPath;
    });
    // With an error code the call does not throw when the process has gone; the caller then gets
    // an empty string.
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error).string();
}

// A committed line that ends with `shown` and is not the echo of a command
// (typed-ahead input is echoed before the prompt that follows it).
bool hasCommittedLine(const PTYSession& session, const std::string& shown)
{
    for (const auto& raw : session.rawLines()) {
        // Escape sequences are removed first, since a colour reset after the text would defeat
        // ends_with. The end is compared and not the whole line, because a prompt may stand before
        // the text.
        const std::string text = ANSIParser::stripEscapeSequences(raw);
        if (text.ends_with(shown) && text.find("echo") == std::string::npos)
            return true;
    }
    return false;
}

// Gives the session numbered lines without needing a shell. sync() blocks until the bytes are
// taken in, so the local string lives long enough; the hand-offs are then run on this thread, and
// the flush puts the lines in place before the caller looks at them.
void feedLines(PTYSession& session, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    session.shell().readQueue().sync([&] { session.outputRoad().ingestOutput(text.data(), text.size()); });
    handOffs();
    session.outputRoad().flushNow();
}

// Rendering happens in the background and comes back to this thread, so each poll lets the workers
// finish and then runs the hand-offs. Equal counts alone would also fit an outdated rendering,
// hence the second condition. A failed ASSERT leaves this helper but not the test that called it.
void waitForRendering(PTYSession& session)
{
    ASSERT_TRUE(test::waitUntil([&] {
        BackgroundQueue::waitUntilIdle();
        handOffs();
        return session.lines().size() == session.rawLines().size() && !session.outputRoad().needsReparse();
    }));
}

// Flushes first, so that lines still waiting are rendered too, and asks for a reparse in case the
// rendering was dropped or marked stale while the session was hidden.
void show(PTYSession& session)
{
    session.outputRoad().flushNow();
    session.setDisplayed(true);
    session.outputRoad().reparseIfNeeded();
    waitForRendering(session);
}

// Shown once, so its lines are rendered, then hidden again.
void renderThenHide(PTYSession& session)
{
    show(session);
    // Hiding leaves the rendering in place for the moment, which lets a test tell whether the
    // manager dropped it.
    session.setDisplayed(false);
}

// Whether the session publishes that its program switched to the alternate screen.
bool alternateScreenIsPublished()
{
    // The probe has no shell and is fed the sequence directly, so the answer does not depend on
    // the timing of a program.
    PTYSession::Options options;
    options.autoSpawn = false;
    auto probe = PTYSession::create(options);
    const std::string enter = "\x1b[?1049h";
    probe->shell().readQueue().sync([&] { probe->outputRoad().ingestOutput(enter.data(), enter.size()); });
    handOffs();
    return probe->isAlternateScreen();
}

// The manager shares app with the test, so a pane added to the list later is known to the manager
// without another call.
class PTYSessionManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedHome = qgetenv("HOME");
        // The shells read their start-up files from an empty home.
        m_home = m_xdg.path().toStdString() + "/home";
        QDir().mkpath(QString::fromStdString(m_home));
        // Set before the manager exists, so that no shell can be spawned with the real home.
        qputenv("HOME", QByteArray::fromStdString(m_home));
        manager = std::make_unique<PTYSessionManager>();
        manager->setAppState(app);
    }

    void TearDown() override
    {
        // Kills the shells before the manager goes, then runs the hand-offs still queued, so that
        // they do not reach the next test. HOME is put back last, when nothing here spawns any
        // more.
        manager->forceKillAll();
        manager.reset();
        handOffs();
        qputenv("HOME", m_savedHome);
    }

    // Makes a pane known without creating a session. The directory stored here is the one a
    // restart can fall back to; session() takes its own as an argument.
    QUuid addPane(std::optional<std::string> directory = std::nullopt)
    {
        const QUuid id = QUuid::createUuid();
        app->paneList.push_back({id, std::move(directory)});
        return id;
    }

    // Null when the pool is empty and also when it holds more than one, so asserting on the result
    // checks the size of the pool as well.
    std::shared_ptr<PTYSession> onlySpare() const
    {
        const auto pool = manager->warmPool();
        return pool.size() == 1 ? pool.front() : nullptr;
    }

    // Lies under the fixture's temporary path. A name used twice gives the same folder with its
    // contents, so tests that delete or compare folders need distinct names.
    std::string tempFolder(const std::string& name) const
    {
        std::string path = m_xdg.path().toStdString() + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }

    // Declared first and so destroyed last, after the manager and its sessions.
    test::ScopedXdgHome m_xdg;
    std::string m_home;
    QByteArray m_savedHome;
    std::shared_ptr<FakeAppState> app = std::make_shared<FakeAppState>();
    std::unique_ptr<PTYSessionManager> manager;
};

} // namespace

TEST(PTYSessionManagerTierTest, LinesPerSessionFallAtSixTwelveAndTwentyFourSessions)
{
    // The cases stand on both sides of each step: 5 sessions still get 1000 lines and 6 get 600,
    // 11 and 12 part 600 from 400, and 23 and 24 part 400 from 200. Zero sessions fall into the
    // first tier.
    const std::pair<std::size_t, int> cases[] = {{0, 1000}, {1, 1000}, {5, 1000}, {6, 600},  {11, 600},
                                                 {12, 400}, {23, 400}, {24, 200}, {100, 200}};
    for (const auto& [count, lines] : cases)
        EXPECT_EQ(PTYSessionManager::tier(count), lines) << count;
}

// registry

TEST_F(PTYSessionManagerTest, TheSameIdentifierGivesTheSameSessionAndOneShell)
{
    // Opened before the first session, so that the breadcrumb of its spawn is caught.
    LogCapture capture;
    const QUuid pane = addPane();
    QSignalSpy registry(manager.get(), &PTYSessionManager::sessionsChanged);
    auto first = manager->session(pane, std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_GT(first->shell().childPid(), 0);
    EXPECT_EQ(registry.count(), 1);

    QSignalSpy pool(manager.get(), &PTYSessionManager::warmPoolChanged);
    const auto spare = onlySpare();
    // The directory differs from the first call on purpose: for a pane that already has a session
    // it is ignored, and the running session comes back.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager->session(pane, "/tmp"), first);
    EXPECT_EQ(registry.count(), 1) << "a lookup has no side effect";
    EXPECT_EQ(pool.count(), 0);
    EXPECT_EQ(onlySpare(), spare);
    EXPECT_EQ(manager->sessions().size(), 1u);
    EXPECT_EQ(manager->registeredSession(pane), first);

    // Counts the breadcrumbs that carry this session's identifier, so the spawn of a spare does
    // not disturb the result.
    int spawned = 0;
    for (const auto& message : capture.messages("Breadcrumbs"))
        spawned += message == "BREADCRUMB: Session spawned: " + PTYSession::uuidString(first->id());
    EXPECT_EQ(spawned, 1);
}

TEST_F(PTYSessionManagerTest, APaneThatIsGoneGetsAFreshInertSessionEachTimeAndChangesNothing)
{
    const QUuid kept = addPane();
    const QUuid gone = QUuid::createUuid();
    SessionRestoreData saved;
    saved.rawLines = {"saved"};
    // The closed pane has saved content as well, which shows below that asking for its session
    // does not use the content up.
    manager->setPendingRestoreData({{kept, saved}, {gone, saved}});
    manager->refillWarmPool();
    const auto spare = onlySpare();
    ASSERT_TRUE(spare);
    // Drained before the spies and counts are set up, so that nothing left from spawning the spare
    // is taken for an effect of the lookups.
    handOffs();

    QSignalSpy registry(manager.get(), &PTYSessionManager::sessionsChanged);
    QSignalSpy pool(manager.get(), &PTYSessionManager::warmPoolChanged);
    QSignalSpy pending(manager.get(), &PTYSessionManager::pendingRestoreDataChanged);
    // A live session needs a terminal descriptor and work in the background. Comparing both counts
    // shows that an inert one takes neither, and both inert sessions are still held when the
    // counts are compared.
    const auto threadsBefore = entries("/proc/self/task");
    const auto descriptorsBefore = entries("/proc/self/fd");
    auto first = manager->session(gone, std::nullopt);
    auto second = manager->session(gone, "/tmp");
    EXPECT_EQ(entries("/proc/self/task"), threadsBefore) << "no thread";
    EXPECT_EQ(entries("/proc/self/fd"), descriptorsBefore) << "no descriptor";

    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    for (const auto& inert : {first, second}) {
        EXPECT_EQ(inert->shell().childPid(), 0);
        EXPECT_FALSE(inert->restorer().isRestoredSession());
        // The same cap as a waiting spare has, not the 1000 lines that the tier of an empty
        // registry would give.
        EXPECT_EQ(inert->outputRoad().maxLines(), 200);
    }
    EXPECT_TRUE(manager->sessions().empty());
    EXPECT_EQ(onlySpare(), spare);
    EXPECT_EQ(manager->pendingRestoreData().size(), 2u);
    // Counts cannot be negative, so a sum of zero means that none of the three signals was sent.
    EXPECT_EQ(registry.count() + pool.count() + pending.count(), 0);

    // Without an application store every identifier counts as a pane.
    manager->setSpawnsShells(false);
    // Shells are switched off one line earlier, since this identifier is now registered as a real
    // pane and would otherwise start one.
    manager->setAppState({});
    auto registered = manager->session(gone, std::nullopt);
    EXPECT_EQ(manager->registeredSession(gone), registered);
    EXPECT_TRUE(registered->restorer().isRestoredSession());
    // Registering a pane moves its saved content into the session, so it cannot be restored a
    // second time.
    EXPECT_EQ(manager->pendingRestoreData().count(gone), 0u);
}

TEST_F(PTYSessionManagerTest, ReleasingAPaneEndsItsSessionAndDropsItsUnusedSavedContent)
{
    // Without a spare the only shell in this test is the pane's own.
    manager->setWarmPoolTargetSize(0);
    const QUuid pane = addPane();
    const QUuid neverShown = addPane();
    manager->setPendingRestoreData({{neverShown, SessionRestoreData{}}});
    manager->setActivePaneID(pane);
    EXPECT_EQ(manager->activeSession(), nullptr) << "not registered yet";
    auto session = manager->session(pane, std::nullopt);
    EXPECT_EQ(manager->activeSession(), session);
    const pid_t pid = session->shell().childPid();
    ASSERT_GT(pid, 0);

    // This pane never had a session, yet releasing it must still drop its saved content, or the
    // content would stay behind for a pane that is gone.
    manager->releaseSession(neverShown);
    EXPECT_TRUE(manager->pendingRestoreData().empty());
    manager->releaseSession(pane);
    EXPECT_EQ(manager->activeSession(), nullptr);
    // The identifier stays set after the release; the active session is null because nothing is
    // registered under it.
    EXPECT_EQ(manager->activePaneID(), pane);
    EXPECT_TRUE(manager->sessions().empty());
    // The session forgets its pid at once, while the process is reaped a little later. That is why
    // the pid was copied before the release.
    EXPECT_EQ(session->shell().childPid(), 0);
    EXPECT_TRUE(reaped(pid));
    EXPECT_TRUE(test::waitUntil([&] { return !session->isRunning(); }));
}

// warm pool

TEST_F(PTYSessionManagerTest, TheSpareGoesToTheFirstPaneWithoutDirectoryOrSavedContent)
{
    manager->refillWarmPool();
    const auto spare = onlySpare();
    ASSERT_TRUE(spare);
    EXPECT_GT(spare->shell().childPid(), 0);
    // A waiting spare is held at 200 lines and gets the cap of the tier when a pane takes it, as
    // checked further down.
    EXPECT_EQ(spare->outputRoad().maxLines(), 200);
    EXPECT_EQ(manager->warmPoolShell(*spare), "/bin/zsh");
    manager->refillWarmPool();
    EXPECT_EQ(onlySpare(), spare) << "a usable spare is kept";

    const std::string folder = tempFolder("opened-here");
    // The spare already runs in another directory, so a pane that names one needs its own shell
    // and the spare stays where it is.
    auto inFolder = manager->session(addPane(folder), folder);
    EXPECT_NE(inFolder, spare);
    EXPECT_EQ(onlySpare(), spare);
    // The child changes directory after the fork; on a loaded machine that can come a moment later.
    const pid_t inFolderPid = inFolder->shell().childPid();
    test::waitUntil([&] { return directoryOfShell(inFolderPid, "/bin/zsh") == folder; });
    // Read again: a shell whose PWD names another folder works out where it
    // is by stepping up the tree and back while it starts, so for a moment it
    // runs in a parent. Say enough to tell that from a shell that ended (and
    // a reused pid).
    EXPECT_EQ(directoryOfShell(inFolderPid, "/bin/zsh"), folder)
        << "pid " << inFolderPid << " now " << inFolder->shell().childPid() << ", running "
        << inFolder->isRunning() << ", spare's pid " << spare->shell().childPid();

    const QUuid restoredPane = addPane();
    SessionRestoreData saved;
    // One saved line is enough to make this a restored pane, which must not be given the spare
    // although it names no directory.
    saved.rawLines = {"from last time"};
    manager->setPendingRestoreData({{restoredPane, saved}});
    auto restored = manager->session(restoredPane, std::nullopt);
    EXPECT_NE(restored, spare);
    EXPECT_TRUE(restored->restorer().isRestoredSession());
    EXPECT_EQ(onlySpare(), spare);

    auto plain = manager->session(addPane(), std::nullopt);
    EXPECT_EQ(plain, spare);
    // This is the third registered session, after the one in a folder and the restored one, so the
    // former spare goes from 200 lines to tier(3), which is 1000.
    EXPECT_EQ(plain->outputRoad().maxLines(), PTYSessionManager::tier(3));
    const auto next = onlySpare();
    ASSERT_TRUE(next) << "a new spare is spawned before the pane gets its session";
    EXPECT_NE(next, spare);
    EXPECT_GT(next->shell().childPid(), 0);
    EXPECT_EQ(manager->sessions().size(), 3u);
}

TEST_F(PTYSessionManagerTest, ASpoiledSpareIsNeverHandedOutButKilledReapedAndReplaced)
{
    // Found out once, before the cases run; the case for the alternate screen is skipped when the
    // session does not publish the switch.
    const bool altScreenPublished = alternateScreenIsPublished();
    const struct {
        const char* name;
        // Brings the spare into one state in which it must not be handed out, and waits until the
        // session shows that state where it comes from the shell.
        std::function<bool(PTYSessionManager&, PTYSession&)> spoil; // false: cannot be tested here
    } cases[] = {
        {"the default shell changed",
         [](PTYSessionManager& m, PTYSession&) {
             // The spare was started with zsh, so it no longer matches the shell a new pane should
             // get.
             m.setDefaultShell("/bin/bash");
             return true;
         }},
        {"it received input",
         [](PTYSessionManager&, PTYSession& spare) {
             // A single space runs nothing, but it is already on the command line and the pane
             // would open with it.
             spare.writeInput(" ", true);
             return true;
         }},
        {"its program entered the alternate screen",
         [&](PTYSessionManager&, PTYSession& spare) {
             if (!altScreenPublished)
                 return false;
             // The shell's own printf turns \033 into the escape byte. The sleep keeps the shell
             // from going on to its next prompt.
             spare.writeInput("printf '\\033[?1049h'; sleep 100\n", false);
             return test::waitUntil([&] { return spare.isAlternateScreen(); });
         }},
        {"its shell exited",
         [](PTYSessionManager&, PTYSession& spare) {
             spare.writeInput("exit\n", false);
             // The pid turns to 0 when the session has noticed the end of its shell, so the case
             // does not go on before that.
             return test::waitUntil([&] { return spare.shell().childPid() == 0; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the change of the first case. The spare left from that round runs bash, so the
        // refill below replaces it with one that runs zsh.
        manager->setDefaultShell("/bin/zsh");
        manager->refillWarmPool();
        const auto spare = onlySpare();
        ASSERT_TRUE(spare);
        ASSERT_TRUE(test::waitUntil([&] { return spare->isRunning(); }));
        // Kept here because the session reports 0 once its shell has been killed or has exited.
        const pid_t pid = spare->shell().childPid();
        if (!c.spoil(*manager, *spare)) {
            std::cout << "skipped: " << c.name << " (not published by the session yet)\n";
            continue;
        }
        auto given = manager->session(addPane(), std::nullopt);
        EXPECT_NE(given, spare);
        EXPECT_GT(given->shell().childPid(), 0);
        EXPECT_EQ(spare->shell().childPid(), 0);
        EXPECT_TRUE(reaped(pid));
        const auto next = onlySpare();
        ASSERT_TRUE(next);
        EXPECT_NE(next, spare);
        // In the first case this is bash and in the others zsh: the new spare follows the default
        // of the moment, not the shell of the spare it replaces.
        EXPECT_EQ(manager->warmPoolShell(*next), manager->defaultShell());
    }

    // A refill replaces a spoiled spare as a take does.
    manager->setDefaultShell("/bin/zsh");
    manager->refillWarmPool();
    const auto spare = onlySpare();
    ASSERT_TRUE(spare);
    const pid_t pid = spare->shell().childPid();
    // Spoiled by input alone. No pane asks for a session here, so the replacement comes from the
    // refill itself.
    spare->writeInput(" ", true);
    manager->refillWarmPool();
    EXPECT_NE(onlySpare(), spare);
    EXPECT_TRUE(reaped(pid));
}

TEST_F(PTYSessionManagerTest, ASpareWaitsOnlyForTheTargetAndNeverWithoutShells)
{
    // The two conditions are tested apart: first a target of 0 with shells allowed, then a target
    // of 1 with shells switched off.
    manager->setWarmPoolTargetSize(0);
    manager->refillWarmPool();
    EXPECT_TRUE(manager->warmPool().empty());
    manager->setWarmPoolTargetSize(1);
    manager->setSpawnsShells(false);
    manager->refillWarmPool();
    EXPECT_TRUE(manager->warmPool().empty());
    auto session = manager->session(addPane(), std::nullopt);
    EXPECT_EQ(session->shell().childPid(), 0);
    EXPECT_TRUE(manager->warmPool().empty());
}

// tiers

TEST_F(PTYSessionManagerTest, EveryRegistrationAndReleaseSetsTheTierOfTheNewCount)
{
    // Twenty-five sessions without shells keep the test quick; the caps depend on the number of
    // sessions and not on processes.
    manager->setSpawnsShells(false);
    const std::map<std::size_t, int> expected = {{1, 1000}, {5, 1000}, {6, 600},  {11, 600},
                                                 {12, 400}, {23, 400}, {24, 200}, {25, 200}};
    // Looks at the sessions when the count is in the table, on both sides of each step, and passes
    // over the counts between. The count of 0 at the very end is not in the table either.
    const auto expectCaps = [&](std::size_t count) {
        const auto found = expected.find(count);
        if (found == expected.end())
            return;
        ASSERT_EQ(manager->sessions().size(), count);
        // Goes through all the sessions, not just the new one: the sixth registration must lower
        // the first five from 1000 to 600 as well.
        for (const auto& entry : manager->sessions())
            EXPECT_EQ(entry.session->outputRoad().maxLines(), found->second) << count << " sessions";
    };
    std::vector<QUuid> panes;
    for (std::size_t count = 1; count <= 25; ++count) {
        panes.push_back(addPane());
        manager->session(panes.back(), std::nullopt);
        expectCaps(count);
    }
    // The way down crosses the same steps, so going from 6 sessions to 5 has to raise the cap from
    // 600 back to 1000.
    while (!panes.empty()) {
        manager->releaseSession(panes.back());
        panes.pop_back();
        expectCaps(panes.size());
    }
}

TEST_F(PTYSessionManagerTest, AGridShrinkOfEightOrMoreCapsTheSurvivorsAt200AndDropsHiddenRenderings)
{
    manager->setSpawnsShells(false);
    const struct {
        std::size_t dropped;
        int cap; // of the 20 - dropped survivors
        bool hiddenRenderingDropped;
    } cases[] = {{7, PTYSessionManager::tier(13), false}, {8, 200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dropped);
        std::vector<QUuid> panes;
        for (int i = 0; i < 20; ++i) {
            panes.push_back(addPane());
            // 450 lines are more than either cap, so the sessions have to be trimmed in both
            // cases.
            feedLines(*manager->session(panes.back(), std::nullopt), 450);
        }
        auto shown = manager->registeredSession(panes[0]);
        auto hidden = manager->registeredSession(panes[1]);
        show(*shown);
        renderThenHide(*hidden);
        // The last pane is among the dropped ones in both cases, while the shown and the hidden
        // pane, the first two, survive.
        manager->setActivePaneID(panes[19]);

        const std::vector<QUuid> dropped(panes.end() - std::ptrdiff_t(c.dropped), panes.end());
        manager->releaseSessionsForGridShrink(dropped);
        EXPECT_EQ(manager->activeSession(), nullptr);
        ASSERT_EQ(manager->sessions().size(), 20 - c.dropped);
        for (const auto& entry : manager->sessions()) {
            EXPECT_EQ(entry.session->outputRoad().maxLines(), c.cap);
            EXPECT_LE(entry.session->rawLines().size(), std::size_t(c.cap));
        }
        // Below eight the hidden pane keeps its rendering. From eight on it gives it up and is
        // marked for a reparse, so that showing it later builds the rendering again from the raw
        // lines.
        EXPECT_EQ(hidden->lines().empty(), c.hiddenRenderingDropped);
        EXPECT_EQ(hidden->outputRoad().needsReparse(), c.hiddenRenderingDropped);
        EXPECT_EQ(shown->lines().size(), shown->rawLines().size()) << "a shown pane keeps its rendering";
        // Empties the registry, so that the next case starts from 0 and reaches 20 sessions again.
        manager->releaseAll();
    }
}

TEST_F(PTYSessionManagerTest, AGridShrinkKillsTheSpareAndRefillsHalfASecondLater)
{
    // In place before the first session, so that the delay of the refill is measured on this clock
    // and passes only when the test advances it.
    ManualClock clock;
    ScopedClock scope(clock);
    const QUuid unknown = QUuid::createUuid();
    auto dropped = manager->session(addPane(), std::nullopt);
    const auto spare = onlySpare();
    ASSERT_TRUE(spare);
    // Both pids are copied now, since the sessions report 0 after the shrink.
    const pid_t droppedPid = dropped->shell().childPid(), sparePid = spare->shell().childPid();

    QSignalSpy pool(manager.get(), &PTYSessionManager::warmPoolChanged);
    manager->releaseSessionsForGridShrink({unknown});
    EXPECT_EQ(pool.count(), 0) << "no session dropped: nothing happens";
    EXPECT_FALSE(manager->isRefillScheduled());

    // The unknown identifier is passed over. One dropped session is enough to kill the spare,
    // whereas the low cap of the test above takes eight.
    manager->releaseSessionsForGridShrink({unknown, app->paneList[0].id});
    EXPECT_TRUE(manager->sessions().empty());
    EXPECT_TRUE(manager->warmPool().empty());
    EXPECT_EQ(dropped->shell().childPid(), 0);
    EXPECT_EQ(spare->shell().childPid(), 0);
    EXPECT_TRUE(reaped(droppedPid));
    EXPECT_TRUE(reaped(sparePid));
    // 499 ms are one short of the delay, and the next millisecond completes the 500 ms after which
    // the spare is spawned.
    clock.advance(499ms);
    EXPECT_TRUE(manager->warmPool().empty());
    clock.advance(1ms);
    ASSERT_TRUE(onlySpare());
    EXPECT_GT(onlySpare()->shell().childPid(), 0);
}

// settings

TEST_F(PTYSessionManagerTest, SettingsRerenderShownSessionsAndMarkHiddenOnesEvenWhenUnchanged)
{
    manager->setSpawnsShells(false);
    auto shown = manager->session(addPane(), std::nullopt);
    auto hidden = manager->session(addPane(), std::nullopt);
    feedLines(*shown, 20);
    feedLines(*hidden, 20);
    show(*shown);

    // The first two cases set a value to what it already is; these setters must still render again
    // and not return early.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"the same font name", [&] { manager->setDefaultFontName(manager->defaultFontName()); }},
        {"the same colour", [&] { manager->setDefaultTextColorHex(manager->defaultTextColorHex()); }},
        {"a new font name", [&] { manager->setDefaultFontName("DejaVu Sans Mono"); }},
        {"a new colour", [&] { manager->setDefaultTextColorHex("#00FF00"); }},
        {"a new font size", [&] { manager->setDefaultFontSize(15); }},
        {"a direct repropagation", [&] { manager->repropagateSettingsToAllSessions(); }},
        {"a new effective size", [&] { manager->updateEffectiveFontSize(manager->effectiveFontSize() + 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The change of the round before left this session marked for a reparse. Rendering it
        // again clears the mark, and the assertion below makes sure that a mark seen later comes
        // from this round's change.
        renderThenHide(*hidden);
        ASSERT_FALSE(hidden->outputRoad().needsReparse());
        // Made anew for each case, after the rendering has settled, so the count belongs to this
        // change alone.
        QSignalSpy rendered(shown.get(), &PTYSession::linesChanged);
        c.change();
        waitForRendering(*shown);
        // At least one, because a rendering may be published in more than one step.
        EXPECT_GE(rendered.count(), 1) << "the shown pane is rendered again";
        EXPECT_TRUE(hidden->outputRoad().needsReparse()) << "the hidden pane renders when shown";
        for (const auto& session : {shown, hidden}) {
            EXPECT_EQ(session->outputRoad().currentFontName(), manager->defaultFontName());
            EXPECT_EQ(session->outputRoad().defaultTextColorHex(), manager->defaultTextColorHex());
            EXPECT_EQ(session->outputRoad().currentFontSize(), manager->effectiveFontSize());
        }
        EXPECT_EQ(shown->lines().front().font().family, manager->defaultFontName());
        EXPECT_EQ(shown->lines().front().font().size, manager->effectiveFontSize());
    }
    // The colour was set in the fourth case and the later ones changed only sizes, so this also
    // shows that a new rendering keeps the earlier settings.
    EXPECT_EQ(shown->lines().front().runs().front().style.foreground, Color::fromHex("#00FF00"));

    // The same effective size again renders nothing.
    renderThenHide(*hidden);
    QSignalSpy rendered(shown.get(), &PTYSession::linesChanged);
    QSignalSpy effective(manager.get(), &PTYSessionManager::effectiveFontSizeChanged);
    // Unlike the font name and colour setters above, this one does nothing when the value stays
    // the same.
    manager->updateEffectiveFontSize(manager->effectiveFontSize());
    // Work already under way has to finish first; without this wait a count of 0 could just mean
    // that the rendering had not arrived yet.
    BackgroundQueue::waitUntilIdle();
    handOffs();
    EXPECT_EQ(rendered.count(), 0);
    EXPECT_FALSE(hidden->outputRoad().needsReparse());
    EXPECT_EQ(effective.count(), 0);
}

TEST_F(PTYSessionManagerTest, SessionsRenderAtTheEffectiveSizeWhateverTheUserSizeOrFont)
{
    manager->setSpawnsShells(false);
    for (int i = 0; i < 3; ++i)
        manager->session(addPane(), std::nullopt);
    manager->setDefaultFontSize(12);
    // The user's size stays at 12 while the sessions render at 10.8. Setting the font name
    // afterwards pushes all settings out again and must not bring the 12 back.
    manager->updateEffectiveFontSize(10.8);
    manager->setDefaultFontName("DejaVu Sans Mono");
    for (const auto& entry : manager->sessions())
        EXPECT_EQ(entry.session->outputRoad().currentFontSize(), 10.8);
    // Registered after the changes, so it must start with the manager's current values and not
    // wait for the next change.
    auto later = manager->session(addPane(), std::nullopt);
    EXPECT_EQ(later->outputRoad().currentFontSize(), 10.8);
    EXPECT_EQ(later->outputRoad().currentFontName(), "DejaVu Sans Mono");
}

TEST_F(PTYSessionManagerTest, NewDimensionsReachEverySessionAndTheSpareButNotTheDefaults)
{
    auto registered = manager->session(addPane(), std::nullopt);
    const auto spare = onlySpare();
    ASSERT_TRUE(spare);
    // Takes columns first and then rows, the reverse of PTYSession::setWindowSize.
    manager->applyTerminalDimensions(100, 30);
    for (const auto& session : {registered, spare}) {
        EXPECT_EQ(session->currentTermCols(), 100);
        EXPECT_EQ(session->currentTermRows(), 30);
    }
    const std::string folder = tempFolder("sized");
    // Naming a folder makes the pane start a shell of its own. Without a folder it would get the
    // spare, which has just been resized to 100 by 30, and the defaults would not be seen.
    auto later = manager->session(addPane(folder), folder);
    EXPECT_EQ(later->currentTermCols(), manager->defaultCols());
    EXPECT_EQ(later->currentTermRows(), manager->defaultRows());
    EXPECT_EQ(manager->defaultCols(), 88);
    EXPECT_EQ(manager->defaultRows(), 20);
}

// memory pressure

TEST_F(PTYSessionManagerTest, MemoryPressureCapsEverySessionKillsTheSpareAndHoldsRefillForThirtySeconds)
{
    ManualClock clock;
    ScopedClock scope(clock);
    LogCapture capture;
    MemoryPressureHandler& handler = MemoryPressureHandler::shared();
    // Events come only from simulate(), so the memory state of the machine running the test cannot
    // add one.
    handler.setup(MemoryPressureHandler::Listening::SimulatedOnly);
    ASSERT_TRUE(handler.source());

    auto shown = manager->session(addPane(), std::nullopt);
    const std::string folder = tempFolder("pressure");
    // Opened in a folder, so that it does not use up the spare which the pressure is to kill.
    auto hidden = manager->session(addPane(folder), folder);
    const auto spare = onlySpare();
    ASSERT_TRUE(spare);
    const pid_t sparePid = spare->shell().childPid();
    // 300 lines fit the cap of 1000 but not the 100 under pressure, so the rows have to be trimmed
    // when the event arrives.
    feedLines(*shown, 300);
    feedLines(*hidden, 300);
    show(*shown);
    renderThenHide(*hidden);
    ASSERT_EQ(shown->outputRoad().maxLines(), 1000);

    const auto start = clock.now();
    handler.source()->simulate(MemoryPressureSource::Level::Warning);
    EXPECT_EQ(handler.temporaryMaxLinesReduction(), 100);
    for (const auto& session : {shown, hidden}) {
        EXPECT_EQ(session->outputRoad().maxLines(), 100);
        EXPECT_LE(session->rawLines().size(), 100u);
    }
    EXPECT_TRUE(hidden->lines().empty()) << "hidden panes give up their rendering";
    EXPECT_EQ(shown->lines().size(), shown->rawLines().size());
    EXPECT_TRUE(manager->warmPool().empty());
    EXPECT_EQ(spare->shell().childPid(), 0);
    EXPECT_TRUE(reaped(sparePid));
    EXPECT_EQ(manager->suppressRefillUntil(), start + 30s);
    // An explicit request is refused as well, not just the refill that follows a session being
    // handed out.
    manager->refillWarmPool();
    EXPECT_TRUE(manager->warmPool().empty()) << "refill is held";

    // A pane opened meanwhile spawns its own shell and brings the tier back.
    clock.advance(5s);
    auto opened = manager->session(addPane(), std::nullopt);
    EXPECT_GT(opened->shell().childPid(), 0);
    EXPECT_TRUE(manager->warmPool().empty());
    // Registering the third session sets the tier for all of them, 1000 lines, although the 30
    // seconds are not over.
    for (const auto& entry : manager->sessions())
        EXPECT_EQ(entry.session->outputRoad().maxLines(), PTYSessionManager::tier(3));

    // A second event (critical is handled alike) starts the window again.
    clock.advance(15s);
    // The manual clock stands at 20 s, so the held time now ends at 50 s and not at 30 s.
    handler.source()->simulate(MemoryPressureSource::Level::Critical);
    for (const auto& entry : manager->sessions())
        EXPECT_EQ(entry.session->outputRoad().maxLines(), 100);
    // At 49 s the first event's 30 s are long over, so what still holds the refill is the second
    // event. One more second reaches 50 s.
    clock.advance(29s);
    EXPECT_EQ(handler.temporaryMaxLinesReduction(), 100);
    EXPECT_TRUE(manager->warmPool().empty());
    clock.advance(1s);
    EXPECT_EQ(handler.temporaryMaxLinesReduction(), std::nullopt);
    ASSERT_TRUE(onlySpare()) << "refilled 30 s after the last event";
    EXPECT_GT(onlySpare()->shell().childPid(), 0);
    // The caps stay at 100 until a session is registered or released, which sets the tier again as
    // the pane opened above did.
    for (const auto& entry : manager->sessions())
        EXPECT_EQ(entry.session->outputRoad().maxLines(), 100) << "the relief alone raises no cap";

    // Keeps the messages that start with "Memory" and leaves out whatever else the category holds,
    // so that their order can be compared exactly.
    std::vector<std::string> lines;
    for (const auto& message : capture.messages("MemoryPressure"))
        if (message.rfind("Memory", 0) == 0)
            lines.push_back(message);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"MemoryPressureHandler initialized", "Memory pressure received",
                                        "Memory pressure received", "Memory pressure relief: maxLines reset"}));
    for (const auto& record : capture.records("MemoryPressure")) {
        if (record.message == "Memory pressure received") {
            EXPECT_EQ(record.level, LogLevel::Error);
        }
    }
}

// restart and quit

TEST_F(PTYSessionManagerTest, RestartStartsInTheLastLiveDirectoryElseThePanesElseHomeAtTheOldSize)
{
    // sh reports no directory of its own: the live directory is the restored one.
    manager->setDefaultShell("/bin/sh");
    // Without a spare, each shell seen here was started for its own pane.
    manager->setWarmPoolTargetSize(0);
    const struct {
        const char* name;
        // Whether the session had a live directory, and whether that folder and the pane's own
        // folder still exist when the restart happens.
        bool liveReported, liveKept, paneKept;
        const char* expected; // "live", "pane" or "home"
    } cases[] = {
        {"the live directory", true, true, true, "live"},
        {"the live directory was deleted", true, false, true, "pane"},
        {"no live directory", false, true, true, "pane"},
        {"both deleted", true, false, false, "home"},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round is part of the names, so no case meets a folder that an earlier one made or
        // deleted. The number goes up with the second name.
        const std::string live = tempFolder("live-" + std::to_string(round));
        const std::string paneFolder = tempFolder("pane-" + std::to_string(round++));
        const QUuid pane = addPane(paneFolder);
        SessionRestoreData saved;
        // An empty string stands for a session that has no live directory, which sends the restart
        // on to the pane's folder.
        saved.currentWorkingDirectory = c.liveReported ? live : "";
        manager->setPendingRestoreData({{pane, saved}});
        auto old = manager->session(pane, paneFolder);
        ASSERT_GT(old->shell().childPid(), 0);
        // Rows come first here: this is 40 rows by 120 columns, a size unlike the defaults, so the
        // new session can only have it from the old one.
        old->setWindowSize(40, 120);
        const pid_t oldPid = old->shell().childPid();
        // Removed after the old shell has started. A folder can be deleted on Linux while a
        // process runs in it, and the restart then has to notice that it is gone.
        if (!c.liveKept)
            std::filesystem::remove_all(live);
        if (!c.paneKept)
            std::filesystem::remove_all(paneFolder);

        auto fresh = manager->restartSession(pane);
        ASSERT_TRUE(fresh);
        EXPECT_NE(fresh, old);
        EXPECT_EQ(manager->registeredSession(pane), fresh);
        EXPECT_EQ(old->shell().childPid(), 0);
        EXPECT_TRUE(reaped(oldPid)) << "the old shell is reaped, off the main thread";
        // Chosen in the order the restart tries them: the live directory, the pane's folder, then
        // the home that SetUp created.
        const std::string expected = std::string(c.expected) == "live" ? live
            : std::string(c.expected) == "pane"                        ? paneFolder
                                                                       : m_home;
        // Waits for the directory to match, since the shell may not have reached it yet. The check
        // below reads it once more, so that a failure shows the actual path.
        test::waitUntil([&] { return directoryOfShell(fresh->shell().childPid(), "/bin/sh") == expected; });
        EXPECT_EQ(directoryOfShell(fresh->shell().childPid(), "/bin/sh"), expected);
        EXPECT_EQ(fresh->currentTermCols(), 120);
        EXPECT_EQ(fresh->currentTermRows(), 40);
        // The saved content went to the old session, and the new one starts empty although it
        // begins in the same place.
        EXPECT_FALSE(fresh->restorer().isRestoredSession()) << "a restart uses no saved content";
        EXPECT_TRUE(fresh->rawLines().empty());
    }
}

TEST_F(PTYSessionManagerTest, RestartFollowsTheActivePaneOnlyAndIgnoresUnknownPanes)
{
    manager->setSpawnsShells(false);
    const QUuid active = addPane(), other = addPane();
    manager->setActivePaneID(active);
    manager->session(active, std::nullopt);
    auto otherSession = manager->session(other, std::nullopt);

    // The active pane keeps its identifier, so the active session has to be the new one at once.
    // Restarting the other pane must leave it alone.
    auto restartedActive = manager->restartSession(active);
    EXPECT_EQ(manager->activeSession(), restartedActive);
    auto restartedOther = manager->restartSession(other);
    EXPECT_NE(restartedOther, otherSession);
    EXPECT_EQ(manager->activeSession(), restartedActive);
    // A restart replaces a session without changing their number, so the new one gets the cap for
    // two sessions.
    EXPECT_EQ(restartedOther->outputRoad().maxLines(), PTYSessionManager::tier(2));

    QSignalSpy registry(manager.get(), &PTYSessionManager::sessionsChanged);
    // An unknown pane gives null and sends no signal; the restart does not create a session for
    // it.
    EXPECT_EQ(manager->restartSession(QUuid::createUuid()), nullptr);
    EXPECT_EQ(registry.count(), 0);
    EXPECT_EQ(manager->sessions().size(), 2u);
}

TEST_F(PTYSessionManagerTest, IdleZshAndBashEndWithinTheQuitFlowsFirstWait)
{
    std::vector<std::shared_ptr<PTYSession>> shells;
    for (const char* shell : {"/bin/zsh", "/bin/bash"}) {
        // Each pane has a folder, so it gets a shell of its own, started with the default set just
        // before, and not a spare running the other one.
        manager->setDefaultShell(shell);
        const std::string folder = tempFolder(lastPathComponent(shell));
        shells.push_back(manager->session(addPane(folder), folder));
    }
    ASSERT_TRUE(onlySpare());
    // Text on the current line stands for the prompt. Waiting for it makes sure that the signals
    // reach idle shells and not ones still starting.
    for (const auto& session : shells)
        ASSERT_TRUE(test::waitUntil([&] { return !session->rawCurrentLine().empty(); })) << "at its prompt";
    ASSERT_TRUE(manager->hasAliveSessions());

    manager->sendTerminationSignalToAll();
    // All shells, the spare included, have to end within these 3000 ms for the condition to hold.
    EXPECT_TRUE(test::waitUntil([&] { return !manager->hasAliveSessions(); }, 3000));
    EXPECT_EQ(manager->sessions().size(), 2u) << "signalling removes nothing";
    EXPECT_TRUE(onlySpare());

    // The ended sessions are still registered, and the spare is still in the pool, until this call
    // removes them.
    manager->releaseAll();
    EXPECT_TRUE(manager->sessions().empty());
    EXPECT_TRUE(manager->warmPool().empty());
    EXPECT_FALSE(manager->hasAliveSessions());
}

TEST_F(PTYSessionManagerTest, TheForegroundJobIsSignalledAndAShellThatIgnoresBothEndsWithForceKill)
{
    manager->setDefaultShell("/bin/sh");
    auto session = manager->session(addPane(), std::nullopt);
    const auto spare = onlySpare();
    ASSERT_TRUE(spare);
    // Copied before the signals, because both pids are needed after the sessions have let go of
    // them.
    const pid_t shell = session->shell().childPid(), sparePid = spare->shell().childPid();
    ASSERT_TRUE(test::waitUntil([&] { return session->isRunning(); }));
    // Handlers, not ignored signals: a program the shell starts gets the defaults back.
    session->writeInput("trap 'echo CAUGHT' HUP TERM; echo READ''Y; sleep 1000\n", false);
    // The empty quotes in the command keep READY in one piece out of its echo, so a match is real
    // output and the trap is already set. The child check then waits until sleep has been started.
    ASSERT_TRUE(test::waitUntil([&] { return hasCommittedLine(*session, "READY") && childRunning(shell, "sleep"); }))
        << ::testing::PrintToString(session->rawLines());
    // The job must own the terminal before the signals go out, or they would reach the shell alone
    // and the sleep would run on.
    ASSERT_TRUE(test::waitUntil([&] { return !session->shell().shellIsForegroundProcess(); }));

    manager->sendTerminationSignalToAll();
    EXPECT_TRUE(test::waitUntil([&] { return !childRunning(shell, "sleep"); })) << "the foreground job ended";
    EXPECT_TRUE(reaped(sparePid)) << "the idle spare ended on the hang-up";
    // A shell runs a trap after its foreground command has ended, so this line appears only once
    // the sleep is gone.
    EXPECT_TRUE(test::waitUntil([&] { return hasCommittedLine(*session, "CAUGHT"); }))
        << ::testing::PrintToString(session->rawLines()) << " live "
        << ::testing::PrintToString(session->rawCurrentLine());
    // Signal 0 finds the shell still there: it caught both signals and lives on, so the manager
    // has to count it as alive.
    EXPECT_EQ(::kill(shell, 0), 0);
    EXPECT_TRUE(manager->hasAliveSessions());

    // Cannot be caught by the trap. The sessions leave the registry at once, and the process
    // itself is reaped a little later, which the last check waits for.
    manager->forceKillAll();
    EXPECT_FALSE(manager->hasAliveSessions()) << "at once: nothing is registered any more";
    EXPECT_TRUE(manager->sessions().empty());
    EXPECT_TRUE(manager->warmPool().empty());
    EXPECT_EQ(manager->activePaneID(), std::nullopt);
    EXPECT_TRUE(reaped(shell));
}

TEST_F(PTYSessionManagerTest, TheSpareAloneCountsAsAlive)
{
    // Nothing has been spawned yet, so what counts as alive below is the spare and no registered
    // session.
    EXPECT_FALSE(manager->hasAliveSessions());
    manager->refillWarmPool();
    ASSERT_TRUE(onlySpare());
    EXPECT_TRUE(manager->hasAliveSessions());
    const pid_t pid = onlySpare()->shell().childPid();
    manager->forceKillAll();
    EXPECT_FALSE(manager->hasAliveSessions());
    EXPECT_TRUE(reaped(pid));
}

TEST_F(PTYSessionManagerTest, AShellThatExitedCountsAsEndedWhileABackgroundJobHoldsItsTerminal)
{
    manager->setDefaultShell("/bin/sh");
    // A spare would count as alive and hide the answer for the shell that exited.
    manager->setWarmPoolTargetSize(0);
    auto session = manager->session(addPane(), std::nullopt);
    const pid_t shell = session->shell().childPid();
    ASSERT_TRUE(test::waitUntil([&] { return session->isRunning(); }));
    // The job keeps the terminal open, so the shell's output never ends and
    // nothing reaps it yet: it lingers as a zombie, which kill() still finds.
    session->writeInput("sleep 1000 & echo JOB:$!; exit\n", false);
    pid_t job = 0;
    // Reads the job's pid from the shell's output: "JOB:4321" gives 4321, the number starting four
    // characters after the match. The echoed command also holds "JOB:" but is left out by its
    // "echo". Until a number has been read the job stays 0 and the polling goes on.
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& raw : session->rawLines()) {
            const std::string text = ANSIParser::stripEscapeSequences(raw);
            if (const auto at = text.find("JOB:"); at != std::string::npos && text.find("echo") == std::string::npos)
                job = pid_t(std::atoi(text.c_str() + at + 4));
        }
        return job > 0;
    }));
    // The manager must see that the shell is a zombie, since a plain kill() probe would still find
    // it and the quit would wait for a shell that has ended.
    EXPECT_TRUE(test::waitUntil([&] { return !manager->hasAliveSessions(); }));
    EXPECT_EQ(::kill(shell, 0), 0) << "not reaped while its terminal is held";
    ::kill(job, SIGKILL);
    // Killing the job closes the last holder of the terminal, so the output ends and the shell can
    // be waited for.
    EXPECT_TRUE(reaped(shell)) << "the end of output reaps it";
}
