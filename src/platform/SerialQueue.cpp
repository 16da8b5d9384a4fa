#include "platform/SerialQueue.h"

#include "platform/Log.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace vantile {

namespace {
thread_local SerialQueue* tCurrentQueue = nullptr;
}

struct SerialQueue::State {
    std::string label;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Block> blocks;
    bool stopping = false;
    std::thread thread;

    static void run(std::shared_ptr<State> state, SerialQueue* owner)
    {
        const std::string name = state->label.substr(0, 15);
        pthread_setname_np(pthread_self(), name.c_str());
        tCurrentQueue = owner;
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->wake.wait(lock, [&] { return state->stopping || !state->blocks.empty(); });
            if (state->blocks.empty())
                break; // stopping and drained
            Block block = std::move(state->blocks.front());
            state->blocks.pop_front();
            lock.unlock();
            block();
            block = nullptr; // release captures before taking the lock again
            lock.lock();
        }
        tCurrentQueue = nullptr;
    }
};

SerialQueue::SerialQueue(std::string label)
    : m_state(std::make_shared<State>())
{
    m_state->label = std::move(label);
    m_state->thread = std::thread(&State::run, m_state, this);
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->wake.notify_one();
    if (m_state->thread.get_id() == std::this_thread::get_id()) {
        // Destroyed by one of our own blocks: the thread holds the state and
        // drains what is left without touching this object again.
        tCurrentQueue = nullptr;
        m_state->thread.detach();
    } else {
        m_state->thread.join();
    }
}

const std::string& SerialQueue::label() const
{
    return m_state->label;
}

void SerialQueue::async(Block block)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->blocks.push_back(std::move(block));
    }
    m_state->wake.notify_one();
}

bool SerialQueue::sync(const Block& block)
{
    if (isCurrent()) {
        static const Logger log("com.vantile", "SerialQueue");
        log.error("sync refused: called on its own queue " + m_state->label);
        return false;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    async([&] {
        block();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
    return true;
}

bool SerialQueue::isCurrent() const
{
    return m_state->thread.get_id() == std::this_thread::get_id();
}

SerialQueue* SerialQueue::current()
{
    return tCurrentQueue;
}

} // namespace vantile
