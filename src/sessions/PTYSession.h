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
#include "sessions/SessionAltScreen.h"
#include "sessions/SessionInlineRegion.h"
#include "sessions/SessionOutputRoad.h"
#include "sessions/SessionRestorer.h"
#include "sessions/SessionShell.h"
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

    static std::shared_ptr<PTYSession> create(Options options);
    ~PTYSession() override;

    // The upper-case text form of `id`, as breadcrumbs and snapshots write it.
    static std::string uuidString(const QUuid& uuid);

    const QUuid& id() const { return m_id; }
    const std::string& shellPath() const { return m_shellPath; }
    const std::optional<std::string>& workingDirectory() const { return m_workingDirectory; }

    // Published state (main thread). The committed lines and the live line
    // are the output road's; these four are read by every view.
    const CommittedLines& lines() const { return m_outputRoad.lines(); }
    const std::deque<std::string>& rawLines() const { return m_outputRoad.rawLines(); }
    const std::string& rawCurrentLine() const { return m_outputRoad.rawCurrentLine(); }
    const StyledText& currentLine() const { return m_outputRoad.currentLine(); }
    bool isRunning() const { return m_isRunning; }
    const std::string& shellName() const { return m_shellName; }
    bool hasUserInput() const { return m_hasUserInput; }
    std::uint16_t lastAppliedRows() const { return m_lastAppliedRows; }
    std::uint16_t lastAppliedCols() const { return m_lastAppliedCols; }
    std::uint16_t currentTermRows() const { return m_currentTermRows; }
    std::uint16_t currentTermCols() const { return m_currentTermCols; }
    bool suppressShellPlaceholder() const { return m_suppressShellPlaceholder; }
    // Whether the shell has shown anything yet (main thread). Latched: a
    // screen redrawn in place empties the lines for a moment, which is no
    // return to a shell that has produced nothing.
    bool hasProducedOutput() const { return m_hasProducedOutput; }
    const std::string& terminalTitle() const { return m_terminalTitle; }
    const std::string& currentWorkingDirectory() const { return m_currentWorkingDirectory; }
    bool isAlternateScreen() const { return m_altScreen.isAlternateScreen(); }
    // The alternate screen: its grid, what it publishes, and its signals.
    SessionAltScreen& altScreen() { return m_altScreen; }
    const SessionAltScreen& altScreen() const { return m_altScreen; }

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

    // Window size (main thread).
    void setWindowSize(std::uint16_t rows, std::uint16_t cols);

    // Sends text to the shell (see SessionShell::writeInput).
    void writeInput(std::string_view text, bool trackTypedLine) { m_shell.writeInput(text, trackTypedLine); }
    using WriteSink = SessionShell::WriteSink;
    using WriteResult = ShellProcess::WriteResult;
    static constexpr std::chrono::seconds kWriteStallTimeout = ShellProcess::kWriteStallTimeout;
    // The shell process and what goes to and from it.
    SessionShell& shell() { return m_shell; }
    const SessionShell& shell() const { return m_shell; }

    // Output the read queue buffered and no commit has taken yet may take at
    // most this much memory (see SessionOutputRoad::unpublishedBytes).
    static constexpr std::size_t kMaxUnpublishedBytes = 1024 * 1024;
    // What a buffered line costs beside its text (offsets, pieces).
    static constexpr std::size_t kBufferedLineOverhead = 48;

    using Route = SessionOutputRoad::Route;
    using OutputTap = SessionOutputRoad::OutputTap;
    // The normal screen's output road: the committed lines, the live line,
    // the flush, the line cap and the rendering.
    SessionOutputRoad& outputRoad() { return m_outputRoad; }
    const SessionOutputRoad& outputRoad() const { return m_outputRoad; }

    using SpawnPlan = ShellProcess::SpawnPlan;

    static constexpr std::size_t kMaxCommittedLineBytes = NormalScreenModel::kMaxCommittedLineBytes;
    static constexpr auto kVisibleFlushDelay = std::chrono::milliseconds(8);
    static constexpr auto kHiddenFlushDelay = std::chrono::milliseconds(500);
    // A flood (a burst of lines again and again) commits at most once per
    // this interval, shown or hidden.
    static constexpr auto kBurstFlushInterval = kVisibleFlushDelay;
    static constexpr auto kDeferredDiscardDelay = std::chrono::milliseconds(350);

    // A session filled from a pane's saved record before its shell starts
    // (when options.autoSpawn): see SessionRestorer.
    static std::shared_ptr<PTYSession> createRestored(Options options, const SessionRestoreData& record);
    // The saved record and the snapshot's view of the normal screen.
    SessionRestorer& restorer() { return m_restorer; }
    const SessionRestorer& restorer() const { return m_restorer; }

    // Takes the manager's rendering settings and marks the session for
    // re-rendering even when none of them changed (the terminal background
    // lives in the palette, not here): rendered now when shown, else when
    // next shown.
    void applySettings(const std::string& textColorHex, const std::string& fontName, double fontSize);

    // The in-place region: its rows, what it would leave, and its signals.
    SessionInlineRegion& inlineRegion() { return m_inlineRegion; }
    const SessionInlineRegion& inlineRegion() const { return m_inlineRegion; }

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
    void suppressShellPlaceholderChanged();
    void hasProducedOutputChanged();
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
    void setRunning(bool running);

    // Main-thread state changes asked for by output.
    void setApplicationCursorKeys(bool on); // read queue
    void setBracketedPaste(bool on); // main
    void setCursorVisible(bool on); // main
    void setCursorStyle(int style); // main
    void setTerminalTitle(const std::string& title); // main
    void setCurrentWorkingDirectory(const std::string& directory); // main
    // `echoed`: read off an echoed line, to be cleaned as one (main).
    void recordCommand(const std::string& command, bool echoed = false);
    void applyReset(); // main: ESC c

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

    bool m_isRunning = false;
    std::string m_shellName = "zsh";
    bool m_hasUserInput = false;
    std::uint16_t m_lastAppliedCols = 0;
    std::uint16_t m_lastAppliedRows = 0;
    std::uint16_t m_currentTermRows = 24;
    std::uint16_t m_currentTermCols = 80;
    bool m_isDisplayed = false;
    int m_displayCount = 0; // main
    bool m_suppressShellPlaceholder = false;
    bool m_hasProducedOutput = false;
    std::string m_terminalTitle;
    std::string m_currentWorkingDirectory;
    std::atomic<bool> m_applicationCursorKeys{false};
    bool m_bracketedPaste = false;
    bool m_cursorVisible = true;
    int m_mouseModeMask = 0;
    bool m_mouseSGREncoding = false;
    int m_cursorStyle = 0;

    friend class SessionShell;
    friend class SessionOutputRoad;
    friend class SessionAltScreen;
    friend class SessionInlineRegion;
    friend class SessionRestorer;
    SessionOutputRoad m_outputRoad{*this};
    SessionAltScreen m_altScreen{*this};
    SessionInlineRegion m_inlineRegion{*this};
    SessionRestorer m_restorer{*this};

    // Declared last: its queues stop before the state their blocks use goes.
    SessionShell m_shell;
};

} // namespace vantile
