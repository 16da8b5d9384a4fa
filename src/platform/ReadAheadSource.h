#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace vantile {

class SerialQueue;

// A read source that reads ahead: a thread of its own drains the descriptor
// into a bounded buffer while the serial queue works on the bytes handed to it
// before. A pseudo-terminal gives at most a few KiB a read and refills only
// once it has been read, so a queue that reads and then works leaves the
// writer waiting all the while it works; reading on meanwhile keeps the
// writer going at the pace a bare reader gets.
//
// The bytes reach the queue in order, at most `maxBatch` a hand-off, with the
// queue's other blocks free to run between two hand-offs. A small read that
// finds the queue idle is handed on from the reading thread itself, as one of
// the queue's blocks (see SerialQueue::runHereIfIdle): an echo reaches the
// screen a thread wake-up sooner. Once the descriptor
// reports the end (end of file or an error other than EINTR and EAGAIN) and
// every byte before it has been handed on, the end handler runs once, on the
// queue. When `maxAhead` bytes wait, the thread stops reading until the queue
// has taken some: a flood is held back in the descriptor, as by a reader that
// is busy.
class ReadAheadSource {
public:
    struct Options {
        std::size_t maxBatch = 65536;
        std::size_t maxAhead = 131072;
    };
    using DataHandler = std::function<void(const char* bytes, std::size_t length)>;
    // 0 at end of file, else the read's errno.
    using EndHandler = std::function<void(int error)>;
    using CancelHandler = std::function<void()>;

    // Starts reading `fd` at once. The source does not own the descriptor:
    // closing it is the cancel handler's job, which runs on the queue once
    // the reading thread has stopped (so the descriptor is never closed
    // under a read).
    static std::shared_ptr<ReadAheadSource> start(SerialQueue& queue, int fd, Options options, DataHandler onData,
                                                  EndHandler onEnd, CancelHandler onCancel);

    // Stops delivery from any thread: no handler call starts after this
    // returns (one under way on the queue may finish). The cancel handler
    // runs once on the queue. Cancelling twice does nothing more. A source
    // that has delivered its end is done: its cancel handler has run right
    // after the end handler, and cancelling it does nothing.
    void cancel();

    // Holds delivery back from any thread: no batch is handed on after this
    // returns (one under way may finish), and once `maxAhead` bytes wait the
    // thread stops reading, so the writer waits in the descriptor. resume()
    // hands on what waits, in order. Whoever consumes the handed-on bytes
    // more slowly than they come (another thread) bounds its backlog so.
    void pause();
    void resume();
    bool isPaused() const;
    // Whether bytes wait to be handed on after those being handed on now,
    // read already or readable from the descriptor (any thread): a handler
    // learns that more output follows at once.
    bool hasPendingBytes() const;

    ~ReadAheadSource();
    ReadAheadSource(const ReadAheadSource&) = delete;
    ReadAheadSource& operator=(const ReadAheadSource&) = delete;

    struct State; // shared by the reading thread and the queue's blocks

private:
    explicit ReadAheadSource(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

} // namespace vantile
