#include "platform/qt/NotificationCenter.h"

#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"

namespace vantile {

NotificationCenter& NotificationCenter::shared()
{
    // Never destroyed: observers may disconnect from it during static teardown.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

void NotificationCenter::post(const QString& name)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    emit posted(name);
}

QMetaObject::Connection NotificationCenter::addObserver(const QString& name, const QObject* context,
                                                        std::function<void()> handler)
{
    // Direct: delivery is part of post(), whatever thread the context lives on.
    return connect(
        this, &NotificationCenter::posted, context,
        [name, handler = std::move(handler)](const QString& postedName) {
            if (postedName == name)
                handler();
        },
        Qt::DirectConnection);
}

} // namespace vantile
