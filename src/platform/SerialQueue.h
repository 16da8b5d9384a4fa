#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vantile {

// A labelled serial queue: one thread runs its blocks one at a time in the
// order they were submitted. The thread is named after the label (cut to the
// 15 characters Linux keeps).
class SerialQueue {
public:
    using Block = std::function<void()>;

    explicit SerialQueue(std::string label);
    // Runs the blocks already submitted, then stops the thread. When the last
    // owner lets go from inside one of its own blocks, the thread finishes the
    // remaining blocks on its own and exits.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;

    void async(Block block);

    // Runs the block on the queue after every earlier block and waits for it.
    // Refused (returns false, block not run) when called from the queue's own
    // thread, which would wait for itself forever.
    bool sync(const Block& block);

    // True when the caller runs on this queue's thread.
    bool isCurrent() const;

    // The queue whose block is running on the calling thread, or null.
    static SerialQueue* current();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace vantile
