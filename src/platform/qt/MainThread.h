#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace vantile::MainThread {

// Queues a block to run on the main thread after every block queued before
// it, from any thread. Blocks go through one mutex-guarded batch and one
// queued call, so a burst of hand-offs costs one event-loop wake-up. Blocks
// queued after the application object is gone are dropped.
void async(std::function<void()> block);

// The block runs only if the object still exists when its turn comes; it
// never keeps the object alive.
template <typename T, typename Block> void async(std::weak_ptr<T> target, Block&& block)
{
    async([target = std::move(target), block = std::forward<Block>(block)]() mutable {
        if (auto strong = target.lock())
            block(*strong);
    });
}

bool isMainThread();

// True inside a block queued with async when no other block waits behind it:
// work it would leave for a later turn, to follow those blocks, may as well
// run now. Main thread.
bool isLastQueuedBlock();

} // namespace vantile::MainThread
