#pragma once

#include "emulation/TypedLineTracker.h"
#include "sessions/ShellProcess.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vantile {

class PTYSession;
class SerialQueue;

// The shell of one session and what goes to and from it: the process
// (ShellProcess: spawn, descriptor, read and write queues, signals), the
// reads handed to the output road, and the writes (typed input with its
// command capture, pastes, reports and replies), with what a failed write
// tells the user. Part of its PTYSession, which outlives it; declared last
// there, so that its queues stop before the state their blocks use goes.
class SessionShell {
public:
    SessionShell(PTYSession& session, std::string readQueueLabel, std::string writeQueueLabel);

    pid_t childPid() const { return m_process.pid(); }
    bool shellIsForegroundProcess() const;
    // The terminal's foreground process group; -1 without a descriptor.
    pid_t foregroundProcessGroup() const;
    // Ends the shell (main thread).
    void terminate();
    // Kills the shell's process groups at once; returns the pid for the caller
    // to reap (0 when there was no shell).
    pid_t beginForceKill();

    // Sends text to the shell as UTF-8 on the write queue, in call order.
    // Typed input (`trackTypedLine`, main thread only) also feeds the
    // recent-commands capture; replies to the shell's queries come from the
    // read queue untracked.
    void writeInput(std::string_view text, bool trackTypedLine);
    // Sends a paste as typed input (main thread): escaped for the shell when
    // asked, cleaned, without trailing line breaks, and bracketed when the
    // shell turned bracketed paste on.
    void pasteToPTY(std::string_view text, bool escapeShell);
    // Sends bytes exactly as given (a mouse report's raw X10 values): no
    // typed-line tracking and no UTF-8 repair. Reaches the write sink as
    // untyped.
    void writeBytes(std::string_view bytes);

    // Where writes go in place of the pseudo-terminal: the replay tool and
    // tests record them. Set before any output is read; called on the
    // writing thread (the main thread, or the read queue for replies).
    using WriteSink = std::function<void(std::string_view bytes, bool typed)>;
    void setWriteSink(WriteSink sink) { m_writeSink = std::move(sink); }
    // How long writes wait for a shell that does not read (tests shorten it).
    void setWriteStallTimeout(std::chrono::milliseconds timeout) { m_process.setWriteStallTimeout(timeout); }

    // True while the terminal does not echo what is typed (a password prompt).
    bool isEchoDisabled() const;
    // Whether typed keys reach the shell itself rather than a program it
    // runs in the foreground: only then do they make its next command.
    // Without a shell (the replay tool, tests) they do, unless a probe set
    // here says otherwise (main thread).
    bool typedInputReachesShell() const;
    void setShellForegroundProbe(std::function<bool()> probe) { m_foregroundProbe = std::move(probe); }

    // Reads `fd` as if it were the shell's master, taking it over (closed
    // when reading stops): a session made without a shell (autoSpawn off)
    // then gets its output through the same read-ahead, hand-offs and
    // back-pressure (tests, tools).
    void readOutputFrom(int fd);

    // The queues are made on first use: a session without a shell has none.
    SerialQueue& readQueue() { return m_process.readQueue(); }
    SerialQueue& writeQueue() { return m_process.writeQueue(); }
    const std::string& readQueueLabel() const { return m_process.readQueueLabel(); }
    const std::string& writeQueueLabel() const { return m_process.writeQueueLabel(); }

    // This machine's host name, against which OSC 7 directories are checked.
    static const std::string& localHostName();

private:
    friend class PTYSession;
    friend class SessionOutputRoad;
    friend class SessionAltScreen;
    friend class SessionInlineRegion;
    friend class SessionRestorer;

    using WriteResult = ShellProcess::WriteResult;

    void startShell();
    std::weak_ptr<PTYSession> outputHandlers(ShellProcess::OutputHandler& onOutput, ShellProcess::EndHandler& onEnd);
    void endOfOutput(std::optional<int> readError);
    // What a write reports when it ends: a failure or a stall, on the main thread.
    std::function<void(const WriteResult&)> reportingOutcome();
    void reportWriteFailure(int error); // main
    void reportInputDropped(); // main

    PTYSession& m_session;
    TypedLineTracker m_typedLine; // main
    std::function<bool()> m_foregroundProbe; // main
    WriteSink m_writeSink;
    // Last: its queues stop before the state their blocks use goes.
    ShellProcess m_process;
};

} // namespace vantile
