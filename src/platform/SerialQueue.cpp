#include "platform/SerialQueue.h"

#include "platform/Log.h"

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vantile {

namespace {
thread_local SerialQueue* tCurrentQueue = nullptr;
}

// What a read source shares with its queue's thread.
struct ReadSource::Shared {
    int fd = -1;
    SerialQueue::Block eventHandler;
    SerialQueue::Block cancelHandler;
    bool resumed = false; // guarded by the queue's mutex
    bool cancelled = false; // guarded by the queue's mutex
    std::weak_ptr<SerialQueue::State> queue;
};

struct SerialQueue::State {
    std::string label;
    std::mutex mutex;
    std::deque<Block> blocks;
    std::vector<std::shared_ptr<ReadSource::Shared>> sources;
    bool stopping = false;
    bool busy = false; // the thread runs a block or a source's handler
    bool lent = false; // another thread runs a block by runHereIfIdle
    bool waitingForLoan = false; // the thread waits for the loan to end
    int wakeFd = -1;
    std::thread thread;

    ~State()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    void wake()
    {
        const std::uint64_t one = 1;
        while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    void drainWake()
    {
        std::uint64_t value;
        while (::read(wakeFd, &value, sizeof value) < 0 && errno == EINTR) {
        }
    }

    static void run(const std::shared_ptr<State>& state, SerialQueue* owner)
    {
        const std::string name = state->label.substr(0, 15);
        pthread_setname_np(pthread_self(), name.c_str());
        tCurrentQueue = owner;
        std::vector<pollfd> fds;
        std::vector<std::shared_ptr<ReadSource::Shared>> watched;
        for (;;) {
            Block block;
            {
                std::unique_lock lock(state->mutex);
                if (state->lent) {
                    // Nothing starts until the borrower is done; it wakes us.
                    state->waitingForLoan = true;
                    fds.assign(1, pollfd{state->wakeFd, POLLIN, 0});
                    watched.clear();
                } else if (!state->blocks.empty()) {
                    block = std::move(state->blocks.front());
                    state->blocks.pop_front();
                    state->busy = true;
                } else if (state->stopping) {
                    break;
                } else {
                    fds.assign(1, pollfd{state->wakeFd, POLLIN, 0});
                    watched.clear();
                    for (auto& source : state->sources)
                        if (source->resumed && !source->cancelled) {
                            fds.push_back(pollfd{source->fd, POLLIN, 0});
                            watched.push_back(source);
                        }
                }
            }
            if (block) {
                block();
                block = nullptr; // its captures go before the queue looks idle
                std::lock_guard lock(state->mutex);
                state->busy = false;
                continue;
            }
            const int ready = ::poll(fds.data(), fds.size(), -1);
            if (ready < 0)
                continue; // EINTR: look again
            if (fds[0].revents)
                state->drainWake();
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                bool live;
                {
                    std::lock_guard lock(state->mutex);
                    // A handler earlier in this round may have cancelled the
                    // source; one lent meanwhile holds it back (level-
                    // triggered, it comes again).
                    live = !watched[i - 1]->cancelled && !state->lent;
                    state->busy = live;
                }
                if (live) {
                    watched[i - 1]->eventHandler();
                    std::lock_guard lock(state->mutex);
                    state->busy = false;
                }
            }
            watched.clear();
        }
        tCurrentQueue = nullptr;
    }
};

SerialQueue::SerialQueue(std::string label)
    : m_state(std::make_shared<State>())
{
    m_state->label = std::move(label);
    m_state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_state->thread = std::thread(&State::run, m_state, this);
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
        for (auto& source : m_state->sources)
            source->resumed = false;
    }
    m_state->wake();
    if (m_state->thread.get_id() == std::this_thread::get_id() || tCurrentQueue == this) {
        // Destroyed by one of our own blocks (or a lent one, whose thread
        // the queue's waits for): the thread holds the state and drains what
        // is left without touching this object again.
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
    m_state->wake();
}

bool SerialQueue::runHereIfIdle(const Block& block)
{
    // The state is held here: the block may let go of the queue itself.
    const std::shared_ptr<State> state = m_state;
    {
        std::lock_guard lock(state->mutex);
        if (state->busy || state->lent || state->stopping || !state->blocks.empty() || isCurrent())
            return false;
        state->lent = true;
    }
    SerialQueue* const outer = tCurrentQueue;
    tCurrentQueue = this;
    block();
    tCurrentQueue = outer;
    bool wake;
    {
        std::lock_guard lock(state->mutex);
        state->lent = false;
        wake = state->waitingForLoan;
        state->waitingForLoan = false;
    }
    if (wake)
        state->wake();
    return true;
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

std::shared_ptr<ReadSource> SerialQueue::makeReadSource(int fd, Block eventHandler, Block cancelHandler)
{
    auto shared = std::make_shared<ReadSource::Shared>();
    shared->fd = fd;
    shared->eventHandler = std::move(eventHandler);
    shared->cancelHandler = std::move(cancelHandler);
    shared->queue = m_state;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->sources.push_back(shared);
    }
    return std::shared_ptr<ReadSource>(new ReadSource(std::move(shared), fd));
}

bool SerialQueue::isCurrent() const
{
    return tCurrentQueue == this || m_state->thread.get_id() == std::this_thread::get_id();
}

SerialQueue* SerialQueue::current()
{
    return tCurrentQueue;
}

ReadSource::ReadSource(std::shared_ptr<Shared> shared, int fd)
    : m_shared(std::move(shared))
    , m_fd(fd)
{
}

ReadSource::~ReadSource() = default;

void ReadSource::resume()
{
    auto queue = m_shared->queue.lock();
    if (!queue)
        return;
    {
        std::lock_guard lock(queue->mutex);
        if (m_shared->cancelled)
            return;
        m_shared->resumed = true;
    }
    queue->wake();
}

void ReadSource::cancel()
{
    auto queue = m_shared->queue.lock();
    if (!queue) {
        // The queue is gone: nothing can race with us, run the handler here.
        if (!m_shared->cancelled) {
            m_shared->cancelled = true;
            if (auto handler = std::move(m_shared->cancelHandler))
                handler();
        }
        return;
    }
    {
        std::lock_guard lock(queue->mutex);
        if (m_shared->cancelled)
            return;
        m_shared->cancelled = true;
        m_shared->resumed = false;
        std::erase(queue->sources, m_shared);
        // Queued, so it runs after the event handler that may be under way.
        auto shared = m_shared;
        queue->blocks.push_back([shared] {
            auto handler = std::move(shared->cancelHandler);
            shared->eventHandler = nullptr; // drop its captures now
            if (handler)
                handler();
        });
    }
    queue->wake();
}

bool ReadSource::isCancelled() const
{
    auto queue = m_shared->queue.lock();
    if (!queue)
        return true;
    std::lock_guard lock(queue->mutex);
    return m_shared->cancelled;
}

} // namespace vantile
