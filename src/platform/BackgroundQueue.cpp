/*
 * Runs submitted blocks on a small pool that gains threads as work arrives. async queues a block,
 * work() takes blocks in the order they came and runs them unlocked, and waitUntilIdle sleeps on a
 * second condition until the queue is empty and no block runs. One mutex guards the queue, the
 * counters and the stop flag.
 */
#include "platform/BackgroundQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

namespace vantile::BackgroundQueue {

namespace {

class Pool {
public:
    // hardware_concurrency() may give 0 when the count is unknown; the clamp makes that 2, and 16
    // becomes 4.
    Pool()
        : m_size(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4))
    {
    }

    // At exit the blocks not started are dropped; running ones finish.
    ~Pool()
    {
        {
            // Set under the mutex so that a worker about to sleep cannot miss the wake-up, and so
            // that async adds no thread once joining begins.
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_blocks.clear();
        }
        m_wake.notify_all();
        for (auto& thread : m_threads)
            thread.join();
    }

    void async(std::function<void()> block)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_blocks.push_back(std::move(block));
            // Idle threads may not have woken for earlier blocks yet: one
            // more thread whenever blocks wait beyond the idle ones.
            if (m_threads.size() < m_size && m_blocks.size() > m_idle)
                m_threads.emplace_back([this] { work(); });
        }
        m_wake.notify_one();
    }

    // Not to be called from inside a block: that block still counts in m_running, so the wait
    // could not end.
    void waitUntilIdle()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_blocks.empty() && m_running == 0; });
    }

    std::size_t size() const { return m_size; }

private:
    void work()
    {
        ::pthread_setname_np(::pthread_self(), "vantile.bg");
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_stopping || !m_blocks.empty(); });
            --m_idle;
            if (m_stopping)
                return;
            std::function<void()> block = std::move(m_blocks.front());
            m_blocks.pop_front();
            ++m_running;
            // Unlocked while the block runs, so other workers can take blocks and the block itself
            // may call async.
            lock.unlock();
            block();
            block = nullptr; // captures go before the queue counts the block done
            lock.lock();
            --m_running;
            if (m_blocks.empty() && m_running == 0)
                m_done.notify_all();
        }
    }

    const std::size_t m_size;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::function<void()>> m_blocks;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    std::size_t m_running = 0;
    bool m_stopping = false;
};

Pool& pool()
{
    static Pool instance;
    return instance;
}

} // namespace

void async(std::function<void()> block)
{
    pool().async(std::move(block));
}

void waitUntilIdle()
{
    pool().waitUntilIdle();
}

std::size_t threadCount()
{
    return pool().size();
}

} // namespace vantile::BackgroundQueue
