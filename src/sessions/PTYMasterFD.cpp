/*
 * Closes the descriptor under its lock, then stores -1 so that a repeated call does nothing.
 */
#include "sessions/PTYMasterFD.h"

#include <unistd.h>

namespace vantile {

void PTYMasterFD::close()
{
    std::lock_guard guard(lock);
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace vantile
