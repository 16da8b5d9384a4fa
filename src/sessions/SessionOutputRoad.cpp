// The normal screen of a session: splitting output into committed lines and a
// live line on the read queue, and committing, capping and rendering them on
// the main thread.

#include "sessions/SessionOutputRoad.h"

#include "sessions/PTYSession.h"

#include "emulation/ANSIParser.h"
#include "emulation/Color.h"
#include "emulation/CommandText.h"
#include "emulation/LineText.h"
#include "platform/BackgroundQueue.h"
#include "platform/SerialQueue.h"
#include "platform/ThreadCheck.h"
#include "platform/Unicode.h"
#include "platform/qt/FramePacer.h"
#include "platform/qt/MainThread.h"
#include "sessions/CommitBudget.h"
#include "sessions/CrashReporter.h"
#include "theme/AppTheme.h"

#include <algorithm>

#include <unistd.h>

namespace vantile {

namespace {

// Renders lines with the settings and the theme read once for a batch: the
// theme takes a lock.
struct LineRenderer {
    Color color;
    std::string fontName;
    double fontSize;
    Color background = AppTheme::terminalBackground();

    StyledText operator()(std::string_view raw) const
    {
        return ANSIParser::parse(raw, color, background, fontName, fontSize, true);
    }

    // A batch's line, from the pieces the read queue found when it has them.
    StyledText operator()(const LineBatch& batch, std::size_t index) const
    {
        if (const auto pieces = batch.pieces(index))
            return ANSIParser::parsePieces(batch[index], *pieces, color, background, fontName, fontSize, true);
        return (*this)(batch[index]);
    }
};

} // namespace

SessionOutputRoad::SessionOutputRoad(PTYSession& session)
    : m_session(session)
{
    // A line not styled yet stands beside its raw line (lines are a prefix
    // of the raw lines, and unstyled ones come only in step).
    m_lines.setStyler([this](std::size_t index) { return renderLine(m_rawLines[index]); });
}

bool SessionOutputRoad::isFloodCommit(const LineBatchList& lines)
{
    return lines.size() >= std::size_t(PTYSession::kMaxCompletedBufferLines);
}

// read queue

std::string SessionOutputRoad::processLineModelOutput(std::string_view text)
{
    VANTILE_ASSERT_THREAD(m_session.m_shell.m_process.isOnReadQueue());
    if (m_outputTap)
        m_outputTap(PTYSession::Route::Normal, text);

    LineBatch& completed = m_readLines;
    completed.clear();
    completed.reserve(text.size(), text.size() / 32);
    std::vector<LiveLineEvent> events;
    m_normalScreen.setRows(m_modelRows.load(std::memory_order_relaxed));
    m_normalScreen.setColumns(m_modelCols.load(std::memory_order_relaxed));
    m_normalScreen.setDetectsInPlace(true);
    m_normalScreen.process(text, completed, events);
    std::string inPlace = m_normalScreen.takeInPlaceRest();

    // The new live line is in place before its lines are buffered: a flush
    // in between shows the lines a moment late, never twice.
    publishLiveLine();

    // Lines are buffered in their order with what the output asked for
    // between them: a clear drops only the lines before it, a prompt mark
    // counts only those.
    std::size_t buffered = 0;
    std::size_t done = 0;
    const auto bufferUpTo = [&](std::size_t end) {
        if (end <= done)
            return;
        // The screen's lines as of this point in the read, for an event here.
        m_session.m_inlineRegion.rememberScreenLines(completed, done, end);
        std::lock_guard guard(m_bufferLock);
        // A whole read moves in as it is, leaving a spare batch behind.
        if (done == 0 && end == completed.size())
            m_completedLinesBuffer.take(completed);
        else
            m_completedLinesBuffer.append(completed, done, end);
        buffered = m_completedLinesBuffer.size();
        done = end;
    };
    const std::size_t lineCount = completed.size(); // the buffer takes the batch whole
    if (!events.empty())
        applyLiveLineEvents(events, bufferUpTo);
    bufferUpTo(completed.size());
    holdReadingIfBehind(text.size(), lineCount);
    if (text.size() >= kFloodReadBytes)
        completed.clear();
    else
        completed.clearKeeping(kKeptBatchBytes);
    scheduleFlush(buffered >= std::size_t(PTYSession::kMaxCompletedBufferLines));
    return inPlace;
}

void SessionOutputRoad::retractLines(std::size_t count)
{
    if (count == 0)
        return;
    std::int64_t endID;
    std::size_t fromMain;
    {
        std::lock_guard guard(m_bufferLock);
        const std::size_t buffered = std::min(count, m_completedLinesBuffer.size());
        if (buffered > 0)
            keepBufferedLinesLocked(0, m_completedLinesBuffer.size() - buffered);
        fromMain = count - buffered;
        endID = m_completedLineCountStore;
    }
    if (fromMain > 0)
        MainThread::async(m_session.weak_from_this(),
                          [endID, fromMain](PTYSession& s) { s.m_outputRoad.dropRetractedLines(endID, fromMain); });
}

void SessionOutputRoad::dropRetractedLines(std::int64_t endID, std::size_t count)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // A mark on a line from the lines taken back on names it by the id it
    // was to take; those lines come back after the ids of the ones taken
    // back, which are never given again.
    for (std::int64_t& id : m_pendingPromptMarkers)
        if (id >= endID - std::int64_t(count))
            id += std::int64_t(count);
    noteLineIDsTaken(endID);
    // The lines are the newest of those numbered before `endID`; lines
    // committed since (by a region) stay, and ids are never given again.
    const auto end = std::size_t(std::lower_bound(m_lineIDs.begin(), m_lineIDs.end(), endID) - m_lineIDs.begin());
    const std::size_t n = std::min(count, end);
    const std::size_t start = end - n;
    // Marks on the lines taken back wait for them by the ids they come back
    // with, as marks on lines not committed yet do: a region commits them
    // again in its own time (the rows above its cursor when a prompt ends
    // it, the rest later), so the places they left would not hold. A mark
    // on a line committed since (a flush ran ahead of this turn) named its
    // line by an id counted before these lines were taken back: it moves
    // as a waiting one does.
    const std::size_t placed = m_promptMarkers.size();
    std::erase_if(m_promptMarkers, [&](int marker) {
        if (marker < int(start) || marker >= int(m_lineIDs.size()))
            return false;
        m_pendingPromptMarkers.push_back(m_lineIDs[std::size_t(marker)] + std::int64_t(count));
        return true;
    });
    if (n == 0) {
        if (m_promptMarkers.size() != placed) {
            placePromptMarkers();
            emit m_session.linesChanged();
        }
        return;
    }
    m_rawLines.erase(m_rawLines.begin() + std::ptrdiff_t(start), m_rawLines.begin() + std::ptrdiff_t(end));
    if (m_lines.size() > start)
        m_lines.erase(start, std::min(end, m_lines.size()));
    m_lineIDs.erase(m_lineIDs.begin() + std::ptrdiff_t(start), m_lineIDs.begin() + std::ptrdiff_t(end));
    for (int& marker : m_promptMarkers)
        if (marker >= int(end))
            marker -= int(n);
    placePromptMarkers();
    if (m_session.m_isDisplayed && !linesInStep())
        rebuildLinesNow();
    // The region that took them shows at once, so that no frame lacks them,
    // and before the views hear of the lines: none of them lays out a pane
    // with its screen missing for a moment. A region that has ended already
    // (a screen that scrolled off) left its rows to be committed: they are
    // committed now, not at the next flush.
    if (m_session.m_inlineRegion.currentInlineRegion())
        m_session.m_inlineRegion.publishInlineRegionLines(true);
    else
        runBudgetedFlush();
    emit m_session.linesChanged();
}

// A region starting takes the newest lines back: the others stay where they
// are (copying the whole buffer there, a frame of a flood each time, cost more
// than framing the flood). A scrollback cleared keeps the newest: those are
// copied, with the pieces they came with.
void SessionOutputRoad::keepBufferedLinesLocked(std::size_t first, std::size_t last)
{
    if (first == 0) {
        m_completedLinesBuffer.truncate(last);
        return;
    }
    LineBatch lines;
    m_completedLinesBuffer.copyTo(lines, 0);
    m_completedLinesBuffer.clear();
    m_completedLinesBuffer.append(lines, first, last);
}

void SessionOutputRoad::clearScrollbackKeeping(std::size_t keep, std::size_t dropped)
{
    std::int64_t endID;
    std::size_t keepMain;
    auto droppedBuffered = std::int64_t(dropped);
    {
        std::lock_guard guard(m_bufferLock);
        const std::size_t buffered = m_completedLinesBuffer.size();
        if (buffered > keep) {
            keepBufferedLinesLocked(buffered - keep, buffered);
            releaseReadingLocked();
            droppedBuffered += std::int64_t(buffered - keep);
        }
        keepMain = keep > buffered ? keep - buffered : 0;
        endID = m_completedLineCountStore;
    }
    MainThread::async(m_session.weak_from_this(), [endID, keepMain, droppedBuffered](PTYSession& s) {
        // The buffered lines dropped never take their ids: a mark on one
        // goes with it, and the marks after them name lines that now take
        // lower ids.
        std::erase_if(s.m_outputRoad.m_pendingPromptMarkers,
                      [&](std::int64_t id) { return id >= endID && id < endID + droppedBuffered; });
        for (std::int64_t& id : s.m_outputRoad.m_pendingPromptMarkers)
            if (id >= endID + droppedBuffered)
                id -= droppedBuffered;
        const auto end = std::size_t(
            std::lower_bound(s.m_outputRoad.m_lineIDs.begin(), s.m_outputRoad.m_lineIDs.end(), endID)
            - s.m_outputRoad.m_lineIDs.begin());
        // A commit that ran before this placed its marks by the ids as they
        // were, counting the dropped lines: they move the same way.
        std::erase_if(s.m_outputRoad.m_promptMarkers,
                      [&](int marker) { return marker >= int(end) && marker < int(end) + int(droppedBuffered); });
        for (int& marker : s.m_outputRoad.m_promptMarkers)
            if (marker >= int(end) + int(droppedBuffered))
                marker -= int(droppedBuffered);
        // A mark that waited under the id its line had before the dropped
        // lines gave theirs up finds the line, if a commit ran before this.
        const std::size_t placed = s.m_outputRoad.m_promptMarkers.size();
        s.m_outputRoad.placePromptMarkers();
        const std::size_t drop = end - std::min(keepMain, end);
        if (drop == 0) {
            if (s.m_outputRoad.m_promptMarkers.size() != placed)
                emit s.linesChanged();
            return;
        }
        s.m_outputRoad.trimFront(drop, false);
        emit s.linesChanged();
    });
}

void SessionOutputRoad::resetLineEditor()
{
    m_normalScreen.clear();
    std::lock_guard guard(m_pendingCursorLock);
    m_pendingCursorStore = {0, 0};
}

// A long live line goes to the main thread at most once per flush: at its
// bound it is a quarter of a megabyte, and copying it for every read would
// cost far more than the read. A read that finds the last copy not yet taken
// marks it stale instead; the flush that takes it asks for the newer one.
// A short one (a prompt and what is typed) is always current, for the
// command capture reads it between flushes.
void SessionOutputRoad::publishLiveLine()
{
    constexpr std::size_t kAlwaysCopiedBytes = 4096;
    {
        std::lock_guard guard(m_pendingLock);
        if (!m_pendingTaken && m_normalScreen.liveLine().size() > kAlwaysCopiedBytes) {
            m_pendingStale = true;
            return;
        }
        m_pendingOutputStore = m_normalScreen.liveLine();
        m_pendingPieced = m_normalScreen.livePieces(m_pendingPiecesStore);
        m_pendingTaken = false;
        m_pendingStale = false;
    }
    publishLineEditorCursor();
}

std::string SessionOutputRoad::takePublishedLiveLine()
{
    std::string pending;
    bool stale;
    {
        std::lock_guard guard(m_pendingLock);
        pending = m_pendingOutputStore;
        m_livePieced = m_pendingPieced;
        if (m_livePieced)
            m_livePieces.assign(m_pendingPiecesStore.begin(), m_pendingPiecesStore.end());
        m_pendingTaken = true;
        stale = m_pendingStale;
    }
    if (stale) {
        m_session.m_shell.m_process.readQueue().async([weak = m_session.weak_from_this()] {
            if (auto session = weak.lock()) {
                session->m_outputRoad.publishLiveLine();
                session->m_outputRoad.scheduleFlush(false);
            }
        });
    }
    return pending;
}

void SessionOutputRoad::publishLineEditorCursor()
{
    const std::pair<int, int> cursor{m_normalScreen.liveCursorColumn(), m_normalScreen.liveCursorRow()};
    // Once the screen has filled after an erase, no blank rows are left.
    const int rowsAbove = m_normalScreen.rowsAboveLiveLine();
    if (rowsAbove + 1 >= int(m_modelRows.load(std::memory_order_relaxed)))
        m_screenErased = false;
    const int published = m_screenErased ? rowsAbove : -1;
    std::lock_guard guard(m_pendingCursorLock);
    m_pendingCursorStore = cursor;
    m_screenRowsAboveStore = published;
}

void SessionOutputRoad::applyLiveLineEvents(std::vector<LiveLineEvent>& events,
                                            const std::function<void(std::size_t)>& bufferUpTo,
                                            std::int64_t promptLineOffset)
{
    using Kind = LiveLineEvent::Kind;
    // What the main thread does, in order, in one hand-off; the alternate
    // screen and the cursor keys change here at once.
    std::vector<std::function<void(PTYSession&)>> actions;
    for (LiveLineEvent& event : events) {
        bufferUpTo(std::size_t(event.line));
        switch (event.kind) {
        case Kind::ClearScrollback: {
            // The lines on the screen when it came stay; a region holds none
            // of them.
            int firstRow = 0;
            clearScrollbackKeeping(m_session.m_inlineRegion.hasInlineRegion()
                                       ? 0
                                       : m_session.m_inlineRegion.screenLinesAbove(event.number, firstRow).size());
            break;
        }
        case Kind::Reset:
            m_session.setApplicationCursorKeys(false);
            m_session.m_altScreen.m_cursorVisibleOnReadQueue = true;
            actions.push_back([](PTYSession& s) { s.applyReset(); });
            break;
        case Kind::EnterAltScreen:
            if (!m_session.m_altScreen.usesScreenBuffer())
                m_session.m_altScreen.enterScreenBuffer();
            break;
        case Kind::LeaveAltScreen:
            actions.push_back([](PTYSession& s) { s.m_altScreen.leaveAltScreenFromLiveLine(); });
            break;
        case Kind::ApplicationCursorKeys: m_session.setApplicationCursorKeys(event.on); break;
        case Kind::BracketedPaste:
            actions.push_back([on = event.on](PTYSession& s) { s.setBracketedPaste(on); });
            break;
        case Kind::CursorVisible:
            m_session.m_altScreen.m_cursorVisibleOnReadQueue = event.on;
            actions.push_back([on = event.on](PTYSession& s) { s.setCursorVisible(on); });
            break;
        case Kind::MouseMode:
            actions.push_back([mode = event.number, on = event.on](PTYSession& s) { s.applyMouseMode(mode, on); });
            break;
        case Kind::CursorStyle:
            actions.push_back([style = event.number](PTYSession& s) { s.setCursorStyle(style); });
            break;
        case Kind::Title:
            actions.push_back([title = std::move(event.text)](PTYSession& s) { s.setTerminalTitle(title); });
            break;
        case Kind::WorkingDirectory:
            actions.push_back(
                [directory = std::move(event.text)](PTYSession& s) { s.setCurrentWorkingDirectory(directory); });
            break;
        case Kind::PromptStart: {
            // The running number the live line will have when committed.
            std::int64_t runningNumber;
            {
                std::lock_guard guard(m_bufferLock);
                runningNumber = m_completedLineCountStore + std::int64_t(m_completedLinesBuffer.size())
                    + promptLineOffset;
            }
            actions.push_back([runningNumber](PTYSession& s) { s.m_outputRoad.appendPromptMarker(runningNumber); });
            break;
        }
        case Kind::InputStart: actions.push_back([](PTYSession& s) { s.m_shell.m_typedLine.shellMarksInput(); }); break;
        case Kind::CommandStart: {
            if (!event.on)
                if (std::optional<std::string> announced = m_announcedCommand.takeEndedCommand()) {
                    // Its region ended before it: the line it was typed on.
                    event.text = std::move(*announced);
                    event.on = true;
                }
            if (event.on) {
                // The command line as the shell announced it.
                actions.push_back([command = std::move(event.text)](PTYSession& s) {
                    if (auto recorded = s.m_shell.m_typedLine.commandAnnounced(command))
                        s.recordCommand(*recorded);
                });
                break;
            }
            // The line just completed is the prompt with the command echoed.
            actions.push_back(
                [line = std::move(event.text)](PTYSession& s) { s.m_shell.m_typedLine.commandStarted(line); });
            break;
        }
        case Kind::CommandEnd:
            actions.push_back([](PTYSession& s) {
                if (auto command = s.m_shell.m_typedLine.commandEnded())
                    s.recordCommand(*command, true);
            });
            break;
        case Kind::Reply: m_session.writeInput(event.text, false); break;
        }
    }
    if (!actions.empty())
        MainThread::async(m_session.weak_from_this(), [actions = std::move(actions)](PTYSession& session) {
            for (const auto& action : actions)
                action(session);
        });
}

// flush and commit

void SessionOutputRoad::scheduleFlush(bool immediate)
{
    std::uint64_t generation;
    {
        std::lock_guard guard(m_bufferLock);
        // One request of each kind per flush: a flood asks for its burst
        // once, not once per chunk.
        if (m_flushScheduled && (!immediate || m_burstRequested))
            return;
        m_flushScheduled = true;
        m_burstRequested = m_burstRequested || immediate;
        generation = ++m_flushGeneration;
    }
    // The task itself is made on the main thread, which owns the timers; a
    // newer request makes this one stale before it starts.
    if (MainThread::isMainThread())
        startFlushTask(generation, immediate);
    else
        MainThread::async(m_session.weak_from_this(), [generation, immediate](PTYSession& session) {
            session.m_outputRoad.startFlushTask(generation, immediate, true);
        });
}

bool SessionOutputRoad::isFlushScheduled() const
{
    std::lock_guard guard(m_bufferLock);
    return m_flushScheduled;
}

std::size_t SessionOutputRoad::spareLineBatchCount() const
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    std::lock_guard guard(m_bufferLock);
    return m_commitLines.spareCount() + m_completedLinesBuffer.spareCount();
}

void SessionOutputRoad::startFlushTask(std::uint64_t generation, bool immediate, bool handedOff)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    {
        std::lock_guard guard(m_bufferLock);
        if (generation != m_flushGeneration || !m_flushScheduled)
            return;
    }
    std::weak_ptr<PTYSession> weak = m_session.weak_from_this();
    Clock& clock = Clock::shared();
    const Clock::TimePoint now = clock.now();
    // What is left of the interval that began at `since`.
    const auto restOfInterval = [now](const std::optional<Clock::TimePoint>& since, Clock::Duration interval) {
        return since && now < *since + interval ? *since + interval - now : Clock::Duration::zero();
    };
    Clock::Duration delay = PTYSession::kHiddenFlushDelay;
    if (immediate) {
        // A burst goes at the next turn, but a flood commits at most once an
        // interval: the main thread's work per flush stays bounded however
        // small the chunks are. A pending timer is never due before this.
        delay = restOfInterval(m_lastFloodCommit, PTYSession::kBurstFlushInterval);
    } else if (m_session.m_isDisplayed) {
        // Output after a quiet interval (the echo of a key) shows at the
        // next turn; output that keeps coming is gathered into one commit
        // an interval.
        delay = restOfInterval(m_lastCommit, PTYSession::kVisibleFlushDelay);
    }
    // The hand-off is a turn of its own: a small read due at once (an echo)
    // is committed and painted in it rather than a pass of the event loop
    // later for each. Only as the last hand-off queued: what the reading
    // thread queued after it comes first.
    if (handedOff && delay == Clock::Duration::zero() && MainThread::isLastQueuedBlock()) {
        std::size_t buffered;
        {
            std::lock_guard guard(m_bufferLock);
            buffered = m_completedLinesBuffer.size();
        }
        if (buffered <= kDirectCommitLines) {
            runFlushTask(generation);
            FramePacer::paintPendingUpdates();
            return;
        }
    }
    m_pendingFlushTask = clock.schedule(delay, [weak, generation] {
        if (auto session = weak.lock())
            session->m_outputRoad.runFlushTask(generation);
    });
}

void SessionOutputRoad::runFlushTask(std::uint64_t generation)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    bool flood;
    {
        std::lock_guard guard(m_bufferLock);
        if (generation != m_flushGeneration)
            return;
        flood = m_completedLinesBuffer.size() >= std::size_t(PTYSession::kMaxCompletedBufferLines);
    }
    // A few lines (an echo, a prompt) cost little and someone waits for them.
    if (!flood) {
        runBudgetedFlush();
        return;
    }
    // Floods share the main thread's time: when this frame's share is used
    // up, the commit waits for the next frame, taking whatever is due then.
    CommitBudget::shared().run(&m_session, [weak = m_session.weak_from_this(), cancels = m_flushCancels] {
        if (auto session = weak.lock(); session && session->m_outputRoad.m_flushCancels == cancels)
            session->m_outputRoad.runBudgetedFlush();
    });
}

void SessionOutputRoad::runBudgetedFlush()
{
    {
        std::lock_guard guard(m_bufferLock);
        // Any flush task still pending is made stale: this commit takes it all.
        ++m_flushGeneration;
        m_flushScheduled = false;
        m_burstRequested = false;
    }
    commitBufferedOutput();
    std::size_t buffered;
    {
        std::lock_guard guard(m_bufferLock);
        buffered = m_completedLinesBuffer.size();
    }
    if (buffered > 0)
        scheduleFlush(buffered >= std::size_t(PTYSession::kMaxCompletedBufferLines));
}

std::vector<std::string> SessionOutputRoad::drainCompletedLinesBuffer()
{
    std::lock_guard guard(m_bufferLock);
    std::vector<std::string> lines = m_completedLinesBuffer.toStrings();
    m_completedLinesBuffer.clear();
    releaseReadingLocked();
    return lines;
}

void SessionOutputRoad::holdReadingIfBehind(std::size_t bytes, std::size_t lines)
{
    std::lock_guard guard(m_bufferLock);
    if (m_completedLinesBuffer.empty())
        return; // a clear took it all
    m_unpublishedBytes += bytes + lines * PTYSession::kBufferedLineOverhead;
    if (m_readingHeld || m_unpublishedBytes <= PTYSession::kMaxUnpublishedBytes)
        return;
    // Under the lock, so that a commit taking the lines cannot resume
    // before this pause.
    m_readingHeld = true;
    m_session.m_shell.m_process.pauseReading();
}

void SessionOutputRoad::releaseReadingLocked()
{
    m_unpublishedBytes = 0;
    if (!m_readingHeld)
        return;
    m_readingHeld = false;
    m_session.m_shell.m_process.resumeReading();
}

std::size_t SessionOutputRoad::unpublishedBytes() const
{
    std::lock_guard guard(m_bufferLock);
    return m_unpublishedBytes;
}

bool SessionOutputRoad::isReadingHeld() const
{
    std::lock_guard guard(m_bufferLock);
    return m_readingHeld;
}

std::int64_t SessionOutputRoad::takeCompletedLines()
{
    m_commitLines.clear(kFloodSpareBatches); // emptied after each commit already
    std::lock_guard guard(m_bufferLock);
    m_commitLines.swap(m_completedLinesBuffer);
    const std::int64_t base = m_completedLineCountStore;
    m_completedLineCountStore += std::int64_t(m_commitLines.size());
    releaseReadingLocked();
    // The buffer now has the last commit's spares: kept for a flood's next
    // reads, let go once the output is no flood.
    if (!isFloodCommit(m_commitLines))
        m_completedLinesBuffer.clear();
    return base;
}

void SessionOutputRoad::releaseCommitLines()
{
    // A quiet session keeps no flush's worth of lines.
    if (!isFloodCommit(m_commitLines)) {
        m_commitLines.clear();
        return;
    }
    m_commitLines.clear(kFloodSpareBatches);
    if (!m_spareReleaseTask.isPending())
        scheduleSpareRelease(PTYSession::kSpareLifetime);
}

void SessionOutputRoad::scheduleSpareRelease(Clock::Duration delay)
{
    m_spareReleaseTask = Clock::shared().schedule(delay, [weak = m_session.weak_from_this()] {
        if (auto session = weak.lock())
            session->m_outputRoad.releaseSparesWhenQuiet();
    });
}

void SessionOutputRoad::releaseSparesWhenQuiet()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    const Clock::TimePoint now = Clock::shared().now();
    if (m_lastFloodCommit && now < *m_lastFloodCommit + PTYSession::kSpareLifetime) {
        scheduleSpareRelease(*m_lastFloodCommit + PTYSession::kSpareLifetime - now);
        return;
    }
    m_commitLines.dropSpares();
    {
        std::lock_guard guard(m_bufferLock);
        m_completedLinesBuffer.dropSpares();
    }
    m_session.m_shell.m_process.readQueue().async([weak = m_session.weak_from_this()] {
        if (auto session = weak.lock())
            session->m_outputRoad.m_readLines.clearKeeping(kKeptBatchBytes);
    });
}

void SessionOutputRoad::appendRawLinesCapped(const LineBatchList& fresh, std::size_t excess)
{
    const std::size_t droppedOld = std::min(excess, m_rawLines.size());
    // At the cap every fresh line drops an old one: the old line's string
    // takes the fresh text when it fits it closely, so a flood allocates and
    // frees no raw line, and no line keeps much more than its text.
    std::size_t recycled = 0;
    fresh.forEach(excess - droppedOld, [&](const LineBatch& batch, std::size_t i) {
        const std::string_view text = batch[i];
        if (recycled < droppedOld) {
            std::string line = std::move(m_rawLines.front());
            m_rawLines.pop_front();
            ++recycled;
            if (line.capacity() >= text.size() && line.capacity() <= text.size() + kRecycledSlackBytes) {
                line.assign(text);
                m_rawLines.push_back(std::move(line));
                return;
            }
        }
        m_rawLines.emplace_back(text);
    });
    m_rawLines.erase(m_rawLines.begin(), m_rawLines.begin() + std::ptrdiff_t(droppedOld - recycled));
}

void SessionOutputRoad::commitBufferedOutput()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    SignpostInterval signpost(PerformanceMetrics::signpostLog(), "flush");
    const std::int64_t base = takeCompletedLines();
    const LineBatchList& fresh = m_commitLines;
    m_lastCommit = Clock::shared().now();
    if (isFloodCommit(fresh))
        m_lastFloodCommit = m_lastCommit;
    if (!fresh.empty() && m_session.m_altScreen.m_isAlternateScreen) {
        putCommittedLinesAside(base);
    } else if (!fresh.empty()) {
        const bool wasInStep = linesInStep();
        const std::size_t total = m_rawLines.size() + fresh.size();
        const std::size_t excess = total > std::size_t(m_maxLines) ? total - std::size_t(m_maxLines) : 0;
        // Only lines that survive the cap are worth rendering: a flood would
        // otherwise style thousands of lines that are dropped at once.
        const std::size_t firstSurvivor = excess > m_rawLines.size() ? excess - m_rawLines.size() : 0;
        if (m_session.m_isDisplayed && wasInStep) {
            // Styled when first read: most of a flood's lines scroll off
            // unseen. The view wraps a line of printable text by its width.
            if (firstSurvivor > 0)
                m_lines.clear(); // every old line goes too
            fresh.forEach(firstSurvivor, [&](const LineBatch& batch, std::size_t i) {
                const auto pieces = batch.pieces(i);
                m_lines.pushUnstyled(pieces ? CommittedLines::plainTextWidth(batch[i], *pieces)
                                            : CommittedLines::plainTextWidth(batch[i]));
            });
        }
        for (std::size_t i = 0; i < fresh.size(); ++i)
            m_lineIDs.push_back(base + std::int64_t(i));
        noteLineIDsTaken(base + std::int64_t(fresh.size()));
        // Whether the lines would stand beside the raw lines with every
        // fresh line appended, as the trim reads them.
        const bool inStepWithFresh = m_lines.size() == total;
        appendRawLinesCapped(fresh, excess);
        if (excess > 0) {
            if (m_session.m_isDisplayed && wasInStep && firstSurvivor > 0) {
                // m_lines already holds exactly the survivors.
                noteFrontLinesTrimmed(excess);
                m_lineIDs.erase(m_lineIDs.begin(), m_lineIDs.begin() + std::ptrdiff_t(excess));
                dropFrontPromptMarkers(excess);
            } else {
                trimFrontBesideRaw(excess, inStepWithFresh, true);
            }
        }
        if (m_session.m_isDisplayed && !linesInStep())
            rebuildLinesNow();
        placePromptMarkers();
        emit m_session.linesChanged();
    }
    releaseCommitLines();
    updateCurrentLine(takePublishedLiveLine());
    m_session.m_inlineRegion.publishInlineRegionLines(false);
    noteOutputProduced();
    m_pendingFlushTask.detach();
}

void SessionOutputRoad::noteOutputProduced()
{
    if (m_session.m_hasProducedOutput)
        return;
    if (m_rawLines.empty() && m_rawCurrentLine.empty() && m_session.m_inlineRegion.inlineRegionLines().empty()
        && !m_session.isAlternateScreen())
        return;
    m_session.m_hasProducedOutput = true;
    emit m_session.hasProducedOutputChanged();
}

void SessionOutputRoad::putCommittedLinesAside(std::int64_t base)
{
    // The read queue completed them after switching back: they follow the
    // normal screen put aside, and come back with it.
    SessionAltScreen& alt = m_session.m_altScreen;
    m_commitLines.forEach(0, [&](const LineBatch& batch, std::size_t i) { alt.m_savedRawLines.emplace_back(batch[i]); });
    for (std::size_t i = 0; i < m_commitLines.size(); ++i)
        alt.m_savedLineIDs.push_back(base + std::int64_t(i));
    noteLineIDsTaken(base + std::int64_t(m_commitLines.size()));
    trimLinesPutAside();
    placePromptMarkers();
}

bool SessionOutputRoad::trimLinesPutAside()
{
    // The normal screen put aside keeps the cap as the shown one does: the
    // same lines committed a read later, after a switch, must not keep the
    // oldest ones (and their prompt marks) the shown screen would drop.
    SessionAltScreen& alt = m_session.m_altScreen;
    if (alt.m_savedRawLines.size() <= std::size_t(m_maxLines))
        return false;
    const std::size_t excess = alt.m_savedRawLines.size() - std::size_t(m_maxLines);
    m_trimmedLineIDsEnd = std::max(m_trimmedLineIDsEnd, alt.m_savedLineIDs[excess - 1] + 1);
    alt.m_savedRawLines.erase(alt.m_savedRawLines.begin(), alt.m_savedRawLines.begin() + std::ptrdiff_t(excess));
    alt.m_savedLineIDs.erase(alt.m_savedLineIDs.begin(), alt.m_savedLineIDs.begin() + std::ptrdiff_t(excess));
    dropFrontPromptMarkers(excess);
    return true;
}

void SessionOutputRoad::trimFront(std::size_t excess, bool emptyOutOfStepLines)
{
    if (excess == 0)
        return;
    const bool wasInStep = linesInStep();
    excess = std::min(excess, m_rawLines.size());
    m_rawLines.erase(m_rawLines.begin(), m_rawLines.begin() + std::ptrdiff_t(excess));
    trimFrontBesideRaw(excess, wasInStep, emptyOutOfStepLines);
}

void SessionOutputRoad::trimFrontBesideRaw(std::size_t excess, bool wasInStep, bool emptyOutOfStepLines)
{
    if (wasInStep || !emptyOutOfStepLines) {
        m_lines.eraseFront(std::min(excess, m_lines.size()));
    } else if (!m_lines.empty()) {
        m_lines.clear();
        setNeedsReparse(true);
    }
    noteFrontLinesTrimmed(excess);
    m_lineIDs.erase(m_lineIDs.begin(), m_lineIDs.begin() + std::ptrdiff_t(std::min(excess, m_lineIDs.size())));
    dropFrontPromptMarkers(excess);
}

void SessionOutputRoad::dropFrontPromptMarkers(std::size_t count)
{
    std::erase_if(m_promptMarkers, [count](int marker) { return marker < int(count); });
    for (int& marker : m_promptMarkers)
        marker -= int(count);
}

void SessionOutputRoad::noteFrontLinesTrimmed(std::size_t count)
{
    if (count > 0 && !m_lineIDs.empty())
        m_trimmedLineIDsEnd = std::max(m_trimmedLineIDsEnd, m_lineIDs[std::min(count, m_lineIDs.size()) - 1] + 1);
}

void SessionOutputRoad::flushNow()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_session.m_isDisplayed)
        return;
    cancelPendingFlush();
    const std::int64_t base = takeCompletedLines();
    const LineBatchList& fresh = m_commitLines;
    if (!fresh.empty() && m_session.m_altScreen.m_isAlternateScreen) {
        putCommittedLinesAside(base);
    } else if (!fresh.empty()) {
        for (std::size_t i = 0; i < fresh.size(); ++i)
            m_lineIDs.push_back(base + std::int64_t(i));
        noteLineIDsTaken(base + std::int64_t(fresh.size()));
        const std::size_t total = m_rawLines.size() + fresh.size();
        const std::size_t excess = total > std::size_t(m_maxLines) ? total - std::size_t(m_maxLines) : 0;
        const std::size_t firstSurvivor = excess > m_rawLines.size() ? excess - m_rawLines.size() : 0;
        const bool inStepWithFresh = m_lines.size() == total;
        appendRawLinesCapped(fresh, excess);
        if (excess > 0) {
            trimFrontBesideRaw(excess, inStepWithFresh, false);
            emit m_session.linesChanged();
        }
        emit m_session.linesChanged();
        placePromptMarkers();
        // The rendering skips the ids trimmed meanwhile.
        LineBatch survivors;
        fresh.copyTo(survivors, firstSurvivor);
        renderInBackground(std::move(survivors), base + std::int64_t(firstSurvivor), false);
    }
    releaseCommitLines();
    const bool cursorMoved = refreshPublishedCursor();
    const std::string pending = takePublishedLiveLine();
    if (m_session.m_altScreen.m_isAlternateScreen) {
        m_session.m_altScreen.m_savedRawCurrentLine = pending;
    } else if (pending != m_rawCurrentLine) {
        m_rawCurrentLine = pending;
        m_currentLine = parseTakenLiveLine(pending);
        emit m_session.currentLineChanged();
    } else if (cursorMoved) {
        emit m_session.currentLineChanged();
    }
    m_session.m_inlineRegion.publishInlineRegionLines(false);
}

void SessionOutputRoad::renderInBackground(LineBatch raws, std::int64_t firstID, bool replaceAll)
{
    std::weak_ptr<PTYSession> weak = m_session.weak_from_this();
    const std::uint64_t epoch = m_renderEpoch;
    const std::string colorHex = m_defaultTextColorHex;
    const Color textColor = AppTheme::terminalTextColor(colorHex);
    const Color background = AppTheme::terminalBackground();
    const std::string fontName = m_currentFontName;
    const double fontSize = m_currentFontSize;
    const std::string liveRaw = replaceAll ? m_rawCurrentLine : std::string();
    if (replaceAll)
        m_reparseRunning = true;
    BackgroundQueue::async([=, raws = std::move(raws)] {
        std::optional<SignpostInterval> signpost;
        if (replaceAll)
            signpost.emplace(PerformanceMetrics::signpostLog(), "reparse");
        const LineRenderer render{textColor, fontName, fontSize, background};
        std::vector<StyledText> rendered;
        rendered.reserve(raws.size());
        for (std::size_t i = 0; i < raws.size(); ++i)
            rendered.push_back(render(raws, i));
        std::optional<StyledText> live;
        if (!liveRaw.empty())
            live = render(liveRaw);
        MainThread::async(weak,
                          [=, rendered = std::move(rendered), live = std::move(live)](PTYSession& session) mutable {
                              session.m_outputRoad.applyRendering(epoch, firstID, std::move(rendered), replaceAll,
                                                                  {colorHex, textColor, background, fontName, fontSize},
                                                                  std::move(live));
                          });
    });
}

void SessionOutputRoad::applyRendering(std::uint64_t epoch, std::int64_t firstID, std::vector<StyledText> rendered,
                                       bool replaceAll, const RenderingStyle& style, std::optional<StyledText> liveLine)
{
    if (replaceAll)
        m_reparseRunning = false;
    // The resolved colours count too: a new terminal background changes the
    // default ink of the same hex, and such a rendering would land unreadable.
    const bool sameSettings = style.colorHex == m_defaultTextColorHex && style.fontName == m_currentFontName
        && style.fontSize == m_currentFontSize && style.textColor == AppTheme::terminalTextColor(m_defaultTextColorHex)
        && style.background == AppTheme::terminalBackground();
    if (epoch != m_renderEpoch || !sameSettings)
        return; // a clear or a settings change made this rendering stale
    if (!m_session.m_isDisplayed) {
        setNeedsReparse(true);
        return;
    }
    // Line ids are consecutive, so a rendering lines up with `lines` exactly
    // when its first surviving id is the next one `lines` lacks.
    const std::int64_t frontID = m_lineIDs.empty() ? firstID : m_lineIDs.front();
    std::size_t skip = firstID < frontID ? std::size_t(frontID - firstID) : 0;
    skip = std::min(skip, rendered.size());
    const std::size_t position = std::size_t(std::max<std::int64_t>(firstID - frontID, 0));
    if (replaceAll) {
        if (position != 0) {
            rebuildLinesNow();
        } else {
            m_lines.assign(std::make_move_iterator(rendered.begin() + std::ptrdiff_t(skip)),
                           std::make_move_iterator(rendered.end()));
            m_lines.truncate(m_rawLines.size());
            if (liveLine) {
                m_currentLine = std::move(*liveLine);
                emit m_session.currentLineChanged();
            }
            setNeedsReparse(false);
            emit m_session.linesRestyled();
        }
    } else if (m_lines.size() == position) {
        for (std::size_t i = skip; i < rendered.size() && m_lines.size() < m_rawLines.size(); ++i)
            m_lines.push_back(std::move(rendered[i]));
    }
    // Anything committed while the rendering ran, or a rendering that no
    // longer lines up, is rendered now rather than left out of order.
    if (!linesInStep())
        rebuildLinesNow();
    emit m_session.linesChanged();
}

void SessionOutputRoad::rebuildLinesNow()
{
    if (m_reparseRunning)
        return; // its result is followed by a rebuild of whatever it lacks
    if (m_lines.size() > m_rawLines.size())
        m_lines.clear();
    const std::size_t missing = m_rawLines.size() - m_lines.size();
    // A short tail is rendered here; a long one goes to the background.
    constexpr std::size_t kInlineRenderLimit = 256;
    if (missing <= kInlineRenderLimit) {
        const LineRenderer render{AppTheme::terminalTextColor(m_defaultTextColorHex), m_currentFontName,
                                  m_currentFontSize};
        for (std::size_t i = m_lines.size(); i < m_rawLines.size(); ++i)
            m_lines.push_back(render(m_rawLines[i]));
        setNeedsReparse(false);
    } else if (!m_reparseRunning) {
        setNeedsReparse(true);
        reparseAllLines();
    }
}

// the live line

StyledText SessionOutputRoad::renderLine(std::string_view raw) const
{
    return LineRenderer{AppTheme::terminalTextColor(m_defaultTextColorHex), m_currentFontName, m_currentFontSize}(raw);
}

// The live line shows its colours as a committed line does: a prompt drawn
// on coloured segments, or in inverse, looks the same before Enter as after.
StyledText SessionOutputRoad::parseLiveLine(std::string_view raw) const
{
    return renderLine(raw);
}

StyledText SessionOutputRoad::parseTakenLiveLine(std::string_view raw) const
{
    if (!m_livePieced)
        return parseLiveLine(raw);
    return ANSIParser::parsePieces(raw, m_livePieces, AppTheme::terminalTextColor(m_defaultTextColorHex),
                                   AppTheme::terminalBackground(), m_currentFontName, m_currentFontSize, true);
}

void SessionOutputRoad::updateCurrentLine(const std::string& raw)
{
    // The normal screen's live line, handed over before a switch to the
    // alternate screen and taken after it, waits with the screen put aside.
    if (m_session.m_altScreen.m_isAlternateScreen) {
        m_session.m_altScreen.m_savedRawCurrentLine = raw;
        return;
    }
    // The cursor first: a move of the cursor alone (Left at a prompt) is a
    // change of the live line too.
    const bool cursorMoved = refreshPublishedCursor();
    if (raw == m_rawCurrentLine) {
        if (cursorMoved)
            emit m_session.currentLineChanged();
        return;
    }
    m_rawCurrentLine = raw;
    m_currentLine = m_session.m_isDisplayed ? parseTakenLiveLine(raw) : StyledText();
    emit m_session.currentLineChanged();
}

bool SessionOutputRoad::refreshPublishedCursor()
{
    std::pair<int, int> cursor;
    int rowsAbove;
    {
        std::lock_guard guard(m_pendingCursorLock);
        cursor = m_pendingCursorStore;
        rowsAbove = m_screenRowsAboveStore;
    }
    bool changed = false;
    if (rowsAbove != m_screenRowsAbove) {
        m_screenRowsAbove = rowsAbove;
        changed = true;
    }
    if (cursor.first != m_pendingCursorColumn) {
        m_pendingCursorColumn = cursor.first;
        changed = true;
    }
    if (cursor.second != m_pendingCursorRow) {
        m_pendingCursorRow = cursor.second;
        changed = true;
    }
    return changed;
}

void SessionOutputRoad::appendPromptMarker(std::int64_t lineID)
{
    m_pendingPromptMarkers.push_back(lineID);
    placePromptMarkers();
    emit m_session.linesChanged();
}

// A mark goes on its line once the line is committed, found by its id, so
// that lines taken back, the alternate screen's switch or a flush between
// reads never move it to another line. While the alternate screen shows,
// marks count in the normal screen put aside.
void SessionOutputRoad::placePromptMarkers()
{
    if (m_pendingPromptMarkers.empty())
        return;
    const auto place = [&](const auto& ids) {
        if (ids.empty())
            return;
        std::erase_if(m_pendingPromptMarkers, [&](std::int64_t id) {
            if (id > ids.back())
                return false; // not committed yet
            if (id < ids.front())
                return id < m_trimmedLineIDsEnd; // trimmed before it was committed, or still to come
            const auto found = std::lower_bound(ids.begin(), ids.end(), id);
            if (*found != id)
                return false; // still to come: a switch hands it over after newer lines
            const auto position = int(found - ids.begin());
            m_promptMarkers.insert(std::upper_bound(m_promptMarkers.begin(), m_promptMarkers.end(), position),
                                   position);
            return true;
        });
    };
    if (m_session.m_altScreen.m_isAlternateScreen)
        place(m_session.m_altScreen.m_savedLineIDs);
    else
        place(m_lineIDs);
}

std::vector<int> SessionOutputRoad::promptMarkers() const
{
    std::vector<int> markers = m_promptMarkers;
    const std::size_t lineCount = m_session.m_altScreen.m_isAlternateScreen
        ? m_session.m_altScreen.m_savedLineIDs.size()
        : m_lineIDs.size();
    for (const std::int64_t id : m_pendingPromptMarkers)
        if (id >= m_nextLineID)
            markers.push_back(int(lineCount + std::size_t(id - m_nextLineID)));
    std::sort(markers.begin(), markers.end());
    return markers;
}

void SessionOutputRoad::setNeedsReparse(bool value)
{
    if (m_needsReparse == value)
        return;
    m_needsReparse = value;
    emit needsReparseChanged();
}

void SessionOutputRoad::trimToMaxLines()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_session.m_altScreen.m_isAlternateScreen) {
        if (trimLinesPutAside())
            emit m_session.linesChanged();
        return;
    }
    if (m_rawLines.size() > std::size_t(m_maxLines)) {
        trimFront(m_rawLines.size() - std::size_t(m_maxLines), false);
        emit m_session.linesChanged();
    }
}

void SessionOutputRoad::adjustMaxLines(int maxLines)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (maxLines == m_maxLines)
        return;
    m_maxLines = maxLines;
    emit maxLinesChanged();
    trimToMaxLines();
    m_session.m_altScreen.updateGridSettings();
}

void SessionOutputRoad::reparseAllLines()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (!m_session.m_isDisplayed) {
        setNeedsReparse(true);
        return;
    }
    LineBatch raws;
    for (const std::string& raw : m_rawLines)
        raws.push_back(raw);
    renderInBackground(std::move(raws), m_lineIDs.empty() ? 0 : m_lineIDs.front(), true);
}

void SessionOutputRoad::reparseIfNeeded()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_needsReparse || (m_lines.empty() && !m_rawLines.empty()))
        reparseAllLines();
    else if (m_session.m_isDisplayed && !linesInStep())
        rebuildLinesNow(); // lines committed while hidden, before the cache was let go
    if (m_currentLine.empty() && !m_rawCurrentLine.empty()) {
        m_currentLine = parseLiveLine(m_rawCurrentLine);
        emit m_session.currentLineChanged();
    }
}

void SessionOutputRoad::discardAttributedLines()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_lines.clear();
    m_currentLine = StyledText();
    if (!m_rawLines.empty() || !m_rawCurrentLine.empty())
        setNeedsReparse(true);
    emit m_session.linesChanged();
    emit m_session.currentLineChanged();
}

void SessionOutputRoad::scheduleDeferredDiscard()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    std::weak_ptr<PTYSession> weak = m_session.weak_from_this();
    m_deferredDiscardTask = Clock::shared().schedule(PTYSession::kDeferredDiscardDelay, [weak] {
        auto session = weak.lock();
        if (!session)
            return;
        session->m_outputRoad.m_deferredDiscardTask.detach();
        if (!session->m_isDisplayed)
            session->m_outputRoad.discardAttributedLines();
    });
}

void SessionOutputRoad::clearAllScrollback()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (!m_session.m_suppressShellPlaceholder) {
        m_session.m_suppressShellPlaceholder = true;
        emit m_session.suppressShellPlaceholderChanged();
    }
    ++m_renderEpoch;
    m_lines.clear();
    m_rawLines.clear();
    m_lineIDs.clear();
    m_currentLine = StyledText();
    m_pendingCursorColumn = 0;
    m_pendingCursorRow = 0;
    m_rawCurrentLine.clear();
    m_promptMarkers.clear();
    m_pendingPromptMarkers.clear();
    m_nextLineID = 0;
    m_trimmedLineIDsEnd = 0;
    {
        std::lock_guard guard(m_bufferLock);
        m_completedLineCountStore = 0;
    }
    cancelPendingFlush();
    m_session.m_altScreen.clearAltScreenScrollback();
    // The read queue's half of the model is emptied between two chunks.
    m_session.m_shell.m_process.readQueue().sync([this] {
        // Output held back for a home counts as read before the clear.
        m_session.m_inlineRegion.releaseHeldPlainRun();
        {
            std::lock_guard guard(m_pendingLock);
            m_pendingOutputStore.clear();
            m_pendingPieced = false;
            m_pendingTaken = true;
            m_pendingStale = false;
        }
        resetLineEditor();
        {
            std::lock_guard guard(m_bufferLock);
            m_completedLinesBuffer.clear();
            releaseReadingLocked();
        }
    });
    emit m_session.linesChanged();
    emit m_session.currentLineChanged();
    // A program redrawing in place keeps its rows.
    if (!m_session.m_inlineRegion.hasInlineRegion())
        m_session.m_inlineRegion.clearInlineRegionLines();
}

void SessionOutputRoad::setRenderingSettings(const std::string& textColorHex, const std::string& fontName,
                                             double fontSize)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (textColorHex == m_defaultTextColorHex && fontName == m_currentFontName && fontSize == m_currentFontSize)
        return;
    m_defaultTextColorHex = textColorHex;
    m_currentFontName = fontName;
    m_currentFontSize = fontSize;
    restyleAllLines();
}

void SessionOutputRoad::restyleAllLines()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_session.m_altScreen.updateGridSettings();
    reparseAllLines();
    // The live line and the rows redrawn in place are few: styled again now,
    // so none keeps the old ink on the new background.
    if (!m_rawCurrentLine.empty()) {
        // Hidden: dropped, and styled when next shown.
        m_currentLine = m_session.m_isDisplayed ? parseTakenLiveLine(m_rawCurrentLine) : StyledText();
        emit m_session.currentLineChanged();
    }
    m_session.m_inlineRegion.publishInlineRegionLines(true);
    if (m_session.m_altScreen.m_isAlternateScreen) {
        m_session.m_altScreen.m_publishedGrid.reset(); // published afresh, every row in the new colours
        m_session.m_altScreen.publishAltScreenOutput();
    }
}

void SessionOutputRoad::setModelSize(std::uint16_t rows, std::uint16_t cols)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_session.m_currentTermRows = rows;
    m_session.m_currentTermCols = cols;
    m_modelRows = rows;
    m_modelCols = cols;
    m_session.m_inlineRegion.resizeInlineRegion(rows, cols);
    m_session.m_altScreen.resizeScreenBuffer(rows, cols);
    // The live line's cursor moves with its character now: a program may
    // redraw nothing on a resize. A region publishes its own.
    m_session.m_shell.readQueue().async([weak = m_session.weak_from_this()] {
        const std::shared_ptr<PTYSession> session = weak.lock();
        if (!session || session->m_inlineRegion.currentInlineRegion() || session->m_altScreen.usesScreenBuffer())
            return;
        SessionOutputRoad& road = session->m_outputRoad;
        road.m_normalScreen.resize(road.m_modelRows.load(std::memory_order_relaxed),
                                   road.m_modelCols.load(std::memory_order_relaxed));
        road.publishLineEditorCursor();
        road.scheduleFlush(false);
    });
}

void SessionOutputRoad::ingestOutput(const char* bytes, std::size_t length)
{
    ingest(bytes, length, std::nullopt);
}

void SessionOutputRoad::ingestOutput(const char* bytes, std::size_t length, bool moreFollows)
{
    ingest(bytes, length, moreFollows);
}

void SessionOutputRoad::ingest(const char* bytes, std::size_t length, std::optional<bool> moreFollows)
{
    VANTILE_ASSERT_THREAD(m_session.m_shell.m_process.isOnReadQueue());
    m_moreOutputFollows = moreFollows;
    if (m_utf8Decoder.decode(bytes, length, m_decoded)) {
        // VT and FF read as LF, controls out of the control sequences they
        // were written in, as they act; a sequence the read cut short waits
        // for its rest.
        m_outputControls.apply(m_decoded);
        if (!m_decoded.empty())
            m_router.collectAndAppendOutput(m_decoded, m_session);
    }
    // Nothing follows for now: what waited is shown as it stands. Asked
    // only when something waits: the answer may take a look at the
    // descriptor.
    if (m_session.m_inlineRegion.m_holdsPlainRun && !moreOutputFollows())
        m_session.m_inlineRegion.releaseHeldPlainRun();
}

// Asked where it matters, late in the read: a reader that hands on a
// flood's bytes as they come has more by then.
bool SessionOutputRoad::moreOutputFollows() const
{
    return m_moreOutputFollows ? *m_moreOutputFollows : m_session.m_shell.m_process.hasOutputWaiting();
}

void SessionOutputRoad::setOutputTap(PTYSession::OutputTap tap)
{
    SerialQueue& queue = m_session.m_shell.m_process.readQueue();
    if (queue.isCurrent())
        m_outputTap = std::move(tap);
    else
        queue.sync([&] { m_outputTap = std::move(tap); });
}

void SessionOutputRoad::cancelPendingFlush()
{
    m_pendingFlushTask.cancel();
    ++m_flushCancels;
    std::lock_guard guard(m_bufferLock);
    m_flushScheduled = false;
    m_burstRequested = false;
    ++m_flushGeneration; // a request on its way to the main thread is void too
}

std::int64_t SessionOutputRoad::takeLineID()
{
    std::lock_guard guard(m_bufferLock);
    return m_completedLineCountStore++;
}

void SessionOutputRoad::appendSystemLine(const std::string& raw)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // A rendered line goes on only where the rendered lines stand beside
    // their raw lines; while they lag, the rebuild renders this one in turn.
    if (linesInStep())
        m_lines.push_back(renderLine(raw));
    m_rawLines.push_back(raw);
    m_lineIDs.push_back(takeLineID());
    noteLineIDsTaken(m_lineIDs.back() + 1);
    if (m_session.m_isDisplayed && !linesInStep())
        rebuildLinesNow();
    placePromptMarkers();
    emit m_session.linesChanged();
}

void SessionOutputRoad::clearHistory()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_session.m_altScreen.m_isAlternateScreen) {
        if (std::shared_ptr<ScreenBuffer> grid = m_session.m_altScreen.screenBuffer()) {
            grid->clearScrollback();
            m_session.m_altScreen.publishAltScreenOutput();
        }
        return;
    }
    const std::size_t rows = std::max<std::size_t>(m_modelRows.load(std::memory_order_relaxed), 1);
    const std::size_t kept = rows - 1;
    if (m_rawLines.size() <= kept)
        return;
    trimFront(m_rawLines.size() - kept, false);
    emit m_session.linesChanged();
}

} // namespace vantile
