#include "sessions/CommitBudget.h"

#include "platform/ThreadCheck.h"
#include "platform/qt/Clock.h"
#include "platform/qt/MainThread.h"

#include <algorithm>

namespace vantile {

CommitBudget& CommitBudget::shared()
{
    static CommitBudget budget;
    return budget;
}

void CommitBudget::run(const void* key, std::function<void()> commit)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    openTurn();
    if (!m_waiting.empty() || m_spent >= kTurnBudget) {
        const auto queued =
            std::find_if(m_waiting.begin(), m_waiting.end(), [key](const Waiting& w) { return w.key == key; });
        if (queued != m_waiting.end())
            queued->commit = std::move(commit); // the newer request, in the older one's place
        else
            m_waiting.push_back({key, std::move(commit)});
        return;
    }
    timed(commit);
}

void CommitBudget::openTurn()
{
    if (m_turnOpen)
        return;
    // A turn ends when the event loop comes round again: keys, painting and
    // the other hand-offs queued meanwhile go first.
    m_turnOpen = true;
    m_spent = {};
    MainThread::async([this] { nextTurn(); });
}

void CommitBudget::nextTurn()
{
    m_turnOpen = false;
    if (m_waiting.empty())
        return;
    openTurn();
    // At least one commit a turn, so that a commit above the budget still
    // goes.
    do {
        Waiting next = std::move(m_waiting.front());
        m_waiting.pop_front();
        timed(next.commit);
    } while (!m_waiting.empty() && m_spent < kTurnBudget);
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
