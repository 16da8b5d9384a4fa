#include "platform/ReadAheadSource.h"

#include "platform/SerialQueue.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace vantile {

struct ReadAheadSource::State : std::enable_shared_from_this<State> {
    SerialQueue* queue = nullptr; // outlives the source until it is cancelled
    int fd = -1;
    int wakeFd = -1; // stops the reading thread's poll
    Options options;
    DataHandler onData;
    EndHandler onEnd;
    CancelHandler onCancel;
    std::thread reader;

    std::mutex mutex;
    std::condition_variable room; // the queue took bytes, or the source was cancelled
    // Read, not yet handed on: bytes [pendingFrom, size()). A batch handed on
    // from a backlog moves the start instead of the rest of the bytes, which
    // a flood would otherwise move several times over.
    std::string pending;
    std::size_t pendingFrom = 0;
    std::size_t pendingSize() const { return pending.size() - pendingFrom; }
    bool ended = false; // the descriptor reported its end after `pending`
    int error = 0;
    bool deliveryQueued = false;
    bool endDelivered = false;
    bool cancelled = false;
    bool paused = false;

    std::string delivering; // the queue's

    ~State()
    {
        if (reader.joinable())
            reader.detach(); // never cancelled: the thread ends with the descriptor
        if (wakeFd >= 0)
            ::close(wakeFd);
    }

    // Queues a hand-off unless one is on its way (mutex held).
    void queueDelivery()
    {
        if (deliveryQueued || cancelled || paused || (pendingSize() == 0 && !ended))
            return;
        deliveryQueued = true;
        queue->async([self = shared_from_this()] { self->deliver(); });
    }

    void read()
    {
        const int flags = ::fcntl(fd, F_GETFL);
        // A blocking descriptor is read once a wake-up, as it may block on a
        // second read.
        const bool readUntilBlocked = flags >= 0 && (flags & O_NONBLOCK);
        std::string buffer(options.maxBatch, '\0');
        for (;;) {
            std::size_t space;
            {
                std::unique_lock lock(mutex);
                room.wait(lock, [&] { return cancelled || pendingSize() < options.maxAhead; });
                if (cancelled)
                    return;
                space = std::min(options.maxBatch, options.maxAhead - pendingSize());
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue; // EINTR
            if (fds[1].revents)
                return; // only cancel() writes it
            if (!fds[0].revents)
                continue;
            std::size_t length = 0;
            bool end = false;
            int readError = 0;
            while (length < space) {
                const ssize_t n = ::read(fd, buffer.data() + length, space - length);
                if (n > 0) {
                    length += std::size_t(n);
                    if (!readUntilBlocked)
                        break;
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                    break; // drained, or a spurious wake-up
                end = true;
                readError = n < 0 ? errno : 0;
                break;
            }
            std::unique_lock lock(mutex);
            if (cancelled)
                return;
            if (pendingFrom > 0 && pendingFrom >= pending.size() / 2) {
                pending.erase(0, pendingFrom);
                pendingFrom = 0;
            }
            pending.append(buffer.data(), length);
            if (end) {
                ended = true;
                error = readError;
            } else if (deliverHereIfIdle(lock)) {
                continue;
            }
            queueDelivery();
            if (end)
                return;
        }
    }

    // A little output (an echo, a prompt) reaching an idle queue is handed
    // on from this thread, as the queue would, sparing the wake-up of the
    // queue's thread; more waits for the queue, so this thread reads on
    // meanwhile. Takes the lock held and gives it back held unless it
    // delivered.
    bool deliverHereIfIdle(std::unique_lock<std::mutex>& lock)
    {
        constexpr std::size_t kHandedOnHere = 1024;
        if (deliveryQueued || paused || pendingSize() == 0 || pendingSize() > kHandedOnHere)
            return false;
        deliveryQueued = true; // no hand-off is queued meanwhile
        lock.unlock();
        if (queue->runHereIfIdle([this] { deliver(); }))
            return true;
        lock.lock();
        deliveryQueued = false;
        return false;
    }

    // On the queue, once cancelled: the thread is gone before the cancel
    // handler lets the descriptor go.
    void stop()
    {
        if (reader.joinable())
            reader.join();
        onData = nullptr; // their captures go now
        onEnd = nullptr;
        if (auto handler = std::move(onCancel))
            handler();
    }

    // On the queue: one batch, or the end once every byte is handed on.
    void deliver()
    {
        bool finish = false;
        {
            std::lock_guard lock(mutex);
            if (cancelled || paused) {
                deliveryQueued = false;
                return;
            }
            if (pendingSize() <= options.maxBatch) {
                if (pendingFrom == 0) {
                    delivering.clear();
                    delivering.swap(pending);
                } else {
                    delivering.assign(pending, pendingFrom);
                    pending.clear();
                }
                pendingFrom = 0;
            } else {
                delivering.assign(pending, pendingFrom, options.maxBatch);
                pendingFrom += options.maxBatch;
            }
            if (delivering.empty()) {
                deliveryQueued = false;
                finish = ended && !endDelivered;
                endDelivered = endDelivered || finish;
            }
        }
        room.notify_one();
        if (finish) {
            onEnd(error);
            // Nothing follows the end: the source lets the descriptor go, as
            // a cancel would, unless the end handler cancelled already.
            {
                std::lock_guard lock(mutex);
                if (cancelled)
                    return;
                cancelled = true;
            }
            stop();
            return;
        }
        if (delivering.empty())
            return;
        onData(delivering.data(), delivering.size());
        std::lock_guard lock(mutex);
        // The next batch goes behind the blocks queued meanwhile.
        deliveryQueued = false;
        queueDelivery();
    }
};

std::shared_ptr<ReadAheadSource> ReadAheadSource::start(SerialQueue& queue, int fd, Options options, DataHandler onData,
                                                        EndHandler onEnd, CancelHandler onCancel)
{
    auto state = std::make_shared<State>();
    state->queue = &queue;
    state->fd = fd;
    state->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    state->options = options;
    state->options.maxBatch = std::max<std::size_t>(state->options.maxBatch, 1);
    state->options.maxAhead = std::max(state->options.maxAhead, state->options.maxBatch);
    state->onData = std::move(onData);
    state->onEnd = std::move(onEnd);
    state->onCancel = std::move(onCancel);
    state->reader = std::thread([state] {
        pthread_setname_np(pthread_self(), "vantile.readahd");
        state->read();
    });
    return std::shared_ptr<ReadAheadSource>(new ReadAheadSource(std::move(state)));
}

ReadAheadSource::ReadAheadSource(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

ReadAheadSource::~ReadAheadSource()
{
    cancel();
}

void ReadAheadSource::pause()
{
    std::lock_guard lock(m_state->mutex);
    m_state->paused = true;
}

void ReadAheadSource::resume()
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->paused)
        return;
    m_state->paused = false;
    m_state->queueDelivery();
}

bool ReadAheadSource::isPaused() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->paused;
}

bool ReadAheadSource::hasPendingBytes() const
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->cancelled)
        return false;
    if (m_state->pendingSize() > 0)
        return true;
    // Bytes the descriptor holds that the thread has not read yet follow as
    // surely: a flood is often caught between two reads. The descriptor is
    // let go only after a cancel, which waits for this lock.
    pollfd fd{m_state->fd, POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == POLLIN;
}

void ReadAheadSource::cancel()
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
    }
    m_state->room.notify_all();
    const std::uint64_t one = 1;
    while (::write(m_state->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // The descriptor is let go only once the thread no longer reads it.
    m_state->queue->async([state = m_state] { state->stop(); });
}

} // namespace vantile
