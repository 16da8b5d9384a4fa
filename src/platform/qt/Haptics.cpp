/*
 * Counts feedback requests in one process-wide atomic; relaxed order is enough because the count
 * guards no other data.
 */
#include "platform/qt/Haptics.h"

#include <atomic>

namespace vantile::Haptics {

namespace {
std::atomic<int> g_count{0};
} // namespace

void perform(Pattern)
{
    g_count.fetch_add(1, std::memory_order_relaxed);
}

int performedCount()
{
    return g_count.load(std::memory_order_relaxed);
}

void resetCount()
{
    g_count.store(0, std::memory_order_relaxed);
}

} // namespace vantile::Haptics
