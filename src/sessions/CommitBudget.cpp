/*
 * Runs a commit at once while the current period has budget left and the queue is empty, and
 * otherwise queues it by key for a one-shot timer that serves the next period. Both paths go
 * through timed(), which charges the commit's duration to the period.
 */
#include "sessions/CommitBudget.h"

#include "platform/ThreadCheck.h"
#include "platform/qt/Clock.h"
#include "platform/qt/MainThread.h"

#include <algorithm>

namespace vantile {

CommitBudget& CommitBudget::shared()
{
    static CommitBudget* budget = new CommitBudget; // outlives the main loop's last task
    return *budget;
}

void CommitBudget::run(const void* key, std::function<void()> commit)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    startPeriodIfDue();
    if (key == m_preferred && Clock::shared().now() < m_preferredAt + kPreferredFor) {
        // This commit stands in for the one the key had queued. Its time is still charged, so the
        // others may have to wait longer.
        std::erase_if(m_waiting, [key](const Waiting& w) { return w.key == key; });
        timed(commit);
        return;
    }
    // The budget is checked before a commit, not during it: with 4 ms spent, a 3 ms commit still
    // runs and leaves 7, and the next one queues.
    if (!m_waiting.empty() || m_spent >= kFrameBudget) {
        const auto queued = std::find_if(m_waiting.begin(), m_waiting.end(),
                                         [key](const Waiting& w) { return w.key == key; });
        if (queued != m_waiting.end())
            queued->commit = std::move(commit); // the newer request, in the older one's place
        else
            m_waiting.push_back({key, std::move(commit)});
        serveNextPeriod();
        return;
    }
    timed(commit);
}

void CommitBudget::prefer(const void* key)
{
    m_preferred = key;
    m_preferredAt = Clock::shared().now();
}

void CommitBudget::startPeriodIfDue()
{
    const Clock::TimePoint now = Clock::shared().now();
    if (now < m_periodStart + kFramePeriod)
        return;
    // Periods start at the first request after the last one ran out, not on a fixed grid.
    m_periodStart = now;
    m_spent = {};
}

void CommitBudget::serveNextPeriod()
{
    if (m_servePending)
        return;
    m_servePending = true;
    // For a period begun 10 ms ago the wait is 6 ms; one already over gives zero, not a negative
    // delay.
    const Clock::Duration wait = std::max<Clock::Duration>(Clock::Duration::zero(),
                                                           m_periodStart + kFramePeriod - Clock::shared().now());
    Clock::shared().schedule(wait, [this] { serve(); }).detach();
}

void CommitBudget::serve()
{
    m_servePending = false;
    startPeriodIfDue();
    // At least one commit a period, so that one above the budget still goes.
    bool first = true;
    while (!m_waiting.empty() && (first || m_spent < kFrameBudget)) {
        first = false;
        // Taken off the queue before it runs, so a commit that calls run() can change the queue.
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        timed(next.commit);
    }
    if (!m_waiting.empty())
        serveNextPeriod();
}

void CommitBudget::timed(const std::function<void()>& commit)
{
    if (m_meter) {
        m_spent += m_meter(commit);
        return;
    }
    // On the shared clock: a test's clock stands still while commits run.
    const Clock::TimePoint start = Clock::shared().now();
    commit();
    m_spent += Clock::shared().now() - start;
}

} // namespace vantile
