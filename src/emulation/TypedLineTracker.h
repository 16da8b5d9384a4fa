#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

// Whether a command looks as if it carries a secret (a password, a token, a
// key given on the command line or in a variable, a password in a URL or
// given to curl, sshpass or the MySQL clients). Such commands are never
// recorded: recorded commands are stored in the settings file. Errs towards
// true.
bool looksLikeSecret(std::string_view command);

// Rebuilds, from the text the user writes to a shell, the command line being
// typed, and turns it into a command at each line break. Where the typed text
// stopped mirroring the shell's own editing line (cursor keys, completion,
// history), the command is taken from the line as the shell echoed it. Owns
// the command-mark state of shell integration too, so that one execution is
// recorded once whichever way it was seen. Main thread only; no Qt.
class TypedLineTracker {
public:
    struct Environment {
        // The raw live line as the shell echoed it.
        std::function<std::string()> echoedLine;
        // True while the terminal's echo is off (a password prompt).
        std::function<bool()> echoDisabled;
        // Whether a word names an existing directory (a prompt's leading
        // path); the real file system unless a test answers.
        std::function<bool(const std::string&)> isDirectory;
        // Whether the shell itself reads what is typed now, rather than a
        // program it runs (a pager, an editor, a REPL); yes when not given.
        std::function<bool()> shellInForeground;
    };

    // Feeds text written to the shell; gives the commands to record, in order.
    std::vector<std::string> feed(std::string_view text, const Environment& environment);

    // The shell-integration marks. Command start: the prompt line with the
    // command echoed on it; its command is kept unless one is pending or
    // already recorded, or it looks like a secret. Command end: the command
    // to record, if any.
    void commandStarted(const std::string& echoedLine);
    std::optional<std::string> commandEnded();

    // The shell marks where its prompts end (OSC 133;B): the commands it
    // runs are the ones it announces, and typed keys no longer make any.
    void shellMarksInput() { m_shellMarksInput = true; }
    bool shellMarksInputSeen() const { return m_shellMarksInput; }
    // The command line the shell announced as it started it, read off the
    // screen: the command to record, once per execution, as it stands.
    std::optional<std::string> commandAnnounced(std::string_view command);
    // Bytes the terminal itself sent the shell (a mouse report, a reply):
    // never part of the typed line, but the shell may have echoed them, so
    // its echoed line can no longer be taken for a command.
    void generatedInputSent() { m_generatedInput = true; }

    const std::string& typedLine() const { return m_typedLine; }
    bool typedLineIsStale() const { return m_typedLineIsStale; }
    const std::string& pendingCommand() const { return m_pendingCommand; }
    bool commandRecordedForCurrentExecution() const { return m_commandRecordedForCurrentExecution; }

    // The escape sequence starting at the ESC at byte `from`, as the tracker
    // reads typed input.
    static std::string_view readEscapeSequence(std::string_view text, std::size_t from);
    // The command in an echoed or typed line, without its prompt.
    static std::string commandWithoutPromptPrefix(std::string_view text,
                                                  const std::function<bool(const std::string&)>& isDirectory);

private:
    // The command of a line break, if one is to be recorded; resets the line.
    std::optional<std::string> capturePendingCommand(const Environment& environment);

    std::string m_typedLine;
    bool m_typedLineIsStale = false;
    std::string commandFromEcho(std::string_view echoedLine) const;

    std::string m_promptText; // the live line when the first key of a line was typed
    bool m_promptTaken = false;
    std::string m_pendingCommand;
    bool m_commandRecordedForCurrentExecution = false;
    bool m_shellMarksInput = false;
    bool m_generatedInput = false; // since the last line break
};

} // namespace vantile
