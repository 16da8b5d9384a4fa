#pragma once

// What the plain benchmark programs that drive real sessions share.

#include "platform/qt/MainThread.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <fstream>
#include <functional>
#include <vector>

namespace vantile::bench {

inline double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Turns the event loop, sleeping in it, until the condition holds or the
// limit passes. Every hand-off and timer wakes it; the wake timer only
// bounds the wait for a condition set on another thread.
inline bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
                     std::chrono::milliseconds wakeEvery = std::chrono::milliseconds(1))
{
    QTimer wake;
    wake.start(wakeEvery);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Returns once every block queued for the main thread so far has run.
inline void drainMainThread()
{
    bool reached = false;
    MainThread::async([&reached] { reached = true; });
    runUntil([&] { return reached; }, std::chrono::seconds(10));
}

inline std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

// Points every per-user folder (settings, caches, the shells' staged
// start-up files) into a private temporary folder for the program's life,
// so that no benchmark touches the user's own. Made before QCoreApplication.
class ScopedUserFolders {
public:
    ScopedUserFolders()
    {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            qputenv(name, (m_folder.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
};

} // namespace vantile::bench
