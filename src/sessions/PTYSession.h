#pragma once

#include "emulation/AnnouncedCommand.h"
#include "emulation/CharsetTranslator.h"
#include "emulation/InlineRegion.h"
#include "emulation/LineBatch.h"
#include "emulation/LineBatchList.h"
#include "emulation/NormalScreenModel.h"
#include "emulation/ScreenBuffer.h"
#include "emulation/ScreenSwitchRouter.h"
#include "emulation/StyledText.h"
#include "emulation/TypedLineTracker.h"
#include "emulation/UTF8StreamDecoder.h"
#include "platform/qt/Clock.h"
#include "sessions/ShellProcess.h"

#include <QObject>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantile {

class SerialQueue;
struct SessionRestoreData;

// A pane of the current layout, as the session manager reads it.
struct SessionPane {
    QUuid id;
    std::optional<std::string> workingDirectory; // the directory the pane was opened in
};

// The application store as the sessions and their manager see it: it records
// the commands the user runs and lists the panes of the layout. Held weakly;
// nothing else of it is touched.
class SessionAppState {
public:
    virtual ~SessionAppState() = default;
    // A line as a shell echoed it (a prompt before the command, escapes).
    virtual void addRecentCommand(const std::string& line, const std::string& paneTitle) = 0;
    // A command as the shell ran it or the user typed it, to be kept as it
    // stands; by default read as an echoed line.
    virtual void recordCommand(const std::string& command, const std::string& paneTitle)
    {
        addRecentCommand(command, paneTitle);
    }
    // The panes of the current layout, in display order (main thread).
    virtual std::vector<SessionPane> panes() const = 0;
};

// One shell on its own pseudo-terminal and everything a pane shows of it.
// Lives on the main thread: every published property is written there and
// announced by its signal only when the value changes. The shell process
// (ShellProcess) hands each read over on the session's read queue, where it
// is decoded and routed to the screen models (NormalScreenModel for the
// normal screen); what they give is committed, capped and rendered here on
// the main thread. Made only through create(), owned by shared pointers; the
// last owner may let go on any thread, the object is always destroyed on the
// main thread.
class PTYSession : public QObject, private ScreenSwitchTarget, public std::enable_shared_from_this<PTYSession> {
    Q_OBJECT
public:
    struct Options {
        std::string shellPath = "/bin/zsh";
        int maxLines = 1000;
        std::optional<std::string> workingDirectory;
        std::uint16_t terminalCols = 88;
        std::uint16_t terminalRows = 20;
        bool autoSpawn = true;
    };

    static constexpr std::size_t kReadBufferSize = ShellProcess::kReadBufferSize;
    static constexpr int kMaxPendingBytes = int(NormalScreenModel::kMaxLiveLineBytes);
    static constexpr int kMaxCompletedBufferLines = 200;
    // How long a flood's spare line batches outlast it.
    static constexpr auto kSpareLifetime = std::chrono::seconds(1);
    static constexpr int kMaxAltRawBufferBytes = 512000;

    static std::shared_ptr<PTYSession> create(Options options);
    ~PTYSession() override;

    // The upper-case text form of `id`, as breadcrumbs and snapshots write it.
    static std::string uuidString(const QUuid& uuid);

    const QUuid& id() const { return m_id; }
    const std::string& shellPath() const { return m_shellPath; }
    const std::optional<std::string>& workingDirectory() const { return m_workingDirectory; }

    // Published state (main thread).
    // Committed lines, oldest first; trimmed at the front, so kept in deques.
    const std::deque<StyledText>& lines() const { return m_lines; }
    const std::deque<std::string>& rawLines() const { return m_rawLines; }
    const std::deque<std::int64_t>& lineIDs() const { return m_lineIDs; }
    bool isRunning() const { return m_isRunning; }
    const std::string& shellName() const { return m_shellName; }
    bool hasUserInput() const { return m_hasUserInput; }
    int maxLines() const { return m_maxLines; }
    const std::string& defaultTextColorHex() const { return m_defaultTextColorHex; }
    const std::string& currentFontName() const { return m_currentFontName; }
    double currentFontSize() const { return m_currentFontSize; }
    std::uint16_t lastAppliedRows() const { return m_lastAppliedRows; }
    std::uint16_t lastAppliedCols() const { return m_lastAppliedCols; }
    std::uint16_t currentTermRows() const { return m_currentTermRows; }
    std::uint16_t currentTermCols() const { return m_currentTermCols; }
    // The lines prompts start on, in order; a prompt not committed yet
    // counts at the index its line will take.
    std::vector<int> promptMarkers() const;
    const std::string& rawCurrentLine() const { return m_rawCurrentLine; }
    const StyledText& currentLine() const { return m_currentLine; }
    int pendingCursorColumn() const { return m_pendingCursorColumn; }
    int pendingCursorRow() const { return m_pendingCursorRow; }
    // Rows of the normal screen above the live line (or above a prompt's
    // region) since the screen was erased into the scrollback; -1 when it
    // was not, or has filled since. The rows below the live line down to the
    // screen's bottom are blank, and a view shows them so, as a terminal
    // does after a clear.
    int screenRowsAboveLiveLine() const { return m_screenRowsAbove; }
    bool needsReparse() const { return m_needsReparse; }
    bool suppressShellPlaceholder() const { return m_suppressShellPlaceholder; }
    const std::string& terminalTitle() const { return m_terminalTitle; }
    const std::string& currentWorkingDirectory() const { return m_currentWorkingDirectory; }
    bool isAlternateScreen() const { return m_isAlternateScreen; }
    const std::deque<StyledText>& altLines() const { return m_altLines; }
    const std::deque<std::string>& altRawLines() const { return m_altRawLines; }
    const StyledText& altCurrentLine() const { return m_altCurrentLine; }
    const std::string& altRawCurrentLine() const { return m_altRawCurrentLine; }

    // Terminal modes the programs in the shell switch. Application cursor
    // keys is written on the read queue as output is read (the keys typed
    // next must follow it at once); the others on the main thread.
    bool isApplicationCursorKeysMode() const { return m_applicationCursorKeys.load(std::memory_order_relaxed); }
    bool isBracketedPasteEnabled() const { return m_bracketedPaste; }
    bool isCursorVisible() const { return m_cursorVisible; }
    // Bits: 1 for mode 9, 2 for 1000, 4 for 1002, 8 for 1003.
    int mouseModeMask() const { return m_mouseModeMask; }
    bool mouseSGREncoding() const { return m_mouseSGREncoding; }
    // The most inclusive mouse mode asked for: 1003, 1002, 1000, 9 or 0.
    int mouseTrackingLevel() const;
    void applyMouseMode(int mode, bool enabled);
    // CSI Ps SP q: 0 to 6.
    int cursorStyle() const { return m_cursorStyle; }

    // True exactly while a pane view shows the session. Showing: flushNow(),
    // then setDisplayed(true), then reparseIfNeeded(). Hiding:
    // setDisplayed(false), then scheduleDeferredDiscard().
    bool isDisplayed() const { return m_isDisplayed; }
    // The bare flag, for tools and tests that drive one session alone. Views
    // use retainDisplay()/releaseDisplay() (or a DisplayToken) instead.
    void setDisplayed(bool displayed);

    // Counted showing, for views. Two views of one pane overlap while a grid
    // is rebuilt (the new one appears before the old one goes), so the flag
    // follows the number of views showing the session: the first runs the
    // showing sequence, the last to go clears the flag and schedules the
    // deferred discard. A release without a matching retain does nothing.
    void retainDisplay();
    void releaseDisplay();
    int displayCount() const { return m_displayCount; }

    // One view's hold on the display count, released when destroyed or reset.
    // Holds the session weakly: a session that went first is not kept alive.
    class DisplayToken {
    public:
        DisplayToken() = default;
        explicit DisplayToken(const std::shared_ptr<PTYSession>& session);
        ~DisplayToken() { reset(); }
        DisplayToken(DisplayToken&& other) noexcept
            : m_session(std::move(other.m_session))
        {
            other.m_session.reset();
        }
        DisplayToken& operator=(DisplayToken&& other) noexcept;
        DisplayToken(const DisplayToken&) = delete;
        DisplayToken& operator=(const DisplayToken&) = delete;

        void reset();
        bool holds(const PTYSession* session) const { return session && m_session.lock().get() == session; }

    private:
        std::weak_ptr<PTYSession> m_session;
    };

    std::weak_ptr<SessionAppState> appState;
    std::string paneTitle;

    pid_t childPid() const { return m_process.pid(); }

    // Window size and ending the shell (main thread).
    void setWindowSize(std::uint16_t rows, std::uint16_t cols);
    bool shellIsForegroundProcess() const;
    void terminate();
    // Kills the shell's process groups at once; returns the pid for the caller
    // to reap (0 when there was no shell).
    pid_t beginForceKill();

    // Sends text to the shell as UTF-8 on the write queue, in call order.
    // Typed input (`trackTypedLine`, main thread only) also feeds the
    // recent-commands capture; replies to the shell's queries come from the
    // read queue untracked.
    void writeInput(std::string_view text, bool trackTypedLine);

    // Where writes go in place of the pseudo-terminal: the replay tool and
    // tests record them. Set before any output is read; called on the
    // writing thread (the main thread, or the read queue for replies).
    using WriteSink = std::function<void(std::string_view bytes, bool typed)>;
    void setWriteSink(WriteSink sink) { m_writeSink = std::move(sink); }

    // True while the terminal does not echo what is typed (a password prompt).
    bool isEchoDisabled() const;

    // Whether typed keys reach the shell itself rather than a program it
    // runs in the foreground: only then do they make its next command.
    // Without a shell (the replay tool, tests) they do, unless a probe set
    // here says otherwise (main thread).
    bool typedInputReachesShell() const;
    void setShellForegroundProbe(std::function<bool()> probe) { m_foregroundProbe = std::move(probe); }

    // This machine's host name, against which OSC 7 directories are checked.
    static const std::string& localHostName();

    using WriteResult = ShellProcess::WriteResult;
    static WriteResult writeAll(std::string_view bytes, PTYMasterFD& master, std::chrono::milliseconds stallTimeout)
    {
        return ShellProcess::writeAll(bytes, master, stallTimeout);
    }
    static WriteResult writeText(std::string_view text, std::string& owed, PTYMasterFD& master,
                                 std::chrono::milliseconds stallTimeout)
    {
        return ShellProcess::writeText(text, owed, master, stallTimeout);
    }
    static constexpr std::chrono::seconds kWriteStallTimeout = ShellProcess::kWriteStallTimeout;
    // How long writes wait for a shell that does not read (tests shorten it).
    void setWriteStallTimeout(std::chrono::milliseconds timeout) { m_process.setWriteStallTimeout(timeout); }

    // The normal screen's commit road (main thread unless noted). A shown
    // pane's flush goes at the main thread's next turn when its last commit
    // is kVisibleFlushDelay old, else when that interval is over; a hidden
    // pane's waits kHiddenFlushDelay. An `immediate` one (a burst of
    // kMaxCompletedBufferLines lines) goes at the next turn, but at most once
    // per kBurstFlushInterval while the bursts keep coming.
    void scheduleFlush(bool immediate); // any thread
    std::vector<std::string> drainCompletedLinesBuffer(); // any thread
    void commitBufferedOutput();
    void flushNow();
    bool isFlushScheduled() const;

    // Output the read queue buffered and no commit has taken yet, as an
    // estimate of the memory it holds: past kMaxUnpublishedBytes the shell's
    // output is no longer handed on until a commit takes the lines, so a
    // flood waits in the shell (as behind any busy terminal) rather than in
    // our memory. Nothing is dropped.
    static constexpr std::size_t kMaxUnpublishedBytes = 1024 * 1024;
    // What a buffered line costs beside its text (offsets, pieces).
    static constexpr std::size_t kBufferedLineOverhead = 48;
    std::size_t unpublishedBytes() const; // any thread
    bool isReadingHeld() const; // any thread

    // Reads `fd` as if it were the shell's master, taking it over (closed
    // when reading stops): a session made without a shell (autoSpawn off)
    // then gets its output through the same read-ahead, hand-offs and
    // back-pressure (tests, tools).
    void readOutputFrom(int fd);
    // Emptied line batches kept for a flood's next reads (main thread).
    std::size_t spareLineBatchCount() const;

    // The line cap and the rendering cache.
    void trimToMaxLines();
    void adjustMaxLines(int maxLines);
    void reparseAllLines();
    void reparseIfNeeded();
    void discardAttributedLines();
    void scheduleDeferredDiscard();
    void clearAllScrollback();
    // Drops the output above what the terminal shows: the committed lines
    // before the last screenful (the live line is its last row), or on the
    // alternate screen the rows that scrolled off it. What is on the screen
    // stays and the shell gets nothing.
    void clearHistory();
    // Colour and font of rendered lines; a change re-renders every line.
    void setRenderingSettings(const std::string& textColorHex, const std::string& fontName, double fontSize);

    // The terminal size the output model assumes, for a session without a
    // pseudo-terminal (the replay tool); a spawned session follows setWindowSize.
    void setModelSize(std::uint16_t rows, std::uint16_t cols);

    // The read path after read(): decodes a chunk and routes it, exactly as a
    // chunk read from the pseudo-terminal. Call on the read queue (or, with no
    // shell, from one thread at a time: the replay tool and tests do).
    void ingestOutput(const char* bytes, std::size_t length);

    // Where routed output goes until the screens are modelled; tests observe
    // the road through it. Called on the read queue.
    enum class Route { AltScreen, EnterAltScreen, ExitAltScreen, Inline, EndInline, Normal };
    using OutputTap = std::function<void(Route, std::string_view)>;
    void setOutputTap(OutputTap tap);

    // Appends a line that does not come from the shell ("[Shell failed to
    // start: …]", "[Shell disconnected]") straight to the committed lines.
    void appendSystemLine(const std::string& raw);
    StyledText renderLine(std::string_view raw, bool renderBackgrounds) const;
    StyledText parseLiveLine(std::string_view raw) const;
    // The live line just taken: from its pieces when it came with them.
    StyledText parseTakenLiveLine(std::string_view raw) const;

    // The queues are made on first use: a session without a shell has none.
    SerialQueue& readQueue() { return m_process.readQueue(); }
    SerialQueue& writeQueue() { return m_process.writeQueue(); }
    const std::string& readQueueLabel() const { return m_process.readQueueLabel(); }
    const std::string& writeQueueLabel() const { return m_process.writeQueueLabel(); }

    using SpawnPlan = ShellProcess::SpawnPlan;
    static SpawnPlan makeSpawnPlan(const std::string& shellPath, const std::optional<std::string>& workingDirectory,
                                   std::map<std::string, std::string> environment)
    {
        return ShellProcess::makeSpawnPlan(shellPath, workingDirectory, std::move(environment));
    }
    static const std::string& shellLocale() { return ShellProcess::shellLocale(); }

    static constexpr std::size_t kMaxCommittedLineBytes = NormalScreenModel::kMaxCommittedLineBytes;
    static constexpr auto kVisibleFlushDelay = std::chrono::milliseconds(8);
    static constexpr auto kHiddenFlushDelay = std::chrono::milliseconds(500);
    // A flood (a burst of lines again and again) commits at most once per
    // this interval, shown or hidden.
    static constexpr auto kBurstFlushInterval = kVisibleFlushDelay;
    static constexpr auto kDeferredDiscardDelay = std::chrono::milliseconds(350);

    // for the session manager and saved panes (PTYSessionRestore.cpp)

    // A session filled from a pane's saved record before its shell starts
    // (when options.autoSpawn): the restored lines come before anything the
    // new shell writes, and line numbering and prompt marks go on after them.
    // At most the last kMaxRestoredLines lines are taken, each cut at
    // kMaxCommittedLineBytes; the other texts are bounded as the live road
    // bounds them, so a damaged record cannot take unbounded memory.
    static std::shared_ptr<PTYSession> createRestored(Options options, const SessionRestoreData& record);
    static constexpr std::size_t kMaxRestoredLines = 100;
    static constexpr std::size_t kMaxRestoredAltLines = 500;
    static constexpr std::size_t kMaxRestoredTextBytes = 4096; // title and directory
    bool isRestoredSession() const { return m_isRestoredSession; }
    Q_SIGNAL void isRestoredSessionChanged();

    // The normal screen as the user last saw it, for the snapshot, whichever
    // screen is up: while the alternate screen is, the lines and live line
    // put aside when it came; while a region is, the lines it would leave
    // were it to end now. Lines read but not yet committed count too. At
    // most the last `maxLines` lines, raw, oldest first (main thread).
    struct NormalScreenContent {
        std::vector<std::string> lines;
        std::string liveLine;
    };
    NormalScreenContent normalScreenContent(std::size_t maxLines) const;

    // Takes the manager's rendering settings and marks the session for
    // re-rendering even when none of them changed (the terminal background
    // lives in the palette, not here): rendered now when shown, else when
    // next shown.
    void applySettings(const std::string& textColorHex, const std::string& fontName, double fontSize);

    // The terminal's foreground process group; -1 without a descriptor.
    pid_t foregroundProcessGroup() const;

    // inline region, pastes and mouse reports (PTYSessionInline.cpp)

    // A program that asks for focus reporting outside the alternate screen
    // redraws a few rows in place: its output goes to an InlineRegion shown
    // below the committed lines until it turns focus reporting off or enters
    // the alternate screen. Rows scrolled off its top, and all of its rows at
    // its end, become committed lines.
    //
    // The region's rows, styled, top to bottom; empty when none is shown.
    // Republished by each flush only when the region processed output since
    // (main thread).
    const std::vector<StyledText>& inlineRegionLines() const { return m_inlineRegionLines; }
    // Whether a program (not the shell's line editor) draws in the region:
    // the pane then sends it no keys of its own (any thread).
    bool isProgramRedrawingInPlace() const { return m_regionFocus.load(std::memory_order_relaxed); }
    // What the region would leave were it to end now (the lines above the
    // cursor's line and that line); none without a region.
    std::optional<InlineRegion::Ending> inlineRegionEnding() const;
    // Grows by one at every publication or clearing of inlineRegionLines.
    std::int64_t inlineRegionRevision() const { return m_inlineRegionRevision; }
    // `force`: render even when the region processed nothing since the last
    // publication (the cursor's visibility changed).
    void publishInlineRegionLines(bool force);
    Q_SIGNAL void inlineRegionLinesChanged();
    Q_SIGNAL void inlineRegionRevisionChanged();

    // Sends a paste as typed input (main thread): escaped for the shell when
    // asked, cleaned, without trailing line breaks, and bracketed when the
    // shell turned bracketed paste on.
    void pasteToPTY(std::string_view text, bool escapeShell);
    // Sends bytes exactly as given (a mouse report's raw X10 values): no
    // typed-line tracking and no UTF-8 repair. Reaches the write sink as
    // untyped.
    void writeBytes(std::string_view bytes);

private:
    std::shared_ptr<InlineRegion> currentInlineRegion() const;
    void resizeInlineRegion(std::uint16_t rows, std::uint16_t cols); // main
    // The text after the point where a region redrawn in place ended, when
    // it did (read queue).
    std::optional<std::string> processInlinePiece(std::string_view text);
    // `holdsScreen`: seeded with the whole screen, the committed lines on it
    // taken back; else with the live line alone, its top on the live line's
    // row (a prompt, a program asking for focus reports).
    void startInlineRegion(bool holdsScreen); // read queue
    // A region of the rows from a prompt down takes the whole screen over,
    // its rows, cursor and pen where they stood.
    void promoteInlineRegion(const InlineRegion& region); // read queue
    int regionTop(const InlineRegion& region); // read queue
    // The normal screen as a line model; returns the text from the first
    // sequence that redraws in place on, which an in-place region takes.
    std::string processLineModelOutput(std::string_view text); // read queue
    // The committed lines on the screen that the region takes over, oldest
    // first, and the row the first one starts on (negative: its top rows
    // are above the screen).
    std::vector<std::string> screenLinesAboveLiveLine(int& firstRow) const; // read queue
    std::vector<std::string> screenLinesAbove(int rowsAbove, int& firstRow) const; // read queue
    // Takes the newest `count` committed lines back, for the region to show
    // and commit again: those still buffered, then the main thread's.
    void retractLines(std::size_t count); // read queue
    // Keeps lines [first, last) of the completed-lines buffer (m_bufferLock held).
    void keepBufferedLinesLocked(std::size_t first, std::size_t last);
    void dropRetractedLines(std::int64_t endID, std::size_t count); // main
    // ESC [ 3 J: every committed line but the newest `keep` goes.
    // `dropped`: lines a region let go after the buffered ones, before they
    // were buffered (they never take ids).
    void clearScrollbackKeeping(std::size_t keep, std::size_t dropped = 0); // read queue
    void dropLinesBefore(std::int64_t firstKeptID); // main
    void applyReset(); // main: ESC c
    void rememberScreenLines(const LineBatch& lines); // read queue
    void applyInlineSessionSequences(std::string_view sequences, const InlineRegion& region); // read queue
    void publishRegionCursor(const InlineRegion& region); // read queue
    void bufferRegionLines(std::vector<std::string> lines); // read queue
    void clearInlineRegionLines(); // main
    void setLastInlineRegionRevision(std::int64_t revision); // main

    mutable std::mutex m_inlineRegionLock;
    std::shared_ptr<InlineRegion> m_inlineRegionStore; // under m_inlineRegionLock
    std::vector<StyledText> m_inlineRegionLines; // main
    std::int64_t m_inlineRegionRevision = 0; // main
    std::int64_t m_lastInlineRegionRevision = -1; // main
    InlineRegion::Snapshot m_inlineSnapshot; // main; reused from flush to flush
    std::weak_ptr<const InlineRegion> m_publishedRegion; // main: the region last published
    // A session sequence cut by the end of a read, read again with the next
    // one so that a title or a mode split across reads still takes effect
    // (read queue; at most InlineRegion::kMaxCarryScalars bytes).
    std::string m_inlineSequenceCarry;
    std::string m_inlineSequenceInput;
    // The normal screen's character sets, applied before its models read
    // the text; the alternate screen keeps its own (read queue).
    CharsetTranslator m_normalCharsets;
    // Why the region lives (read queue): a program asked for focus reports,
    // or a prompt is being edited (from its start mark until its command
    // starts); it ends when neither holds. `m_regionPromptSeen`: the
    // region's prompt mark went through it already.
    std::atomic<bool> m_regionFocus{false}; // read on the main thread too
    bool m_regionPrompt = false;
    bool m_regionPromptSeen = false;
    // The region began where output redrew the normal screen in place; it
    // ends at a prompt, or once plain output scrolled a screenful.
    bool m_regionScreen = false;
    // A screen was erased into the scrollback, and has not filled since: its
    // rows below the live line stand blank in the view (read queue).
    bool m_screenErased = false;
    int m_regionTop = 0; // the screen row (0-based) of a prompt's region's top
    // The newest committed lines, at most a screenful (read queue): those on
    // the screen are what a region starts from.
    std::deque<std::string> m_screenTail;
    // The region's rows as last rendered, reused while unchanged (main).
    std::vector<std::string> m_inlineRawRows;
    // END inline region

public:
signals:
    // lines, rawLines, lineIDs or promptMarkers changed.
    void linesChanged();
    // The committed lines were styled again under the same ids (a colour,
    // font or background change): what was drawn of them is out of date.
    void linesRestyled();
    // rawCurrentLine, currentLine or the live-line cursor changed.
    void currentLineChanged();
    void isRunningChanged();
    void shellNameChanged();
    void hasUserInputChanged();
    void needsReparseChanged();
    void suppressShellPlaceholderChanged();
    void maxLinesChanged();
    void applicationCursorKeysModeChanged();
    void bracketedPasteEnabledChanged();
    void cursorVisibleChanged();
    void mouseModeMaskChanged(); // on every mode switch, also to the same value
    void mouseSGREncodingChanged();
    void cursorStyleChanged();
    void terminalTitleChanged();
    void currentWorkingDirectoryChanged();

private:
    explicit PTYSession(Options options);
    void startShell();
    void endOfOutput(std::optional<int> readError);
    void cancelPendingFlush();
    // An ended session publishes no more of its alternate screen.
    void cancelPendingAltScreenFlush();
    std::int64_t takeLineID();
    void setRunning(bool running);
    void reportWriteFailure(int error);
    void reportInputDropped();

    // The normal screen (read queue unless noted).
    void resetLineEditor();
    // `promptLineOffset`: lines a region holds above the line a prompt mark
    // starts, which it commits before that line.
    void applyLiveLineEvents(std::vector<LiveLineEvent>& events, const std::function<void(std::size_t)>& bufferUpTo,
                             std::int64_t promptLineOffset = 0);
    void publishLiveLine(); // read queue
    // The live line last published, with its pieces in m_livePieces when
    // it came with them.
    std::string takePublishedLiveLine(); // main
    void publishLineEditorCursor();
    // Main-thread state changes asked for by output.
    void appendPromptMarker(std::int64_t lineID); // main
    void placePromptMarkers();                       // main
    void setApplicationCursorKeys(bool on); // read queue
    void setBracketedPaste(bool on); // main
    void setCursorVisible(bool on); // main
    void setCursorStyle(int style); // main
    void setTerminalTitle(const std::string& title); // main
    void setCurrentWorkingDirectory(const std::string& directory); // main
    // `echoed`: read off an echoed line, to be cleaned as one (main).
    void recordCommand(const std::string& command, bool echoed = false);
    void startFlushTask(std::uint64_t generation, bool immediate); // main
    void runFlushTask(std::uint64_t generation); // main
    void runBudgetedFlush(); // main
    std::uint64_t m_flushCancels = 0; // main: a commit waiting for its turn is void after a cancel
    void updateCurrentLine(const std::string& raw); // main
    bool refreshPublishedCursor(); // main; true when the cursor moved
    void setNeedsReparse(bool value); // main
    // Background rendering of lines whose ids start at `firstID`, applied
    // only where the ids still line up with `lines` (main).
    void renderInBackground(LineBatch raws, std::int64_t firstID, bool replaceAll);
    // What a rendering was made with: the settings and the colours they
    // resolved to when it started.
    struct RenderingStyle {
        std::string colorHex;
        Color textColor;
        Color background;
        std::string fontName;
        double fontSize = 0;
    };
    void applyRendering(std::uint64_t epoch, std::int64_t firstID, std::vector<StyledText> rendered, bool replaceAll,
                        const RenderingStyle& style, std::optional<StyledText> liveLine);
    // Every line in the current settings and palette: the committed ones,
    // the live line, the rows redrawn in place and the alternate screen.
    void restyleAllLines();
    bool linesInStep() const { return m_lines.size() == m_rawLines.size(); }
    void rebuildLinesNow();
    void trimFront(std::size_t excess, bool emptyOutOfStepLines);
    // trimFront's work past the raw lines, which the caller dropped already;
    // `wasInStep`: whether the lines stood beside the raw lines before.
    void trimFrontBesideRaw(std::size_t excess, bool wasInStep, bool emptyOutOfStepLines);
    // Appends the fresh lines to the raw lines and drops `excess` from their
    // front, making strings only for the fresh lines that stay.
    void appendRawLinesCapped(const LineBatchList& fresh, std::size_t excess);
    // How much more than its text a recycled raw line may hold.
    static constexpr std::size_t kRecycledSlackBytes = 16;
    // Takes the completed lines waiting for the commit into m_commitLines.
    // Takes the buffered lines for a commit and gives them their ids in the
    // same locked step; returns the first id.
    std::int64_t takeCompletedLines();
    // Empties m_commitLines after its commit.
    void releaseCommitLines();
    // Once a flood has been over for kSpareLifetime, its spare batches go.
    void releaseSparesWhenQuiet();
    void scheduleSpareRelease(Clock::Duration delay);
    static bool isFloodCommit(const LineBatchList& lines)
    {
        return lines.size() >= std::size_t(kMaxCompletedBufferLines);
    }

    // ScreenSwitchTarget: the three places output can go.
    bool usesScreenBuffer() const override;
    bool hasInlineRegion() const override;
    void feedAltScreen(std::string_view text) override;
    void enterScreenBuffer() override;
    void screenBufferExitAltScreen() override;
    bool processInlineTUIOutput(std::string_view text) override;
    void endInlineRegion() override;
    void processNormalOutput(std::string_view text) override;

    const QUuid m_id;
    const std::string m_shellPath;
    const std::optional<std::string> m_workingDirectory;
    const std::uint16_t m_terminalCols;
    const std::uint16_t m_terminalRows;

    std::deque<StyledText> m_lines;
    std::deque<std::string> m_rawLines;
    std::deque<std::int64_t> m_lineIDs;
    bool m_isRunning = false;
    std::string m_shellName = "zsh";
    bool m_hasUserInput = false;
    int m_maxLines;
    std::string m_defaultTextColorHex = "#FFFFFF";
    std::string m_currentFontName = "SF Mono";
    double m_currentFontSize = 12.0;
    std::uint16_t m_lastAppliedCols = 0;
    std::uint16_t m_lastAppliedRows = 0;
    std::uint16_t m_currentTermRows = 24;
    std::uint16_t m_currentTermCols = 80;
    std::vector<int> m_promptMarkers;
    // Marks whose lines are not committed yet, by the id each line will
    // take: placed when it is, whatever the main thread did meanwhile.
    std::vector<std::int64_t> m_pendingPromptMarkers;
    // The id the next line committed on the main thread takes (ids taken
    // back are never given again).
    std::int64_t m_nextLineID = 0;
    void noteLineIDsTaken(std::int64_t end) { m_nextLineID = std::max(m_nextLineID, end); }
    std::string m_rawCurrentLine;
    StyledText m_currentLine;
    int m_pendingCursorColumn = 0;
    int m_pendingCursorRow = 0;
    int m_screenRowsAbove = -1; // main
    bool m_isDisplayed = false;
    int m_displayCount = 0; // main
    bool m_needsReparse = false;
    bool m_suppressShellPlaceholder = false;
    std::string m_terminalTitle;
    std::string m_currentWorkingDirectory;
    bool m_isAlternateScreen = false;
    // What the alternate screen keeps for the session.
    std::deque<StyledText> m_altLines;
    std::deque<std::string> m_altRawLines;
    StyledText m_altCurrentLine;
    std::string m_altRawCurrentLine;
    std::atomic<bool> m_applicationCursorKeys{false};
    bool m_bracketedPaste = false;
    bool m_cursorVisible = true;
    int m_mouseModeMask = 0;
    bool m_mouseSGREncoding = false;
    int m_cursorStyle = 0;
    TypedLineTracker m_typedLine; // main
    std::function<bool()> m_foregroundProbe; // main
    WriteSink m_writeSink;
    TaskHandle m_pendingFlushTask; // main
    TaskHandle m_spareReleaseTask; // main
    // When a commit last took a burst's worth of lines: the next burst waits
    // out the rest of its interval (main).
    std::optional<Clock::TimePoint> m_lastFloodCommit;
    // When the last commit ran: a shown pane's next waits out its interval.
    std::optional<Clock::TimePoint> m_lastCommit;
    TaskHandle m_deferredDiscardTask; // main
    // Bumped by clearing, so a rendering started before a clear never lands
    // on the lines after it (their ids start again at 0).
    std::uint64_t m_renderEpoch = 0;
    bool m_reparseRunning = false;

    // Read queue state.
    UTF8StreamDecoder m_utf8Decoder;
    std::string m_decoded;
    ScreenSwitchRouter m_router;
    std::atomic<bool> m_useScreenBuffer{false};
    OutputTap m_outputTap;

    NormalScreenModel m_normalScreen; // read queue
    AnnouncedCommand m_announcedCommand; // read queue: the command line a region's prompt marks
    LineBatch m_readLines; // read queue: the lines of the read being routed
    std::vector<LinePiece> m_livePieces; // main: the taken live line's pieces
    bool m_livePieced = false; // main
    std::atomic<std::uint16_t> m_modelRows{24}; // rows the read queue's cursor stops at
    std::atomic<std::uint16_t> m_modelCols{80}; // columns the live line wraps at

    // Shared with the read queue.
    mutable std::mutex m_pendingLock;
    std::string m_pendingOutputStore;
    // The live line's pieces, decoded on the read queue, when it has them.
    std::vector<LinePiece> m_pendingPiecesStore;
    bool m_pendingPieced = false;
    bool m_pendingTaken = true; // the main thread has the last copy
    bool m_pendingStale = false; // a newer live line waits on the read queue
    mutable std::mutex m_pendingCursorLock;
    std::pair<int, int> m_pendingCursorStore{0, 0}; // column, row
    int m_screenRowsAboveStore = -1; // under m_pendingCursorLock
    mutable std::mutex m_bufferLock;
    std::int64_t m_completedLineCountStore = 0;
    LineBatchList m_completedLinesBuffer;
    // Main thread: the lines of the commit under way. While output floods,
    // its emptied batches go back to the read queue as spares, flush after
    // flush; a quiet session lets them go, and the read queue's own batch
    // keeps at most kKeptBatchBytes.
    LineBatchList m_commitLines;
    static constexpr std::size_t kKeptBatchBytes = 16 * 1024;
    // A read at least this big is a flood's: its batch keeps its capacity.
    static constexpr std::size_t kFloodReadBytes = 32 * 1024;
    // Spares kept while flooding: about the reads of one flush, which the
    // bound on unpublished output keeps to a few (a spare keeps the
    // capacity of a whole read's lines).
    static constexpr std::size_t kFloodSpareBatches = 2;
    std::size_t m_unpublishedBytes = 0; // under m_bufferLock
    bool m_readingHeld = false; // under m_bufferLock
    // After buffering on the read queue: holds reading past the bound.
    void holdReadingIfBehind(std::size_t bytes, std::size_t lines);
    // The buffer was emptied (m_bufferLock held): reading goes on.
    void releaseReadingLocked();
    std::weak_ptr<PTYSession> outputHandlers(ShellProcess::OutputHandler& onOutput, ShellProcess::EndHandler& onEnd);
    bool m_flushScheduled = false;
    bool m_burstRequested = false; // the flush scheduled is a burst's
    std::uint64_t m_flushGeneration = 0;

    // restore (PTYSessionRestore.cpp; main thread)
    void applyRestoreData(const SessionRestoreData& record);
    bool m_isRestoredSession = false;

    // alternate screen (PTYSessionAltScreen.cpp)
public:
    // Output for the grid is interpreted and published in batches at most
    // this far apart (at once after a quiet interval while shown); the raw
    // text waiting meanwhile is bounded.
    static constexpr auto kAltScreenFlushDelay = std::chrono::milliseconds(16);
    // How long output after a pause waits for the rest of its screen.
    static constexpr auto kAltScreenSettleDelay = std::chrono::milliseconds(1);
    static constexpr int kMaxAltScreenScrollback = ScreenBuffer::kMaxScrollbackLimit;

    // Published while isAlternateScreen (main thread): one styled line per
    // grid row, the rows that scrolled off its top (oldest first), and the
    // grid's scrollback revision those reflect (0 without a grid).
    const std::vector<StyledText>& screenBufferLines() const { return m_altFrame.lines; }
    const std::vector<StyledText>& screenBufferScrollbackLines() const { return m_altFrame.scrollbackLines; }
    std::uint64_t screenBufferScrollbackRevision() const { return m_screenBufferScrollbackRevision; }
    struct ScreenCursor {
        int row = 0;
        int col = 0;
        bool visible = true;
        bool operator==(const ScreenCursor&) const = default;
    };
    // The grid's cursor as of the last publication.
    const ScreenCursor& screenBufferCursor() const { return m_screenCursor; }
    // True from output reaching the grid until the main thread published it.
    bool isAltScreenPublicationPending() const;
    // Bytes of output waiting for the grid (tests).
    std::size_t altScreenRawBufferBytes() const;
    // The grid while the alternate screen is on, else null (tests, tools).
    std::shared_ptr<ScreenBuffer> screenBuffer() const;
    // The grid's scrollback limit for a session keeping `maxLines` lines.
    static int altScreenScrollbackLimit(int maxLines);

    Q_SIGNAL void isAlternateScreenChanged();
    Q_SIGNAL void screenBufferLinesChanged();
    Q_SIGNAL void screenBufferScrollbackLinesChanged();
    Q_SIGNAL void screenBufferScrollbackRevisionChanged();

private:
    void interpretForGrid(const std::string& text); // read queue
    void scheduleAltScreenFlush(); // any thread
    void startAltScreenFlushTimer(std::uint64_t generation); // main
    void runAltScreenFlush(std::uint64_t generation); // read queue
    void finishAltScreenFlush(std::uint64_t generation); // main
    void publishAltScreenOutput(); // main
    void finishEnteringScreenBuffer(std::shared_ptr<ScreenBuffer> grid, std::vector<std::string> drained,
                                    std::int64_t firstID); // main
    void finishLeavingScreenBuffer(); // main
    void leaveAltScreenFromLiveLine(); // main
    void dropScreenBuffer(); // any thread
    void restoreNormalScreenFromSnapshot(); // main
    void resizeScreenBuffer(int rows, int cols); // main
    void updateGridSettings(); // main
    // The default colours the normal or the alternate screen is painted
    // with now, for programs that ask (any thread).
    TerminalColors paintedColors(bool alternate) const;
    void clearAltScreenScrollback(); // main

    // The grid and what a new one is made with (read on the read queue,
    // written on the main thread).
    mutable std::mutex m_screenBufferLock;
    std::shared_ptr<ScreenBuffer> m_screenBufferStore;
    std::string m_gridFontName;
    std::string m_gridTextColorHex = "#FFFFFF";
    double m_gridFontSize = 12.0;
    int m_gridScrollbackLimit = 0;
    // Output not yet interpreted, and the one publication under way.
    mutable std::mutex m_altBufferLock;
    std::string m_altScreenRawBufferStore;
    bool m_altFlushPending = false;
    bool m_altGridTouched = false; // interpreted at once (a position query) and not yet published
    std::uint64_t m_altGeneration = 0; // bumped by entering and leaving: older flushes do nothing
    std::string m_altSequenceCarry; // read queue: a sequence cut by the end of the last read
    // Main thread.
    TaskHandle m_altScreenFlushTask;
    std::optional<Clock::TimePoint> m_lastAltScreenFlush; // when the last batch was taken
    std::shared_ptr<ScreenBuffer> m_publishedGrid; // the grid m_altFrame shows
    ScreenBuffer::Frame m_altFrame;
    std::uint64_t m_screenBufferScrollbackRevision = 0;
    ScreenCursor m_screenCursor;
    std::vector<std::string> m_savedRawLines;
    std::vector<std::int64_t> m_savedLineIDs;
    std::string m_savedRawCurrentLine;
    // end of alternate screen

    // Declared last: its queues stop before the state their blocks use goes.
    ShellProcess m_process;
};

} // namespace vantile
