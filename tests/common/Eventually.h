#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vantile::test {

// Waits for a condition another thread brings about, up to a generous limit,
// in tests without an event loop (those with one use waitUntil).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace vantile::test
