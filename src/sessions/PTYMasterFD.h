#pragma once

#include <mutex>

namespace vantile {

// Owner of a session's master descriptor. Every use of the descriptor in a
// call that must not race with its closing (window size, foreground group,
// each write) happens under `lock`, so the number is never closed, and never
// reused by another open, while such a call is under way.
class PTYMasterFD {
public:
    PTYMasterFD() = default;
    ~PTYMasterFD() { close(); }
    PTYMasterFD(const PTYMasterFD&) = delete;
    PTYMasterFD& operator=(const PTYMasterFD&) = delete;

    std::mutex lock;
    int fd = -1; // only read or changed under `lock`

    // Closes the descriptor at most once.
    void close();
    int load()
    {
        std::lock_guard guard(lock);
        return fd;
    }
};

} // namespace vantile
