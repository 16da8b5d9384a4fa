#pragma once

#include "platform/Unicode.h"

#include <cstddef>
#include <string_view>

namespace vantile::Unicode {

// Walks the characters of a text as a terminal's cells hold them: each
// scalar of one or two columns (displayWidth, the C library's wcwidth)
// starts a character, and the zero-width scalars after it (combining marks,
// joiners, variation selectors) join it. So a line takes the columns that
// summing wcwidth over its scalars gives, as the programs that write it
// count them: a grapheme cluster of several visible scalars (an emoji with
// a skin tone, a family joined by ZWJ, a flag) takes the cells of each. A
// control, CR LF, and a part that is not valid UTF-8 are characters of
// their own; a zero-width scalar with nothing before it (or after a
// control) is a character of width 0. columnWidth() gives a character's
// columns.
class CellIterator {
public:
    explicit CellIterator(std::string_view text)
        : m_text(text)
    {
    }
    // The next character, or false at the end.
    bool next(std::string_view& cell)
    {
        if (m_pos >= m_text.size())
            return false;
        const auto c = static_cast<unsigned char>(m_text[m_pos]);
        // ASCII is never zero-width: before an ASCII byte a character ends.
        if (c < 0x80 && (m_pos + 1 == m_text.size() || static_cast<unsigned char>(m_text[m_pos + 1]) < 0x80)) {
            const std::size_t length = c == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n' ? 2 : 1;
            cell = m_text.substr(m_pos, length);
            m_pos += length;
            return true;
        }
        return nextSlow(cell);
    }
    std::size_t position() const { return m_pos; }

private:
    bool nextSlow(std::string_view& cell);

    std::string_view m_text;
    std::size_t m_pos = 0;
};

template <typename Visitor> void forEachCell(std::string_view text, Visitor&& visit)
{
    CellIterator it(text);
    std::string_view cell;
    while (it.next(cell))
        visit(cell);
}

// Byte offset of the end of the cell character that starts at `pos`.
std::size_t nextCellBoundary(std::string_view text, std::size_t pos);
// True when the text is exactly one cell character.
bool isSingleCell(std::string_view text);
// Columns the text takes, summed over its cell characters.
std::size_t textColumns(std::string_view text);

} // namespace vantile::Unicode
