#pragma once

#include "platform/BackgroundQueue.h"
#include "platform/qt/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantile::test {

// Turns the event loop until the condition holds or the limit passes; for
// waits on other threads and real shells, never for timing assertions.
inline bool waitUntil(const std::function<bool()>& condition, int limitMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Counts the events of one type that reach an object, before it handles them.
class EventCounter : public QObject {
public:
    EventCounter(QObject* target, QEvent::Type type)
        : m_type(type)
    {
        target->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

// What the main thread has queued, posted from other threads too, runs now.
inline void handOffs()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Lets time pass on the main thread: what is queued, then the test clock's
// tasks due by then, then what they queued.
inline void settle(ManualClock& clock, Clock::Duration time = Clock::Duration::zero())
{
    handOffs();
    clock.advance(time);
    handOffs();
}

// Lets a session finish what is under way: hand-offs, the read queue's work,
// flush delays (`step` of clock time a round) and the alternate screen's
// batches, then renders what a shown pane still lacks.
template <typename Session>
void settleSession(ManualClock& clock, Session& session, Clock::Duration step = std::chrono::seconds(1), int rounds = 8)
{
    for (int round = 0; round < rounds; ++round) {
        handOffs();
        clock.advance(step);
        BackgroundQueue::waitUntilIdle();
        QCoreApplication::processEvents();
        session.shell().readQueue().sync([] {});
        QCoreApplication::processEvents();
        if (!session.outputRoad().isFlushScheduled() && !session.altScreen().isAltScreenPublicationPending())
            break;
    }
    session.outputRoad().reparseIfNeeded();
    QCoreApplication::processEvents();
}

// Waits on a real shell while the test clock moves along, since its output
// reaches the session through tasks on that clock.
inline bool waitMovingClock(ManualClock& clock, const std::function<bool()>& condition, int limitMs = 10000)
{
    return waitUntil(
        [&] {
            clock.advance(std::chrono::milliseconds(10));
            return condition();
        },
        limitMs);
}

// Points XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and XDG_STATE_HOME at a
// private folder for the life of the object, so tests never touch the user's files.
class ScopedXdgHome {
public:
    ScopedXdgHome()
    {
        for (const char* name : kNames) {
            const char* old = std::getenv(name);
            m_saved.push_back(old ? std::optional<std::string>(old) : std::nullopt);
            const QString path = m_dir.path() + "/" + QString::fromLatin1(name);
            qputenv(name, path.toUtf8());
        }
    }
    ~ScopedXdgHome()
    {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (m_saved[i])
                qputenv(kNames[i], QByteArray::fromStdString(*m_saved[i]));
            else
                qunsetenv(kNames[i]);
        }
    }
    QString path() const { return m_dir.path(); }
    QString configHome() const { return m_dir.path() + "/XDG_CONFIG_HOME"; }

private:
    static constexpr const char* kNames[] = {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"};
    QTemporaryDir m_dir;
    std::vector<std::optional<std::string>> m_saved;
};

// HOME and the XDG folders pointed at a private folder for the life of the
// object, so a real shell reads none of the user's start-up files.
class ScopedHome {
public:
    ScopedHome()
        : m_hadHome(qEnvironmentVariableIsSet("HOME"))
        , m_savedHome(qgetenv("HOME"))
    {
        QDir().mkpath(home());
        qputenv("HOME", home().toUtf8());
    }
    ~ScopedHome()
    {
        if (m_hadHome)
            qputenv("HOME", m_savedHome);
        else
            qunsetenv("HOME");
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;
    QString home() const { return m_xdg.path() + "/home"; }
    const ScopedXdgHome& xdg() const { return m_xdg; }

private:
    ScopedXdgHome m_xdg;
    bool m_hadHome;
    QByteArray m_savedHome;
};

// A link another user put in a shared folder (sticky and writable by all,
// as /tmp) at `root`/tmp/`name`, leading to `victim`, a file of the user's.
// Empty when this user cannot give a link away (only root can).
inline QString plantForeignLink(const QString& root, const QString& name, const QString& victim)
{
    const QString folder = root + QStringLiteral("/tmp");
    const QString link = folder + QLatin1Char('/') + name;
    const QByteArray linkName = QFile::encodeName(link);
    if (::geteuid() != 0 || !QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 01777) != 0
        || ::symlink(QFile::encodeName(victim).constData(), linkName.constData()) != 0
        || ::lchown(linkName.constData(), 65534, 65534) != 0)
        return {};
    return link;
}

} // namespace vantile::test
