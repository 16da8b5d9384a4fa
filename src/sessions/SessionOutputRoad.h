#pragma once

#include "emulation/AnnouncedCommand.h"
#include "emulation/Color.h"
#include "emulation/LineBatch.h"
#include "emulation/LineBatchList.h"
#include "emulation/NormalScreenModel.h"
#include "emulation/OutputControls.h"
#include "emulation/ScreenSwitchRouter.h"
#include "emulation/StyledText.h"
#include "emulation/UTF8StreamDecoder.h"
#include "sessions/CommittedLines.h"
#include "platform/qt/Clock.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantile {

class PTYSession;

// The normal screen's output road of one session: each read decoded and
// routed on the read queue (the line model splits it into completed lines
// and the live line), the completed lines buffered there and committed,
// capped and rendered on the main thread, on a flush whose timing follows
// whether the pane is shown and whether output floods. Part of its
// PTYSession, which outlives it; each function keeps the thread it is
// marked with (main thread unless noted).
class SessionOutputRoad : public QObject {
    Q_OBJECT
public:
    explicit SessionOutputRoad(PTYSession& session);

    // Published state (main thread).
    // Committed lines, oldest first; trimmed at the front, so kept in deques.
    // A line committed while output floods is styled when first read.
    const CommittedLines& lines() const { return m_lines; }
    const std::deque<std::string>& rawLines() const { return m_rawLines; }
    const std::deque<std::int64_t>& lineIDs() const { return m_lineIDs; }
    int maxLines() const { return m_maxLines; }
    const std::string& defaultTextColorHex() const { return m_defaultTextColorHex; }
    const std::string& currentFontName() const { return m_currentFontName; }
    double currentFontSize() const { return m_currentFontSize; }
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

    // The commit road. A shown pane's flush goes at the main thread's next
    // turn when its last commit is kVisibleFlushDelay old, else when that
    // interval is over; a hidden pane's waits kHiddenFlushDelay. An
    // `immediate` one (a burst of kMaxCompletedBufferLines lines) goes at the
    // next turn, but at most once per kBurstFlushInterval while the bursts
    // keep coming.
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
    std::size_t unpublishedBytes() const; // any thread
    bool isReadingHeld() const; // any thread
    // Emptied line batches kept for a flood's next reads.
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
    // pseudo-terminal (the replay tool); a spawned session follows its
    // window size.
    void setModelSize(std::uint16_t rows, std::uint16_t cols);

    // The read path after read(): decodes a chunk and routes it, exactly as a
    // chunk read from the pseudo-terminal. Call on the read queue (or, with no
    // shell, from one thread at a time: the replay tool and tests do).
    void ingestOutput(const char* bytes, std::size_t length);
    // The same, told whether more output follows at once (as when the
    // shell's reads are handed on in parts): plain lines that may go on to
    // a region's next cursor home wait for it there. The last part of the
    // output says false.
    void ingestOutput(const char* bytes, std::size_t length, bool moreFollows);

    // Where routed output goes until the screens are modelled; tests observe
    // the road through it. Called on the read queue.
    enum class Route { AltScreen, EnterAltScreen, ExitAltScreen, Inline, EndInline, Normal };
    using OutputTap = std::function<void(Route, std::string_view)>;
    void setOutputTap(OutputTap tap);

    // Appends a line that does not come from the shell ("[Shell failed to
    // start: …]", "[Shell disconnected]") straight to the committed lines.
    void appendSystemLine(const std::string& raw);
    StyledText renderLine(std::string_view raw) const;
    StyledText parseLiveLine(std::string_view raw) const;
    // The live line just taken: from its pieces when it came with them.
    StyledText parseTakenLiveLine(std::string_view raw) const;

    Q_SIGNAL void needsReparseChanged();
    Q_SIGNAL void maxLinesChanged();

private:
    friend class PTYSession;
    friend class SessionShell;
    friend class SessionAltScreen;
    friend class SessionInlineRegion;
    friend class SessionRestorer;

    void cancelPendingFlush();
    void ingest(const char* bytes, std::size_t length, std::optional<bool> moreFollows); // read queue
    std::int64_t takeLineID();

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
    // The normal screen as a line model; returns the text from the first
    // sequence that redraws in place on, which an in-place region takes.
    std::string processLineModelOutput(std::string_view text); // read queue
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
    void appendPromptMarker(std::int64_t lineID); // main
    void placePromptMarkers(); // main
    // `handedOff`: called in a turn of its own, the reading thread's hand-off.
    void startFlushTask(std::uint64_t generation, bool immediate, bool handedOff = false); // main
    void runFlushTask(std::uint64_t generation); // main
    void runBudgetedFlush(); // main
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
    // Lines committed while the normal screen is put aside join it (main).
    void putCommittedLinesAside(std::int64_t base);
    // Drops the oldest lines put aside past the cap, and their marks; whether
    // any went.
    bool trimLinesPutAside();
    // Marks on the `count` oldest lines go; the rest move up with their lines.
    void dropFrontPromptMarkers(std::size_t count);
    // Latches the session's hasProducedOutput once anything is shown.
    void noteOutputProduced();
    void trimFront(std::size_t excess, bool emptyOutOfStepLines);
    // trimFront's work past the raw lines, which the caller dropped already;
    // `wasInStep`: whether the lines stood beside the raw lines before.
    void trimFrontBesideRaw(std::size_t excess, bool wasInStep, bool emptyOutOfStepLines);
    // Appends the fresh lines to the raw lines and drops `excess` from their
    // front, making strings only for the fresh lines that stay.
    void appendRawLinesCapped(const LineBatchList& fresh, std::size_t excess);
    // How much more than its text a recycled raw line may hold.
    static constexpr std::size_t kRecycledSlackBytes = 16;
    // Takes the buffered lines for a commit into m_commitLines and gives
    // them their ids in the same locked step; returns the first id.
    std::int64_t takeCompletedLines();
    // Empties m_commitLines after its commit.
    void releaseCommitLines();
    // Once a flood has been over for kSpareLifetime, its spare batches go.
    void releaseSparesWhenQuiet();
    void scheduleSpareRelease(Clock::Duration delay);
    static bool isFloodCommit(const LineBatchList& lines);
    // After buffering on the read queue: holds reading past the bound.
    void holdReadingIfBehind(std::size_t bytes, std::size_t lines);
    // The buffer was emptied (m_bufferLock held): reading goes on.
    void releaseReadingLocked();

    PTYSession& m_session;

    CommittedLines m_lines;
    std::deque<std::string> m_rawLines;
    std::deque<std::int64_t> m_lineIDs;
    int m_maxLines = 1000;
    std::string m_defaultTextColorHex = "#FFFFFF";
    std::string m_currentFontName = "SF Mono";
    double m_currentFontSize = 12.0;
    std::vector<int> m_promptMarkers;
    // Marks whose lines are not committed yet, by the id each line will
    // take: placed when it is, whatever the main thread did meanwhile.
    std::vector<std::int64_t> m_pendingPromptMarkers;
    // The id the next line committed on the main thread takes (ids taken
    // back are never given again).
    std::int64_t m_nextLineID = 0;
    void noteLineIDsTaken(std::int64_t end) { m_nextLineID = std::max(m_nextLineID, end); }
    // Lines with ids below this were trimmed off the front (main). A lower id
    // than the oldest line's is not always trimmed: lines the switch to the
    // alternate screen drains can come after a flush of newer ones.
    std::int64_t m_trimmedLineIDsEnd = 0;
    void noteFrontLinesTrimmed(std::size_t count);
    std::string m_rawCurrentLine;
    StyledText m_currentLine;
    int m_pendingCursorColumn = 0;
    int m_pendingCursorRow = 0;
    int m_screenRowsAbove = -1; // main
    // A screen was erased into the scrollback, and has not filled since: its
    // rows below the live line stand blank in the view (read queue).
    bool m_screenErased = false;
    // Whether the read being routed is followed at once by more, as its
    // caller said; when it did not, the shell's reads tell (read queue).
    std::optional<bool> m_moreOutputFollows;
    bool moreOutputFollows() const;
    bool m_needsReparse = false;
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
    std::uint64_t m_flushCancels = 0; // main: a commit waiting for its turn is void after a cancel

    // Read queue state.
    UTF8StreamDecoder m_utf8Decoder;
    OutputControls m_outputControls;
    std::string m_decoded;
    ScreenSwitchRouter m_router;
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
    // Lines a hand-off commits itself (an echo, a command's line and a prompt).
    static constexpr std::size_t kDirectCommitLines = 4;
    // Spares kept while flooding: about the reads of one flush, which the
    // bound on unpublished output keeps to a few (a spare keeps the
    // capacity of a whole read's lines).
    static constexpr std::size_t kFloodSpareBatches = 2;
    std::size_t m_unpublishedBytes = 0; // under m_bufferLock
    bool m_readingHeld = false; // under m_bufferLock
    bool m_flushScheduled = false;
    bool m_burstRequested = false; // the flush scheduled is a burst's
    std::uint64_t m_flushGeneration = 0;
};

} // namespace vantile
