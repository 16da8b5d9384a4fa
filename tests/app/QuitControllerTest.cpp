/*
 * Drives QuitController through whole quit flows with real shell processes, scripted alert answers
 * and a test clock. The fixture swaps the ending of the program for a counter and the wait step
 * for one that records its length, runs a per-test hook and advances the clock. A test typically
 * launches shells, may make one ignore signals, queues button texts in the order the alerts will
 * appear, and then calls requestQuit(). The buttons must be queued first, because the alerts are
 * answered inside that call. Afterwards the test compares the reply, the terminate count, the
 * alerts, the breadcrumbs and the files written.
 */
#include "app/QuitController.h"
#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "platform/Log.h"
#include "platform/qt/AlertPresenter.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

#include <QDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

using namespace vantile;
using namespace vantile::test;
using namespace std::chrono_literals;

namespace {

// Matches a whole line exactly, unlike hasLine(), which accepts the text anywhere within a line.
bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool hasLine(const PTYSession& session, const std::string& text)
{
    const auto& lines = session.rawLines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Real shells in the default layout's panes, the scripted alerts, and the
// waits stepped on the test clock.
class QuitControllerTest : public AppStateTest {
protected:
    void SetUp() override
    {
        // Taken before HOME is replaced below, so that TearDown can put the old value back for
        // later tests in the same process.
        m_savedHome = qgetenv("HOME");
        // The shells read their start-up files from an empty home.
        const QString home = m_xdg.path() + "/home";
        QDir().mkpath(home);
        // Set before any shell starts, since a child process takes its environment from this one.
        qputenv("HOME", home.toUtf8());
        m_quit.setTerminateHandler([this] { ++m_terminated; });
        // The order inside a step matters: the hook runs before m_shellsEnd is read, so a hook
        // that ends the shell can also switch the same step to waiting for its exit. The clock
        // moves last, so the hook sees the time at which the step began.
        m_quit.setWaitStep([this](Clock::Duration step) {
            m_steps.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(step));
            if (m_duringStep)
                m_duringStep();
            // Shells that end on the signal take real time to go: the step
            // lasts until they are gone. A stubborn one never goes, so its
            // steps only turn the event loop.
            if (m_shellsEnd)
                waitUntil([this] { return !m_state->sessionManager().hasAliveSessions(); });
            else
                QCoreApplication::processEvents();
            m_clock.advance(step);
        });
    }
    void TearDown() override
    {
        // Shells are killed while the manager still exists. A test that never launched any has no
        // state, hence the null check.
        if (m_state)
            m_state->sessionManager().forceKillAll();
        m_state.reset();
        // Turns the event loop once more after the state is released, so that events already
        // queued are handled before the next test.
        QCoreApplication::processEvents();
        qputenv("HOME", m_savedHome);
    }

    // Output reaches a session through tasks on the clock: the test clock
    // moves along while the test waits for a shell.
    bool waitForShell(const std::function<bool()>& condition) { return waitMovingClock(m_clock, condition); }
    // A store whose panes run these shells, each at its prompt.
    void launchShells(const std::vector<std::string>& shells, int warmPool = 0)
    {
        // Set again on every launch, because a test that launches repeatedly may have left it
        // false through makeStubborn().
        m_shellsEnd = true;
        // Empties the defaults left by an earlier launch, so each store starts from the same
        // contents.
        m_defaults->clear();
        store({{"recentCommandsStorageVersion", 1}});
        AppState::Options options;
        options.warmPoolTargetSize = warmPool;
        m_state = AppState::create(*m_defaults, options);
        PTYSessionManager& manager = m_state->sessionManager();
        for (std::size_t i = 0; i < shells.size(); ++i) {
            // The default shell is changed just before each session is requested, which is how
            // neighbouring panes get different shells: with zsh and bash, pane 0 gets zsh and pane
            // 1 gets bash. There must be at least as many panes as shells, or at() throws.
            manager.setDefaultShell(shells[i]);
            m_sessions.push_back(manager.session(m_state->layouts().paneList().at(i).id, std::nullopt));
        }
        // A non-empty current line is taken as the prompt. Input or signals sent earlier could
        // reach a shell that is still starting up. A failed assertion here leaves only this
        // helper, not the calling test.
        for (const auto& session : m_sessions)
            ASSERT_TRUE(waitForShell([&] { return !session->rawCurrentLine().empty(); })) << "at its prompt";
        m_quit.setAppState(m_state);
        // Drops the start-up messages, so breadcrumbs() begins with the quit under test.
        m_log.clear();
    }
    // Runs a command and waits for the shell to answer after it: a shell
    // that answers is running and took every signal sent before.
    void runAndWaitForAnswer(PTYSession& session, const std::string& command = {})
    {
        // A marker of its own: a restored pane shows the earlier ones.
        const std::string marker = std::to_string(++m_markers);
        // The terminal also shows the typed command, which contains READ''Y1. The shell joins the
        // quoted parts, so only its real output contains READY1, and the wait can't be satisfied
        // by the echo of the input.
        session.writeInput(command + "echo READ''Y" + marker + "\n", false);
        ASSERT_TRUE(waitForShell([&] { return hasLine(session, "READY" + marker); }));
    }
    // A /bin/sh that ignores both the hang-up and the termination signal.
    void makeStubborn(PTYSession& session)
    {
        // The trap travels on the same input line as the echo, so the answer proves that the trap
        // is already in place. An empty trap action makes the shell ignore the signal.
        runAndWaitForAnswer(session, "trap '' HUP TERM; ");
        // Without this, each wait step would wait in real time for a shell that isn't going to
        // exit.
        m_shellsEnd = false;
    }
    // The quit flow's breadcrumbs (not the sessions' own).
    std::vector<std::string> breadcrumbs() const
    {
        std::vector<std::string> texts;
        // rfind with position 0 is a prefix test. "BREADCRUMB: Quit requested" comes back as "Quit
        // requested", while messages starting with "BREADCRUMB: Session " are left out.
        for (const auto& message : m_log.messages("Breadcrumbs"))
            if (message.rfind("BREADCRUMB: Session ", 0) != 0)
                texts.push_back(message.substr(std::string("BREADCRUMB: ").size()));
        return texts;
    }
    std::vector<QString> alertTitles() const
    {
        std::vector<QString> titles;
        for (const auto& request : m_alerts.requests())
            titles.push_back(request.title);
        return titles;
    }
    QString snapshotPath() const { return *SnapshotStore::sessionRestorePath(); }

    ScopedXdgHome m_xdg;
    QByteArray m_savedHome;
    LogCapture m_log;
    ScriptedAlertPresenter m_alerts;
    // Built from m_alerts, so it must stay declared after it; members are also destroyed in
    // reverse order, which ends the scope before the presenter goes.
    ScopedAlertPresenter m_alertScope{m_alerts};
    QuitController m_quit;
    std::shared_ptr<AppState> m_state;
    std::vector<std::shared_ptr<PTYSession>> m_sessions;
    std::vector<std::chrono::milliseconds> m_steps;
    std::function<void()> m_duringStep;
    bool m_shellsEnd = true;
    // A count rather than a flag, so that a quit which ends the program twice is noticed.
    int m_terminated = 0;
    int m_markers = 0;
};

const QString kFirstTitle = QStringLiteral("Quit with running terminal sessions?");
const QString kSecondTitle = QStringLiteral("Some processes did not exit.");

TEST_F(QuitControllerTest, WithoutALivePaneSessionItQuitsAtOnceAndEndsTheSpare)
{
    // No shell is requested for a pane; the pool size of 1 allows a single spare session.
    launchShells({}, 1);
    m_state->sessionManager().refillWarmPool();
    const auto pool = m_state->sessionManager().warmPool();
    ASSERT_EQ(pool.size(), 1u);
    // The spare must really be running, otherwise the test wouldn't show that a live spare is
    // ended without an alert.
    ASSERT_TRUE(waitForShell([&] { return pool.front()->isRunning(); }));
    m_log.clear();

    EXPECT_EQ(m_quit.requestQuit(), QuitController::Reply::TerminateNow);
    EXPECT_EQ(m_terminated, 1);
    EXPECT_TRUE(m_alerts.requests().empty());
    EXPECT_TRUE(m_state->sessionManager().warmPool().empty());
    EXPECT_FALSE(m_state->sessionManager().hasAliveSessions());
    EXPECT_EQ(breadcrumbs(), (std::vector<std::string>{"Quit requested", "No alive sessions, terminating now"}));
    EXPECT_TRUE(QFileInfo::exists(snapshotPath()));
}

TEST_F(QuitControllerTest, BeforeTheWindowWasShownAQuitEndsAtOnce)
{
    // A controller that never received setAppState(), so there is no state to save and no session
    // to ask about.
    QuitController quit;
    int terminated = 0;
    quit.setTerminateHandler([&] { ++terminated; });
    EXPECT_EQ(quit.requestQuit(), QuitController::Reply::TerminateNow);
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(m_alerts.requests().empty());
    EXPECT_TRUE(breadcrumbs().empty());
}

TEST_F(QuitControllerTest, CancelSendsNothingAndTheNextQuitWritesTheLaterState)
{
    launchShells({"/bin/bash"});
    m_alerts.queueButton("Cancel");
    EXPECT_EQ(m_quit.requestQuit(), QuitController::Reply::Cancel);
    ASSERT_EQ(alertTitles(), std::vector<QString>{kFirstTitle});
    // Read only before the second quit, which adds another request to the presenter's list.
    const AlertRequest& ask = m_alerts.requests().front();
    EXPECT_EQ(ask.style, AlertRequest::Style::Critical);
    EXPECT_EQ(ask.message, QStringLiteral("Some shell sessions are still running. Quitting will terminate them."));
    ASSERT_EQ(ask.buttons.size(), 2u);
    EXPECT_EQ(ask.buttons[0].text, QStringLiteral("Quit"));
    EXPECT_EQ(ask.buttons[1].text, QStringLiteral("Cancel"));
    // Ending shells is never what Return or Space chooses.
    EXPECT_EQ(AlertPresenter::defaultIndex(ask), 1);
    EXPECT_EQ(AlertPresenter::cancelIndex(ask), 1);
    EXPECT_EQ(m_terminated, 0);
    EXPECT_TRUE(QFileInfo::exists(snapshotPath())) << "written before asking";
    EXPECT_FALSE(contains(breadcrumbs(), "Sent SIGTERM to 1 sessions"));
    runAndWaitForAnswer(*m_sessions[0]);
    EXPECT_TRUE(m_sessions[0]->isRunning()) << "nothing was signalled";

    // Edits after the cancelled quit: new output and a note.
    m_sessions[0]->writeInput("echo LATER''MARK\n", false);
    // The output must have arrived before the second quit, or its snapshot could be written
    // without the marker.
    ASSERT_TRUE(waitForShell([&] { return hasLine(*m_sessions[0], "LATERMARK"); }));
    m_state->widgetData().setNoteContent("written after the cancel");

    m_alerts.queueButton("Quit");
    EXPECT_EQ(m_quit.requestQuit(), QuitController::Reply::TerminateNow);
    EXPECT_EQ(m_terminated, 1);
    QFile snapshot(snapshotPath());
    ASSERT_TRUE(snapshot.open(QIODevice::ReadOnly));
    EXPECT_TRUE(snapshot.readAll().contains("LATERMARK")) << "the snapshot of the second quit";
    EXPECT_EQ(fileContents(path()).value("noteContent").toString(), QStringLiteral("written after the cancel"));
    // The program's own end writes nothing more.
    const auto written = QFileInfo(snapshotPath()).lastModified();
    // Changes the state on purpose: if willTerminate() saved again, there would be something new
    // to write and the snapshot's modification time would move.
    m_state->widgetData().setNoteContent("after the quit");
    m_quit.willTerminate();
    EXPECT_EQ(QFileInfo(snapshotPath()).lastModified(), written);
    EXPECT_TRUE(m_state->didSaveSessionThisQuit());
}

TEST_F(QuitControllerTest, IdleZshAndBashEndWithinTheFirstWait)
{
    launchShells({"/bin/zsh", "/bin/bash"});
    m_alerts.queueButton("Quit");
    EXPECT_EQ(m_quit.requestQuit(), QuitController::Reply::TerminateNow);
    EXPECT_EQ(m_terminated, 1);
    EXPECT_EQ(alertTitles(), std::vector<QString>{kFirstTitle}) << "no second alert";
    // The first wait lasts 3 s in steps of 100 ms, which is 30 steps. Fewer than 30 means the
    // shells were gone before it ran out.
    EXPECT_LT(m_steps.size(), 30u);
    for (const auto step : m_steps)
        EXPECT_EQ(step, 100ms);
    EXPECT_TRUE(contains(breadcrumbs(), "Sent SIGTERM to 2 sessions"));
    EXPECT_TRUE(m_state->sessionManager().sessions().empty()) << "released";
}

TEST_F(QuitControllerTest, AShellThatIgnoresBothSignalsBringsTheSecondAlert)
{
    // One answer to the second alert with its expected outcome. lastBreadcrumbs holds only the end
    // of the trail, and killed tells whether the shell must be gone afterwards.
    struct Row {
        const char* answer;
        QuitController::Reply reply;
        std::vector<std::string> lastBreadcrumbs;
        bool killed;
    };
    const Row rows[] = {
        {"Force Quit", QuitController::Reply::TerminateNow, {"User chose Force Quit"}, true},
        {"Wait Longer",
         QuitController::Reply::TerminateNow,
         {"User chose Wait Longer", "Extended wait expired, force quitting"},
         true},
        {"Cancel", QuitController::Reply::Cancel, {"User cancelled quit"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        // launchShells() appends, so without clearing, index 0 would still be the previous row's
        // session. The alert requests aren't cleared, which is why the checks below look at the
        // last one.
        m_sessions.clear();
        m_steps.clear();
        m_log.clear();
        m_terminated = 0;
        launchShells({"/bin/sh"});
        makeStubborn(*m_sessions[0]);
        m_alerts.queueButton("Quit");
        m_alerts.queueButton(row.answer);
        const auto start = m_clock.now();
        EXPECT_EQ(m_quit.requestQuit(), row.reply);
        EXPECT_EQ(m_terminated, row.reply == QuitController::Reply::TerminateNow ? 1 : 0);
        ASSERT_EQ(alertTitles().back(), kSecondTitle);
        const AlertRequest& ask = m_alerts.requests().back();
        EXPECT_EQ(ask.message,
                  QStringLiteral("Some shell sessions are still running after being asked to quit. "
                                 "What would you like to do?"));
        ASSERT_EQ(ask.buttons.size(), 3u);
        EXPECT_EQ(ask.buttons[0].text, QStringLiteral("Force Quit"));
        EXPECT_EQ(ask.buttons[1].text, QStringLiteral("Wait Longer"));
        EXPECT_EQ(ask.buttons[2].text, QStringLiteral("Cancel"));
        EXPECT_EQ(AlertPresenter::defaultIndex(ask), 2);
        EXPECT_EQ(AlertPresenter::cancelIndex(ask), 2);
        const auto crumbs = breadcrumbs();
        // Guards the iterator arithmetic below, which would otherwise start before the first
        // breadcrumb. With five breadcrumbs and two expected, entries 3 and 4 are compared.
        ASSERT_GE(crumbs.size(), row.lastBreadcrumbs.size());
        EXPECT_EQ(std::vector<std::string>(crumbs.end() - std::ptrdiff_t(row.lastBreadcrumbs.size()), crumbs.end()),
                  row.lastBreadcrumbs);
        // Measured before the shell checks below, because waitForShell() moves the same clock.
        const auto waited = m_clock.now() - start;
        if (std::string(row.answer) == "Wait Longer") {
            // The 3 s of the first wait plus 10 s of the extended one, whose steps are 200 ms
            // instead of 100 ms.
            EXPECT_GE(waited, 13s);
            EXPECT_EQ(m_steps.back(), 200ms);
        } else {
            EXPECT_GE(waited, 3s);
            EXPECT_LT(waited, 4s);
        }
        if (row.killed) {
            EXPECT_TRUE(waitForShell([&] { return !m_sessions[0]->isRunning(); }));
        } else {
            // The shell ignored the termination signal through its trap, so after a cancel it must
            // still answer.
            runAndWaitForAnswer(*m_sessions[0]);
            EXPECT_TRUE(m_sessions[0]->isRunning()) << "the program stays with its shell";
            EXPECT_FALSE(m_state->didSaveSessionThisQuit()) << "re-armed for the next quit";
        }
        // The cancelled row leaves a live shell behind; it is ended here before its store is
        // released and the next row creates another.
        m_state->sessionManager().forceKillAll();
        m_state.reset();
    }
}

TEST_F(QuitControllerTest, WaitLongerQuitsWhenTheShellEnds)
{
    launchShells({"/bin/sh"});
    makeStubborn(*m_sessions[0]);
    const pid_t shell = m_sessions[0]->shell().childPid();
    m_alerts.queueButton("Quit");
    m_alerts.queueButton("Wait Longer");
    const auto start = m_clock.now();
    // The shell ends by itself four seconds after the signal.
    m_duringStep = [&] {
        // Four seconds lies after the 3 s first wait, so Wait Longer has already been chosen.
        // Testing m_shellsEnd makes the kill happen once only; a repeated kill could hit an
        // unrelated process that was given the same id.
        if (m_clock.now() - start >= 4s && !m_shellsEnd) {
            ::kill(shell, SIGKILL);
            // Makes the current step wait until the session is seen to have ended, so the
            // controller finds no live shell when it looks next.
            m_shellsEnd = true;
        }
    };
    EXPECT_EQ(m_quit.requestQuit(), QuitController::Reply::TerminateNow);
    EXPECT_EQ(m_terminated, 1);
    EXPECT_LT(m_clock.now() - start, 13s);
    const auto crumbs = breadcrumbs();
    EXPECT_TRUE(contains(crumbs, "User chose Wait Longer"));
    EXPECT_FALSE(contains(crumbs, "Extended wait expired, force quitting"));
}

TEST_F(QuitControllerTest, ASecondRequestWhileOneRunsIsIgnored)
{
    launchShells({"/bin/sh"});
    makeStubborn(*m_sessions[0]);
    m_alerts.queueButton("Quit");
    m_alerts.queueButton("Force Quit");
    std::vector<QuitController::Reply> nested;
    m_duringStep = [&] {
        // Only the first step makes the nested request, while the outer call is still on the
        // stack. The two alerts counted below both belong to the outer quit.
        if (nested.empty())
            nested.push_back(m_quit.requestQuit());
    };
    EXPECT_EQ(m_quit.requestQuit(), QuitController::Reply::TerminateNow);
    EXPECT_EQ(nested, std::vector<QuitController::Reply>{QuitController::Reply::Ignored});
    EXPECT_EQ(m_terminated, 1);
    EXPECT_EQ(m_alerts.requests().size(), 2u);
}

TEST_F(QuitControllerTest, TheWindowStaysResponsiveDuringTheRealWait)
{
    launchShells({"/bin/sh"});
    makeStubborn(*m_sessions[0]);
    // Has no wait step set, so the controller's own waiting runs here instead of the fixture's
    // replacement.
    QuitController quit;
    quit.setAppState(m_state);
    quit.setTerminateHandler([this] { ++m_terminated; });
    m_alerts.queueButton("Quit");
    m_alerts.queueButton("Force Quit");
    // A timer of the window: it keeps firing inside the wait, and moves the
    // test clock so the wait ends.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        m_clock.advance(100ms);
    });
    timer.start(5);
    EXPECT_EQ(quit.requestQuit(), QuitController::Reply::TerminateNow);
    // Each tick moves the clock by 100 ms, so 30 ticks make up the 3 s first wait. They can fire
    // only if the wait turns the event loop.
    EXPECT_GE(ticks, 30);
    EXPECT_EQ(alertTitles().back(), kSecondTitle);
}

TEST_F(QuitControllerTest, ClosingTheWindowAsksToQuitAndKeepsTheWindow)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    m_quit.watchWindow(window);
    // The close is refused and the quit is left to the event loop, so the count is still 0 until
    // events are processed below.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(m_terminated, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_terminated, 1) << "no store yet: the quit ends at once";
    // Once the program ends, its windows close without a new request.
    EXPECT_TRUE(window.close());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_terminated, 1);
}

TEST_F(QuitControllerTest, ATerminationSignalSavesAndEndsTheShellsWithoutAsking)
{
    launchShells({"/bin/zsh", "/bin/bash"});
    m_state->widgetData().setNoteContent("before the signal");
    // Must succeed before the first raise(), since the default action of these signals would end
    // the test program itself.
    ASSERT_TRUE(m_quit.installTerminationSignalHandlers());
    // The shells are there for the first signal. The later ones show that the handlers stay
    // installed and that each signal leads to one more end of the program.
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        m_terminated = 0;
        ::raise(signalNumber);
        ASSERT_TRUE(waitForShell([&] { return m_terminated == 1; }));
    }
    // Signal handlers belong to the whole process, so they are taken out before the fixture's
    // controller is destroyed.
    m_quit.removeTerminationSignalHandlers();
    EXPECT_TRUE(m_alerts.requests().empty());
    EXPECT_TRUE(QFileInfo::exists(snapshotPath()));
    EXPECT_EQ(fileContents(path()).value("noteContent").toString(), QStringLiteral("before the signal"));
    for (const auto& session : m_sessions)
        EXPECT_TRUE(waitForShell([&] { return !session->isRunning(); }));
}

} // namespace
