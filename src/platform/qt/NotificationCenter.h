#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace vantile {

// The process-wide notification centre: a name posted on the main thread
// reaches every observer of that name before post() returns, in the order
// they were added. Observers go away with their context object.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& shared();

    // Main thread only.
    void post(const QString& name);

    // Calls `handler` for every post of `name` while `context` lives.
    QMetaObject::Connection addObserver(const QString& name, const QObject* context, std::function<void()> handler);

signals:
    void posted(const QString& name);

private:
    NotificationCenter() = default;
};

} // namespace vantile
