#pragma once

#include <cstddef>
#include <functional>

// Work that may run on any thread, a few blocks at a time (rendering a
// pane's whole scrollback after a font change, say). Our own threads rather
// than Qt's pool: every hand-off goes through a standard mutex, which the
// thread sanitizer sees, and the layer below Qt can use it.
namespace vantile::BackgroundQueue {

// Runs the block on one of the background threads, started on first use.
void async(std::function<void()> block);

// Waits until every block submitted so far has finished (tests and tools).
void waitUntilIdle();

// How many threads run blocks.
std::size_t threadCount();

} // namespace vantile::BackgroundQueue
