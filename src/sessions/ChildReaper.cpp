/*
 * Callers queue a child under the mutex and wake one detached thread through an eventfd. That
 * thread goes over the entries, kills those whose grace has run out, reaps the ones that are gone,
 * then runs their callbacks with the mutex released. Between passes it sleeps in poll() until a
 * wake, a child's exit or the nearest deadline.
 */
#include "sessions/ChildReaper.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantile {

void signalProcessGroups(pid_t shellPid, pid_t foregroundGroup, int signal)
{
    // The shell's group first: a shell that gets the signal while its job
    // still runs acts on it when the job ends; one that gets it after the
    // job ended may already sit at its next prompt, where a shell such as
    // dash holds a trap until the next command.
    if (shellPid > 0)
        ::kill(-shellPid, signal);
    // Only positive groups pass, as kill() with 0 would signal the caller's own process group. A
    // group equal to shellPid has just had the signal.
    if (foregroundGroup > 0 && foregroundGroup != shellPid)
        ::kill(-foregroundGroup, signal);
}

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto kRetryInterval = std::chrono::milliseconds(50);

int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    // A negative result puts the entry on the kRetryInterval timer instead of a descriptor.
    errno = ENOSYS;
    return -1;
#endif
}

// True when the child is gone: reaped now, or not ours to wait for.
bool tryReap(pid_t pid)
{
    for (;;) {
        const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
        if (result == pid)
            return true;
        if (result == 0)
            return false;
        if (errno == EINTR)
            continue;
        return true; // ECHILD: already reaped, or SIGCHLD is ignored
    }
}

struct Entry {
    pid_t pid = 0;
    pid_t foregroundGroup = 0;
    int pidfd = -1;
    // Set only while a grace period runs; the entry is not reaped until it is cleared.
    std::optional<SteadyClock::time_point> killAt;
    ChildReaper::Callback onReaped;
};

} // namespace

struct ChildReaper::State {
    mutable std::mutex mutex;
    std::vector<Entry> entries;
    int wakeFd = -1;
    std::once_flag started;

    void wake()
    {
        const std::uint64_t one = 1;
        while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    void add(Entry entry)
    {
        // wakeFd exists before the thread starts, and call_once holds other callers back until
        // both are ready, so wake() has its descriptor.
        std::call_once(started, [this] {
            wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            std::thread([this] { run(); }).detach(); // lives as long as the process
        });
        entry.pidfd = openPidfd(entry.pid);
        if (entry.pidfd >= 0)
            ::fcntl(entry.pidfd, F_SETFD, FD_CLOEXEC);
        {
            std::lock_guard lock(mutex);
            entries.push_back(std::move(entry));
        }
        // Comes after the push, so the pass it triggers finds the entry. The eventfd keeps its
        // count, so a wake sent just before poll() still ends that poll at once.
        wake();
    }

    void run()
    {
        pthread_setname_np(pthread_self(), "com.vantile.rea");
        std::vector<pollfd> fds;
        for (;;) {
            std::vector<Callback> done;
            int timeoutMs = -1;
            fds.assign(1, pollfd{wakeFd, POLLIN, 0});
            {
                std::lock_guard lock(mutex);
                const auto now = SteadyClock::now();
                for (auto it = entries.begin(); it != entries.end();) {
                    if (it->killAt && now >= *it->killAt) {
                        // If this call reaps the child, the tryReap() below gets ECHILD, which
                        // also counts as gone, and the entry is removed in the same pass.
                        if (!tryReap(it->pid))
                            signalProcessGroups(it->pid, it->foregroundGroup, SIGKILL);
                        it->killAt.reset();
                    }
                    if (!it->killAt && tryReap(it->pid)) {
                        if (it->pidfd >= 0)
                            ::close(it->pidfd);
                        if (it->onReaped)
                            done.push_back(std::move(it->onReaped));
                        it = entries.erase(it);
                        continue;
                    }
                    // -1 means no timeout of its own, since the pidfd will report the exit. The
                    // shortest non-negative wait wins: entries asking for -1, 50 and 20 ms give a
                    // 20 ms poll.
                    auto wait = it->pidfd >= 0 ? std::chrono::milliseconds(-1) : kRetryInterval;
                    // Rounded up, so that 0.4 ms left sleeps 1 ms instead of spinning on a zero
                    // timeout until the deadline.
                    if (it->killAt)
                        wait = std::chrono::ceil<std::chrono::milliseconds>(*it->killAt - now);
                    if (wait.count() >= 0 && (timeoutMs < 0 || wait.count() < timeoutMs))
                        timeoutMs = static_cast<int>(wait.count());
                    // A child in its grace period is left out: if it exited early its pidfd would
                    // stay readable, and poll() would return at once over and over until the
                    // deadline.
                    if (it->pidfd >= 0 && !it->killAt)
                        fds.push_back(pollfd{it->pidfd, POLLIN, 0});
                    ++it;
                }
            }
            // The mutex is free here, so a callback may itself call reap() or pendingCount().
            for (auto& callback : done)
                callback();
            // The callbacks took time, so the timeout worked out above may be stale; go over the
            // entries again before sleeping.
            if (!done.empty())
                continue;
            if (::poll(fds.data(), fds.size(), timeoutMs) > 0 && fds[0].revents) {
                std::uint64_t value;
                // One read sets the counter back to zero, however many wakes had added up.
                [[maybe_unused]] auto n = ::read(wakeFd, &value, sizeof value);
            }
        }
    }
};

ChildReaper::ChildReaper()
    : m_state(std::make_shared<State>())
{
}

ChildReaper::~ChildReaper() = default;

ChildReaper& ChildReaper::shared()
{
    static ChildReaper* instance = new ChildReaper; // its thread outlives static destruction
    return *instance;
}

void ChildReaper::reap(pid_t pid, Callback onReaped)
{
    // waitpid() and kill() give 0 and negative ids a meaning beyond one child, so they stop here
    // and the callback is not run.
    if (pid <= 0)
        return;
    m_state->add(Entry{pid, 0, -1, std::nullopt, std::move(onReaped)});
}

void ChildReaper::reapAfterGrace(pid_t pid, pid_t foregroundGroup, std::chrono::milliseconds grace, Callback onReaped)
{
    if (pid <= 0)
        return;
    m_state->add(Entry{pid, foregroundGroup, -1, SteadyClock::now() + grace, std::move(onReaped)});
}

std::size_t ChildReaper::pendingCount() const
{
    // An entry leaves the list before its callback runs, so the count can reach zero while
    // onReaped is still to come.
    std::lock_guard lock(m_state->mutex);
    return m_state->entries.size();
}

} // namespace vantile
