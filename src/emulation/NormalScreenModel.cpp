#include "emulation/NormalScreenModel.h"

#include "emulation/LineText.h"

#include <algorithm>

namespace vantile {

void NormalScreenModel::process(std::string_view text, std::vector<std::string>& completed)
{
    m_live.append(text);
    const std::size_t firstCompleted = completed.size();

    std::string_view rest = m_live;
    m_carry.clear();
    bool split = false;
    while (const auto terminator = LineText::earliestLineTerminator(rest)) {
        if (terminator->kind == LineText::TerminatorKind::CR) {
            if (terminator->hi == rest.size())
                break;
            m_carry.append(rest.substr(0, terminator->lo)).push_back('\r');
            rest.remove_prefix(terminator->hi);
            m_cursorColumn = 1;
            split = true;
            continue;
        }
        if (m_carry.empty()) {
            completed.emplace_back(rest.substr(0, terminator->lo));
        } else {
            m_carry.append(rest.substr(0, terminator->lo));
            completed.push_back(m_carry);
            m_carry.clear();
        }
        rest.remove_prefix(terminator->hi);
        split = true;
        m_cursorRow = m_rows == 0 ? 1 : std::min<std::uint16_t>(m_cursorRow + 1, m_rows);
        if (terminator->kind == LineText::TerminatorKind::CRLF)
            m_cursorColumn = 1;
    }
    if (split) {
        // `rest` views the old live line, so the new one is built aside.
        std::string live;
        live.reserve(m_carry.size() + rest.size() + 32);
        live.append(m_carry).append(rest);
        m_live = std::move(live);
    }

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
