#pragma once

#include "emulation/ColorQuery.h"
#include "emulation/DiscardedSequence.h"
#include "emulation/LineBatch.h"
#include "emulation/PendingLineEditor.h"
#include "emulation/SGRStyle.h"
#include "emulation/SavedCursor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

struct EscapeToken;

// What the live line asked of the session, in the order it asked: modes,
// the cursor shape, the title, the directory, shell-integration marks,
// clears and replies to position queries.
struct LiveLineEvent {
    enum class Kind : std::uint8_t {
        ClearScrollback, // CSI 3 J: the lines above the screen go; `number` rows of lines are on it then
        Reset, // ESC c: the modes go back to their defaults
        EnterAltScreen,
        LeaveAltScreen,
        ApplicationCursorKeys, // `on`
        BracketedPaste, // `on`
        CursorVisible, // `on`
        MouseMode, // `number` (9, 1000, 1002, 1003, 1006) and `on`
        CursorStyle, // `number`, 0 to 6
        Title, // `text`, cleaned
        WorkingDirectory, // `text`, a local path
        PromptStart, // OSC 133;A: the live line is where a prompt starts
        InputStart, // OSC 133;B: the prompt ends, the command line is typed from here
        CommandStart, // OSC 133;C: the command line is entered and runs
        CommandEnd, // OSC 133;D
        Reply, // `text`: bytes to write back to the shell
    };

    Kind kind;
    int number = 0;
    bool on = false;
    std::string text; // CommandStart: the last line completed before it
    // How many of the lines this read completed came before the event.
    int line = 0;

    bool operator==(const LiveLineEvent&) const = default;
};

// The normal screen as a stream of lines: decoded shell output goes in,
// completed lines and the live (unterminated) line come out. Each completed
// line has its lone carriage returns folded as a terminal shows them and
// starts with the pen the line before it left, so it renders on its own.
// The live line is edited as a terminal would (PendingLineEditor) and is
// kept as that editor's rendering; the session sequences in it are taken out
// and reported as events. A plain value with no threads, no clock and no Qt:
// the session feeds it on its read queue and publishes what it gives.
class NormalScreenModel {
public:
    // A live line that never ends (a progress bar redrawn for hours) keeps
    // only its newest bytes; a committed line keeps its first bytes and "…".
    static constexpr std::size_t kMaxLiveLineBytes = 256000;
    static constexpr std::size_t kMaxCommittedLineBytes = 16384;
    // A sequence longer than this is ignored whole, as terminals bound the
    // sequences they read.
    static constexpr std::size_t kMaxSequenceBytes = 4 * PendingLineEditor::kMaxCarryScalars;
    // An unfinished escape sequence at the end of a read waits for the next
    // one, up to this many bytes.
    static constexpr std::size_t kMaxHeldBytes = 4 * PendingLineEditor::kMaxCarryScalars;

    // Splits the live line followed by `text` into lines. Completed lines
    // are appended to `completed`, bounded to kMaxCommittedLineBytes; the
    // rest goes through the live-line editor. A CR at the very end, and an
    // unfinished escape sequence, wait for the next read: a CR may be the
    // first half of a CR LF, and a sequence is only acted on whole.
    void process(std::string_view text, LineBatch& completed, std::vector<LiveLineEvent>& events);
    void process(std::string_view text, std::vector<std::string>& completed, std::vector<LiveLineEvent>& events);
    void process(std::string_view text, std::vector<std::string>& completed);

    // The live line as the editor renders it: characters and SGR runs,
    // ending in the pen that output goes on with.
    const std::string& liveLine() const { return m_live; }
    // The live line's text stretches with their pens, as the editor holds
    // them, so that it is styled without reading its sequences again; false
    // when they cannot be given (see PendingLineEditor::renderedPieces).
    bool livePieces(std::vector<LinePiece>& pieces) const { return m_editor.renderedPieces(m_live, pieces); }
    // The live line's cursor, 0-based in the wrapped line, in columns.
    // A CR held back at the end of a read (half of a CR LF, perhaps) has
    // moved the cursor already, whatever follows it.
    int liveCursorColumn() const { return !m_held.empty() && m_held.front() == '\r' ? 0 : m_editor.cursorColumn(); }
    int liveCursorRow() const { return m_editor.cursorRow(); }
    // The pen in effect after the last completed line.
    const SGRStyle& carriedPen() const { return m_pen; }

    // Where output has left the cursor at the start of the live line
    // (1-based), rows stopping at the terminal's height; a position reply
    // adds the live line's own cursor.
    std::uint16_t cursorRow() const { return m_cursorRow; }
    std::uint16_t cursorColumn() const { return m_cursorColumn; }
    void setRows(std::uint16_t rows);
    void setColumns(std::uint16_t columns);
    // Both, and the live line laid out at them now, not at the next output:
    // its cursor moves with its character at once.
    void resize(std::uint16_t rows, std::uint16_t columns);
    // This machine's name: a directory reported by another host is ignored.
    void setLocalHostName(std::string name) { m_localHostName = std::move(name); }
    // The colours the normal screen is painted with, asked for when a
    // program queries them (OSC 10, 11); white on black without it.
    void setColorSource(std::function<TerminalColors()> source) { m_colorSource = std::move(source); }

    // Output that redraws the screen in place (the cursor moved above the
    // live line or to another row, the screen or the rows above erased, a
    // scroll region, lines inserted or deleted, reverse index, reset) is
    // more than a line model can show: process() stops at its sequence and
    // leaves it, with everything after it, for the caller's in-place region.
    // The lines and events before it are delivered as usual.
    void setDetectsInPlace(bool on) { m_detectsInPlace = on; }
    bool stoppedForInPlace() const { return m_stopAt != nullptr || !m_inPlaceRest.empty(); }
    std::string takeInPlaceRest();

    // Rows of the screen above the live line, counted as the lines wrap;
    // the live line starts on the row after them.
    int rowsAboveLiveLine() const { return int(m_cursorRow) - 1; }
    void setCursorRow(std::uint16_t row)
    {
        m_cursorRow = std::clamp<std::uint16_t>(row, 1, std::max<std::uint16_t>(m_rows, 1));
    }

    // Where DECSC (or CSI s) saved the cursor: its screen row and column,
    // 0-based, and the pen. A restore to the live line's own row moves its
    // cursor there; one to another row is in-place output, and the region
    // that takes it over starts with this saved cursor.
    const std::optional<SavedCursor>& savedCursor() const { return m_savedCursor; }
    void setSavedCursor(std::optional<SavedCursor> saved) { m_savedCursor = std::move(saved); }

    // Forgets the live line and the carried pen, as after clearing the screen.
    void clear();
    // Makes `raw` (row text with SGR runs, ending in the pen output goes on
    // with) the live line, its cursor at `cursorColumn` of the wrapped line:
    // where an in-place region left the cursor, output goes on.
    // `row`: the terminal row (1-based) the line starts on.
    void continueLine(std::string_view raw, int cursorColumn, const SGRStyle& pen, std::uint16_t row);
    // Takes an escape sequence another reader left unfinished (a region
    // that ended inside it) as one this model's last read cut: its rest,
    // in the next read, is the sequence's, never text.
    void continueSequence(std::string_view unfinished);
    // An in-place region drew lines this model would have read after the
    // region's end (continueLine) and committed: `line` (ending in CR LF) is
    // the last of them, the `index`th (0-based), and `pen` the pen it began
    // in. It counts as the line committed last, made only if a command start
    // asks for it.
    void setLastCompletedSource(const SGRStyle& pen, std::string line, std::size_t index);

private:
    void resetEditor();
    void readyEditor();
    bool commitLine(std::string_view segment, LineBatch& completed, std::vector<LiveLineEvent>& events,
                    bool viaEditor = false);
    void startBelow(int column);
    // `pen`, when given, takes the line's SGR sequences as they are read,
    // and `pieces` then gets the open line's text stretches with their pens
    // (`framed` tells whether it did); `hasCR` tells whether the line holds
    // a CR.
    static bool isPlainLine(std::string_view segment, std::size_t width, SGRStyle* pen, LineBatch* pieces, bool& hasCR,
                            bool& framed);
    std::size_t unfinishedTail(std::string_view text) const;
    // `cutBeforeEscape`: the text was cut where a held-back sequence begins,
    // which breaks off a string at its end.
    void processLiveText(std::string_view text, const LineBatch& completed, std::vector<LiveLineEvent>& events,
                         bool cutBeforeEscape);
    void feedEditor(std::string& pending);
    std::string positionReply() const;
    // A row a program moves to (1-based), held on the screen.
    int screenRow(int row) const;
    // The cursor's screen row and column, 0-based, as a restore compares them.
    std::pair<int, int> screenCursor() const;
    void saveCursor();
    // Whether a restore lands on the live line's row, where the editor
    // moves the cursor (restoreOnLiveRow, which feeds it through `pending`).
    bool restoresOnLiveRow() const;
    void restoreOnLiveRow(std::string& pending) const;
    // Whether the token is in-place output; the editor is fed what comes
    // before it first, so that the cursor it asks about is current.
    bool redrawsInPlace(const EscapeToken& token, std::string& pending);
    void finishAtInPlace(std::string_view text, const LineBatch& completed);
    const std::string& lastCompletedLine();

    struct LastCompletedSource {
        SGRStyle pen;
        std::string line;
        std::size_t index = 0;
    };

    std::string m_live;
    std::string m_lastCompleted;
    std::optional<LastCompletedSource> m_lastCompletedSource;
    std::size_t m_firstCompleted = 0;
    bool m_editorFresh = true;
    // A line was committed and the editor not yet started again with the
    // carried pen: most lines never need it, so it is started when used.
    bool m_editorPending = false;
    std::string m_held;
    DiscardedSequence m_discarded;
    std::string m_input;
    std::string m_prefix;
    std::string m_forEditor;
    PendingLineEditor m_editor;
    SGRStyle m_pen;
    std::string m_localHostName;
    std::function<TerminalColors()> m_colorSource;
    std::uint16_t m_rows = 24;
    std::uint16_t m_columns = 80;
    std::uint16_t m_cursorRow = 1;
    std::uint16_t m_cursorColumn = 1;
    std::optional<SavedCursor> m_savedCursor;
    bool m_detectsInPlace = false;
    // Where, in the text being processed, in-place output began.
    const char* m_stopAt = nullptr;
    std::string m_inPlaceRest;
};

} // namespace vantile
