#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace vantile {

// A pending main-thread task. Move-only: the task is cancelled when its handle
// is destroyed or assigned a new task, so "a new change cancels the pending
// save" is just `m_saveTask = clock.schedule(...)`. A cancelled task's block is
// dropped at once (its captures are released).
class TaskHandle {
public:
    struct State;

    TaskHandle() = default;
    explicit TaskHandle(std::shared_ptr<State> state);
    ~TaskHandle();
    TaskHandle(TaskHandle&& other) noexcept;
    TaskHandle& operator=(TaskHandle&& other) noexcept;
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;

    void cancel();
    // True while the task waits to run; false once it ran or was cancelled.
    bool isPending() const;
    // Lets the task run even after this handle is gone.
    void detach();

private:
    std::shared_ptr<State> m_state;
};

// Time and delayed main-thread tasks. The program runs on the system clock;
// tests install a ManualClock and advance it instead of sleeping.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;
    using WallTimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // The date and time of day (dates of records, "now" of a default).
    virtual WallTimePoint wallNow() const { return std::chrono::system_clock::now(); }
    // Runs the block on the main thread once the delay has passed, unless
    // cancelled first. Call on the main thread.
    [[nodiscard]] virtual TaskHandle schedule(Duration delay, std::function<void()> block) = 0;
    // Runs the block every interval (glow pulse, animated dots, cursor blink)
    // until the handle is cancelled, reassigned or destroyed, also from inside
    // the block. The handle owns the task: detach() stops it. Intervals below
    // a millisecond count as one, so a test clock's advance() always ends.
    [[nodiscard]] TaskHandle scheduleRepeating(Duration interval, std::function<void()> block);

    // The clock in force: the system clock unless a test installed another.
    static Clock& shared();
    static void setShared(Clock* clock); // null restores the system clock

protected:
    static std::shared_ptr<TaskHandle::State> makeState(std::function<void()> block);
    // Runs the state's block if it is still pending; marks it done.
    static void fire(const std::shared_ptr<TaskHandle::State>& state);

private:
    void armRepeat(const std::shared_ptr<TaskHandle::State>& state, Duration interval);
};

class SystemClock final : public Clock {
public:
    TimePoint now() const override;
    TaskHandle schedule(Duration delay, std::function<void()> block) override;
};

// A clock that moves only when told. Tasks run in order of due time (then of
// scheduling) inside advance(), on the calling thread.
class ManualClock final : public Clock {
public:
    ManualClock();
    TimePoint now() const override { return m_now; }
    // Starts at 2024-01-01 00:00:00 UTC and moves with advance().
    WallTimePoint wallNow() const override
    {
        return m_wallOrigin + std::chrono::duration_cast<WallTimePoint::duration>(m_now - m_origin);
    }
    void setWallTime(WallTimePoint time)
    {
        m_wallOrigin = time;
        m_origin = m_now;
    }
    TaskHandle schedule(Duration delay, std::function<void()> block) override;

    // Moves time forward, running each task that falls due on the way at its
    // own due time; tasks scheduled by those tasks run too if due in time.
    void advance(Duration by);
    std::size_t pendingCount() const;

private:
    TimePoint m_now;
    TimePoint m_origin = m_now;
    WallTimePoint m_wallOrigin = WallTimePoint(std::chrono::seconds(1704067200));
    std::uint64_t m_sequence = 0;
    std::multimap<std::pair<TimePoint, std::uint64_t>, std::shared_ptr<TaskHandle::State>> m_tasks;
};

// Installs a clock for the life of the object (tests); scopes nest.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock)
        : m_previous(&Clock::shared())
    {
        Clock::setShared(&clock);
    }
    ~ScopedClock() { Clock::setShared(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

} // namespace vantile
