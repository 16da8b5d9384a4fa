#include "sessions/MemoryPressureHandler.h"

#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/MemoryPressureSource.h"
#include "platform/qt/NotificationCenter.h"

namespace vantile {

MemoryPressureHandler& MemoryPressureHandler::shared()
{
    // Never destroyed: the source's watcher thread would be joined during
    // static teardown, after the application object has gone.
    static MemoryPressureHandler* handler = new MemoryPressureHandler;
    return *handler;
}

MemoryPressureHandler::MemoryPressureHandler()
    : m_logger("com.vantile", "MemoryPressure")
{
}

MemoryPressureHandler::~MemoryPressureHandler() = default;

void MemoryPressureHandler::setup(Listening listening)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_source = std::make_unique<MemoryPressureSource>();
    // The source delivers on the main thread; the handler outlives it.
    QObject::connect(m_source.get(), &MemoryPressureSource::pressure, m_source.get(),
                     [this](MemoryPressureSource::Level) { handlePressure(); });
    if (listening == Listening::System)
        m_source->start();
    m_logger.info("MemoryPressureHandler initialized");
}

void MemoryPressureHandler::handlePressure()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_logger.error("Memory pressure received");
    m_temporaryMaxLinesReduction = kTemporaryMaxLines;
    NotificationCenter::shared().post(QString::fromLatin1(kNotificationName));
    // Every event starts the window again: a burst keeps the cap until
    // kReliefDelay after its last event. Assigning cancels the pending reset.
    m_resetTask = Clock::shared().schedule(kReliefDelay, [this] {
        m_resetTask.detach();
        m_temporaryMaxLinesReduction.reset();
        m_logger.info("Memory pressure relief: maxLines reset");
    });
}

} // namespace vantile
