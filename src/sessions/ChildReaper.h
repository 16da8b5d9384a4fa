#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <sys/types.h>

namespace vantile {

// Reaps shells without blocking the thread that lets them go. One thread
// waits for every pending child through a process descriptor (pidfd), so it
// sleeps until a child exits; where pidfds are missing it retries waitpid
// with WNOHANG at short intervals while children are pending. The program
// never waits on -1 and never installs a SIGCHLD handler: each pid is reaped
// by whoever started it.
class ChildReaper {
public:
    using Callback = std::function<void()>;

    static ChildReaper& shared();

    // Reaps `pid` once it exits; `onReaped` then runs on the reaper's thread.
    void reap(pid_t pid, Callback onReaped = {});

    // Gives `pid` until `grace` has passed; if it is still running then, the
    // process groups `foregroundGroup` (when > 0 and not `pid`) and `pid` get
    // SIGKILL. Reaped either way, then `onReaped` runs on the reaper's thread.
    void reapAfterGrace(pid_t pid, pid_t foregroundGroup, std::chrono::milliseconds grace, Callback onReaped);

    // Children still waited for (tests).
    std::size_t pendingCount() const;

    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

private:
    ChildReaper();
    ~ChildReaper();
    struct State;
    std::shared_ptr<State> m_state;
};

// Sends a signal to the foreground group (when > 0 and not the shell's own)
// and then to the shell's group.
void signalProcessGroups(pid_t shellPid, pid_t foregroundGroup, int signal);

} // namespace vantile
