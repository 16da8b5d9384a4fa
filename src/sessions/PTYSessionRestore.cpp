// What the session manager asks of a session beyond its output road: a new
// session filled from a pane's saved record, the rendering settings with a
// forced re-render, and the terminal's foreground group for the quit signals.

#include "sessions/PTYSession.h"

#include "emulation/LineText.h"
#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"
#include "sessions/SessionRestoreData.h"

#include <algorithm>

namespace vantile {

std::shared_ptr<PTYSession> PTYSession::createRestored(Options options, const SessionRestoreData& record)
{
    // The record goes in before the shell exists: no line of the new shell
    // can be read, numbered or marked ahead of the restored ones.
    const bool spawn = options.autoSpawn;
    options.autoSpawn = false;
    std::shared_ptr<PTYSession> session = create(std::move(options));
    session->applyRestoreData(record);
    if (spawn)
        session->startShell();
    return session;
}

void PTYSession::applyRestoreData(const SessionRestoreData& record)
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
    std::vector<std::string> lines = lastOf(record.rawLines, kMaxRestoredLines, kMaxCommittedLineBytes);
    const auto count = std::int64_t(lines.size());

    ++m_renderEpoch; // nothing rendered for the lines replaced here may land
    m_lines.clear();
    m_rawLines.assign(std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    m_lineIDs.clear();
    for (std::int64_t id = 0; id < count; ++id)
        m_lineIDs.push_back(id);
    m_promptMarkers.clear();
    m_pendingPromptMarkers.clear();
    m_nextLineID = count;
    {
        std::lock_guard guard(m_bufferLock);
        m_completedLineCountStore = count;
    }
    if (m_hasUserInput != (count > 0)) {
        // A pane that showed output counts as used: never taken as untouched.
        m_hasUserInput = count > 0;
        emit hasUserInputChanged();
    }

    m_rawCurrentLine = LineText::truncateLine(record.rawCurrentLine, std::size_t(kMaxPendingBytes));
    m_currentLine = m_isDisplayed ? parseLiveLine(m_rawCurrentLine) : StyledText();
    m_currentWorkingDirectory = record.currentWorkingDirectory.size() <= kMaxRestoredTextBytes
        ? record.currentWorkingDirectory
        : std::string(); // a cut path would name another directory
    m_terminalTitle = LineText::truncateLine(record.terminalTitle, kMaxRestoredTextBytes);
    // The live road only ever sets shapes 0 to 6; anything else is damage.
    m_cursorStyle = record.cursorStyle >= 0 && record.cursorStyle <= 6 ? record.cursorStyle : 0;
    const std::vector<std::string> altLines = lastOf(record.altRawLines, kMaxRestoredAltLines, kMaxCommittedLineBytes);
    m_altRawLines.assign(altLines.begin(), altLines.end());
    m_altRawCurrentLine = LineText::truncateLine(record.altRawCurrentLine, std::size_t(kMaxPendingBytes));

    reparseAllLines(); // shown: rendered now; hidden: when first shown
    emit linesChanged();
    emit currentLineChanged();
}

PTYSession::NormalScreenContent PTYSession::normalScreenContent(std::size_t maxLines) const
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    NormalScreenContent content;
    std::vector<std::string>& lines = content.lines;
    const auto keepTail = [&lines, maxLines] {
        if (lines.size() > maxLines)
            lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(lines.size() - maxLines));
    };
    if (m_isAlternateScreen) {
        // The program's own screen is not kept; the output above it is.
        const std::size_t first = m_savedRawLines.size() > maxLines ? m_savedRawLines.size() - maxLines : 0;
        lines.assign(m_savedRawLines.begin() + std::ptrdiff_t(first), m_savedRawLines.end());
        content.liveLine = m_savedRawCurrentLine;
        return content;
    }
    const std::size_t first = m_rawLines.size() > maxLines ? m_rawLines.size() - maxLines : 0;
    lines.assign(m_rawLines.begin() + std::ptrdiff_t(first), m_rawLines.end());
    {
        // A hidden pane commits late: what it read meanwhile is output too.
        std::lock_guard guard(m_bufferLock);
        m_completedLinesBuffer.forEach(
            0, [&lines](const LineBatch& batch, std::size_t i) { lines.emplace_back(batch[i]); });
    }
    {
        std::lock_guard guard(m_pendingLock);
        content.liveLine = m_pendingTaken ? m_rawCurrentLine : m_pendingOutputStore;
    }
    if (std::optional<InlineRegion::Ending> ending = inlineRegionEnding()) {
        for (std::string& line : ending->lines)
            lines.push_back(std::move(line));
        content.liveLine = std::move(ending->liveLine);
    }
    keepTail();
    return content;
}

void PTYSession::applySettings(const std::string& textColorHex, const std::string& fontName, double fontSize)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_defaultTextColorHex = textColorHex;
    m_currentFontName = fontName;
    m_currentFontSize = fontSize;
    restyleAllLines();
}

pid_t PTYSession::foregroundProcessGroup() const
{
    return m_process.foregroundGroup();
}

} // namespace vantile
