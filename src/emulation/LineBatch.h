#pragma once

#include "emulation/SGRStyle.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

// A stretch of a line's text, as bytes [begin, end) of the line, and the pen
// it is shown in. A line of text and colour sequences is its stretches laid
// end to end, the sequences between them left out.
struct LinePiece {
    std::uint32_t begin;
    std::uint32_t end;
    SGRStyle pen;
};

// Lines laid end to end in one buffer, with where each ends. A read's
// committed lines travel from the read queue to the commit as one batch: a
// string per line would cost an allocation there and a free on the main
// thread for every line, also for the lines the cap drops at once. A
// cleared batch keeps its capacity, so one refilled read after read stops
// allocating.
//
// A line may carry its pieces: the read queue frames a line's sequences to
// see that it needs no editing, and keeps what it found, so that the commit
// styles the line without framing it again.
class LineBatch {
public:
    std::size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    // Bytes of the lines ended so far.
    std::size_t byteSize() const { return m_ends.empty() ? 0 : m_ends.back(); }

    std::string_view operator[](std::size_t index) const
    {
        const std::size_t begin = index == 0 ? 0 : m_ends[index - 1];
        return std::string_view(m_bytes).substr(begin, m_ends[index] - begin);
    }
    std::string_view back() const { return (*this)[size() - 1]; }

    // The pieces of a line, when it was closed with them.
    std::optional<std::span<const LinePiece>> pieces(std::size_t index) const
    {
        const std::uint32_t end = m_pieceEnds[index];
        if ((end & kUnframed) != 0)
            return std::nullopt;
        const std::uint32_t begin = index == 0 ? 0 : m_pieceEnds[index - 1] & ~kUnframed;
        return std::span<const LinePiece>(m_pieces.data() + begin, end - begin);
    }

    void push_back(std::string_view line)
    {
        m_bytes.resize(byteSize());
        m_bytes.append(line);
        m_ends.push_back(m_bytes.size());
        dropOpenPieces();
        m_pieceEnds.push_back(std::uint32_t(m_pieces.size()) | kUnframed);
    }

    // A line built in place: its bytes are appended to the buffer that
    // openLine() returns (past any earlier lines), and closeLine() ends it.
    std::string& openLine()
    {
        m_bytes.resize(byteSize());
        return m_bytes;
    }
    // Where the line being built begins in openLine()'s buffer.
    std::size_t openLineStart() const { return byteSize(); }
    // The open line's pieces go here, in order, past the earlier lines'.
    std::vector<LinePiece>& openPieces() { return m_pieces; }
    // Forgets the open line's pieces.
    void dropOpenPieces() { m_pieces.resize(m_pieceEnds.empty() ? 0 : m_pieceEnds.back() & ~kUnframed); }
    // Ends the open line without pieces (any added are dropped) ...
    void closeLine()
    {
        m_ends.push_back(m_bytes.size());
        dropOpenPieces();
        m_pieceEnds.push_back(std::uint32_t(m_pieces.size()) | kUnframed);
    }
    // ... or with the pieces added since the last line ended.
    void closeLineWithPieces()
    {
        m_ends.push_back(m_bytes.size());
        m_pieceEnds.push_back(std::uint32_t(m_pieces.size()));
    }

    // Appends lines [first, last) of `other`.
    void append(const LineBatch& other, std::size_t first, std::size_t last);

    void clear()
    {
        m_bytes.clear();
        m_ends.clear();
        m_pieces.clear();
        m_pieceEnds.clear();
    }
    void reserve(std::size_t bytes, std::size_t lines)
    {
        m_bytes.reserve(bytes);
        m_ends.reserve(lines);
        m_pieceEnds.reserve(lines);
        // About a piece per 8 bytes of coloured output: grown a piece at a
        // time, the pieces were copied over and over as the read was framed.
        m_pieces.reserve(bytes / 8);
    }
    // Clears, and lets go of capacity past about `bytes`: a batch kept
    // between flushes holds no more than a usual flush.
    void clearKeeping(std::size_t bytes);
    void swap(LineBatch& other) noexcept
    {
        m_bytes.swap(other.m_bytes);
        m_ends.swap(other.m_ends);
        m_pieces.swap(other.m_pieces);
        m_pieceEnds.swap(other.m_pieceEnds);
    }

    std::vector<std::string> toStrings() const;

private:
    static constexpr std::uint32_t kUnframed = 0x80000000u;

    std::string m_bytes;
    std::vector<std::size_t> m_ends;
    std::vector<LinePiece> m_pieces;
    // Per line, where its pieces end in m_pieces; kUnframed marks a line
    // without them.
    std::vector<std::uint32_t> m_pieceEnds;
};

} // namespace vantile
