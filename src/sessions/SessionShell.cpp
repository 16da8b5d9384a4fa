// The shell of a session: starting it, reading it, writing to it.

#include "sessions/SessionShell.h"

#include "sessions/PTYSession.h"

#include "emulation/PasteText.h"
#include "platform/SerialQueue.h"
#include "platform/TextUtil.h"
#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/SystemBeep.h"
#include "sessions/CommitBudget.h"
#include "sessions/CrashReporter.h"

#include <cstring>

#include <unistd.h>

// POSIX leaves this variable for the program to declare. It stands outside the namespace so that
// it names the C library's own global.
extern char** environ;

namespace vantile {

namespace {

// The closing reset keeps the red from running on into whatever is shown after the line.
constexpr const char* kDisconnectedLine = "\x1b[31m[Shell disconnected]\x1b[0m";

} // namespace

SessionShell::SessionShell(PTYSession& session, std::string readQueueLabel, std::string writeQueueLabel)
    : m_session(session)
    , m_process(std::move(readQueueLabel), std::move(writeQueueLabel))
{
}

// Builds the child's environment and spawn plan, then spawns. What the session shows of the result
// is posted to the main thread through a weak pointer, so a session that goes in the meantime is
// skipped.
void SessionShell::startShell()
{
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        // The split is at the first equals sign, so A=b=c gives the name A and the value b=c. An
        // entry without one is left out, and of two entries with the same name the later wins.
        if (equals)
            environment.insert_or_assign(std::string(*entry, std::size_t(equals - *entry)), std::string(equals + 1));
    }
    // Programs that do not ask for the background learn whether it is dark:
    // those that read this (vim, mutt, emacs) draw on the alternate screen,
    // whose background is its own whatever the appearance.
    environment["COLORFGBG"] = ColorQuery::colorFgBg(m_session.m_altScreen.paintedColors(true));
    // The plan sets its own entries, such as TERM, LANG and PWD, over the inherited ones, so a
    // value put in the map for those names before this call would be lost.
    const ShellProcess::SpawnPlan plan = ShellProcess::makeSpawnPlan(
        m_session.m_shellPath, m_session.m_workingDirectory, std::move(environment));

    ShellProcess::OutputHandler onOutput;
    ShellProcess::EndHandler onEnd;
    std::weak_ptr<PTYSession> weak = outputHandlers(onOutput, onEnd);
    const auto failure = m_process.spawn(m_session.m_shellPath, plan, m_session.m_terminalRows,
                                         m_session.m_terminalCols, std::move(onOutput), std::move(onEnd));
    // A value here is the errno of the failed fork. No reading has started then, so neither
    // handler will run, and this line is all the user gets. A shell path that cannot be executed
    // does not come this way: the child exits with 127 and its output simply ends.
    if (failure) {
        const std::string line = "[Shell failed to start: " + m_session.m_shellPath + "]";
        MainThread::async(weak, [line](PTYSession& session) { session.m_outputRoad.appendSystemLine(line); });
        return;
    }
    m_session.setWindowSize(m_session.m_terminalRows, m_session.m_terminalCols);

    const std::string shellName = lastPathComponent(m_session.m_shellPath);
    MainThread::async(weak, [shellName](PTYSession& session) {
        session.setRunning(true);
        if (session.m_shellName != shellName) {
            session.m_shellName = shellName;
            emit session.shellNameChanged();
        }
    });
    CrashReporter::shared().logBreadcrumb("Session spawned: " + PTYSession::uuidString(m_session.m_id));
}

// Fills both handlers and returns the weak pointer they hold. A strong one would be a cycle, since
// the session owns the process that keeps the handlers. The session must already be owned by a
// shared_ptr, or the pointer is empty and both handlers do nothing.
std::weak_ptr<PTYSession> SessionShell::outputHandlers(ShellProcess::OutputHandler& onOutput,
                                                       ShellProcess::EndHandler& onEnd)
{
    std::weak_ptr<PTYSession> weak = m_session.weak_from_this();
    onOutput = [weak](const char* bytes, std::size_t length) {
        if (auto session = weak.lock())
            session->m_outputRoad.ingestOutput(bytes, length);
    };
    onEnd = [weak](std::optional<int> readError) {
        if (auto session = weak.lock())
            session->m_shell.endOfOutput(readError);
    };
    return weak;
}

void SessionShell::readOutputFrom(int fd)
{
    ShellProcess::OutputHandler onOutput;
    ShellProcess::EndHandler onEnd;
    // The returned pointer is not needed here, because each handler carries its own copy.
    outputHandlers(onOutput, onEnd);
    m_process.startReading(fd, std::move(onOutput), std::move(onEnd));
}

// Runs on the read queue once output has ended, when the process has already given up its pid.
// ShellProcess turns EIO into an empty readError, so a shell that simply exits adds no line, while
// another errno adds the red one.
void SessionShell::endOfOutput(std::optional<int> readError)
{
    const std::string id = PTYSession::uuidString(m_session.m_id);
    if (readError)
        CrashReporter::shared().logBreadcrumb("Session read error: " + id + ", errno: " + std::to_string(*readError));
    else
        CrashReporter::shared().logBreadcrumb("Session EOF: " + id);
    const bool disconnected = readError.has_value();
    MainThread::async(m_session.weak_from_this(), [disconnected](PTYSession& session) {
        session.setRunning(false);
        if (disconnected)
            session.m_outputRoad.appendSystemLine(kDisconnectedLine);
    });
}

bool SessionShell::shellIsForegroundProcess() const
{
    return m_process.shellIsForegroundProcess();
}

void SessionShell::terminate()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    std::weak_ptr<PTYSession> weak = m_session.weak_from_this();
    // The callback goes to the reaper and runs when the shell is gone, which can be after the
    // one-second grace, so the session counts as running until then.
    const bool hadShell = m_process.terminate(
        [weak] { MainThread::async(weak, [](PTYSession& session) { session.setRunning(false); }); });
    m_session.m_outputRoad.cancelPendingFlush();
    m_session.m_altScreen.cancelPendingAltScreenFlush();
    // Without a shell the callback is dropped unused, so the state change is posted from here
    // instead.
    if (!hadShell)
        MainThread::async(weak, [](PTYSession& session) { session.setRunning(false); });
}

// Unlike terminate, this does not wait for the shell to go before the session stops counting as
// running. The process forgets the pid here, so neither its destructor nor the end of output will
// reap it: the caller must.
pid_t SessionShell::beginForceKill()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_process.pid() < 1)
        return 0;
    CrashReporter::shared().logBreadcrumb("Session force killed: " + PTYSession::uuidString(m_session.m_id));
    const pid_t pid = m_process.beginForceKill();
    m_session.m_outputRoad.cancelPendingFlush();
    m_session.m_altScreen.cancelPendingAltScreenFlush();
    MainThread::async(m_session.weak_from_this(), [](PTYSession& session) { session.setRunning(false); });
    return pid;
}

void SessionShell::writeInput(std::string_view text, bool trackTypedLine)
{
    // Typed input comes from the main thread only; replies to the shell's
    // queries come from the read queue.
    VANTILE_ASSERT_THREAD(!trackTypedLine || MainThread::isMainThread());
    if (!m_writeSink && !m_process.hasDescriptor())
        return;
    if (trackTypedLine) {
        // What the user typed into is what they watch: its output (an echo,
        // the end of a flood after Ctrl-C) does not wait for its turn.
        CommitBudget::shared().prefer(&m_session);
        // The members are given by position, so their order must match the struct's; the third is
        // left empty.
        const TypedLineTracker::Environment environment{
            [this] {
                // The return value is copied before the guard lets go, so the tracker works on its
                // own copy and not on the shared store.
                std::lock_guard guard(m_session.m_outputRoad.m_pendingLock);
                return m_session.m_outputRoad.m_pendingOutputStore;
            },
            [this] { return isEchoDisabled(); },
            {},
            [this] { return typedInputReachesShell(); },
        };
        // Commands are recorded before the bytes go out, so each is known before the shell can act
        // on it.
        for (const std::string& command : m_typedLine.feed(text, environment))
            m_session.recordCommand(command);
        if (!text.empty() && !m_session.m_hasUserInput) {
            m_session.m_hasUserInput = true;
            emit m_session.hasUserInputChanged();
        }
    }
    if (text.empty())
        return;
    if (!trackTypedLine && MainThread::isMainThread())
        m_typedLine.generatedInputSent(); // a report from the view; the read queue's replies are never echoed
    if (m_writeSink) {
        m_writeSink(text, trackTypedLine);
        return;
    }
    // Copied because the write may wait on the queue after the caller's view has gone.
    m_process.write(std::string(text), reportingOutcome());
}

bool SessionShell::isEchoDisabled() const
{
    return m_process.isEchoDisabled();
}

bool SessionShell::typedInputReachesShell() const
{
    if (m_foregroundProbe)
        return m_foregroundProbe();
    // With no shell the check below would say false, and nothing typed would count as a command.
    if (m_process.pid() <= 0)
        return true;
    // If the shell has pid 500 and runs an editor in group 612, the terminal's foreground group is
    // 612 and the keys are not the shell's; back at the prompt it is 500 again.
    return m_process.shellIsForegroundProcess();
}

// The result may arrive on the calling thread, when the descriptor took everything at once, or on
// the write queue. Written and Closed outcomes are not reported.
std::function<void(const SessionShell::WriteResult&)> SessionShell::reportingOutcome()
{
    // A failed or stalled write is told on the main thread, however it ended.
    return [weak = m_session.weak_from_this()](const WriteResult& result) {
        if (result.outcome == WriteResult::Outcome::Failed)
            MainThread::async(weak,
                              [code = result.error](PTYSession& session) { session.m_shell.reportWriteFailure(code); });
        else if (result.outcome == WriteResult::Outcome::Stalled)
            MainThread::async(weak, [](PTYSession& session) { session.m_shell.reportInputDropped(); });
    };
}

void SessionShell::reportWriteFailure(int error)
{
    m_session.setRunning(false);
    m_session.m_outputRoad.appendSystemLine(std::string("\x1b[31m[Write failed: ") + systemErrorText(error)
                                            + "]\x1b[0m");
}

// The session stays marked as running, since a stalled shell is still there and may read again.
void SessionShell::reportInputDropped()
{
    m_session.m_outputRoad.appendSystemLine("\x1b[33m[Input dropped: the shell stopped reading]\x1b[0m");
    SystemBeep::beep();
}

// pastes and mouse reports

void SessionShell::pasteToPTY(std::string_view text, bool escapeShell)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // Cleaning can leave nothing to send, hence the check that follows.
    const std::string bytes = PasteText::textToSend(text, escapeShell, m_session.m_bracketedPaste);
    if (!bytes.empty())
        writeInput(bytes, true);
}

void SessionShell::writeBytes(std::string_view bytes)
{
    if (bytes.empty() || (!m_writeSink && !m_process.hasDescriptor()))
        return;
    if (MainThread::isMainThread())
        m_typedLine.generatedInputSent();
    if (m_writeSink) {
        m_writeSink(bytes, false);
        return;
    }
    // Raw writes are always queued, behind writes already waiting, and first send the rest of any
    // character that a stalled write left broken.
    m_process.writeRaw(std::string(bytes), reportingOutcome());
}

pid_t SessionShell::foregroundProcessGroup() const
{
    return m_process.foregroundGroup();
}

const std::string& SessionShell::localHostName()
{
    static const std::string name = [] {
        // One byte less than the buffer is offered, so a name cut at 255 bytes still ends in a
        // zero. The name is read once per run; a failure gives an empty string for good.
        char buffer[256] = {};
        if (gethostname(buffer, sizeof buffer - 1) != 0)
            return std::string();
        return std::string(buffer);
    }();
    return name;
}

} // namespace vantile
