#include "platform/qt/MainThread.h"

#include "platform/BackgroundQueue.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <deque>
#include <mutex>

namespace vantile {

namespace {

class MainQueue : public QObject {
    Q_OBJECT
public:
    void post(std::function<void()> block)
    {
        // The wake is posted under the lock: a thread that finds it owed must
        // be able to rely on it being on its way, not on a thread that may be
        // descheduled between setting the flag and posting the event.
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(std::move(block));
        if (!m_wakeScheduled) {
            m_wakeScheduled = true;
            QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
        }
    }

private slots:
    void drain()
    {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(m_mutex);
            batch.swap(m_blocks);
            m_wakeScheduled = false;
        }
        // Blocks queued while these run schedule a new drain and so keep
        // their place after this batch.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            m_behind = batch.size() - i - 1;
            m_draining = true;
            batch[i]();
        }
        m_draining = false;
    }

public:
    bool isLastQueuedBlock()
    {
        if (!m_draining || m_behind > 0)
            return false;
        std::lock_guard lock(m_mutex);
        return m_blocks.empty();
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_blocks;
    bool m_wakeScheduled = false;
    // Main thread: a batch is running, with this many blocks after the one
    // running now.
    bool m_draining = false;
    std::size_t m_behind = 0;
};

MainQueue* mainQueue()
{
    static std::mutex creation;
    static MainQueue* queue = nullptr;
    std::lock_guard lock(creation);
    auto* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    if (!queue) {
        queue = new MainQueue;
        // Made on whichever thread asked first; it must live on the main one.
        queue->moveToThread(app->thread());
        // Forgotten (not deleted: another thread may still hold it) when the
        // application goes, so late blocks are dropped instead of queued to a dead loop.
        QObject::connect(app, &QObject::destroyed, [] {
            std::lock_guard relock(creation);
            queue = nullptr;
        });
    }
    return queue;
}

// Made on the main thread as the application starts, so that the queue does
// not depend on a reading thread's first hand-off to exist (and be moved).
// Background blocks hand their results to the main thread: they finish
// before the application goes, not while its event loop is being torn down.
void makeMainQueueEarly()
{
    mainQueue();
    qAddPostRoutine(&BackgroundQueue::waitUntilIdle);
}
Q_COREAPP_STARTUP_FUNCTION(makeMainQueueEarly)

} // namespace

namespace MainThread {

void async(std::function<void()> block)
{
    if (auto* queue = mainQueue())
        queue->post(std::move(block));
}

bool isLastQueuedBlock()
{
    auto* queue = mainQueue();
    return queue && isMainThread() && queue->isLastQueuedBlock();
}

bool isMainThread()
{
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace MainThread

} // namespace vantile

#include "MainThread.moc"
