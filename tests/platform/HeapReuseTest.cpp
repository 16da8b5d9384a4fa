#include "platform/HeapReuse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace vantile;

namespace {
// Stored where the compiler must keep it, so that no allocation is left out.
void* volatile allocated = nullptr;
} // namespace

// A block of a few megabytes comes from the heap, and freeing it leaves the
// heap as large as it was: a flood that needs the memory again finds it
// without faulting fresh pages in. Each test runs in a process of its own,
// so no earlier free has moved glibc's thresholds.
TEST(HeapReuseTest, AFreedBlockOfAFewMegabytesStaysInTheHeap)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the C library is not glibc";
#else
    // A sanitizer's allocator stands in for glibc's, which then sees nothing.
    const std::size_t inUse = mallinfo2().uordblks;
    allocated = std::malloc(1000);
    const bool glibcAllocates = mallinfo2().uordblks > inUse;
    std::free(allocated);
    if (!glibcAllocates)
        GTEST_SKIP() << "the heap is a sanitizer's, not glibc's";
    keepFreedHeapForReuse();
    constexpr std::size_t kBlock = 4 << 20;
    const struct mallinfo2 before = mallinfo2();
    allocated = std::malloc(kBlock);
    ASSERT_NE(allocated, nullptr);
    std::memset(allocated, 1, kBlock);
    const struct mallinfo2 held = mallinfo2();
    EXPECT_EQ(held.hblkhd, before.hblkhd) << "the block got a mapping of its own";
    EXPECT_GE(held.arena, before.arena + kBlock);
    std::free(allocated);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.arena, held.arena) << "the freed top of the heap went back to the kernel";
#endif
}
