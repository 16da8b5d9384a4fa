/*
 * Turns a window close, a call to requestQuit or a termination signal into one quit sequence: save
 * the state, ask the shells to end, wait, then force or release them. Both flows hold m_running
 * while they wait in nested event loops, so a second request arriving there is turned away.
 * Signals travel from the handler through a pipe to a notifier, which puts the real work on the
 * event loop. The paths that end the program meet in terminateNow, whose m_terminating flag lets
 * windows close from then on.
 */
#include "app/QuitController.h"

#include "model/AppState.h"
#include "platform/qt/AlertPresenter.h"
#include "sessions/CrashReporter.h"
#include "sessions/PTYSessionManager.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vantile {

namespace {

// The position in this array also indexes gPreviousActions, so installing and removing must walk
// the same list.
constexpr std::array<int, 3> kTerminationSignals = {SIGTERM, SIGINT, SIGHUP};

// The self-pipe: the handler only writes the signal's number, the event loop
// reads it. Both ends are set once and never closed while a handler may run.
int gSignalPipe[2] = {-1, -1};
// Filled when the handlers are installed and meaningful only while m_signalNotifier is set.
struct sigaction gPreviousActions[kTerminationSignals.size()];

// Runs in signal context, possibly in the middle of any other code, so it must not allocate, lock
// or call Qt. The write end has to exist before this is installed.
extern "C" void onTerminationSignal(int signalNumber)
{
    // The write may change errno, and the interrupted code could be just about to read its own
    // value.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // Async-signal-safe; a full pipe already holds a pending request.
    [[maybe_unused]] const auto written = ::write(gSignalPipe[1], &byte, 1);
    errno = savedErrno;
}

void turnEventLoop(Clock::Duration step)
{
    // Returns when something was handled or the step has passed, so output and
    // the shells' ends keep being processed while the quit waits.
    QEventLoop loop;
    // WaitForMoreEvents blocks until something arrives; the timer is what bounds that wait when
    // the shells and the user are silent.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [] {});
    limit.start(std::chrono::duration_cast<std::chrono::milliseconds>(step));
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void breadcrumb(const std::string& text)
{
    CrashReporter::shared().logBreadcrumb(text);
}

} // namespace

QuitController::QuitController(QObject* parent)
    : QObject(parent)
    // exit(), not quit(): quit() first asks every window to close, which
    // would bring the close back here as a new quit request.
    , m_terminate([] { QCoreApplication::exit(0); })
    , m_step(turnEventLoop)
{
}

// Without this the handlers would outlive the notifier, and signals would land in a pipe that
// nobody reads instead of ending the program.
QuitController::~QuitController()
{
    removeTerminationSignalHandlers();
}

void QuitController::watchWindow(QWidget& window)
{
    window.installEventFilter(this);
}

bool QuitController::eventFilter(QObject* watched, QEvent* event)
{
    // Once m_terminating is set the close passes through; otherwise ending the program would start
    // the quit flow again.
    if (event->type() == QEvent::Close && watched->isWidgetType() && !m_terminating) {
        // The window stays; the quit flow decides, on the next turn so the
        // close call returns first.
        event->ignore();
        QMetaObject::invokeMethod(
            this, [this] { (void)requestQuit(); }, Qt::QueuedConnection);
        // Stops the event here, so the window's own close handling cannot accept what was just
        // ignored.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QuitController::Reply QuitController::terminateNow()
{
    // Set before the handler runs, because the handler may itself cause windows to close.
    m_terminating = true;
    if (m_terminate)
        m_terminate();
    return Reply::TerminateNow;
}

QuitController::Reply QuitController::requestQuit()
{
    if (m_running)
        return Reply::Ignored;
    // The locked pointer keeps the state, and the manager taken from it, alive through the dialogs
    // and waits below. With no state there is nothing to save or ask about.
    const auto state = m_state.lock();
    if (!state)
        return terminateNow();
    m_running = true;
    // Clears m_running on each way out, so a cancelled quit can be requested again.
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{m_running};

    breadcrumb("Quit requested");
    // Written before anything is asked, also when the quit is then cancelled.
    state->saveSessionState();

    PTYSessionManager& manager = state->sessionManager();
    if (manager.sessions().empty() || !manager.hasAliveSessions()) {
        manager.releaseAll();
        breadcrumb("No alive sessions, terminating now");
        return terminateNow();
    }

    AlertRequest ask;
    ask.style = AlertRequest::Style::Critical;
    ask.title = QStringLiteral("Quit with running terminal sessions?");
    ask.message = QStringLiteral("Some shell sessions are still running. Quitting will terminate them.");
    ask.buttons = {{QStringLiteral("Quit"), AlertButton::Role::Destructive},
                   {QStringLiteral("Cancel"), AlertButton::Role::Cancel}};
    // The answer is an index into ask.buttons: 0 is "Quit", and any other value leaves the shells
    // untouched. Reordering the buttons changes what this test means.
    if (AlertPresenter::current().present(ask).button != 0) {
        // A later quit writes a fresh snapshot.
        state->quitCancelled();
        return Reply::Cancel;
    }

    manager.sendTerminationSignalToAll();
    breadcrumb("Sent SIGTERM to " + std::to_string(manager.sessions().size()) + " sessions");
    if (waitForShells(manager, kFirstWait, kFirstStep)) {
        manager.releaseAll();
        return terminateNow();
    }
    // True means the shells have ended or have been force killed; false means the user cancelled,
    // although the shells were already signalled.
    if (showForceQuitDialog(manager))
        return terminateNow();
    state->quitCancelled();
    return Reply::Cancel;
}

// A step may return early when an event is handled, so the clock and not a count of steps sets the
// limit: 3000 ms in steps of 100 ms can take more than 30 turns.
bool QuitController::waitForShells(PTYSessionManager& manager, Clock::Duration limit, Clock::Duration step)
{
    const auto start = Clock::shared().now();
    while (Clock::shared().now() - start < limit) {
        if (!manager.hasAliveSessions())
            return true;
        m_step(step);
    }
    // Checks once more, since the last shell may have ended during the step that used up the
    // limit.
    return !manager.hasAliveSessions();
}

bool QuitController::showForceQuitDialog(PTYSessionManager& manager)
{
    AlertRequest ask;
    ask.style = AlertRequest::Style::Warning;
    ask.title = QStringLiteral("Some processes did not exit.");
    ask.message = QStringLiteral(
        "Some shell sessions are still running after being asked to quit. What would you like to do?");
    ask.buttons = {{QStringLiteral("Force Quit"), AlertButton::Role::Destructive},
                   {QStringLiteral("Wait Longer"), AlertButton::Role::Other},
                   {QStringLiteral("Cancel"), AlertButton::Role::Cancel}};
    // The cases follow the order of ask.buttons: 0 forces at once, 1 waits, and the rest cancels.
    switch (AlertPresenter::current().present(ask).button) {
    case 0:
        breadcrumb("User chose Force Quit");
        manager.forceKillAll();
        return true;
    case 1: {
        breadcrumb("User chose Wait Longer");
        // Waits up to 10 seconds in steps of at most 200 ms, leaving early once no shell lives.
        // After the deadline it forces without asking again.
        const auto deadline = Clock::shared().now() + kExtendedWait;
        while (Clock::shared().now() < deadline) {
            if (!manager.hasAliveSessions()) {
                manager.releaseAll();
                return true;
            }
            m_step(kExtendedStep);
        }
        breadcrumb("Extended wait expired, force quitting");
        manager.forceKillAll();
        return true;
    }
    default: breadcrumb("User cancelled quit"); return false;
    }
}

void QuitController::willTerminate()
{
    if (const auto state = m_state.lock())
        state->saveSessionState();
}

bool QuitController::installTerminationSignalHandlers()
{
    // A second installation would store our own handler as the previous action, and removal could
    // then no longer restore the original one.
    if (m_signalNotifier)
        return true;
    // The pipe is shared by the process and reused after a removal. Non-blocking ends keep the
    // handler from stalling and let the draining read loop finish; close-on-exec keeps them out of
    // programs started with exec.
    if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    // The reader is in place before the first handler, so an early signal is picked up.
    m_signalNotifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &QuitController::readSignalPipe);
    for (std::size_t i = 0; i < kTerminationSignals.size(); ++i) {
        struct sigaction action = {};
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        // System calls that a signal interrupts are restarted where the system allows it, instead
        // of failing with EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(kTerminationSignals[i], &action, &gPreviousActions[i]);
    }
    return true;
}

// Restores the earlier actions first and only then drops the reader. The pipe stays open for a
// later installation.
void QuitController::removeTerminationSignalHandlers()
{
    if (!m_signalNotifier)
        return;
    for (std::size_t i = 0; i < kTerminationSignals.size(); ++i)
        ::sigaction(kTerminationSignals[i], &gPreviousActions[i], nullptr);
    delete m_signalNotifier;
    m_signalNotifier = nullptr;
}

// Empties the pipe so the notifier does not fire again for old bytes. Several signals become one
// quit and the last is reported: SIGINT (2) followed by SIGTERM (15) gives 15.
void QuitController::readSignalPipe()
{
    unsigned char bytes[16];
    int signalNumber = 0;
    ssize_t count;
    while ((count = ::read(gSignalPipe[0], bytes, sizeof bytes)) > 0)
        signalNumber = bytes[count - 1];
    if (signalNumber != 0)
        quitOnSignal(signalNumber);
}

// Asks nothing, since no one may be there to answer: shells still alive after the first wait are
// force killed.
void QuitController::quitOnSignal(int signalNumber)
{
    if (m_running)
        return;
    m_running = true;
    breadcrumb("Received signal " + std::to_string(signalNumber) + ", quitting");
    if (const auto state = m_state.lock()) {
        state->saveSessionState();
        PTYSessionManager& manager = state->sessionManager();
        if (manager.hasAliveSessions()) {
            manager.sendTerminationSignalToAll();
            if (!waitForShells(manager, kFirstWait, kFirstStep))
                manager.forceKillAll();
        }
        manager.releaseAll();
    }
    m_running = false;
    terminateNow();
}

} // namespace vantile
