#pragma once

// What the plain benchmark programs that drive real sessions share.

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>

namespace vantile::bench {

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

} // namespace vantile::bench
