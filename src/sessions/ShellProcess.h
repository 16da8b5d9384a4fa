#pragma once

#include "sessions/PTYMasterFD.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vantile {

class ReadAheadSource;
class SerialQueue;

// One shell on a pseudo-terminal, as the operating system sees it: the spawn,
// the master descriptor and its read source, the write queue, the window
// size, signals and reaping. It knows nothing of what the output means: each
// read is handed on as bytes, on the read queue. An inert process (never
// spawned) starts no thread and opens no descriptor; its queues are made the
// first time someone asks for them.
class ShellProcess {
public:
    // The shell's environment and arguments, as the spawn builds them.
    struct SpawnPlan {
        std::map<std::string, std::string> environment;
        std::vector<std::string> arguments;
        std::string directory;
    };
    static SpawnPlan makeSpawnPlan(const std::string& shellPath, const std::optional<std::string>& workingDirectory,
                                   std::map<std::string, std::string> environment);
    // "en_US.UTF-8" when that locale is installed, else "C.UTF-8".
    static const std::string& shellLocale();

    struct WriteResult {
        enum class Outcome { Written, Closed, Stalled, Failed };
        Outcome outcome = Outcome::Written;
        int error = 0; // errno of a failed write
        std::size_t written = 0; // bytes the shell took
    };
    // Writes every byte unless the descriptor closes, a write fails, or no
    // byte is accepted for longer than `stallTimeout` (monotonic time).
    static WriteResult writeAll(std::string_view bytes, PTYMasterFD& master, std::chrono::milliseconds stallTimeout);
    // writeAll for one text of a stream: `owed` holds the rest of a character
    // whose start the shell took before a text was given up; it goes first.
    static WriteResult writeText(std::string_view text, std::string& owed, PTYMasterFD& master,
                                 std::chrono::milliseconds stallTimeout);
    static constexpr std::chrono::seconds kWriteStallTimeout{10};
    // The size of one chunk of output, as the replay tool feeds it.
    static constexpr std::size_t kReadBufferSize = 16384;
    // The most one hand-off gives the read queue before its other blocks may
    // run: a pseudo-terminal gives a few KiB a read, and handing each on
    // alone costs more than the work.
    static constexpr std::size_t kMaxReadPerWakeup = 65536;
    // What is read ahead of the queue at most, while it works on earlier
    // bytes; beyond it the shell waits, as for a reader that is busy.
    static constexpr std::size_t kMaxReadAhead = 2 * kMaxReadPerWakeup;

    // Bytes of one read (read queue), and the end of the output: nullopt at
    // end of file, else the read's errno (read queue, after the shell is
    // handed to the reaper).
    using OutputHandler = std::function<void(const char* bytes, std::size_t length)>;
    using EndHandler = std::function<void(std::optional<int> readError)>;

    ShellProcess(std::string readQueueLabel, std::string writeQueueLabel);
    // Kills a shell that still runs and hands it to the reaper; the read
    // queue stops first, so no handler runs once this returns.
    ~ShellProcess();
    ShellProcess(const ShellProcess&) = delete;
    ShellProcess& operator=(const ShellProcess&) = delete;

    // Forks and execs the plan's shell at the given window size and starts
    // reading. Returns the errno of a failed fork (nothing is then open).
    std::optional<int> spawn(const std::string& shellPath, const SpawnPlan& plan, std::uint16_t rows,
                             std::uint16_t cols, OutputHandler onOutput, EndHandler onEnd);

    // Reads `fd` as spawn() reads the shell's master, taking it over (it is
    // closed when reading stops); for a descriptor that is no pseudo-terminal
    // (tests).
    void startReading(int fd, OutputHandler onOutput, EndHandler onEnd);

    // Holds the handing-on of output back (any thread): the read-ahead fills
    // up, then the shell waits to write, as behind any busy terminal; resume
    // hands on what waits, in order. Nothing before reading starts.
    void pauseReading();
    void resumeReading();
    bool isReadingPaused() const;
    // Whether output read ahead waits behind the bytes being handed on now.
    bool hasOutputWaiting() const;

    SerialQueue& readQueue();
    SerialQueue& writeQueue();
    const std::string& readQueueLabel() const { return m_readQueueLabel; }
    const std::string& writeQueueLabel() const { return m_writeQueueLabel; }
    // True on the read queue's thread; never makes the queue.
    bool isOnReadQueue() const;

    bool hasDescriptor() const { return m_master->load() >= 0; }
    // True while the terminal reads whole lines without echoing them (a
    // password prompt); false without a descriptor or when the attributes
    // cannot be read.
    bool isEchoDisabled() const;
    pid_t pid() const { return m_pid.load(); }
    pid_t foregroundGroup() const;
    bool shellIsForegroundProcess() const;

    // Sets the pseudo-terminal's window size and tells the foreground
    // program.
    enum class WindowSizeResult { Applied, NoDescriptor, Refused };
    WindowSizeResult setWindowSize(std::uint16_t rows, std::uint16_t cols);

    // Writes `bytes` in call order. With nothing queued or owed before them
    // they go to the descriptor at once from the calling thread (a typed key
    // does not wait for the write queue's thread to wake), as far as the
    // descriptor takes them without waiting; the rest, or all of them when
    // earlier writes are under way, goes through the write queue. `onResult`
    // runs with the outcome on the calling thread or on the write queue.
    void write(std::string bytes, std::function<void(const WriteResult&)> onResult);
    // The same for bytes that are not text (a mouse report's raw values):
    // written as they stand, after the rest of a character still owed, and
    // nothing of them is held back as a broken character.
    void writeRaw(std::string bytes, std::function<void(const WriteResult&)> onResult);
    void setWriteStallTimeout(std::chrono::milliseconds timeout) { m_writeStallTimeout = timeout; }

    // SIGTERM to the shell's groups, then SIGKILL after a grace second;
    // `onGone` runs once the shell is reaped (on the reaper's thread). Reading
    // stops at once. Without a shell, returns false and does nothing.
    bool terminate(std::function<void()> onGone);
    // SIGKILL to the shell's groups at once; returns the pid for the caller
    // to reap (0 when there was no shell).
    pid_t beginForceKill();

private:
    void handleEnd(int error);
    void stopReading();
    void signalShellGroups(int signal);

    const std::string m_readQueueLabel;
    const std::string m_writeQueueLabel;
    std::shared_ptr<PTYMasterFD> m_master = std::make_shared<PTYMasterFD>();
    std::chrono::milliseconds m_writeStallTimeout = kWriteStallTimeout;
    // The writes not yet done and the start of a character still owed to
    // the shell after a stall; a write goes straight to the descriptor only
    // while nothing is queued (under `lock`), so writes never overtake each
    // other and `owed` has one user at a time.
    struct WriteState {
        std::mutex lock;
        int queued = 0; // under `lock`
        std::string owed; // by the write under way
    };
    std::shared_ptr<WriteState> m_writes = std::make_shared<WriteState>();
    // Under m_writes->lock.
    void enqueueWrite(std::string bytes, bool raw, std::function<void(const WriteResult&)> onResult);
    std::atomic<pid_t> m_pid{0};
    std::shared_ptr<ReadAheadSource> m_readSource;
    // Set as reading starts, while the queue may already be handing on.
    mutable std::mutex m_readSourceLock;
    OutputHandler m_onOutput; // read queue
    EndHandler m_onEnd; // read queue

    // Made on first use. Declared last-but-one and last: the read queue goes
    // first at destruction, so its cancel handler closes the descriptor
    // before the write queue drains (queued writes then end at once).
    std::once_flag m_writeQueueOnce;
    std::once_flag m_readQueueOnce;
    std::unique_ptr<SerialQueue> m_writeQueue;
    std::unique_ptr<SerialQueue> m_readQueue;
};

} // namespace vantile
