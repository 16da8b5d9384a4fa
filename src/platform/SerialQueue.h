#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vantile {

class SerialQueue;

// Watches one descriptor for input on behalf of a serial queue: while resumed,
// the queue runs the event handler each time the descriptor is readable (or
// hung up), between its other blocks. Level-triggered, so a handler that reads
// once per event is called again while data remains.
class ReadSource {
public:
    ~ReadSource();
    ReadSource(const ReadSource&) = delete;
    ReadSource& operator=(const ReadSource&) = delete;

    // Starts delivery; sources are created suspended.
    void resume();
    // Stops delivery from any thread. No event runs after the handler call
    // that may be under way, and the cancel handler runs once on the queue
    // after it. Cancelling twice does nothing more.
    void cancel();
    bool isCancelled() const;
    int descriptor() const { return m_fd; }

private:
    friend class SerialQueue;
    struct Shared;
    ReadSource(std::shared_ptr<Shared> shared, int fd);

    std::shared_ptr<Shared> m_shared;
    int m_fd;
};

// A labelled serial queue: one thread runs its blocks one at a time in the
// order they were submitted, and the events of its read sources between them.
// The thread is named after the label (cut to the 15 characters Linux keeps).
class SerialQueue {
public:
    using Block = std::function<void()>;

    explicit SerialQueue(std::string label);
    // Runs the blocks already submitted, then stops the thread. When the last
    // owner lets go from inside one of its own blocks, the thread finishes the
    // remaining blocks on its own and exits. Read sources stop delivering.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;

    void async(Block block);

    // Runs the block at once on the calling thread, as one of the queue's
    // own, when the queue has nothing queued and runs nothing; returns false
    // (block not run) otherwise. Saves the wake-up of the queue's thread for
    // a small piece of work that would have run alone anyway (the echo of a
    // key). Meanwhile the queue starts nothing else, and isCurrent() and
    // current() answer for the caller as on the queue's thread.
    bool runHereIfIdle(const Block& block);

    // Runs the block on the queue after every earlier block and waits for it.
    // Refused (returns false, block not run) when called from the queue's own
    // thread, which would wait for itself forever.
    bool sync(const Block& block);

    // A suspended source on `fd`; the handlers run on this queue. The source
    // does not own the descriptor: closing it is the cancel handler's job.
    std::shared_ptr<ReadSource> makeReadSource(int fd, Block eventHandler, Block cancelHandler);

    // True when the caller runs on this queue's thread, or runs one of its
    // blocks by runHereIfIdle.
    bool isCurrent() const;

    // The queue whose block is running on the calling thread, or null.
    static SerialQueue* current();

    struct State; // shared with the thread and the read sources

private:
    std::shared_ptr<State> m_state;
};

} // namespace vantile
