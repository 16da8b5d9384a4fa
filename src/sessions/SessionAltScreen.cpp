// The alternate screen of a session: a grid for full-screen programs, fed on
// the read queue, interpreted in batches and published on the main thread,
// with the normal screen put aside while it is on and brought back after.

#include "sessions/SessionAltScreen.h"

#include "emulation/EscapeScan.h"
#include "sessions/PTYSession.h"

#include "emulation/Color.h"
#include "emulation/LineText.h"
#include "emulation/SessionEscapes.h"
#include "platform/SerialQueue.h"
#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"
#include "sessions/CrashReporter.h"
#include "theme/AppTheme.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vantile {

SessionAltScreen::SessionAltScreen(PTYSession& session)
    : m_session(session)
{
}

int SessionAltScreen::altScreenScrollbackLimit(int maxLines)
{
    return std::min(std::max(maxLines, 0), kMaxAltScreenScrollback);
}

std::shared_ptr<ScreenBuffer> SessionAltScreen::screenBuffer() const
{
    std::lock_guard guard(m_screenBufferLock);
    return m_screenBufferStore;
}

bool SessionAltScreen::isAltScreenPublicationPending() const
{
    std::lock_guard guard(m_altBufferLock);
    return m_altFlushPending;
}

std::size_t SessionAltScreen::altScreenRawBufferBytes() const
{
    std::lock_guard guard(m_altBufferLock);
    return m_altScreenRawBufferStore.size();
}

void SessionAltScreen::updateGridSettings()
{
    const int limit = altScreenScrollbackLimit(m_session.m_outputRoad.m_maxLines);
    std::shared_ptr<ScreenBuffer> grid;
    bool limitChanged;
    {
        std::lock_guard guard(m_screenBufferLock);
        m_gridFontName = m_session.m_outputRoad.m_currentFontName;
        m_gridFontSize = m_session.m_outputRoad.m_currentFontSize;
        m_gridTextColorHex = m_session.m_outputRoad.m_defaultTextColorHex;
        limitChanged = limit != m_gridScrollbackLimit;
        m_gridScrollbackLimit = limit;
        grid = m_screenBufferStore;
    }
    if (grid)
        grid->setColors(paintedColors(true));
    if (grid && limitChanged) {
        grid->setScrollbackLimit(limit);
        if (m_isAlternateScreen)
            publishAltScreenOutput();
    }
}

TerminalColors SessionAltScreen::paintedColors(bool alternate) const
{
    std::string hex;
    {
        std::lock_guard guard(m_screenBufferLock);
        hex = m_gridTextColorHex;
    }
    // As the rows are painted: full-screen programs on black with the stored
    // text colour, the normal screen in the appearance's colours.
    if (alternate)
        return {Color::fromHex(hex), AppTheme::alternateScreenBackground};
    return {AppTheme::terminalTextColor(hex), AppTheme::terminalBackground()};
}

// read queue

void SessionAltScreen::enterScreenBuffer()
{
    VANTILE_ASSERT_THREAD(m_session.m_shell.m_process.isOnReadQueue());
    const int rows = std::max<int>(m_session.m_outputRoad.m_modelRows.load(std::memory_order_relaxed), 1);
    const int cols = std::max<int>(m_session.m_outputRoad.m_modelCols.load(std::memory_order_relaxed), 1);
    std::shared_ptr<ScreenBuffer> grid;
    {
        std::lock_guard guard(m_screenBufferLock);
        grid = std::make_shared<ScreenBuffer>(rows, cols, m_gridFontName, m_gridFontSize, m_gridScrollbackLimit);
        m_screenBufferStore = grid;
    }
    grid->setColors(paintedColors(true));
    grid->setCursorVisible(m_cursorVisibleOnReadQueue);
    {
        std::lock_guard guard(m_altBufferLock);
        m_altScreenRawBufferStore.clear();
        m_altFlushPending = false;
        m_altGridTouched = false;
        ++m_altGeneration;
    }
    m_altSequenceCarry.clear();
    m_useScreenBuffer = true;

    // Lines completed before the switch and not yet committed belong to the
    // normal screen put aside; they take their ids now.
    std::vector<std::string> drained = m_session.m_outputRoad.drainCompletedLinesBuffer();
    std::int64_t firstID;
    {
        std::lock_guard guard(m_session.m_outputRoad.m_bufferLock);
        firstID = m_session.m_outputRoad.m_completedLineCountStore;
        m_session.m_outputRoad.m_completedLineCountStore += std::int64_t(drained.size());
    }
    MainThread::async(m_session.weak_from_this(),
                      [grid, drained = std::move(drained), firstID](PTYSession& session) mutable {
                          session.m_altScreen.finishEnteringScreenBuffer(std::move(grid), std::move(drained), firstID);
                      });
    if (m_session.m_outputRoad.m_outputTap)
        m_session.m_outputRoad.m_outputTap(PTYSession::Route::EnterAltScreen, {});
}

void SessionAltScreen::feedAltScreen(std::string_view text)
{
    VANTILE_ASSERT_THREAD(m_session.m_shell.m_process.isOnReadQueue());
    if (m_session.m_outputRoad.m_outputTap)
        m_session.m_outputRoad.m_outputTap(PTYSession::Route::AltScreen, text);

    std::string rest = std::exchange(m_altSequenceCarry, {});
    rest.append(text);
    if (const std::size_t held = EscapeScan::unfinishedSequenceTail(rest)) {
        m_altSequenceCarry.assign(rest, rest.size() - held, held);
        rest.resize(rest.size() - held);
    }
    // Modes the session keeps itself; the grid sees the rest.
    if (EscapeScan::mayHoldPrivateMode(rest)) {
        rest = SessionEscapes::applyingPrivateMode(1, rest,
                                                   [this](bool on) { m_session.setApplicationCursorKeys(on); });
        std::optional<bool> paste;
        rest = SessionEscapes::applyingPrivateMode(2004, rest, [&](bool on) { paste = on; });
        if (paste)
            MainThread::async(m_session.weak_from_this(), [on = *paste](PTYSession& s) { s.setBracketedPaste(on); });
        static constexpr std::array<int, 5> kMouseModes{9, 1000, 1002, 1003, 1006};
        std::vector<std::pair<int, bool>> mouse;
        rest = SessionEscapes::applyingPrivateModes(kMouseModes, rest,
                                                    [&](int mode, bool on) { mouse.emplace_back(mode, on); });
        if (!mouse.empty())
            MainThread::async(m_session.weak_from_this(), [mouse = std::move(mouse)](PTYSession& s) {
                for (const auto& [mode, on] : mouse)
                    s.applyMouseMode(mode, on);
            });
    }
    if (rest.empty())
        return;

    // A position query is answered as of everything before it: the text
    // still waiting goes into the grid now, with this read, and the replies
    // go out in order once it has.
    bool interpretNow;
    std::string taken;
    {
        std::lock_guard guard(m_altBufferLock);
        // A query the reads cut is found across the cut.
        const std::size_t seam = std::min(m_altScreenRawBufferStore.size(), EscapeScan::kQueryMarkSeam);
        m_altScreenRawBufferStore += rest;
        interpretNow = EscapeScan::mayHoldQuery(
            std::string_view(m_altScreenRawBufferStore).substr(m_altScreenRawBufferStore.size() - rest.size() - seam));
        if (m_altScreenRawBufferStore.size() > std::size_t(kMaxAltRawBufferBytes))
            m_altScreenRawBufferStore = EscapeScan::trimmingAtSequenceBoundary(m_altScreenRawBufferStore,
                                                                               std::size_t(kMaxAltRawBufferBytes));
        if (interpretNow)
            taken.swap(m_altScreenRawBufferStore);
    }
    if (interpretNow) {
        interpretForGrid(taken);
        std::lock_guard guard(m_altBufferLock);
        m_altGridTouched = true;
    }
    scheduleAltScreenFlush();
}

void SessionAltScreen::interpretForGrid(const std::string& text)
{
    std::shared_ptr<ScreenBuffer> grid = screenBuffer();
    if (!grid) {
        // Nobody draws this text; a program waiting for its position still
        // gets an answer.
        if (text.find(EscapeScan::kPositionQuery) != std::string::npos)
            m_session.writeInput(EscapeScan::positionReport(1, 1), false);
        return;
    }
    std::string replies;
    grid->processOutput(text, &replies);
    // One write per reply, however the queries were batched.
    for (const std::string_view reply : EscapeScan::splitReplies(replies))
        m_session.writeInput(reply, false);
}

void SessionAltScreen::screenBufferExitAltScreen()
{
    VANTILE_ASSERT_THREAD(m_session.m_shell.m_process.isOnReadQueue());
    if (!m_useScreenBuffer.load())
        return;
    // Text still waiting for the grid may hold a query whose program waits
    // for its answer: the grid reads it before it goes.
    std::string waiting;
    {
        std::lock_guard guard(m_altBufferLock);
        waiting.swap(m_altScreenRawBufferStore);
    }
    if (!waiting.empty())
        interpretForGrid(waiting);
    if (const std::shared_ptr<ScreenBuffer> grid = screenBuffer())
        m_cursorVisibleOnReadQueue = grid->cursorVisible();
    dropScreenBuffer();
    MainThread::async(m_session.weak_from_this(), [visible = m_cursorVisibleOnReadQueue](PTYSession& session) {
        session.m_altScreen.finishLeavingScreenBuffer(visible);
    });
    if (m_session.m_outputRoad.m_outputTap)
        m_session.m_outputRoad.m_outputTap(PTYSession::Route::ExitAltScreen, {});
}

void SessionAltScreen::dropScreenBuffer()
{
    m_useScreenBuffer = false;
    {
        // Text not yet interpreted is for the grid that goes now.
        std::lock_guard guard(m_altBufferLock);
        m_altScreenRawBufferStore.clear();
        m_altScreenRawBufferStore.shrink_to_fit();
        m_altFlushPending = false;
        m_altGridTouched = false;
        ++m_altGeneration;
    }
    std::lock_guard guard(m_screenBufferLock);
    m_screenBufferStore.reset();
}

// the batched flush

void SessionAltScreen::scheduleAltScreenFlush()
{
    std::uint64_t generation;
    {
        std::lock_guard guard(m_altBufferLock);
        if (m_altFlushPending)
            return;
        m_altFlushPending = true;
        generation = m_altGeneration;
    }
    // The timer is made on the main thread, which owns the clock's tasks.
    if (MainThread::isMainThread())
        startAltScreenFlushTimer(generation);
    else
        MainThread::async(m_session.weak_from_this(), [generation](PTYSession& session) {
            session.m_altScreen.startAltScreenFlushTimer(generation);
        });
}

void SessionAltScreen::cancelPendingAltScreenFlush()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_altScreenFlushTask.cancel();
    std::lock_guard guard(m_altBufferLock);
    m_altFlushPending = false;
}

void SessionAltScreen::startAltScreenFlushTimer(std::uint64_t generation)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    std::weak_ptr<PTYSession> weak = m_session.weak_from_this();
    // Output after a pause goes out at once, a moment late so that the rest
    // of a screen written at once comes with it; while output keeps coming,
    // at most once per kAltScreenFlushDelay. A timer started only as each
    // batch is published (a fixed delay after the first output) would beat
    // with a program's own frame rate and show every other frame. A hidden
    // grid keeps the plain interval.
    Clock& clock = Clock::shared();
    Clock::Duration delay = m_session.m_isDisplayed ? Clock::Duration(kAltScreenSettleDelay)
                                                    : Clock::Duration(kAltScreenFlushDelay);
    if (m_lastAltScreenFlush && clock.now() < *m_lastAltScreenFlush + kAltScreenFlushDelay)
        delay = std::max<Clock::Duration>(delay, *m_lastAltScreenFlush + kAltScreenFlushDelay - clock.now());
    m_altScreenFlushTask = clock.schedule(delay, [weak, generation] {
        auto session = weak.lock();
        if (!session)
            return;
        session->m_altScreen.m_altScreenFlushTask.detach();
        session->m_altScreen.m_lastAltScreenFlush = Clock::shared().now();
        // Interpreted on the read queue, in order with the text it reads and
        // with what a position query interprets at once.
        session->m_shell.readQueue().async([weak, generation] {
            if (auto strong = weak.lock())
                strong->m_altScreen.runAltScreenFlush(generation);
        });
    });
}

void SessionAltScreen::runAltScreenFlush(std::uint64_t generation)
{
    std::string taken;
    {
        std::lock_guard guard(m_altBufferLock);
        if (generation != m_altGeneration)
            return; // left (or entered anew) since
        taken.swap(m_altScreenRawBufferStore);
        m_altGridTouched = false;
    }
    if (!taken.empty())
        interpretForGrid(taken);
    MainThread::async(m_session.weak_from_this(),
                      [generation](PTYSession& session) { session.m_altScreen.finishAltScreenFlush(generation); });
}

void SessionAltScreen::finishAltScreenFlush(std::uint64_t generation)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    {
        std::lock_guard guard(m_altBufferLock);
        if (generation != m_altGeneration)
            return;
    }
    publishAltScreenOutput();
    bool again;
    {
        std::lock_guard guard(m_altBufferLock);
        if (generation != m_altGeneration)
            return;
        m_altFlushPending = false;
        again = !m_altScreenRawBufferStore.empty() || m_altGridTouched;
    }
    if (again)
        scheduleAltScreenFlush();
}

// main thread

void SessionAltScreen::publishAltScreenOutput()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (!m_isAlternateScreen)
        return;
    std::shared_ptr<ScreenBuffer> grid = screenBuffer();
    if (!grid)
        return;
    SignpostInterval signpost(PerformanceMetrics::signpostLog(), "altExport");
    if (grid != m_publishedGrid) {
        m_altFrame = ScreenBuffer::Frame();
        m_publishedGrid = grid;
    }
    const ScreenBuffer::FrameChanges changes = grid->publish(
        m_altFrame, Color::fromHex(m_session.m_outputRoad.m_defaultTextColorHex), AppTheme::alternateScreenBackground);
    m_screenCursor = {grid->cursorRow(), grid->cursorCol(), m_altFrame.cursorVisible};
    if (changes.linesReplaced || !changes.rows.empty())
        emit screenBufferLinesChanged();
    if (changes.scrollbackChanged)
        emit screenBufferScrollbackLinesChanged();
    if (m_screenBufferScrollbackRevision != m_altFrame.scrollbackRevision) {
        m_screenBufferScrollbackRevision = m_altFrame.scrollbackRevision;
        emit screenBufferScrollbackRevisionChanged();
    }
    m_session.setCursorVisible(m_altFrame.cursorVisible);
}

void SessionAltScreen::finishEnteringScreenBuffer(std::shared_ptr<ScreenBuffer> grid, std::vector<std::string> drained,
                                                  std::int64_t firstID)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // A rendering started before the switch must not land on the lines the
    // switch empties.
    ++m_session.m_outputRoad.m_renderEpoch;
    // Lines a flush committed before this turn from after the way back (the
    // read queue may have switched back already) come after the drained
    // ones, as their ids say.
    auto& rawLines = m_session.m_outputRoad.m_rawLines;
    const auto& lineIDs = m_session.m_outputRoad.m_lineIDs;
    const auto later = std::size_t(std::lower_bound(lineIDs.begin(), lineIDs.end(), firstID) - lineIDs.begin());
    m_savedRawLines.assign(std::make_move_iterator(rawLines.begin()),
                           std::make_move_iterator(rawLines.begin() + std::ptrdiff_t(later)));
    m_savedLineIDs.assign(lineIDs.begin(), lineIDs.begin() + std::ptrdiff_t(later));
    for (std::size_t i = 0; i < drained.size(); ++i) {
        m_savedRawLines.push_back(std::move(drained[i]));
        m_savedLineIDs.push_back(firstID + std::int64_t(i));
    }
    m_savedRawLines.insert(m_savedRawLines.end(), std::make_move_iterator(rawLines.begin() + std::ptrdiff_t(later)),
                           std::make_move_iterator(rawLines.end()));
    m_savedLineIDs.insert(m_savedLineIDs.end(), lineIDs.begin() + std::ptrdiff_t(later), lineIDs.end());
    // Marks already on those later lines move down with them.
    for (int& marker : m_session.m_outputRoad.m_promptMarkers)
        if (marker >= int(later))
            marker += int(drained.size());
    m_session.m_outputRoad.noteLineIDsTaken(firstID + std::int64_t(drained.size()));
    m_session.m_outputRoad.trimLinesPutAside();
    {
        // The newest live line the read queue handed over, which a flush
        // may not have taken yet.
        std::lock_guard guard(m_session.m_outputRoad.m_pendingLock);
        m_savedRawCurrentLine = m_session.m_outputRoad.m_pendingTaken ? m_session.m_outputRoad.m_rawCurrentLine
                                                                      : m_session.m_outputRoad.m_pendingOutputStore;
    }
    m_session.m_outputRoad.m_rawLines.clear();
    m_session.m_outputRoad.m_lines.clear();
    m_session.m_outputRoad.m_lineIDs.clear();
    m_session.m_outputRoad.m_currentLine = StyledText();
    m_session.m_outputRoad.m_pendingCursorColumn = 0;
    m_session.m_outputRoad.m_pendingCursorRow = 0;
    m_session.m_outputRoad.m_rawCurrentLine.clear();

    m_altLines.clear();
    m_altRawLines.clear();
    m_altCurrentLine = StyledText();
    m_altRawCurrentLine.clear();

    m_isAlternateScreen = true;
    m_session.m_outputRoad.placePromptMarkers(); // on the lines the switch committed
    m_publishedGrid.reset();
    if (grid == screenBuffer())
        publishAltScreenOutput();
    else {
        // Left again already: the view shows an empty grid until the leave
        // that follows in this turn.
        m_altFrame = ScreenBuffer::Frame();
        m_altFrame.lines = grid->getLines(Color::fromHex(m_session.m_outputRoad.m_defaultTextColorHex),
                                          AppTheme::alternateScreenBackground);
        m_screenBufferScrollbackRevision = grid->scrollbackRevision();
        emit screenBufferLinesChanged();
    }
    emit m_session.linesChanged();
    emit m_session.currentLineChanged();
    emit isAlternateScreenChanged();
}

void SessionAltScreen::finishLeavingScreenBuffer(std::optional<bool> cursorVisible)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (!m_isAlternateScreen)
        return;
    m_altScreenFlushTask.cancel();
    m_publishedGrid.reset();
    const bool hadLines = !m_altFrame.lines.empty();
    const bool hadScrollback = !m_altFrame.scrollbackLines.empty();
    m_altFrame = ScreenBuffer::Frame();
    if (hadLines)
        emit screenBufferLinesChanged();
    if (hadScrollback)
        emit screenBufferScrollbackLinesChanged();
    if (m_screenBufferScrollbackRevision != 0) {
        m_screenBufferScrollbackRevision = 0;
        emit screenBufferScrollbackRevisionChanged();
    }
    m_screenCursor = ScreenCursor();
    restoreNormalScreenFromSnapshot();
    // Whether or not its last frame was published.
    if (cursorVisible)
        m_session.setCursorVisible(*cursorVisible);
    m_isAlternateScreen = false;
    emit isAlternateScreenChanged();
}

void SessionAltScreen::leaveAltScreenFromLiveLine()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (!m_isAlternateScreen)
        return;
    dropScreenBuffer();
    finishLeavingScreenBuffer();
}

void SessionAltScreen::restoreNormalScreenFromSnapshot()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    ++m_session.m_outputRoad.m_renderEpoch;
    m_session.m_outputRoad.m_rawLines.assign(std::make_move_iterator(m_savedRawLines.begin()),
                                             std::make_move_iterator(m_savedRawLines.end()));
    m_session.m_outputRoad.m_lineIDs.assign(m_savedLineIDs.begin(), m_savedLineIDs.end());
    m_session.m_outputRoad.m_rawCurrentLine = std::move(m_savedRawCurrentLine);
    m_session.m_outputRoad.m_lines.clear();
    if (m_session.m_isDisplayed) {
        for (const std::string& raw : m_session.m_outputRoad.m_rawLines)
            m_session.m_outputRoad.m_lines.push_back(m_session.m_outputRoad.renderLine(raw));
        m_session.m_outputRoad.m_currentLine = m_session.m_outputRoad.parseLiveLine(
            m_session.m_outputRoad.m_rawCurrentLine);
    } else {
        m_session.m_outputRoad.m_currentLine = StyledText();
        m_session.m_outputRoad.setNeedsReparse(true);
    }
    m_session.m_outputRoad.refreshPublishedCursor();
    m_savedRawLines.clear();
    m_savedLineIDs.clear();
    m_savedRawCurrentLine.clear();
    emit m_session.linesChanged();
    emit m_session.currentLineChanged();
}

void SessionAltScreen::resizeScreenBuffer(int rows, int cols)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    std::shared_ptr<ScreenBuffer> grid = screenBuffer();
    if (!grid)
        return;
    // No grid has no rows: a size of zero is ignored, as on the normal screen.
    if (rows < 1 || cols < 1)
        return;
    grid->resize(rows, cols);
    // The rows change count: the next publication renders them all.
    {
        std::lock_guard guard(m_altBufferLock);
        m_altGridTouched = true;
    }
    scheduleAltScreenFlush();
}

void SessionAltScreen::clearAltScreenScrollback()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // What the user cleared does not come back when the program leaves.
    m_savedRawLines.clear();
    m_savedLineIDs.clear();
    m_savedRawCurrentLine.clear();
    if (std::shared_ptr<ScreenBuffer> grid = screenBuffer()) {
        grid->clearScrollback();
        publishAltScreenOutput();
    }
}

} // namespace vantile
