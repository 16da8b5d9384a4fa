#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace vantile::test {

// A non-blocking pipe closed with the object; `capacity` shrinks its buffer so
// a writer fills it quickly.
struct Pipe {
    int fds[2] = {-1, -1};

    explicit Pipe(int capacity = 0)
    {
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        if (capacity)
            ::fcntl(fds[1], F_SETPIPE_SZ, capacity);
    }
    ~Pipe()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // Closes one end early, as a peer that goes away would.
    void close(int end)
    {
        ::close(fds[end]);
        fds[end] = -1;
    }
};

} // namespace vantile::test
