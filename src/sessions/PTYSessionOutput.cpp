// The normal screen of a session: splitting output into committed lines and a
// live line on the read queue, and committing, capping and rendering them on
// the main thread.

#include "sessions/PTYSession.h"

#include "emulation/ANSIParser.h"
#include "emulation/AppTheme.h"
#include "emulation/Color.h"
#include "platform/BackgroundQueue.h"
#include "platform/SerialQueue.h"
#include "platform/ThreadCheck.h"
#include "platform/Unicode.h"
#include "platform/qt/MainThread.h"
#include "sessions/CrashReporter.h"

#include <algorithm>

namespace vantile {

namespace {

// Renders lines with the settings and the theme read once for a batch: the
// theme takes a lock.
struct LineRenderer {
    Color color;
    std::string fontName;
    double fontSize;
    Color background = AppTheme::terminalBackground();

    StyledText operator()(std::string_view raw, bool renderBackgrounds = true) const
    {
        return ANSIParser::parse(raw, color, background, fontName, fontSize, renderBackgrounds);
    }
};

} // namespace

// MARK: read queue

void PTYSession::processNormalOutput(std::string_view text)
{
    VANTILE_ASSERT_THREAD(m_process.isOnReadQueue());
    if (m_outputTap)
        m_outputTap(Route::Normal, text);

    std::vector<std::string> completed;
    m_normalScreen.setRows(m_modelRows.load(std::memory_order_relaxed));
    m_normalScreen.process(text, completed);
    if (!completed.empty())
        resetLineEditor();

    // The new live line is in place before its lines are buffered: a flush
    // in between shows the lines a moment late, never twice.
    {
        std::lock_guard guard(m_pendingLock);
        m_pendingOutputStore = m_normalScreen.liveLine();
    }

    std::size_t buffered = 0;
    if (!completed.empty()) {
        std::int64_t firstIndex;
        {
            std::lock_guard guard(m_bufferLock);
            firstIndex = m_completedLineCountStore + std::int64_t(m_completedLinesBuffer.size());
        }
        for (std::size_t i = 0; i < completed.size(); ++i)
            applyLineState(completed[i], firstIndex + std::int64_t(i));
        {
            std::lock_guard guard(m_bufferLock);
            m_completedLinesBuffer.insert(m_completedLinesBuffer.end(), std::make_move_iterator(completed.begin()),
                                          std::make_move_iterator(completed.end()));
            buffered = m_completedLinesBuffer.size();
        }
    }
    updateLiveLine();
    scheduleFlush(buffered >= std::size_t(kMaxCompletedBufferLines));
}

void PTYSession::resetLineEditor()
{
    // The live-line editor keeps no state of its own yet: the published live
    // line is the pending text itself.
}

void PTYSession::applyLineState(std::string_view, std::int64_t)
{
    // Modes, titles and prompt marks of committed lines are read here.
}

void PTYSession::updateLiveLine()
{
    // Rendering of the live line happens at publication, on the main thread.
}

// MARK: flush and commit

void PTYSession::scheduleFlush(bool immediate)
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
        MainThread::async(weak_from_this(), [generation, immediate](PTYSession& session) {
            session.startFlushTask(generation, immediate);
        });
}

bool PTYSession::isFlushScheduled() const
{
    std::lock_guard guard(m_bufferLock);
    return m_flushScheduled;
}

void PTYSession::startFlushTask(std::uint64_t generation, bool immediate)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    {
        std::lock_guard guard(m_bufferLock);
        if (generation != m_flushGeneration || !m_flushScheduled)
            return;
    }
    std::weak_ptr<PTYSession> weak = weak_from_this();
    Clock& clock = Clock::shared();
    Clock::Duration delay = m_isDisplayed ? Clock::Duration(kVisibleFlushDelay) : Clock::Duration(kHiddenFlushDelay);
    if (immediate) {
        // A burst goes at the next turn, but a flood commits at most once an
        // interval: the main thread's work per flush stays bounded however
        // small the chunks are. A pending timer is never due before this.
        delay = Clock::Duration::zero();
        if (m_lastFloodCommit && clock.now() < *m_lastFloodCommit + kBurstFlushInterval)
            delay = *m_lastFloodCommit + kBurstFlushInterval - clock.now();
    }
    m_pendingFlushTask = clock.schedule(delay, [weak, generation] {
        if (auto session = weak.lock())
            session->runFlushTask(generation);
    });
}

void PTYSession::runFlushTask(std::uint64_t generation)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    {
        std::lock_guard guard(m_bufferLock);
        if (generation != m_flushGeneration)
            return;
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
        scheduleFlush(buffered >= std::size_t(kMaxCompletedBufferLines));
}

std::vector<std::string> PTYSession::drainCompletedLinesBuffer()
{
    std::vector<std::string> lines;
    std::lock_guard guard(m_bufferLock);
    lines.swap(m_completedLinesBuffer);
    return lines;
}

void PTYSession::commitBufferedOutput()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    SignpostInterval signpost(PerformanceMetrics::signpostLog(), "flush");
    std::vector<std::string> fresh = drainCompletedLinesBuffer();
    if (fresh.size() >= std::size_t(kMaxCompletedBufferLines))
        m_lastFloodCommit = Clock::shared().now();
    if (!fresh.empty()) {
        const bool wasInStep = linesInStep();
        std::int64_t base;
        {
            std::lock_guard guard(m_bufferLock);
            base = m_completedLineCountStore;
            m_completedLineCountStore += std::int64_t(fresh.size());
        }
        const std::size_t total = m_rawLines.size() + fresh.size();
        const std::size_t excess = total > std::size_t(m_maxLines) ? total - std::size_t(m_maxLines) : 0;
        // Only lines that survive the cap are worth rendering: a flood would
        // otherwise style thousands of lines that are dropped at once.
        const std::size_t firstSurvivor = excess > m_rawLines.size() ? excess - m_rawLines.size() : 0;
        if (m_isDisplayed && wasInStep) {
            const LineRenderer render{Color::fromHex(m_defaultTextColorHex), m_currentFontName, m_currentFontSize};
            if (firstSurvivor > 0)
                m_lines.clear(); // every old line goes too
            for (std::size_t i = firstSurvivor; i < fresh.size(); ++i)
                m_lines.push_back(render(fresh[i]));
        }
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            m_rawLines.push_back(std::move(fresh[i]));
            m_lineIDs.push_back(base + std::int64_t(i));
        }
        if (excess > 0) {
            if (m_isDisplayed && wasInStep && firstSurvivor > 0) {
                // m_lines already holds exactly the survivors.
                m_rawLines.erase(m_rawLines.begin(), m_rawLines.begin() + std::ptrdiff_t(excess));
                m_lineIDs.erase(m_lineIDs.begin(), m_lineIDs.begin() + std::ptrdiff_t(excess));
                std::vector<int> kept;
                for (int marker : m_promptMarkers)
                    if (marker - std::int64_t(excess) >= 0)
                        kept.push_back(marker - int(excess));
                m_promptMarkers.swap(kept);
            } else {
                trimFront(excess, true);
            }
        }
        if (m_isDisplayed && !linesInStep())
            rebuildLinesNow();
        emit linesChanged();
    }
    std::string pending;
    {
        std::lock_guard guard(m_pendingLock);
        pending = m_pendingOutputStore;
    }
    updateCurrentLine(pending);
    m_pendingFlushTask.detach();
}

void PTYSession::trimFront(std::size_t excess, bool emptyOutOfStepLines)
{
    if (excess == 0)
        return;
    const bool wasInStep = linesInStep();
    excess = std::min(excess, m_rawLines.size());
    m_rawLines.erase(m_rawLines.begin(), m_rawLines.begin() + std::ptrdiff_t(excess));
    if (wasInStep || !emptyOutOfStepLines) {
        m_lines.erase(m_lines.begin(), m_lines.begin() + std::ptrdiff_t(std::min(excess, m_lines.size())));
    } else if (!m_lines.empty()) {
        m_lines.clear();
        setNeedsReparse(true);
    }
    m_lineIDs.erase(m_lineIDs.begin(), m_lineIDs.begin() + std::ptrdiff_t(std::min(excess, m_lineIDs.size())));
    if (!m_promptMarkers.empty()) {
        std::vector<int> kept;
        for (int marker : m_promptMarkers)
            if (marker >= int(excess))
                kept.push_back(marker - int(excess));
        m_promptMarkers.swap(kept);
    }
}

void PTYSession::flushNow()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_isDisplayed)
        return;
    cancelPendingFlush();
    std::vector<std::string> fresh = drainCompletedLinesBuffer();
    if (!fresh.empty()) {
        std::int64_t base;
        {
            std::lock_guard guard(m_bufferLock);
            base = m_completedLineCountStore;
            m_completedLineCountStore += std::int64_t(fresh.size());
        }
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            m_rawLines.push_back(fresh[i]);
            m_lineIDs.push_back(base + std::int64_t(i));
        }
        trimToMaxLines(); // the rendering skips the ids trimmed meanwhile
        emit linesChanged();
        renderInBackground(std::move(fresh), base, false);
    }
    refreshPublishedCursor();
    std::string pending;
    {
        std::lock_guard guard(m_pendingLock);
        pending = m_pendingOutputStore;
    }
    if (pending != m_rawCurrentLine) {
        m_rawCurrentLine = pending;
        m_currentLine = parseLiveLine(pending);
        emit currentLineChanged();
    }
}

void PTYSession::renderInBackground(std::vector<std::string> raws, std::int64_t firstID, bool replaceAll)
{
    std::weak_ptr<PTYSession> weak = weak_from_this();
    const std::uint64_t epoch = m_renderEpoch;
    const std::string colorHex = m_defaultTextColorHex;
    const std::string fontName = m_currentFontName;
    const double fontSize = m_currentFontSize;
    const std::string liveRaw = replaceAll ? m_rawCurrentLine : std::string();
    if (replaceAll)
        m_reparseRunning = true;
    BackgroundQueue::async([=, raws = std::move(raws)] {
        std::optional<SignpostInterval> signpost;
        if (replaceAll)
            signpost.emplace(PerformanceMetrics::signpostLog(), "reparse");
        const LineRenderer render{Color::fromHex(colorHex), fontName, fontSize};
        std::vector<StyledText> rendered;
        rendered.reserve(raws.size());
        for (const auto& raw : raws)
            rendered.push_back(render(raw));
        std::optional<StyledText> live;
        if (!liveRaw.empty())
            live = render(liveRaw, false);
        MainThread::async(weak,
                          [=, rendered = std::move(rendered), live = std::move(live)](PTYSession& session) mutable {
                              session.applyRendering(epoch, firstID, std::move(rendered), replaceAll, colorHex,
                                                     fontName, fontSize, std::move(live));
                          });
    });
}

void PTYSession::applyRendering(std::uint64_t epoch, std::int64_t firstID, std::vector<StyledText> rendered,
                                bool replaceAll, const std::string& colorHex, const std::string& fontName,
                                double fontSize, std::optional<StyledText> liveLine)
{
    if (replaceAll)
        m_reparseRunning = false;
    const bool sameSettings = colorHex == m_defaultTextColorHex && fontName == m_currentFontName
        && fontSize == m_currentFontSize;
    if (epoch != m_renderEpoch || !sameSettings)
        return; // a clear or a settings change made this rendering stale
    if (!m_isDisplayed) {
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
            if (m_lines.size() > m_rawLines.size())
                m_lines.resize(m_rawLines.size());
            if (liveLine) {
                m_currentLine = std::move(*liveLine);
                emit currentLineChanged();
            }
            setNeedsReparse(false);
        }
    } else if (m_lines.size() == position) {
        for (std::size_t i = skip; i < rendered.size() && m_lines.size() < m_rawLines.size(); ++i)
            m_lines.push_back(std::move(rendered[i]));
    }
    // Anything committed while the rendering ran, or a rendering that no
    // longer lines up, is rendered now rather than left out of order.
    if (!linesInStep())
        rebuildLinesNow();
    emit linesChanged();
}

void PTYSession::rebuildLinesNow()
{
    if (m_reparseRunning)
        return; // its result is followed by a rebuild of whatever it lacks
    if (m_lines.size() > m_rawLines.size())
        m_lines.clear();
    const std::size_t missing = m_rawLines.size() - m_lines.size();
    // A short tail is rendered here; a long one goes to the background.
    constexpr std::size_t kInlineRenderLimit = 256;
    if (missing <= kInlineRenderLimit) {
        const LineRenderer render{Color::fromHex(m_defaultTextColorHex), m_currentFontName, m_currentFontSize};
        for (std::size_t i = m_lines.size(); i < m_rawLines.size(); ++i)
            m_lines.push_back(render(m_rawLines[i]));
        setNeedsReparse(false);
    } else if (!m_reparseRunning) {
        setNeedsReparse(true);
        reparseAllLines();
    }
}

// MARK: the live line

StyledText PTYSession::renderLine(std::string_view raw, bool renderBackgrounds) const
{
    return LineRenderer{Color::fromHex(m_defaultTextColorHex), m_currentFontName, m_currentFontSize}(raw,
                                                                                                     renderBackgrounds);
}

StyledText PTYSession::parseLiveLine(std::string_view raw) const
{
    return renderLine(raw, false);
}

void PTYSession::updateCurrentLine(const std::string& raw)
{
    if (raw == m_rawCurrentLine)
        return;
    m_rawCurrentLine = raw;
    m_currentLine = m_isDisplayed ? parseLiveLine(raw) : StyledText();
    refreshPublishedCursor();
    emit currentLineChanged();
}

void PTYSession::refreshPublishedCursor()
{
    // Until the live-line editor models cursor movement, the cursor stands
    // after the last visible character of the live line.
    const StyledText rendered = m_currentLine.empty() && !m_rawCurrentLine.empty() ? parseLiveLine(m_rawCurrentLine)
                                                                                   : m_currentLine;
    m_pendingCursorColumn = int(Unicode::graphemeCount(rendered.text()));
    m_pendingCursorRow = 0;
}

// MARK: cap, cache and clearing

void PTYSession::setDisplayed(bool displayed)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_isDisplayed = displayed;
}

void PTYSession::setNeedsReparse(bool value)
{
    if (m_needsReparse == value)
        return;
    m_needsReparse = value;
    emit needsReparseChanged();
}

void PTYSession::trimToMaxLines()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_rawLines.size() > std::size_t(m_maxLines)) {
        trimFront(m_rawLines.size() - std::size_t(m_maxLines), false);
        emit linesChanged();
    }
}

void PTYSession::adjustMaxLines(int maxLines)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (maxLines == m_maxLines)
        return;
    m_maxLines = maxLines;
    emit maxLinesChanged();
    trimToMaxLines();
}

void PTYSession::reparseAllLines()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (!m_isDisplayed) {
        setNeedsReparse(true);
        return;
    }
    renderInBackground(std::vector<std::string>(m_rawLines.begin(), m_rawLines.end()),
                       m_lineIDs.empty() ? 0 : m_lineIDs.front(), true);
}

void PTYSession::reparseIfNeeded()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_needsReparse || (m_lines.empty() && !m_rawLines.empty()))
        reparseAllLines();
    else if (m_isDisplayed && !linesInStep())
        rebuildLinesNow(); // lines committed while hidden, before the cache was let go
    if (m_currentLine.empty() && !m_rawCurrentLine.empty()) {
        m_currentLine = parseLiveLine(m_rawCurrentLine);
        emit currentLineChanged();
    }
}

void PTYSession::discardAttributedLines()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_lines.clear();
    m_currentLine = StyledText();
    if (!m_rawLines.empty() || !m_rawCurrentLine.empty())
        setNeedsReparse(true);
    emit linesChanged();
    emit currentLineChanged();
}

void PTYSession::scheduleDeferredDiscard()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    std::weak_ptr<PTYSession> weak = weak_from_this();
    m_deferredDiscardTask = Clock::shared().schedule(kDeferredDiscardDelay, [weak] {
        auto session = weak.lock();
        if (!session)
            return;
        session->m_deferredDiscardTask.detach();
        if (!session->m_isDisplayed)
            session->discardAttributedLines();
    });
}

void PTYSession::clearAllScrollback()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (!m_suppressShellPlaceholder) {
        m_suppressShellPlaceholder = true;
        emit suppressShellPlaceholderChanged();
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
    {
        std::lock_guard guard(m_bufferLock);
        m_completedLineCountStore = 0;
    }
    cancelPendingFlush();
    // The read queue's half of the model is emptied between two chunks.
    m_process.readQueue().sync([this] {
        {
            std::lock_guard guard(m_pendingLock);
            m_pendingOutputStore.clear();
        }
        resetLineEditor();
        {
            std::lock_guard guard(m_bufferLock);
            m_completedLinesBuffer.clear();
        }
        m_normalScreen.clear();
    });
    emit linesChanged();
    emit currentLineChanged();
}

void PTYSession::setRenderingSettings(const std::string& textColorHex, const std::string& fontName, double fontSize)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (textColorHex == m_defaultTextColorHex && fontName == m_currentFontName && fontSize == m_currentFontSize)
        return;
    m_defaultTextColorHex = textColorHex;
    m_currentFontName = fontName;
    m_currentFontSize = fontSize;
    reparseAllLines();
}

void PTYSession::setModelSize(std::uint16_t rows, std::uint16_t cols)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_currentTermRows = rows;
    m_currentTermCols = cols;
    m_modelRows = rows;
}

} // namespace vantile
