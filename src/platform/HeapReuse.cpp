#include "platform/HeapReuse.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vantile {

void keepFreedHeapForReuse()
{
#if defined(__GLIBC__)
    // Either setting turns glibc's own adjustment of both off, so both are
    // given.
    constexpr int kTrimThreshold = 32 << 20;
    constexpr int kMappedBlockThreshold = 8 << 20;
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    mallopt(M_MMAP_THRESHOLD, kMappedBlockThreshold);
#endif
}

} // namespace vantile
