#include "emulation/StyledText.h"

#include "platform/Unicode.h"

#include <memory>
#include <optional>

namespace vantile {

FontDescription StyledText::fontOf(const StyledRun& run) const
{
    FontDescription font = m_font;
    font.italic = run.style.italic;
    return font;
}

void StyledText::setFont(std::string_view family, double size)
{
    m_font.family.assign(family);
    m_font.size = size;
    m_font.italic = false;
}

void StyledText::append(std::string_view text, const TextStyle& style)
{
    appendPending(text);
    commitPending(style);
}

void StyledText::removeLastPendingCharacter()
{
    const std::string_view pending = pendingText();
    if (pending.empty())
        return;
    m_text.resize(m_styledLength + lastGraphemeStart(pending));
}

void StyledText::removeLastCharacter()
{
    if (m_text.empty())
        return;
    const std::size_t newSize = lastGraphemeStart(m_text);
    m_text.resize(newSize);
    while (!m_runs.empty() && m_runs.back().offset >= newSize)
        m_runs.pop_back();
    if (!m_runs.empty() && m_runs.back().offset + m_runs.back().length > newSize)
        m_runs.back().length = newSize - m_runs.back().offset;
    if (m_styledLength > newSize)
        m_styledLength = newSize;
}

void StyledText::clear()
{
    m_text.clear();
    m_runs.clear();
    m_styledLength = 0;
}

} // namespace vantile
