// A session filled from a pane's saved record, and the normal screen as the
// snapshot keeps it.

#include "sessions/SessionRestorer.h"

#include "sessions/PTYSession.h"

#include "emulation/LineText.h"
#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"
#include "sessions/SessionRestoreData.h"

#include <algorithm>

namespace vantile {

SessionRestorer::SessionRestorer(PTYSession& session)
    : m_session(session)
{
}

// Replaces the session's content in place: lines with their ids and counters first, then the live
// line, the texts and the alternate screen's rows, and last the rendering. linesChanged and
// currentLineChanged wait for the end, so their listeners find the whole record applied.
void SessionRestorer::applyRestoreData(const SessionRestoreData& record)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (!m_isRestoredSession) {
        m_isRestoredSession = true;
        emit isRestoredSessionChanged();
    }

    const auto lastOf = [](const std::vector<std::string>& lines, std::size_t count, std::size_t maxBytes) {
        std::vector<std::string> kept;
        const std::size_t first = lines.size() > count ? lines.size() - count : 0;
        kept.reserve(lines.size() - first);
        for (std::size_t i = first; i < lines.size(); ++i)
            kept.push_back(LineText::truncateLine(lines[i], maxBytes));
        return kept;
    };
    std::vector<std::string> lines = lastOf(record.rawLines, kMaxRestoredLines, PTYSession::kMaxCommittedLineBytes);
    const auto count = std::int64_t(lines.size());

    ++m_session.m_outputRoad.m_renderEpoch; // nothing rendered for the lines replaced here may land
    m_session.m_outputRoad.m_lines.clear();
    m_session.m_outputRoad.m_rawLines.assign(std::make_move_iterator(lines.begin()),
                                             std::make_move_iterator(lines.end()));
    m_session.m_outputRoad.m_lineIDs.clear();
    // Ids start again at 0: three restored lines take 0, 1 and 2, and the next line committed
    // takes 3. Marks held for the old ids would point at wrong lines, so both lists are emptied
    // below.
    for (std::int64_t id = 0; id < count; ++id)
        m_session.m_outputRoad.m_lineIDs.push_back(id);
    m_session.m_outputRoad.m_promptMarkers.clear();
    m_session.m_outputRoad.m_pendingPromptMarkers.clear();
    m_session.m_outputRoad.m_nextLineID = count;
    m_session.m_outputRoad.m_trimmedLineIDsEnd = 0;
    {
        // The read queue shares this count, hence the lock; it must match m_nextLineID, or new
        // lines would get ids that clash with the restored ones or leave a gap.
        std::lock_guard guard(m_session.m_outputRoad.m_bufferLock);
        m_session.m_outputRoad.m_completedLineCountStore = count;
    }
    if (m_session.m_hasUserInput != (count > 0)) {
        // A pane that showed output counts as used: never taken as untouched.
        m_session.m_hasUserInput = count > 0;
        emit m_session.hasUserInputChanged();
    }

    m_session.m_outputRoad.m_rawCurrentLine = LineText::truncateLine(record.rawCurrentLine,
                                                                     std::size_t(PTYSession::kMaxPendingBytes));
    // A hidden pane keeps just the raw text and an empty styled line, which saves the parsing
    // until it is shown.
    m_session.m_outputRoad.m_currentLine = m_session.m_isDisplayed
        ? m_session.m_outputRoad.parseLiveLine(m_session.m_outputRoad.m_rawCurrentLine)
        : StyledText();
    m_session.m_currentWorkingDirectory = record.currentWorkingDirectory.size() <= kMaxRestoredTextBytes
        ? record.currentWorkingDirectory
        : std::string(); // a cut path would name another directory
    // A title that is too long is still useful when shortened, unlike the directory above.
    m_session.m_terminalTitle = LineText::truncateLine(record.terminalTitle, kMaxRestoredTextBytes);
    // The live road only ever sets shapes 0 to 6; anything else is damage.
    m_session.m_cursorStyle = record.cursorStyle >= 0 && record.cursorStyle <= 6 ? record.cursorStyle : 0;
    const std::vector<std::string> altLines = lastOf(record.altRawLines, kMaxRestoredAltLines,
                                                     PTYSession::kMaxCommittedLineBytes);
    // Fills the rows without switching the session to the alternate screen.
    m_session.m_altScreen.m_altRawLines.assign(altLines.begin(), altLines.end());
    m_session.m_altScreen.m_altRawCurrentLine = LineText::truncateLine(record.altRawCurrentLine,
                                                                       std::size_t(PTYSession::kMaxPendingBytes));

    m_session.m_outputRoad.reparseAllLines(); // shown: rendered now; hidden: when first shown
    emit m_session.linesChanged();
    emit m_session.currentLineChanged();
}

// Joins the normal screen's output in the order it was produced: committed lines, buffered lines,
// then those of an in-place region. It copies and drains nothing, so a later commit still finds
// its lines.
SessionRestorer::NormalScreenContent SessionRestorer::normalScreenContent(std::size_t maxLines) const
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    NormalScreenContent content;
    std::vector<std::string>& lines = content.lines;
    const auto keepTail = [&lines, maxLines] {
        if (lines.size() > maxLines)
            lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(lines.size() - maxLines));
    };
    // Here the normal screen's lines are the ones put aside at the switch, already cut to the last
    // `maxLines`.
    if (m_session.m_altScreen.m_isAlternateScreen) {
        // The program's own screen is not kept; the output above it is.
        const std::size_t first = m_session.m_altScreen.m_savedRawLines.size() > maxLines
            ? m_session.m_altScreen.m_savedRawLines.size() - maxLines
            : 0;
        lines.assign(m_session.m_altScreen.m_savedRawLines.begin() + std::ptrdiff_t(first),
                     m_session.m_altScreen.m_savedRawLines.end());
        content.liveLine = m_session.m_altScreen.m_savedRawCurrentLine;
        return content;
    }
    // Cutting first spares copying lines that would go anyway, but the appends below can exceed
    // the cap again: with a cap of 3, four committed and two buffered lines give 3 + 2 = 5, and
    // keepTail drops the oldest two.
    const std::size_t first = m_session.m_outputRoad.m_rawLines.size() > maxLines
        ? m_session.m_outputRoad.m_rawLines.size() - maxLines
        : 0;
    lines.assign(m_session.m_outputRoad.m_rawLines.begin() + std::ptrdiff_t(first),
                 m_session.m_outputRoad.m_rawLines.end());
    {
        // A hidden pane commits late: what it read meanwhile is output too.
        std::lock_guard guard(m_session.m_outputRoad.m_bufferLock);
        m_session.m_outputRoad.m_completedLinesBuffer.forEach(
            0, [&lines](const LineBatch& batch, std::size_t i) { lines.emplace_back(batch[i]); });
    }
    {
        std::lock_guard guard(m_session.m_outputRoad.m_pendingLock);
        // Until the main thread has taken the newest live line, m_rawCurrentLine is behind and the
        // store holds the current text.
        content.liveLine = m_session.m_outputRoad.m_pendingTaken ? m_session.m_outputRoad.m_rawCurrentLine
                                                                 : m_session.m_outputRoad.m_pendingOutputStore;
    }
    // An open region's rows are in neither the committed nor the buffered lines, so they go after
    // both, and its own live line replaces the one read above.
    if (std::optional<InlineRegion::Ending> ending = m_session.m_inlineRegion.inlineRegionEnding()) {
        for (std::string& line : ending->lines)
            lines.push_back(std::move(line));
        content.liveLine = std::move(ending->liveLine);
    }
    // Runs after the last append, so the oldest lines are the ones dropped, whichever source they
    // came from.
    keepTail();
    return content;
}

} // namespace vantile
