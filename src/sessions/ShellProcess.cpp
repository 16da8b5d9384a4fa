#include "sessions/ShellProcess.h"

#include "platform/Log.h"
#include "platform/ReadAheadSource.h"
#include "platform/SerialQueue.h"
#include "platform/TextUtil.h"
#include "platform/ThreadCheck.h"
#include "sessions/ChildReaper.h"
#include "sessions/ShellIntegration.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <locale.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace vantile {

namespace {

const Logger& log()
{
    static const Logger logger("com.vantile", "ShellProcess");
    return logger;
}

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

// Everything the child needs, made before fork so the child only calls
// async-signal-safe functions.
struct ExecImage {
    std::vector<std::string> strings;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::optional<std::size_t> pwdEntry; // in envp

    explicit ExecImage(const ShellProcess::SpawnPlan& plan)
    {
        strings.reserve(plan.arguments.size() + plan.environment.size());
        for (const auto& argument : plan.arguments)
            strings.push_back(argument);
        for (const auto& [name, value] : plan.environment)
            strings.push_back(std::string(name).append("=").append(value));
        for (std::size_t i = 0; i < strings.size(); ++i)
            (i < plan.arguments.size() ? argv : envp).push_back(strings[i].data());
        if (const auto pwd = plan.environment.find("PWD"); pwd != plan.environment.end())
            pwdEntry = std::size_t(std::distance(plan.environment.begin(), pwd));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
    }

    // In the child: no allocation, only pointers moved.
    void dropPWD()
    {
        if (!pwdEntry)
            return;
        const std::size_t last = envp.size() - 2; // before the terminating null
        envp[*pwdEntry] = envp[last];
        envp[last] = nullptr;
    }
};

[[noreturn]] void execShell(const char* path, const char* directory, ExecImage& image)
{
    if (directory && ::chdir(directory) != 0) {
        // A missing directory leaves the shell where the program runs, which
        // PWD does not name: the shell works out where it is.
        image.dropPWD();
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
    ::sigprocmask(SIG_SETMASK, &none, nullptr); // NOLINT(concurrency-mt-unsafe): the child has one thread
    // No descriptor of ours (other sessions' masters above all) may reach the shell.
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3U, ~0U, 0U) != 0)
#endif
    {
        for (int fd = 3, limit = int(::sysconf(_SC_OPEN_MAX)); fd < limit && fd < 65536; ++fd)
            ::close(fd);
    }
    ::execve(path, image.argv.data(), image.envp.data());
    ::_exit(127);
}

// fcntl's flag update for one descriptor; false (errno kept) when refused.
bool addFlags(int fd, int getCommand, int setCommand, int flags)
{
    const int current = ::fcntl(fd, getCommand);
    return current >= 0 && ::fcntl(fd, setCommand, current | flags) == 0;
}

} // namespace

const std::string& ShellProcess::shellLocale()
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

ShellProcess::SpawnPlan ShellProcess::makeSpawnPlan(const std::string& shellPath,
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
    plan.directory = workingDirectory.value_or(homeDirectory());
    // PWD names the directory the shell starts in, not ours: a shell keeps a
    // PWD that leads to its directory, symbolic links and all, and otherwise
    // works out the physical path, which zsh does by stepping up the tree with
    // chdir("..") and back while it starts. Only an absolute path may be a PWD.
    if (plan.directory.starts_with('/'))
        environment["PWD"] = plan.directory;
    else
        environment.erase("PWD");
    plan.environment = std::move(environment);
    return plan;
}

ShellProcess::ShellProcess(std::string readQueueLabel, std::string writeQueueLabel)
    : m_readQueueLabel(std::move(readQueueLabel))
    , m_writeQueueLabel(std::move(writeQueueLabel))
{
}

ShellProcess::~ShellProcess()
{
    if (const pid_t pid = m_pid.exchange(0); pid > 0) {
        signalProcessGroups(pid, foregroundGroup(), SIGKILL);
        ChildReaper::shared().reap(pid);
    }
    if (m_readSource)
        m_readSource->cancel(); // its cancel handler closes the descriptor on the read queue
    else
        m_master->close();
    // The queues drain and stop as members go, read queue first.
}

SerialQueue& ShellProcess::readQueue()
{
    std::call_once(m_readQueueOnce, [this] { m_readQueue = std::make_unique<SerialQueue>(m_readQueueLabel); });
    return *m_readQueue;
}

SerialQueue& ShellProcess::writeQueue()
{
    std::call_once(m_writeQueueOnce, [this] { m_writeQueue = std::make_unique<SerialQueue>(m_writeQueueLabel); });
    return *m_writeQueue;
}

bool ShellProcess::isOnReadQueue() const
{
    const SerialQueue* current = SerialQueue::current();
    return current && current == m_readQueue.get();
}

std::optional<int> ShellProcess::spawn(const std::string& shellPath, const SpawnPlan& plan, std::uint16_t rows,
                                       std::uint16_t cols, OutputHandler onOutput, EndHandler onEnd)
{
    ExecImage image(plan);
    winsize size{};
    size.ws_row = rows;
    size.ws_col = cols;
    int masterFd = -1;
    const pid_t pid = ::forkpty(&masterFd, nullptr, nullptr, &size);
    if (pid == 0)
        execShell(shellPath.c_str(), plan.directory.c_str(), image);
    if (pid < 0 || masterFd < 0) {
        const int error = pid < 0 ? errno : EBADF;
        log().error("forkpty failed for " + shellPath + ": " + systemErrorText(error));
        if (masterFd >= 0)
            ::close(masterFd);
        return error;
    }

    // Close-on-exec at once: shells spawned later must not inherit this
    // master. Both flags matter (a blocking master would stall the read
    // queue), so a refusal is logged; the session still runs.
    if (!addFlags(masterFd, F_GETFD, F_SETFD, FD_CLOEXEC))
        log().error(std::string("cannot make the master close-on-exec: ") + systemErrorText(errno));
    if (!addFlags(masterFd, F_GETFL, F_SETFL, O_NONBLOCK))
        log().error(std::string("cannot make the master non-blocking: ") + systemErrorText(errno));
    m_pid = pid;
    startReading(masterFd, std::move(onOutput), std::move(onEnd));
    return std::nullopt;
}

void ShellProcess::startReading(int fd, OutputHandler onOutput, EndHandler onEnd)
{
    {
        std::lock_guard guard(m_master->lock);
        m_master->fd = fd;
    }
    m_onOutput = std::move(onOutput);
    m_onEnd = std::move(onEnd);

    // Read ahead on a thread of its own: a pseudo-terminal refills only once
    // read, so reading while the queue decodes and routes the bytes before
    // keeps the shell writing. At most kMaxReadPerWakeup is handed on at a
    // time, so one flooding shell cannot hold the queue.
    std::shared_ptr<PTYMasterFD> master = m_master;
    std::lock_guard guard(m_readSourceLock);
    m_readSource = ReadAheadSource::start(
        readQueue(), fd, ReadAheadSource::Options{.maxBatch = kMaxReadPerWakeup, .maxAhead = kMaxReadAhead},
        [this](const char* bytes, std::size_t length) {
            VANTILE_ASSERT_THREAD(isOnReadQueue());
            if (m_onOutput)
                m_onOutput(bytes, length);
        },
        [this](int error) { handleEnd(error); }, [master] { master->close(); });
}

bool ShellProcess::hasOutputWaiting() const
{
    std::lock_guard guard(m_readSourceLock);
    return m_readSource && m_readSource->hasPendingBytes();
}

void ShellProcess::pauseReading()
{
    std::lock_guard guard(m_readSourceLock);
    if (m_readSource)
        m_readSource->pause();
}

void ShellProcess::resumeReading()
{
    std::lock_guard guard(m_readSourceLock);
    if (m_readSource)
        m_readSource->resume();
}

bool ShellProcess::isReadingPaused() const
{
    std::lock_guard guard(m_readSourceLock);
    return m_readSource && m_readSource->isPaused();
}

void ShellProcess::handleEnd(int error)
{
    VANTILE_ASSERT_THREAD(isOnReadQueue());
    // Linux reports the end of a pseudo-terminal's output as EIO once the
    // last holder of the slave side has gone: that is end of file. The
    // source closes the descriptor once this returns.
    const std::optional<int> readError = error == 0 || error == EIO ? std::nullopt : std::optional<int>(error);
    // Reaped off this queue: a shell stuck in an uninterruptible sleep must
    // not hold the read queue, which the main thread may wait on.
    if (const pid_t pid = m_pid.exchange(0); pid > 0)
        ChildReaper::shared().reap(pid);
    if (m_onEnd)
        m_onEnd(readError);
}

pid_t ShellProcess::foregroundGroup() const
{
    std::lock_guard guard(m_master->lock);
    return m_master->fd >= 0 ? ::tcgetpgrp(m_master->fd) : -1;
}

bool ShellProcess::shellIsForegroundProcess() const
{
    const pid_t pid = m_pid.load();
    if (pid <= 0)
        return false;
    const pid_t group = foregroundGroup();
    return group > 0 && group == pid;
}

ShellProcess::WindowSizeResult ShellProcess::setWindowSize(std::uint16_t rows, std::uint16_t cols)
{
    {
        std::lock_guard guard(m_master->lock);
        if (m_master->fd < 0)
            return WindowSizeResult::NoDescriptor;
        winsize size{};
        size.ws_row = rows;
        size.ws_col = cols;
        if (::ioctl(m_master->fd, TIOCSWINSZ, &size) != 0) {
            log().error(std::string("cannot set the window size: ") + systemErrorText(errno));
            return WindowSizeResult::Refused;
        }
    }
    if (const pid_t group = foregroundGroup(); group > 0)
        ::kill(-group, SIGWINCH);
    return WindowSizeResult::Applied;
}

void ShellProcess::write(std::string bytes, std::function<void(const WriteResult&)> onResult)
{
    std::unique_lock guard(m_writes->lock);
    if (m_writes->queued == 0 && m_writes->owed.empty()) {
        // Whatever the descriptor takes at once; no wait for room here.
        std::size_t offset = 0;
        int error = 0;
        {
            std::lock_guard master(m_master->lock);
            if (m_master->fd < 0)
                error = EBADF;
            while (m_master->fd >= 0 && offset < bytes.size()) {
                const ssize_t written = ::write(m_master->fd, bytes.data() + offset, bytes.size() - offset);
                if (written > 0)
                    offset += std::size_t(written);
                else if (written < 0 && errno == EINTR)
                    continue;
                else {
                    error = written < 0 && errno != EAGAIN && errno != EWOULDBLOCK ? errno : 0;
                    break;
                }
            }
        }
        const bool closed = error == EBADF && offset == 0;
        if (offset == bytes.size() || closed || error != 0) {
            guard.unlock();
            if (onResult) {
                using Outcome = WriteResult::Outcome;
                onResult(closed ? WriteResult{Outcome::Closed, 0, 0}
                                : error != 0 ? WriteResult{Outcome::Failed, error, offset}
                                             : WriteResult{Outcome::Written, 0, offset});
            }
            return;
        }
        // The descriptor is full: the rest waits for room on the queue (a
        // partial write never splits what the shell reads in a way the
        // queue's own writes would not).
        bytes.erase(0, offset);
    }
    // Queued while still locked: no write from another thread slips in
    // between the part written and the rest.
    enqueueWrite(std::move(bytes), false, std::move(onResult));
}

void ShellProcess::writeRaw(std::string bytes, std::function<void(const WriteResult&)> onResult)
{
    std::lock_guard guard(m_writes->lock);
    enqueueWrite(std::move(bytes), true, std::move(onResult));
}

void ShellProcess::enqueueWrite(std::string bytes, bool raw, std::function<void(const WriteResult&)> onResult)
{
    ++m_writes->queued;
    writeQueue().async([bytes = std::move(bytes), raw, master = m_master, writes = m_writes,
                        timeout = m_writeStallTimeout, onResult = std::move(onResult)] {
        WriteResult result;
        if (raw) {
            std::string joined = std::exchange(writes->owed, std::string());
            joined.append(bytes);
            result = writeAll(joined, *master, timeout);
        } else {
            result = writeText(bytes, writes->owed, *master, timeout);
        }
        {
            std::lock_guard guard(writes->lock);
            --writes->queued;
        }
        if (onResult)
            onResult(result);
    });
}

void ShellProcess::stopReading()
{
    // Cancelled, never reset: the read queue may be reading the pointer at
    // this moment, at the end of output of a shell that was just killed.
    if (m_readSource)
        m_readSource->cancel();
}

void ShellProcess::signalShellGroups(int signal)
{
    const pid_t pid = m_pid.load();
    if (pid < 1)
        return;
    signalProcessGroups(pid, foregroundGroup(), signal);
}

bool ShellProcess::terminate(std::function<void()> onGone)
{
    const pid_t pid = m_pid.load();
    const pid_t group = pid >= 1 ? foregroundGroup() : -1;
    m_pid = 0;
    if (pid > 0)
        signalProcessGroups(pid, group, SIGTERM);
    stopReading();
    if (pid < 1)
        return false;
    // A second later whatever still runs is killed; reaping never blocks
    // the caller.
    ChildReaper::shared().reapAfterGrace(pid, group, std::chrono::seconds(1), std::move(onGone));
    return true;
}

pid_t ShellProcess::beginForceKill()
{
    const pid_t pid = m_pid.load();
    if (pid < 1)
        return 0;
    signalShellGroups(SIGKILL);
    stopReading();
    m_pid = 0;
    return pid;
}

ShellProcess::WriteResult ShellProcess::writeAll(std::string_view bytes, PTYMasterFD& master,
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

ShellProcess::WriteResult ShellProcess::writeText(std::string_view text, std::string& owed, PTYMasterFD& master,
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

bool ShellProcess::isEchoDisabled() const
{
    std::lock_guard guard(m_master->lock);
    if (m_master->fd < 0)
        return false;
    termios attributes{};
    if (tcgetattr(m_master->fd, &attributes) != 0)
        return false;
    // A line editor (readline, zle) turns echo off too, and echoes itself
    // in raw mode; a password prompt reads whole lines without echo.
    return (attributes.c_lflag & ECHO) == 0 && (attributes.c_lflag & ICANON) != 0;
}

} // namespace vantile
