#include "platform/qt/Clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace vantile {

struct TaskHandle::State {
    std::function<void()> block;
    bool pending = true;
    // A repeating task's next one-shot step, cancelled with it.
    std::unique_ptr<TaskHandle> next;
};

TaskHandle::TaskHandle(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

TaskHandle::~TaskHandle()
{
    cancel();
}

TaskHandle::TaskHandle(TaskHandle&& other) noexcept
    : m_state(std::move(other.m_state))
{
}

TaskHandle& TaskHandle::operator=(TaskHandle&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void TaskHandle::cancel()
{
    if (!m_state)
        return;
    m_state->pending = false;
    m_state->block = nullptr;
    // Moved out first: cancelling the step may release the last owner of m_state.
    auto next = std::move(m_state->next);
    m_state.reset();
    if (next)
        next->cancel();
}

bool TaskHandle::isPending() const
{
    return m_state && m_state->pending;
}

void TaskHandle::detach()
{
    m_state.reset();
}

namespace {
SystemClock gSystemClock;
std::atomic<Clock*> gSharedClock{nullptr};
} // namespace

Clock& Clock::shared()
{
    Clock* clock = gSharedClock.load(std::memory_order_acquire);
    return clock ? *clock : gSystemClock;
}

void Clock::setShared(Clock* clock)
{
    gSharedClock.store(clock, std::memory_order_release);
}

std::shared_ptr<TaskHandle::State> Clock::makeState(std::function<void()> block)
{
    auto state = std::make_shared<TaskHandle::State>();
    state->block = std::move(block);
    return state;
}

void Clock::fire(const std::shared_ptr<TaskHandle::State>& state)
{
    if (!state->pending)
        return;
    state->pending = false;
    // Moved out first: the block may drop the last handle to this task.
    auto block = std::move(state->block);
    state->block = nullptr;
    if (block)
        block();
}

TaskHandle Clock::scheduleRepeating(Duration interval, std::function<void()> block)
{
    auto state = makeState(std::move(block));
    armRepeat(state, std::max<Duration>(interval, std::chrono::milliseconds(1)));
    return TaskHandle(std::move(state));
}

void Clock::armRepeat(const std::shared_ptr<TaskHandle::State>& state, Duration interval)
{
    // The step holds the task weakly: only the caller's handle keeps it going.
    std::weak_ptr<TaskHandle::State> weak = state;
    auto step = schedule(interval, [this, weak, interval] {
        auto task = weak.lock();
        if (!task || !task->pending || !task->block)
            return;
        // Armed before the block runs, so a stop from inside the block also
        // cancels the next step; the block is copied as it may stop the task.
        armRepeat(task, interval);
        auto block = task->block;
        block();
    });
    state->next = std::make_unique<TaskHandle>(std::move(step));
}

Clock::TimePoint SystemClock::now() const
{
    return std::chrono::steady_clock::now();
}

TaskHandle SystemClock::schedule(Duration delay, std::function<void()> block)
{
    auto state = makeState(std::move(block));
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
    // The timer shares the task so a detached one still runs; cancelling drops
    // the block at once and leaves the timer to fire as a no-op.
    QTimer::singleShot(static_cast<int>(std::max<long long>(0, ms)), QCoreApplication::instance(),
                       [state] { fire(state); });
    return TaskHandle(std::move(state));
}

ManualClock::ManualClock()
    : m_now(TimePoint{} + std::chrono::hours(1))
{
}

TaskHandle ManualClock::schedule(Duration delay, std::function<void()> block)
{
    auto state = makeState(std::move(block));
    m_tasks.emplace(std::make_pair(m_now + std::max(delay, Duration::zero()), m_sequence++), state);
    return TaskHandle(state);
}

void ManualClock::advance(Duration by)
{
    const TimePoint target = m_now + by;
    while (!m_tasks.empty() && m_tasks.begin()->first.first <= target) {
        auto node = m_tasks.extract(m_tasks.begin());
        m_now = node.key().first;
        fire(node.mapped());
    }
    m_now = target;
}

std::size_t ManualClock::pendingCount() const
{
    std::size_t count = 0;
    for (auto& [key, state] : m_tasks)
        count += state->pending ? 1 : 0;
    return count;
}

} // namespace vantile
