#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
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

} // namespace vantile::test
