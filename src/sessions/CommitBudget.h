#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

namespace vantile {

// The main thread's time for committing floods, shared by every session: in
// each frame period the commits may take kFrameBudget; past it, the
// sessions still due commit in the next period, in the order they came due
// and before any that comes due later (round-robin). However many panes
// flood, the main thread so keeps most of each frame for keys and painting;
// what waits stays in its session, in order, and a session whose waiting
// output passes its bound stops reading its shell meanwhile.
class CommitBudget {
public:
    // The process's budget (main thread).
    static CommitBudget& shared();
    static constexpr std::chrono::milliseconds kFramePeriod{16};
    static constexpr std::chrono::milliseconds kFrameBudget{5};

    CommitBudget() = default;
    CommitBudget(const CommitBudget&) = delete;
    CommitBudget& operator=(const CommitBudget&) = delete;

    // Main thread. Runs `commit` now when this period has time left and no
    // one waits, else in a later period. `key` names the committer: one
    // already waiting keeps its place, its commit replaced by this one (a
    // commit takes whatever is due by then).
    void run(const void* key, std::function<void()> commit);
    std::size_t waitingCount() const { return m_waiting.size(); }

    // The committer the user just typed into: for kPreferredFor its commits
    // run at once, whatever the budget (one committer at a time).
    void prefer(const void* key);
    static constexpr std::chrono::milliseconds kPreferredFor{1000};

    // How long a commit took (default: the shared clock's reading around it,
    // which a test's clock leaves at zero).
    using Meter = std::function<std::chrono::steady_clock::duration(const std::function<void()>&)>;
    void setMeter(Meter meter) { m_meter = std::move(meter); }

private:
    struct Waiting {
        const void* key;
        std::function<void()> commit;
    };
    void startPeriodIfDue();
    void serveNextPeriod();
    void serve();
    void timed(const std::function<void()>& commit);

    std::deque<Waiting> m_waiting;
    const void* m_preferred = nullptr;
    std::chrono::steady_clock::time_point m_preferredAt{};
    std::chrono::steady_clock::time_point m_periodStart{};
    std::chrono::steady_clock::duration m_spent{};
    bool m_servePending = false;
    Meter m_meter;
};

} // namespace vantile
