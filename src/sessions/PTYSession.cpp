#include "sessions/PTYSession.h"

#include "platform/SerialQueue.h"
#include "platform/TextUtil.h"
#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/SystemBeep.h"
#include "sessions/ChildReaper.h"
#include "sessions/CommitBudget.h"
#include "sessions/CrashReporter.h"

#include <cerrno>
#include <cstring>

extern char** environ;

namespace vantile {

namespace {

void deleteOnMainThread(PTYSession* session)
{
    if (MainThread::isMainThread())
        delete session;
    else
        MainThread::async([session] { delete session; });
}

constexpr const char* kDisconnectedLine = "\x1b[31m[Shell disconnected]\x1b[0m";

} // namespace

std::string PTYSession::uuidString(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::shared_ptr<PTYSession> PTYSession::create(Options options)
{
    const bool spawn = options.autoSpawn;
    std::shared_ptr<PTYSession> session(new PTYSession(std::move(options)), deleteOnMainThread);
    if (spawn)
        session->startShell();
    return session;
}

PTYSession::PTYSession(Options options)
    : m_id(QUuid::createUuid())
    , m_shellPath(std::move(options.shellPath))
    , m_workingDirectory(std::move(options.workingDirectory))
    , m_terminalCols(options.terminalCols)
    , m_terminalRows(options.terminalRows)
    , m_maxLines(options.maxLines)
    , m_process("com.vantile.pty.read." + uuidString(QUuid::createUuid()), "com.vantile.pty.write")
{
    m_normalScreen.setLocalHostName(localHostName());
    m_normalScreen.setColorSource([this] { return paintedColors(false); });
    updateGridSettings();
}

// The shell process goes first (it is the last member): its queues stop
// before the state their blocks use.
PTYSession::~PTYSession() = default;

void PTYSession::startShell()
{
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals)
            environment.insert_or_assign(std::string(*entry, std::size_t(equals - *entry)), std::string(equals + 1));
    }
    // Programs that do not ask for the background learn whether it is dark.
    environment["COLORFGBG"] = ColorQuery::colorFgBg(paintedColors(false));
    const SpawnPlan plan = makeSpawnPlan(m_shellPath, m_workingDirectory, std::move(environment));

    ShellProcess::OutputHandler onOutput;
    ShellProcess::EndHandler onEnd;
    std::weak_ptr<PTYSession> weak = outputHandlers(onOutput, onEnd);
    const auto failure = m_process.spawn(m_shellPath, plan, m_terminalRows, m_terminalCols, std::move(onOutput),
                                         std::move(onEnd));
    if (failure) {
        const std::string line = "[Shell failed to start: " + m_shellPath + "]";
        MainThread::async(weak, [line](PTYSession& session) { session.appendSystemLine(line); });
        return;
    }
    setWindowSize(m_terminalRows, m_terminalCols);

    const std::string shellName = lastPathComponent(m_shellPath);
    MainThread::async(weak, [shellName](PTYSession& session) {
        session.setRunning(true);
        if (session.m_shellName != shellName) {
            session.m_shellName = shellName;
            emit session.shellNameChanged();
        }
    });
    CrashReporter::shared().logBreadcrumb("Session spawned: " + uuidString(m_id));
}

std::weak_ptr<PTYSession> PTYSession::outputHandlers(ShellProcess::OutputHandler& onOutput,
                                                     ShellProcess::EndHandler& onEnd)
{
    std::weak_ptr<PTYSession> weak = weak_from_this();
    onOutput = [weak](const char* bytes, std::size_t length) {
        if (auto session = weak.lock())
            session->ingestOutput(bytes, length);
    };
    onEnd = [weak](std::optional<int> readError) {
        if (auto session = weak.lock())
            session->endOfOutput(readError);
    };
    return weak;
}

void PTYSession::readOutputFrom(int fd)
{
    ShellProcess::OutputHandler onOutput;
    ShellProcess::EndHandler onEnd;
    outputHandlers(onOutput, onEnd);
    m_process.startReading(fd, std::move(onOutput), std::move(onEnd));
}

void PTYSession::endOfOutput(std::optional<int> readError)
{
    const std::string id = uuidString(m_id);
    if (readError)
        CrashReporter::shared().logBreadcrumb("Session read error: " + id + ", errno: " + std::to_string(*readError));
    else
        CrashReporter::shared().logBreadcrumb("Session EOF: " + id);
    const bool disconnected = readError.has_value();
    MainThread::async(weak_from_this(), [disconnected](PTYSession& session) {
        session.setRunning(false);
        if (disconnected)
            session.appendSystemLine(kDisconnectedLine);
    });
}

void PTYSession::ingestOutput(const char* bytes, std::size_t length)
{
    VANTILE_ASSERT_THREAD(m_process.isOnReadQueue());
    if (m_utf8Decoder.decode(bytes, length, m_decoded))
        m_router.collectAndAppendOutput(m_decoded, *this);
}

void PTYSession::setOutputTap(OutputTap tap)
{
    SerialQueue& queue = m_process.readQueue();
    if (queue.isCurrent())
        m_outputTap = std::move(tap);
    else
        queue.sync([&] { m_outputTap = std::move(tap); });
}

bool PTYSession::usesScreenBuffer() const
{
    return m_useScreenBuffer.load(std::memory_order_relaxed);
}

void PTYSession::setWindowSize(std::uint16_t rows, std::uint16_t cols)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (rows == m_lastAppliedRows && cols == m_lastAppliedCols)
        return;
    switch (m_process.setWindowSize(rows, cols)) {
    case ShellProcess::WindowSizeResult::Refused:
        // The terminal keeps its old size: the same size asked again must
        // try again, not pass for a repeat.
        return;
    case ShellProcess::WindowSizeResult::NoDescriptor:
        // Remembered for a terminal that has none yet.
        m_lastAppliedRows = rows;
        m_lastAppliedCols = cols;
        return;
    case ShellProcess::WindowSizeResult::Applied: break;
    }
    m_lastAppliedRows = rows;
    m_lastAppliedCols = cols;
    m_currentTermRows = rows;
    m_currentTermCols = cols;
    m_modelRows = rows;
    m_modelCols = cols;
    resizeInlineRegion(rows, cols);
    resizeScreenBuffer(rows, cols);
}

bool PTYSession::shellIsForegroundProcess() const
{
    return m_process.shellIsForegroundProcess();
}

void PTYSession::cancelPendingFlush()
{
    m_pendingFlushTask.cancel();
    ++m_flushCancels;
    std::lock_guard guard(m_bufferLock);
    m_flushScheduled = false;
    m_burstRequested = false;
    ++m_flushGeneration; // a request on its way to the main thread is void too
}

void PTYSession::terminate()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    std::weak_ptr<PTYSession> weak = weak_from_this();
    const bool hadShell = m_process.terminate(
        [weak] { MainThread::async(weak, [](PTYSession& session) { session.setRunning(false); }); });
    cancelPendingFlush();
    cancelPendingAltScreenFlush();
    if (!hadShell)
        MainThread::async(weak, [](PTYSession& session) { session.setRunning(false); });
}

pid_t PTYSession::beginForceKill()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_process.pid() < 1)
        return 0;
    CrashReporter::shared().logBreadcrumb("Session force killed: " + uuidString(m_id));
    const pid_t pid = m_process.beginForceKill();
    cancelPendingFlush();
    cancelPendingAltScreenFlush();
    MainThread::async(weak_from_this(), [](PTYSession& session) { session.setRunning(false); });
    return pid;
}

void PTYSession::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    // No program is left to read mouse reports: the clicks are the pane's
    // again (its "Restart Shell" button among them).
    if (!running && m_mouseModeMask != 0) {
        m_mouseModeMask = 0;
        emit mouseModeMaskChanged();
    }
    emit isRunningChanged();
}

void PTYSession::writeInput(std::string_view text, bool trackTypedLine)
{
    // Typed input comes from the main thread only; replies to the shell's
    // queries come from the read queue.
    VANTILE_ASSERT_THREAD(!trackTypedLine || MainThread::isMainThread());
    if (!m_writeSink && !m_process.hasDescriptor())
        return;
    if (trackTypedLine) {
        // What the user typed into is what they watch: its output (an echo,
        // the end of a flood after Ctrl-C) does not wait for its turn.
        CommitBudget::shared().prefer(this);
        const TypedLineTracker::Environment environment{
            [this] {
                std::lock_guard guard(m_pendingLock);
                return m_pendingOutputStore;
            },
            [this] { return isEchoDisabled(); },
            {},
            [this] { return typedInputReachesShell(); },
        };
        for (const std::string& command : m_typedLine.feed(text, environment))
            recordCommand(command);
        if (!text.empty() && !m_hasUserInput) {
            m_hasUserInput = true;
            emit hasUserInputChanged();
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
    std::weak_ptr<PTYSession> weak = weak_from_this();
    m_process.write(std::string(text), [weak](const WriteResult& result) {
        if (result.outcome == WriteResult::Outcome::Failed)
            MainThread::async(weak, [code = result.error](PTYSession& session) { session.reportWriteFailure(code); });
        else if (result.outcome == WriteResult::Outcome::Stalled)
            MainThread::async(weak, [](PTYSession& session) { session.reportInputDropped(); });
    });
}

bool PTYSession::isEchoDisabled() const
{
    return m_process.isEchoDisabled();
}

bool PTYSession::typedInputReachesShell() const
{
    if (m_foregroundProbe)
        return m_foregroundProbe();
    if (m_process.pid() <= 0)
        return true;
    return m_process.shellIsForegroundProcess();
}

void PTYSession::recordCommand(const std::string& command, bool echoed)
{
    // The store hears of it in a later turn, never from inside a write.
    std::weak_ptr<SessionAppState> store = appState;
    MainThread::async([store, command, echoed, title = paneTitle] {
        if (auto state = store.lock()) {
            if (echoed)
                state->addRecentCommand(command, title);
            else
                state->recordCommand(command, title);
        }
    });
}

void PTYSession::reportWriteFailure(int error)
{
    setRunning(false);
    appendSystemLine(std::string("\x1b[31m[Write failed: ") + systemErrorText(error) + "]\x1b[0m");
}

void PTYSession::reportInputDropped()
{
    appendSystemLine("\x1b[33m[Input dropped: the shell stopped reading]\x1b[0m");
    SystemBeep::beep();
}

std::int64_t PTYSession::takeLineID()
{
    std::lock_guard guard(m_bufferLock);
    return m_completedLineCountStore++;
}

void PTYSession::appendSystemLine(const std::string& raw)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // A rendered line goes on only where the rendered lines stand beside
    // their raw lines; while they lag, the rebuild renders this one in turn.
    if (linesInStep())
        m_lines.push_back(renderLine(raw, true));
    m_rawLines.push_back(raw);
    m_lineIDs.push_back(takeLineID());
    noteLineIDsTaken(m_lineIDs.back() + 1);
    if (m_isDisplayed && !linesInStep())
        rebuildLinesNow();
    placePromptMarkers();
    emit linesChanged();
}

} // namespace vantile
