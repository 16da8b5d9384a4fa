/*
 * Copies ranges of lines between batches, shrinks a batch kept for reuse, and turns one into
 * separate strings. Line ends, piece ends and pen indices count within their own batch, so a copy
 * rebases each of them. An open line in the receiving batch is lost by a copy or a clear.
 */
#include "emulation/LineBatch.h"

namespace vantile {

void LineBatch::append(const LineBatch& other, std::size_t first, std::size_t last)
{
    if (first >= last)
        return;
    const std::size_t begin = first == 0 ? 0 : other.m_ends[first - 1];
    const std::size_t end = other.m_ends[last - 1];
    // Cuts off an open line's bytes, which the first copied line would otherwise begin with.
    m_bytes.resize(byteSize());
    const std::size_t shift = m_bytes.size();
    m_bytes.append(other.m_bytes, begin, end - begin);
    m_ends.reserve(m_ends.size() + (last - first));
    // With 4 bytes held here and ends 3, 8, 10 in `other`, lines [1, 3) get ends 9 and 11.
    for (std::size_t i = first; i < last; ++i)
        m_ends.push_back(other.m_ends[i] - begin + shift);
    // Pieces are placed within their line, so only their indices move;
    // their pens are found again among this batch's.
    dropOpenPieces();
    const std::uint32_t piecesBegin = first == 0 ? 0 : other.m_pieceEnds[first - 1] & ~kUnframed;
    const std::uint32_t piecesEnd = other.m_pieceEnds[last - 1] & ~kUnframed;
    const std::uint32_t pieceShift = std::uint32_t(m_stretches.size());
    m_stretches.reserve(m_stretches.size() + (piecesEnd - piecesBegin));
    for (std::uint32_t i = piecesBegin; i < piecesEnd; ++i) {
        const Stretch& stretch = other.m_stretches[i];
        m_stretches.push_back(Stretch{stretch.begin, stretch.end, penIndex(other.m_pens[stretch.pen])});
    }
    m_pieceEnds.reserve(m_pieceEnds.size() + (last - first));
    for (std::size_t i = first; i < last; ++i) {
        const std::uint32_t pieceEnd = other.m_pieceEnds[i];
        // The flag is masked off for the arithmetic and put back, so a line without pieces stays
        // so.
        m_pieceEnds.push_back(((pieceEnd & ~kUnframed) - piecesBegin + pieceShift) | (pieceEnd & kUnframed));
    }
}

void LineBatch::clearKeeping(std::size_t bytes)
{
    clear();
    if (m_bytes.capacity() > bytes)
        std::string().swap(m_bytes);
    // About a line per 16 bytes.
    if (m_ends.capacity() > bytes / 16 + 64) {
        // Both vectors hold one entry per line, so one check serves for both.
        std::vector<std::size_t>().swap(m_ends);
        std::vector<std::uint32_t>().swap(m_pieceEnds);
    }
    // About a piece per 8 bytes.
    if (m_stretches.capacity() > bytes / 8 + 64)
        std::vector<Stretch>().swap(m_stretches);
    if (m_pens.capacity() > bytes / 64 + 64)
        std::vector<SGRStyle>().swap(m_pens);
}

std::vector<std::string> LineBatch::toStrings() const
{
    std::vector<std::string> lines;
    lines.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        lines.emplace_back((*this)[i]);
    return lines;
}

} // namespace vantile
