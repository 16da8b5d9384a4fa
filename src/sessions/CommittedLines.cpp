#include "sessions/CommittedLines.h"

namespace vantile {

namespace {

constexpr std::string_view kCutMark = "\u2026";

bool isPrintableASCII(unsigned char c)
{
    return c >= 0x20 && c <= 0x7E;
}

} // namespace

void CommittedLines::styleAt(std::size_t index) const
{
    m_lines[index] = m_styler ? m_styler(index) : StyledText();
    m_plainWidths[index] = kStyled;
}

int CommittedLines::plainTextWidth(std::string_view line, const LineBatch::Pieces& pieces)
{
    // The text is the pieces' bytes laid end to end.
    std::size_t width = 0;
    unsigned char outside = 0;
    for (const LinePiece piece : pieces) {
        for (std::uint32_t i = piece.begin; i < piece.end; ++i)
            outside |= static_cast<unsigned char>(static_cast<unsigned char>(line[i]) - 0x20u >= 0x5fu);
        width += piece.end - piece.begin;
    }
    return outside == 0 ? int(width) : -1;
}

int CommittedLines::plainTextWidth(std::string_view line)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (isPrintableASCII(c)) {
            ++width;
            ++i;
            continue;
        }
        // A line cut at its bound ends in "…", a cell of its own, also
        // after an ESC the cut left alone (which shows nothing).
        if (line.substr(i) == kCutMark || (c == 0x1B && line.substr(i + 1) == kCutMark))
            return int(width) + 1;
        // ESC [ parameters m: no text of its own.
        if (c != 0x1B || i + 1 >= line.size() || line[i + 1] != '[')
            return -1;
        std::size_t j = i + 2;
        // Digits, ':' and ';' are 0x30 to 0x3B.
        while (j < line.size() && static_cast<unsigned char>(line[j] - '0') <= 11)
            ++j;
        // The "…" may fall in a sequence: the sequence, unfinished, takes it in.
        if (line.substr(j) == kCutMark)
            break;
        if (j >= line.size() || line[j] != 'm')
            return -1;
        i = j + 1;
    }
    return int(width);
}

} // namespace vantile
