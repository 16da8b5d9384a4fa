// The alternate screen of a session: a grid for full-screen programs, fed on
// the read queue, interpreted in batches and published on the main thread,
// with the normal screen put aside while it is on and brought back after.

#include "sessions/PTYSession.h"

#include "emulation/Color.h"
#include "emulation/EscapeScan.h"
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


int PTYSession::altScreenScrollbackLimit(int maxLines)
{
    return std::min(std::max(maxLines, 0), kMaxAltScreenScrollback);
}

std::shared_ptr<ScreenBuffer> PTYSession::screenBuffer() const
{
    std::lock_guard guard(m_screenBufferLock);
    return m_screenBufferStore;
}

bool PTYSession::isAltScreenPublicationPending() const
{
    std::lock_guard guard(m_altBufferLock);
    return m_altFlushPending;
}

std::size_t PTYSession::altScreenRawBufferBytes() const
{
    std::lock_guard guard(m_altBufferLock);
    return m_altScreenRawBufferStore.size();
}

void PTYSession::updateGridSettings()
{
    const int limit = altScreenScrollbackLimit(m_maxLines);
    std::shared_ptr<ScreenBuffer> grid;
    bool limitChanged;
    {
        std::lock_guard guard(m_screenBufferLock);
        m_gridFontName = m_currentFontName;
        m_gridFontSize = m_currentFontSize;
        m_gridTextColorHex = m_defaultTextColorHex;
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

TerminalColors PTYSession::paintedColors(bool alternate) const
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

void PTYSession::enterScreenBuffer()
{
    VANTILE_ASSERT_THREAD(m_process.isOnReadQueue());
    const int rows = std::max<int>(m_modelRows.load(std::memory_order_relaxed), 1);
    const int cols = std::max<int>(m_modelCols.load(std::memory_order_relaxed), 1);
    std::shared_ptr<ScreenBuffer> grid;
    {
        std::lock_guard guard(m_screenBufferLock);
        grid = std::make_shared<ScreenBuffer>(rows, cols, m_gridFontName, m_gridFontSize, m_gridScrollbackLimit);
        m_screenBufferStore = grid;
    }
    grid->setColors(paintedColors(true));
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
    std::vector<std::string> drained = drainCompletedLinesBuffer();
    std::int64_t firstID;
    {
        std::lock_guard guard(m_bufferLock);
        firstID = m_completedLineCountStore;
        m_completedLineCountStore += std::int64_t(drained.size());
    }
    MainThread::async(weak_from_this(), [grid, drained = std::move(drained), firstID](PTYSession& session) mutable {
        session.finishEnteringScreenBuffer(std::move(grid), std::move(drained), firstID);
    });
    if (m_outputTap)
        m_outputTap(Route::EnterAltScreen, {});
}

void PTYSession::feedAltScreen(std::string_view text)
{
    VANTILE_ASSERT_THREAD(m_process.isOnReadQueue());
    if (m_outputTap)
        m_outputTap(Route::AltScreen, text);

    std::string rest = std::exchange(m_altSequenceCarry, {});
    rest.append(text);
    if (const std::size_t held = EscapeScan::unfinishedSequenceTail(rest)) {
        m_altSequenceCarry.assign(rest, rest.size() - held, held);
        rest.resize(rest.size() - held);
    }
    // Modes the session keeps itself; the grid sees the rest.
    if (EscapeScan::mayHoldPrivateMode(rest)) {
        rest = SessionEscapes::applyingPrivateMode(1, rest, [this](bool on) { setApplicationCursorKeys(on); });
        std::optional<bool> paste;
        rest = SessionEscapes::applyingPrivateMode(2004, rest, [&](bool on) { paste = on; });
        if (paste)
            MainThread::async(weak_from_this(), [on = *paste](PTYSession& s) { s.setBracketedPaste(on); });
        static constexpr std::array<int, 5> kMouseModes{9, 1000, 1002, 1003, 1006};
        std::vector<std::pair<int, bool>> mouse;
        rest = SessionEscapes::applyingPrivateModes(kMouseModes, rest,
                                                    [&](int mode, bool on) { mouse.emplace_back(mode, on); });
        if (!mouse.empty())
            MainThread::async(weak_from_this(), [mouse = std::move(mouse)](PTYSession& s) {
                for (const auto& [mode, on] : mouse)
                    s.applyMouseMode(mode, on);
            });
    }
    if (rest.empty())
        return;

    // A position query is answered as of everything before it: the text
    // still waiting goes into the grid now, with this read, and the replies
    // go out in order once it has.
    const bool interpretNow = EscapeScan::mayHoldQuery(rest);
    std::string taken;
    {
        std::lock_guard guard(m_altBufferLock);
        m_altScreenRawBufferStore += rest;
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

void PTYSession::interpretForGrid(const std::string& text)
{
    std::shared_ptr<ScreenBuffer> grid = screenBuffer();
    if (!grid) {
        // Nobody draws this text; a program waiting for its position still
        // gets an answer.
        if (text.find(EscapeScan::kPositionQuery) != std::string::npos)
            writeInput(EscapeScan::positionReport(1, 1), false);
        return;
    }
    std::string replies;
    grid->processOutput(text, &replies);
    // One write per reply, however the queries were batched.
    for (const std::string_view reply : EscapeScan::splitReplies(replies))
        writeInput(reply, false);
}

void PTYSession::screenBufferExitAltScreen()
{
    VANTILE_ASSERT_THREAD(m_process.isOnReadQueue());
    if (!m_useScreenBuffer.load())
        return;
    dropScreenBuffer();
    MainThread::async(weak_from_this(), [](PTYSession& session) { session.finishLeavingScreenBuffer(); });
    if (m_outputTap)
        m_outputTap(Route::ExitAltScreen, {});
}

void PTYSession::dropScreenBuffer()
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

void PTYSession::scheduleAltScreenFlush()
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
        MainThread::async(weak_from_this(),
                          [generation](PTYSession& session) { session.startAltScreenFlushTimer(generation); });
}

void PTYSession::cancelPendingAltScreenFlush()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_altScreenFlushTask.cancel();
    std::lock_guard guard(m_altBufferLock);
    m_altFlushPending = false;
}

void PTYSession::startAltScreenFlushTimer(std::uint64_t generation)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    std::weak_ptr<PTYSession> weak = weak_from_this();
    // Output after a pause goes out at once, a moment late so that the rest
    // of a screen written at once comes with it; while output keeps coming,
    // at most once per kAltScreenFlushDelay. A timer started only as each
    // batch is published (a fixed delay after the first output) would beat
    // with a program's own frame rate and show every other frame. A hidden
    // grid keeps the plain interval.
    Clock& clock = Clock::shared();
    Clock::Duration delay = m_isDisplayed ? Clock::Duration(kAltScreenSettleDelay) : Clock::Duration(kAltScreenFlushDelay);
    if (m_lastAltScreenFlush && clock.now() < *m_lastAltScreenFlush + kAltScreenFlushDelay)
        delay = std::max<Clock::Duration>(delay, *m_lastAltScreenFlush + kAltScreenFlushDelay - clock.now());
    m_altScreenFlushTask = clock.schedule(delay, [weak, generation] {
        auto session = weak.lock();
        if (!session)
            return;
        session->m_altScreenFlushTask.detach();
        session->m_lastAltScreenFlush = Clock::shared().now();
        // Interpreted on the read queue, in order with the text it reads and
        // with what a position query interprets at once.
        session->readQueue().async([weak, generation] {
            if (auto strong = weak.lock())
                strong->runAltScreenFlush(generation);
        });
    });
}

void PTYSession::runAltScreenFlush(std::uint64_t generation)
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
    MainThread::async(weak_from_this(),
                      [generation](PTYSession& session) { session.finishAltScreenFlush(generation); });
}

void PTYSession::finishAltScreenFlush(std::uint64_t generation)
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

void PTYSession::publishAltScreenOutput()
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
    const ScreenBuffer::FrameChanges changes = grid->publish(m_altFrame, Color::fromHex(m_defaultTextColorHex),
                                                             AppTheme::alternateScreenBackground);
    m_screenCursor = {grid->cursorRow(), grid->cursorCol(), m_altFrame.cursorVisible};
    if (changes.linesReplaced || !changes.rows.empty())
        emit screenBufferLinesChanged();
    if (changes.scrollbackChanged)
        emit screenBufferScrollbackLinesChanged();
    if (m_screenBufferScrollbackRevision != m_altFrame.scrollbackRevision) {
        m_screenBufferScrollbackRevision = m_altFrame.scrollbackRevision;
        emit screenBufferScrollbackRevisionChanged();
    }
    setCursorVisible(m_altFrame.cursorVisible);
}

void PTYSession::finishEnteringScreenBuffer(std::shared_ptr<ScreenBuffer> grid, std::vector<std::string> drained,
                                            std::int64_t firstID)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // A rendering started before the switch must not land on the lines the
    // switch empties.
    ++m_renderEpoch;
    m_savedRawLines.assign(std::make_move_iterator(m_rawLines.begin()), std::make_move_iterator(m_rawLines.end()));
    m_savedLineIDs.assign(m_lineIDs.begin(), m_lineIDs.end());
    for (std::size_t i = 0; i < drained.size(); ++i) {
        m_savedRawLines.push_back(std::move(drained[i]));
        m_savedLineIDs.push_back(firstID + std::int64_t(i));
    }
    noteLineIDsTaken(firstID + std::int64_t(drained.size()));
    {
        // The newest live line the read queue handed over, which a flush
        // may not have taken yet.
        std::lock_guard guard(m_pendingLock);
        m_savedRawCurrentLine = m_pendingTaken ? m_rawCurrentLine : m_pendingOutputStore;
    }
    m_rawLines.clear();
    m_lines.clear();
    m_lineIDs.clear();
    m_currentLine = StyledText();
    m_pendingCursorColumn = 0;
    m_pendingCursorRow = 0;
    m_rawCurrentLine.clear();

    m_altLines.clear();
    m_altRawLines.clear();
    m_altCurrentLine = StyledText();
    m_altRawCurrentLine.clear();

    m_isAlternateScreen = true;
    placePromptMarkers(); // on the lines the switch committed
    m_publishedGrid.reset();
    if (grid == screenBuffer())
        publishAltScreenOutput();
    else {
        // Left again already: the view shows an empty grid until the leave
        // that follows in this turn.
        m_altFrame = ScreenBuffer::Frame();
        m_altFrame.lines = grid->getLines(Color::fromHex(m_defaultTextColorHex), AppTheme::alternateScreenBackground);
        m_screenBufferScrollbackRevision = grid->scrollbackRevision();
        emit screenBufferLinesChanged();
    }
    emit linesChanged();
    emit currentLineChanged();
    emit isAlternateScreenChanged();
}

void PTYSession::finishLeavingScreenBuffer()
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
    m_isAlternateScreen = false;
    emit isAlternateScreenChanged();
}

void PTYSession::leaveAltScreenFromLiveLine()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (!m_isAlternateScreen)
        return;
    dropScreenBuffer();
    finishLeavingScreenBuffer();
}

void PTYSession::restoreNormalScreenFromSnapshot()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    ++m_renderEpoch;
    m_rawLines.assign(std::make_move_iterator(m_savedRawLines.begin()), std::make_move_iterator(m_savedRawLines.end()));
    m_lineIDs.assign(m_savedLineIDs.begin(), m_savedLineIDs.end());
    m_rawCurrentLine = std::move(m_savedRawCurrentLine);
    m_lines.clear();
    if (m_isDisplayed) {
        for (const std::string& raw : m_rawLines)
            m_lines.push_back(renderLine(raw, true));
        m_currentLine = parseLiveLine(m_rawCurrentLine);
    } else {
        m_currentLine = StyledText();
        setNeedsReparse(true);
    }
    refreshPublishedCursor();
    m_savedRawLines.clear();
    m_savedLineIDs.clear();
    m_savedRawCurrentLine.clear();
    emit linesChanged();
    emit currentLineChanged();
}

void PTYSession::resizeScreenBuffer(int rows, int cols)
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

void PTYSession::clearAltScreenScrollback()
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
