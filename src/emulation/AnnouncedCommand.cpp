/*
 * Recovers the text of an entered command by remembering where the prompt ended and later reading
 * that line back from the region. inputStarted() records the cursor cell and the prompt text
 * before it, and regionDrew() keeps refreshing the right prompt until something stands in that
 * cell. Then commandStarted() or regionEnding() uses up the mark and has commandLine() strip both
 * prompts from the line. Until the next inputStarted(), neither yields a command again.
 */
#include "emulation/AnnouncedCommand.h"

#include "emulation/CommandText.h"
#include "emulation/InlineRegion.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

namespace vantile {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The result is a view into the argument's storage, so callers that keep it copy it into a string
// first.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Cells [from, to) of a row as plain text, a blank cell as a space.
std::string cellText(const InlineRegion::Snapshot& snapshot, int row, int from, int to)
{
    std::string text;
    if (row < 0 || std::size_t(row) >= snapshot.rows.size())
        return text;
    const InlineRegion::Row& cells = snapshot.rows[std::size_t(row)];
    for (int col = std::max(from, 0); col < to && std::size_t(col) < cells.size(); ++col)
        InlineRegion::appendCellText(text, cells[std::size_t(col)], snapshot.clusters);
    return text;
}

} // namespace

void AnnouncedCommand::reset()
{
    *this = AnnouncedCommand();
}

void AnnouncedCommand::inputStarted(const InlineRegion& region)
{
    const InlineRegion::Snapshot snapshot = region.snapshot();
    m_started = true;
    m_row = snapshot.cursorRow;
    m_col = snapshot.cursorCol;
    // Stored trimmed because commandLine() compares it with the start of a line that is trimmed as
    // well; an empty prompt matches whatever line is found.
    m_prompt = std::string(trimmed(cellText(snapshot, m_row, 0, m_col)));
    m_rightPrompt.clear();
    m_typing = false;
}

void AnnouncedCommand::regionDrew(const InlineRegion& region)
{
    if (!m_started || m_typing)
        return;
    const InlineRegion::Snapshot snapshot = region.snapshot();
    if (m_row >= int(snapshot.rows.size()))
        return;
    const int cols = int(snapshot.rows[std::size_t(m_row)].size());
    const std::string atEnd = cellText(snapshot, m_row, m_col, m_col + 1);
    // A blank cell at the prompt's end means nothing is typed yet, so the rest of the row can be
    // taken as right prompt. Once typing begins the last noted text stays, or the command itself
    // would be recorded as right prompt.
    if (!trimmed(atEnd).empty()) {
        m_typing = true;
        return;
    }
    m_rightPrompt = std::string(trimmed(cellText(snapshot, m_row, m_col, cols)));
}

std::optional<std::string> AnnouncedCommand::commandStarted(const InlineRegion& region)
{
    if (!m_started)
        return std::nullopt;
    m_started = false;
    // The command was entered below where the prompt ended; a prompt end
    // marked on the cursor's row came with the command start itself.
    if (region.cursorPosition().first <= m_row)
        return std::nullopt;
    return commandLine(region, true);
}

void AnnouncedCommand::regionEnding(const InlineRegion& region)
{
    m_endedCommand.reset();
    if (!m_started)
        return;
    m_started = false;
    const int row = region.cursorPosition().first;
    // A cursor in column 0 of a lower row has left the command line, so the line above is read; in
    // other columns it still stands on that line.
    if (row >= m_row)
        m_endedCommand = commandLine(region, row > m_row && region.cursorPosition().second == 0);
}

std::optional<std::string> AnnouncedCommand::takeEndedCommand()
{
    return std::exchange(m_endedCommand, std::nullopt);
}

std::optional<std::string> AnnouncedCommand::commandLine(const InlineRegion& region, bool cursorMovedOn) const
{
    // The line the command was typed on, wrapped rows joined: the prompt's
    // last row before it, a right prompt after it.
    const std::string line = ANSIParser::stripEscapeSequences(cursorMovedOn ? region.lineAboveCursor()
                                                                            : region.cursorLine());
    const std::string_view start = trimmed(line);
    if (!start.starts_with(m_prompt))
        return std::nullopt;
    std::string_view command = trimmed(start.substr(m_prompt.size()));
    // With a right prompt "12:30", "ls -la   12:30" becomes "ls -la", while "echo a12:30" stays
    // whole because no blank precedes the match. The strict size comparison keeps the index of
    // that preceding byte from wrapping below zero.
    if (!m_rightPrompt.empty() && command.size() > m_rightPrompt.size() && command.ends_with(m_rightPrompt)
        && isBlank(command[command.size() - m_rightPrompt.size() - 1]))
        command = trimmed(command.substr(0, command.size() - m_rightPrompt.size()));
    return std::string(command);
}

} // namespace vantile
