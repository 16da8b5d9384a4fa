#include "emulation/NormalScreenModel.h"

#include "emulation/LineText.h"

#include <algorithm>

namespace vantile {

void NormalScreenModel::process(std::string_view text, std::vector<std::string>& completed)
{
    m_live.append(text);
    const std::size_t firstCompleted = completed.size();

    // A line's lone CRs stay in it: the pending line is the stretch of the
    // live line from `lineStart`, and a completed one is cut from there.
    const std::string_view live = m_live;
    std::size_t lineStart = 0;
    std::size_t from = 0;
    while (const auto terminator = LineText::earliestLineTerminator(live, from)) {
        if (terminator->kind == LineText::TerminatorKind::CR) {
            if (terminator->hi == live.size())
                break;
            from = terminator->hi;
            m_cursorColumn = 1;
            continue;
        }
        completed.emplace_back(live.substr(lineStart, terminator->lo - lineStart));
        lineStart = from = terminator->hi;
        m_cursorRow = m_rows == 0 ? 1 : std::min<std::uint16_t>(m_cursorRow + 1, m_rows);
        if (terminator->kind == LineText::TerminatorKind::CRLF)
            m_cursorColumn = 1;
    }
    if (lineStart > 0)
        m_live.erase(0, lineStart);

    if (completed.size() > firstCompleted) {
        // Each line starts with the pen the one before it left: its lone CRs
        // are folded from that pen, and the pen goes in front of it.
        for (std::size_t i = firstCompleted; i < completed.size(); ++i) {
            std::string& line = completed[i];
            if (line.find('\r') != std::string::npos)
                line = LineText::resolveCarriageReturns(line, m_pen);
            if (!m_pen.isDefault()) {
                m_prefix.clear();
                m_pen.appendSerialization(m_prefix);
                // A line that was live already has the pen in front; a second
                // copy would show the same, but a cut line would lose as many
                // characters, depending on where the reads ended.
                if (!std::string_view(line).starts_with(m_prefix))
                    line.insert(0, m_prefix);
            }
            LineText::scanStyle(line, m_pen);
            if (line.size() > kMaxCommittedLineBytes)
                line = LineText::truncateLine(line, kMaxCommittedLineBytes);
        }
        m_prefix.clear();
        m_pen.appendSerialization(m_prefix);
        if (!m_prefix.empty() && !std::string_view(m_live).starts_with(m_prefix))
            m_live.insert(0, m_prefix);
    }

    if (m_live.size() > kMaxLiveLineBytes)
        m_live = LineText::keepTail(m_live, kMaxLiveLineBytes);
}

void NormalScreenModel::clear()
{
    m_live.clear();
    m_pen = SGRStyle();
}

} // namespace vantile
