#include "platform/HeapReuse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace vantile;

// A block of a few megabytes comes from the heap, and freeing it leaves the
// heap as large as it was: a flood that needs the memory again finds it
// without faulting fresh pages in. Each test runs in a process of its own,
// so no earlier free has moved glibc's thresholds.
TEST(HeapReuseTest, AFreedBlockOfAFewMegabytesStaysInTheHeap)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the heap is glibc's only without a sanitizer's allocator";
#else
    keepFreedHeapForReuse();
    constexpr std::size_t kBlock = 4 << 20;
    const struct mallinfo2 before = mallinfo2();
    void* block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBlock);
    const struct mallinfo2 held = mallinfo2();
    EXPECT_EQ(held.hblkhd, before.hblkhd) << "the block got a mapping of its own";
    EXPECT_GE(held.arena, before.arena + kBlock);
    std::free(block);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(after.arena, held.arena) << "the freed top of the heap went back to the kernel";
#endif
}
