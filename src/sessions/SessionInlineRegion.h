#pragma once

#include "emulation/CharsetTranslator.h"
#include "emulation/InlineRegion.h"
#include "emulation/LineBatch.h"
#include "emulation/StyledText.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

class PTYSession;

// The in-place region of one session. A program that asks for focus
// reporting outside the alternate screen, a prompt being edited, or output
// that redraws the normal screen in place draws a few rows in place: its
// output goes to an InlineRegion shown below the committed lines until it
// turns focus reporting off, its command starts, or it enters the alternate
// screen. Rows scrolled off its top, and all of its rows at its end, become
// committed lines. Output reaches it on the read queue; its rows are
// published on the main thread. Part of its PTYSession, which outlives it.
class SessionInlineRegion : public QObject {
    Q_OBJECT
public:
    explicit SessionInlineRegion(PTYSession& session);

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
    bool hasInlineRegion() const; // any thread

    Q_SIGNAL void inlineRegionLinesChanged();
    Q_SIGNAL void inlineRegionRevisionChanged();

private:
    friend class PTYSession;
    friend class SessionShell;
    friend class SessionOutputRoad;
    friend class SessionAltScreen;
    friend class SessionRestorer;

    std::shared_ptr<InlineRegion> currentInlineRegion() const;
    // The normal screen's output: the line model's, or the region's from
    // where it starts (read queue).
    bool processInlineTUIOutput(std::string_view text);
    void endInlineRegion(); // read queue
    void resizeInlineRegion(std::uint16_t rows, std::uint16_t cols); // main
    // The text after the point where a region redrawn in place ended, when
    // it did (read queue).
    std::optional<std::string> processInlinePiece(std::string_view text);
    // After the region stopped where plain output scrolled it off: draws the
    // plain lines up to the next cursor home, which starts at `home` in
    // `rest` (InlineRegion::findPlainRun), in it and keeps it, where ending
    // it would come to the same. The lines drawn leave `rest` (read queue).
    void drawPlainRunToHome(InlineRegion& region, std::string& rest, std::size_t home);
    // drawPlainRunToHome() when the run reaches its home, or when the read
    // ended before the home while more output follows, keeps `rest` for the
    // next read and returns false; else ends the region (read queue).
    // `resumesHeldRun`: `rest` is the run held back, grown by this read.
    bool goOnAfterScrollOff(std::string& rest, bool resumesHeldRun = false);
    // The normal screen's output, translated (read queue).
    void routeNormalOutput(std::string_view text);
    // Output held back for a home still to come is read as if none came: the
    // region ends before it (read queue).
    void releaseHeldPlainRun();
    // `holdsScreen`: seeded with the whole screen, the committed lines on it
    // taken back; else with the live line alone, its top on the live line's
    // row (a prompt, a program asking for focus reports).
    void startInlineRegion(bool holdsScreen); // read queue
    // A region of the rows from a prompt down takes the whole screen over,
    // its rows, cursor and pen where they stood.
    void promoteInlineRegion(const InlineRegion& region); // read queue
    int regionTop(const InlineRegion& region); // read queue
    // The committed lines on the screen that the region takes over, oldest
    // first, and the row the first one starts on (negative: its top rows
    // are above the screen).
    std::vector<std::string> screenLinesAboveLiveLine(int& firstRow) const; // read queue
    std::vector<std::string> screenLinesAbove(int rowsAbove, int& firstRow) const; // read queue
    void rememberScreenLines(const LineBatch& lines, std::size_t from, std::size_t to); // read queue
    void rememberScreenLines(const std::vector<std::string>& lines); // read queue
    void applyInlineSessionSequences(std::string_view sequences, const InlineRegion& region); // read queue
    void publishRegionCursor(const InlineRegion& region); // read queue
    void bufferRegionLines(std::vector<std::string> lines); // read queue
    // The same for lines that come with their pieces; `lines` is emptied.
    void bufferRegionLines(LineBatch& lines); // read queue
    void clearInlineRegionLines(); // main
    void setLastInlineRegionRevision(std::int64_t revision); // main

    PTYSession& m_session;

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
    // The region would have ended inside a sequence a read cut: it reads
    // the sequence to its end first, as it would have in one read.
    bool m_regionEndsAfterSequence = false;
    int m_regionTop = 0; // the screen row (0-based) of a prompt's region's top
    // The line model's saved cursor when the region began, in screen rows.
    std::optional<SavedCursor> m_screenSavedCursor;
    // The newest committed lines, at most a screenful (read queue): those on
    // the screen are what a region starts from.
    std::deque<std::string> m_screenTail;
    // The rows a region scrolled off in one step, reused (read queue).
    LineBatch m_regionLines;
    // Plain lines after a scroll-off that the read ended in before the next
    // cursor home, waiting for the next read (read queue): bounded as the
    // run is (InlineRegion::findPlainRun); it may be empty (the
    // read ended at the scroll-off).
    std::string m_heldPlainRun;
    bool m_holdsPlainRun = false;
    // Where the last look at the held run stopped; a look at anything but
    // the held run starts from a fresh one (read queue).
    InlineRegion::PlainRunResume m_heldRunResume;
    // The region's rows as last rendered, reused while unchanged (main):
    // row i rendered from m_inlineSnapshot's row i while the flag holds.
    std::vector<std::string> m_inlineRawRows;
    bool m_inlineRawRowsMatchSnapshot = false;
    std::vector<bool> m_changedInlineRows; // main; reused from flush to flush
};

} // namespace vantile
