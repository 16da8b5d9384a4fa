#include "sessions/PTYSession.h"

#include "emulation/ANSIParser.h"
#include "emulation/AppTheme.h"
#include "emulation/Color.h"
#include "platform/SerialQueue.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/SystemBeep.h"
#include "sessions/ChildReaper.h"
#include "sessions/CrashReporter.h"
#include "sessions/ShellIntegration.h"

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace vantile {

namespace {

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string lastPathComponent(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Everything the child needs, made before fork so the child only calls
// async-signal-safe functions.
struct ExecImage {
    std::vector<std::string> strings;
    std::vector<char*> argv;
    std::vector<char*> envp;

    explicit ExecImage(const PTYSession::SpawnPlan& plan)
    {
        strings.reserve(plan.arguments.size() + plan.environment.size());
        for (const auto& argument : plan.arguments)
            strings.push_back(argument);
        for (const auto& [name, value] : plan.environment)
            strings.push_back(name + "=" + value);
        for (std::size_t i = 0; i < strings.size(); ++i)
            (i < plan.arguments.size() ? argv : envp).push_back(strings[i].data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
    }
};

[[noreturn]] void execShell(const char* path, const char* directory, char* const* argv, char* const* envp)
{
    if (directory && ::chdir(directory) != 0) {
        // A missing directory leaves the shell where the program runs.
    }
    // A program started from a script may have signals ignored or blocked;
    // the shell must start from the defaults or Ctrl-C would not interrupt.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // No descriptor of ours (other sessions' masters above all) may reach the shell.
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
#endif
    {
        for (int fd = 3, limit = int(::sysconf(_SC_OPEN_MAX)); fd < limit && fd < 65536; ++fd)
            ::close(fd);
    }
    ::execve(path, argv, envp);
    ::_exit(127);
}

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

const std::string& PTYSession::shellLocale()
{
    static const std::string locale = [] {
        if (locale_t probe = ::newlocale(LC_ALL_MASK, "en_US.UTF-8", nullptr)) {
            ::freelocale(probe);
            return std::string("en_US.UTF-8");
        }
        return std::string("C.UTF-8");
    }();
    return locale;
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
    , m_readBuffer(new char[kReadBufferSize]())
    , m_writeQueue(std::make_unique<SerialQueue>("com.vantile.pty.write"))
    , m_readQueue(std::make_unique<SerialQueue>("com.vantile.pty.read." + uuidString(QUuid::createUuid())))
{
}

PTYSession::~PTYSession()
{
    if (const pid_t pid = m_childPid.exchange(0); pid > 0) {
        signalProcessGroups(pid, foregroundGroup(), SIGKILL);
        ChildReaper::shared().reap(pid);
    }
    if (m_readSource)
        m_readSource->cancel(); // its cancel handler closes the descriptor on the read queue
    else
        m_master->close();
    // The queues drain and stop as members go, read queue first.
}

const std::string& PTYSession::readQueueLabel() const
{
    return m_readQueue->label();
}
const std::string& PTYSession::writeQueueLabel() const
{
    return m_writeQueue->label();
}

PTYSession::SpawnPlan PTYSession::makeSpawnPlan(const std::string& shellPath,
                                                const std::optional<std::string>& workingDirectory,
                                                std::map<std::string, std::string> environment)
{
    SpawnPlan plan;
    environment["TERM"] = "xterm-256color";
    environment["LANG"] = shellLocale();
    environment["LC_ALL"] = shellLocale();
    environment["TERM_PROGRAM"] = "Vantile";
    environment["VTE_SHELL_INTEGRATION"] = "1";
    environment["ITERM_SHELL_INTEGRATION"] = "1";
    const auto launch = ShellIntegration::shellLaunch(lastPathComponent(shellPath), environment);
    plan.arguments.push_back(shellPath);
    if (!launch || launch->loginShell)
        plan.arguments.push_back("-l");
    if (launch)
        plan.arguments.insert(plan.arguments.end(), launch->extraArguments.begin(), launch->extraArguments.end());
    plan.environment = std::move(environment);
    plan.directory = workingDirectory.value_or(homeDirectory());
    return plan;
}

void PTYSession::startShell()
{
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals)
            environment.insert_or_assign(std::string(*entry, std::size_t(equals - *entry)), std::string(equals + 1));
    }
    const SpawnPlan plan = makeSpawnPlan(m_shellPath, m_workingDirectory, std::move(environment));
    ExecImage image(plan);

    winsize size{};
    size.ws_row = m_terminalRows;
    size.ws_col = m_terminalCols;
    int masterFd = -1;
    const pid_t pid = ::forkpty(&masterFd, nullptr, nullptr, &size);
    if (pid == 0)
        execShell(m_shellPath.c_str(), plan.directory.c_str(), image.argv.data(), image.envp.data());

    if (pid < 0 || masterFd < 0) {
        std::printf("[PTYSession] forkpty failed: %d\n", errno);
        std::fflush(stdout);
        if (masterFd >= 0)
            ::close(masterFd);
        const std::string failure = "[Shell failed to start: " + m_shellPath + "]";
        MainThread::async(weak_from_this(), [failure](PTYSession& session) { session.appendSystemLine(failure); });
        return;
    }

    // Close-on-exec at once: shells spawned later must not inherit this master.
    ::fcntl(masterFd, F_SETFD, FD_CLOEXEC);
    {
        std::lock_guard guard(m_master->lock);
        m_master->fd = masterFd;
    }
    m_childPid = pid;
    ::fcntl(masterFd, F_SETFL, O_NONBLOCK);
    setWindowSize(m_terminalRows, m_terminalCols);

    const std::string shellName = lastPathComponent(m_shellPath);
    MainThread::async(weak_from_this(), [shellName](PTYSession& session) {
        session.setRunning(true);
        if (session.m_shellName != shellName) {
            session.m_shellName = shellName;
            emit session.shellNameChanged();
        }
    });
    CrashReporter::shared().logBreadcrumb("Session spawned: " + uuidString(m_id));

    std::weak_ptr<PTYSession> weak = weak_from_this();
    std::shared_ptr<PTYMasterFD> master = m_master;
    m_readSource = m_readQueue->makeReadSource(
        masterFd,
        [weak, masterFd] {
            if (auto session = weak.lock())
                session->handleReadable(masterFd);
        },
        [master] { master->close(); });
    m_readSource->resume();
}

void PTYSession::handleReadable(int fd)
{
    ssize_t n;
    do {
        n = ::read(fd, m_readBuffer.get(), kReadBufferSize);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        ingestOutput(m_readBuffer.get(), std::size_t(n));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return; // a spurious wake-up: the next event reads
    // Linux reports the end of a pseudo-terminal's output as EIO once the
    // last holder of the slave side has gone: that is end of file.
    if (n == 0 || errno == EIO)
        endOfOutput(std::nullopt);
    else
        endOfOutput(errno);
}

void PTYSession::endOfOutput(std::optional<int> readError)
{
    if (m_readSource)
        m_readSource->cancel();
    const std::string id = uuidString(m_id);
    if (readError)
        CrashReporter::shared().logBreadcrumb("Session read error: " + id + ", errno: " + std::to_string(*readError));
    else
        CrashReporter::shared().logBreadcrumb("Session EOF: " + id);
    // Reaped off this queue: a shell stuck in an uninterruptible sleep must
    // not hold the read queue, which the main thread may wait on.
    if (const pid_t pid = m_childPid.exchange(0); pid > 0)
        ChildReaper::shared().reap(pid);
    const bool disconnected = readError.has_value();
    MainThread::async(weak_from_this(), [disconnected](PTYSession& session) {
        session.setRunning(false);
        if (disconnected)
            session.appendSystemLine(kDisconnectedLine);
    });
}

void PTYSession::ingestOutput(const char* bytes, std::size_t length)
{
    if (m_utf8Decoder.decode(bytes, length, m_decoded))
        m_router.collectAndAppendOutput(m_decoded, *this);
}

void PTYSession::setOutputTap(OutputTap tap)
{
    if (m_readQueue->isCurrent())
        m_outputTap = std::move(tap);
    else
        m_readQueue->sync([&] { m_outputTap = std::move(tap); });
}

bool PTYSession::usesScreenBuffer() const
{
    return m_useScreenBuffer.load(std::memory_order_relaxed);
}
bool PTYSession::hasInlineRegion() const
{
    return false;
}

void PTYSession::feedAltScreen(std::string_view text)
{
    if (m_outputTap)
        m_outputTap(Route::AltScreen, text);
}

void PTYSession::enterScreenBuffer()
{
    m_useScreenBuffer = true;
    if (m_outputTap)
        m_outputTap(Route::EnterAltScreen, {});
}

void PTYSession::screenBufferExitAltScreen()
{
    m_useScreenBuffer = false;
    if (m_outputTap)
        m_outputTap(Route::ExitAltScreen, {});
}

bool PTYSession::processInlineTUIOutput(std::string_view)
{
    return false;
}

void PTYSession::endInlineRegion()
{
    if (m_outputTap)
        m_outputTap(Route::EndInline, {});
}

pid_t PTYSession::foregroundGroup() const
{
    std::lock_guard guard(m_master->lock);
    return m_master->fd >= 0 ? ::tcgetpgrp(m_master->fd) : -1;
}

void PTYSession::setWindowSize(std::uint16_t rows, std::uint16_t cols)
{
    if (rows == m_lastAppliedRows && cols == m_lastAppliedCols)
        return;
    m_lastAppliedRows = rows;
    m_lastAppliedCols = cols;
    {
        std::lock_guard guard(m_master->lock);
        if (m_master->fd < 0)
            return;
        winsize size{};
        size.ws_row = rows;
        size.ws_col = cols;
        ::ioctl(m_master->fd, TIOCSWINSZ, &size);
    }
    if (const pid_t group = foregroundGroup(); group > 0)
        ::kill(-group, SIGWINCH);
    m_currentTermRows = rows;
    m_currentTermCols = cols;
    m_modelRows = rows;
}

bool PTYSession::shellIsForegroundProcess() const
{
    const pid_t pid = m_childPid.load();
    if (pid <= 0)
        return false;
    const pid_t group = foregroundGroup();
    return group > 0 && group == pid;
}

void PTYSession::signalShellGroups(int signal)
{
    const pid_t pid = m_childPid.load();
    if (pid < 1)
        return;
    signalProcessGroups(pid, foregroundGroup(), signal);
}

void PTYSession::cancelReadSource()
{
    if (m_readSource) {
        m_readSource->cancel();
        m_readSource.reset();
    }
}

void PTYSession::cancelPendingFlush()
{
    m_pendingFlushTask.cancel();
    std::lock_guard guard(m_bufferLock);
    m_flushScheduled = false;
    ++m_flushGeneration; // a request on its way to the main thread is void too
}

void PTYSession::terminate()
{
    const pid_t pid = m_childPid.load();
    const pid_t group = pid >= 1 ? foregroundGroup() : -1;
    m_childPid = 0;
    if (pid > 0)
        signalProcessGroups(pid, group, SIGTERM);
    cancelReadSource();
    cancelPendingFlush();
    if (pid < 1) {
        MainThread::async(weak_from_this(), [](PTYSession& session) { session.setRunning(false); });
        return;
    }
    // A second later whatever still runs is killed; reaping never blocks
    // the main thread.
    std::weak_ptr<PTYSession> weak = weak_from_this();
    ChildReaper::shared().reapAfterGrace(pid, group, std::chrono::seconds(1), [weak] {
        MainThread::async(weak, [](PTYSession& session) { session.setRunning(false); });
    });
}

pid_t PTYSession::beginForceKill()
{
    const pid_t pid = m_childPid.load();
    if (pid < 1)
        return 0;
    CrashReporter::shared().logBreadcrumb("Session force killed: " + uuidString(m_id));
    signalShellGroups(SIGKILL);
    cancelReadSource();
    cancelPendingFlush();
    m_childPid = 0;
    MainThread::async(weak_from_this(), [](PTYSession& session) { session.setRunning(false); });
    return pid;
}

void PTYSession::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    emit isRunningChanged();
}

void PTYSession::writeInput(std::string_view text, bool trackTypedLine)
{
    if (m_master->load() < 0)
        return;
    if (trackTypedLine && !text.empty() && !m_hasUserInput) {
        m_hasUserInput = true;
        emit hasUserInputChanged();
    }
    if (text.empty())
        return;
    std::weak_ptr<PTYSession> weak = weak_from_this();
    m_writeQueue->async([bytes = std::string(text), master = m_master, owed = m_owedInput, weak,
                         timeout = m_writeStallTimeout] {
        const WriteResult result = writeText(bytes, *owed, *master, timeout);
        if (result.outcome == WriteResult::Outcome::Failed)
            MainThread::async(weak, [code = result.error](PTYSession& session) { session.reportWriteFailure(code); });
        else if (result.outcome == WriteResult::Outcome::Stalled)
            MainThread::async(weak, [](PTYSession& session) { session.reportInputDropped(); });
    });
}

PTYSession::WriteResult PTYSession::writeAll(std::string_view bytes, PTYMasterFD& master,
                                             std::chrono::milliseconds stallTimeout)
{
    using Outcome = WriteResult::Outcome;
    std::size_t offset = 0;
    bool stalled = false;
    std::chrono::steady_clock::time_point stallStart;
    while (offset < bytes.size()) {
        ssize_t written;
        int error = 0;
        {
            std::lock_guard guard(master.lock);
            if (master.fd < 0)
                return {Outcome::Closed, 0, offset};
            written = ::write(master.fd, bytes.data() + offset, bytes.size() - offset);
            if (written < 0)
                error = errno;
        }
        if (written > 0) {
            offset += std::size_t(written);
            stalled = false;
            continue;
        }
        if (written < 0 && error == EINTR)
            continue;
        if (written < 0 && error != EAGAIN && error != EWOULDBLOCK)
            return {Outcome::Failed, error, offset};
        // The shell is not reading: wait for room, but not for ever. The
        // clock is monotonic, so a change of the wall clock cannot cut the
        // wait short or stretch it.
        const auto now = std::chrono::steady_clock::now();
        if (!stalled) {
            stalled = true;
            stallStart = now;
        } else if (now - stallStart > stallTimeout) {
            return {Outcome::Stalled, 0, offset};
        }
        const int fd = master.load();
        if (fd < 0)
            return {Outcome::Closed, 0, offset};
        pollfd waitForRoom{fd, POLLOUT, 0};
        ::poll(&waitForRoom, 1, 50);
    }
    return {Outcome::Written, 0, offset};
}

PTYSession::WriteResult PTYSession::writeText(std::string_view text, std::string& owed, PTYMasterFD& master,
                                              std::chrono::milliseconds stallTimeout)
{
    std::string joined;
    std::string_view bytes = text;
    if (!owed.empty()) {
        joined = std::move(owed);
        joined.append(text);
        bytes = joined;
    }
    owed.clear();
    WriteResult result = writeAll(bytes, master, stallTimeout);
    if (result.outcome == WriteResult::Outcome::Stalled) {
        // The shell may hold the start of a character: the rest of it goes
        // first next time, so what the shell reads is never a broken character.
        std::size_t end = result.written;
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            ++end;
        owed.assign(bytes.substr(result.written, end - result.written));
    }
    return result;
}

void PTYSession::reportWriteFailure(int error)
{
    setRunning(false);
    appendSystemLine(std::string("\x1b[31m[Write failed: ") + std::strerror(error) + "]\x1b[0m");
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

StyledText PTYSession::renderLine(std::string_view raw, bool renderBackgrounds) const
{
    return ANSIParser::parse(raw, Color::fromHex(m_defaultTextColorHex), AppTheme::terminalBackground(),
                             m_currentFontName, m_currentFontSize, renderBackgrounds);
}

void PTYSession::appendSystemLine(const std::string& raw)
{
    appendCommittedLine(renderLine(raw, true), raw);
}

void PTYSession::appendCommittedLine(StyledText line, std::string raw)
{
    m_lines.push_back(std::move(line));
    m_rawLines.push_back(std::move(raw));
    m_lineIDs.push_back(takeLineID());
    emit linesChanged();
}

} // namespace vantile
