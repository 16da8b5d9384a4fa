/*
 * Finds the end of a terminal character where next() cannot settle it from two ASCII bytes.
 * nextSlow decodes one scalar and extends the cell over the zero-width scalars behind it; the free
 * functions derive boundaries, the single-cell test and column sums from that same walk. Cells are
 * views into the given text, so they must not outlive it.
 */
#include "platform/CellIterator.h"

namespace vantile::Unicode {

namespace {

// Whether the U+FFFD decoded at `pos` was written as one, not made of bytes
// that are not UTF-8.
bool isReplacementCharacter(std::string_view text, std::size_t pos)
{
    return text.substr(pos, 3) == "\xEF\xBF\xBD";
}

} // namespace

bool CellIterator::nextSlow(std::string_view& cell)
{
    const std::size_t start = m_pos;
    const DecodedScalar first = decodeUtf8(m_text, start);
    if (first.scalar == kReplacementCharacter && !isReplacementCharacter(m_text, start)) {
        m_pos += first.length; // not UTF-8
    } else {
        const char32_t scalar = first.scalar;
        m_pos += first.length;
        if (scalar == '\r' && m_pos < m_text.size() && m_text[m_pos] == '\n') {
            ++m_pos;
        } else if (scalar >= 0x20 && !(scalar >= 0x7F && scalar < 0xA0)) {
            // Controls (below 0x20, and 0x7F to 0x9F) never reach this loop, so a mark after one
            // starts its own cell. An "e" followed by U+0301 (bytes CC 81) becomes one cell of
            // three bytes.
            while (m_pos < m_text.size()) {
                if (static_cast<unsigned char>(m_text[m_pos]) < 0x80)
                    break;
                const DecodedScalar next = decodeUtf8(m_text, m_pos);
                if (displayWidth(next.scalar) != 0)
                    break; // U+FFFD, for a part that is not UTF-8, too
                m_pos += next.length;
            }
        }
    }
    cell = m_text.substr(start, m_pos - start);
    return true;
}

std::size_t nextCellBoundary(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return text.size();
    CellIterator it(text.substr(pos));
    std::string_view cell;
    it.next(cell);
    return pos + cell.size();
}

bool isSingleCell(std::string_view text)
{
    return !text.empty() && nextCellBoundary(text, 0) == text.size();
}

std::size_t textColumns(std::string_view text)
{
    std::size_t columns = 0;
    forEachCell(text, [&columns](std::string_view cell) { columns += columnWidth(cell); });
    return columns;
}

} // namespace vantile::Unicode
