#pragma once

#include "emulation/SGRStyle.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
// styles the line without framing it again. Coloured output has a piece
// every few bytes: each is kept in eight bytes, its pen an index into the
// batch's own few pens, rather than with a whole pen, which made the pieces
// take about three times the bytes of their lines.
class LineBatch {
    // A piece as kept: bytes [begin, end) of its line, its pen in m_pens.
    struct Stretch {
        std::uint16_t begin;
        std::uint16_t end;
        std::uint32_t pen;
    };

public:
    // A line's pieces, read as LinePiece values.
    class Pieces {
    public:
        class iterator {
        public:
            using value_type = LinePiece;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            LinePiece operator*() const { return LinePiece{m_at->begin, m_at->end, m_pens[m_at->pen]}; }
            iterator& operator++()
            {
                ++m_at;
                return *this;
            }
            iterator operator++(int)
            {
                iterator before = *this;
                ++m_at;
                return before;
            }
            bool operator==(const iterator& other) const { return m_at == other.m_at; }

        private:
            friend class Pieces;
            iterator(const Stretch* at, const SGRStyle* pens)
                : m_at(at)
                , m_pens(pens)
            {
            }
            const Stretch* m_at = nullptr;
            const SGRStyle* m_pens = nullptr;
        };

        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        LinePiece operator[](std::size_t index) const
        {
            const Stretch& stretch = m_stretches[index];
            return LinePiece{stretch.begin, stretch.end, m_pens[stretch.pen]};
        }
        LinePiece front() const { return (*this)[0]; }
        LinePiece back() const { return (*this)[m_size - 1]; }
        iterator begin() const { return iterator(m_stretches, m_pens); }
        iterator end() const { return iterator(m_stretches + m_size, m_pens); }
        // Pieces of one index have one pen (equal pens may have two).
        std::uint32_t penIndex(std::size_t index) const { return m_stretches[index].pen; }
        const SGRStyle& pen(std::size_t index) const { return m_pens[m_stretches[index].pen]; }

    private:
        friend class LineBatch;
        Pieces(const Stretch* stretches, std::size_t size, const SGRStyle* pens)
            : m_stretches(stretches)
            , m_size(size)
            , m_pens(pens)
        {
        }
        const Stretch* m_stretches;
        std::size_t m_size;
        const SGRStyle* m_pens;
    };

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
    std::optional<Pieces> pieces(std::size_t index) const
    {
        const std::uint32_t end = m_pieceEnds[index];
        if ((end & kUnframed) != 0)
            return std::nullopt;
        const std::uint32_t begin = index == 0 ? 0 : m_pieceEnds[index - 1] & ~kUnframed;
        return Pieces(m_stretches.data() + begin, end - begin, m_pens.data());
    }

    void push_back(std::string_view line)
    {
        m_bytes.resize(byteSize());
        m_bytes.append(line);
        m_ends.push_back(m_bytes.size());
        dropOpenPieces();
        m_pieceEnds.push_back(std::uint32_t(m_stretches.size()) | kUnframed);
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
    // A piece of the open line, after those added before it.
    void addPiece(std::uint32_t begin, std::uint32_t end, const SGRStyle& pen)
    {
        // A line too long for the offsets kept goes without its pieces.
        m_openPiecesLost = m_openPiecesLost || end > kMaxPieceOffset;
        m_stretches.push_back(Stretch{std::uint16_t(begin), std::uint16_t(end), penIndex(pen)});
    }
    void addPieces(std::span<const LinePiece> pieces)
    {
        for (const LinePiece& piece : pieces)
            addPiece(piece.begin, piece.end, piece.pen);
    }
    // Forgets the open line's pieces.
    void dropOpenPieces()
    {
        m_stretches.resize(m_pieceEnds.empty() ? 0 : m_pieceEnds.back() & ~kUnframed);
        m_openPiecesLost = false;
    }
    // Ends the open line without pieces (any added are dropped) ...
    void closeLine()
    {
        m_ends.push_back(m_bytes.size());
        dropOpenPieces();
        m_pieceEnds.push_back(std::uint32_t(m_stretches.size()) | kUnframed);
    }
    // ... or with the pieces added since the last line ended.
    void closeLineWithPieces()
    {
        if (m_openPiecesLost) {
            closeLine();
            return;
        }
        m_ends.push_back(m_bytes.size());
        m_pieceEnds.push_back(std::uint32_t(m_stretches.size()));
    }

    // Appends lines [first, last) of `other`.
    void append(const LineBatch& other, std::size_t first, std::size_t last);
    // Keeps lines [0, count) in place, with their pieces and pens; an open
    // line goes too.
    void truncate(std::size_t count)
    {
        if (count >= size())
            return;
        m_bytes.resize(count == 0 ? 0 : m_ends[count - 1]);
        m_ends.resize(count);
        m_pieceEnds.resize(count);
        dropOpenPieces();
    }

    void clear()
    {
        m_bytes.clear();
        m_ends.clear();
        m_stretches.clear();
        m_pieceEnds.clear();
        m_pens.clear();
        m_penSlots.fill(0);
        m_openPiecesLost = false;
    }
    void reserve(std::size_t bytes, std::size_t lines)
    {
        m_bytes.reserve(bytes);
        m_ends.reserve(lines);
        m_pieceEnds.reserve(lines);
        // About a piece per 8 bytes of coloured output: grown a piece at a
        // time, the pieces were copied over and over as the read was framed.
        m_stretches.reserve(bytes / 8);
    }
    // Clears, and lets go of capacity past about `bytes`: a batch kept
    // between flushes holds no more than a usual flush.
    void clearKeeping(std::size_t bytes);
    void swap(LineBatch& other) noexcept
    {
        m_bytes.swap(other.m_bytes);
        m_ends.swap(other.m_ends);
        m_stretches.swap(other.m_stretches);
        m_pieceEnds.swap(other.m_pieceEnds);
        m_pens.swap(other.m_pens);
        m_penSlots.swap(other.m_penSlots);
        std::swap(m_openPiecesLost, other.m_openPiecesLost);
    }

    std::vector<std::string> toStrings() const;

private:
    static constexpr std::uint32_t kUnframed = 0x80000000u;
    static constexpr std::uint32_t kMaxPieceOffset = 0xFFFFu;
    static constexpr unsigned kPenSlotBits = 6;

    // The index of `pen` in m_pens, added when it is not found. Pens are
    // found through a small table of their hashes, a slot each: a pen that
    // lost its slot is added again, which costs only its bytes.
    std::uint32_t penIndex(const SGRStyle& pen)
    {
        static_assert(sizeof(SGRStyle) == 2 * sizeof(std::uint64_t) + sizeof(std::uint16_t)
                      && std::is_trivially_copyable_v<SGRStyle>);
        std::uint64_t low;
        std::uint64_t high;
        std::uint16_t tail;
        std::memcpy(&low, &pen, sizeof low);
        std::memcpy(&high, reinterpret_cast<const char*>(&pen) + sizeof low, sizeof high);
        std::memcpy(&tail, reinterpret_cast<const char*>(&pen) + 2 * sizeof low, sizeof tail);
        const std::uint64_t hash = (low * 0x9E3779B97F4A7C15ULL)
            ^ ((high ^ (std::uint64_t(tail) << 48)) * 0xC2B2AE3D27D4EB4FULL);
        std::uint32_t& slot =
            m_penSlots[std::size_t((hash ^ (hash >> 29)) * 0xBF58476D1CE4E5B9ULL >> (64 - kPenSlotBits))];
        if (slot != 0) {
            // Compared as the words hashed: a call to compare bytes costs more.
            const char* held = reinterpret_cast<const char*>(&m_pens[slot - 1]);
            std::uint64_t heldLow;
            std::uint64_t heldHigh;
            std::uint16_t heldTail;
            std::memcpy(&heldLow, held, sizeof heldLow);
            std::memcpy(&heldHigh, held + sizeof heldLow, sizeof heldHigh);
            std::memcpy(&heldTail, held + 2 * sizeof heldLow, sizeof heldTail);
            if (heldLow == low && heldHigh == high && heldTail == tail)
                return slot - 1;
        }
        m_pens.push_back(pen);
        slot = std::uint32_t(m_pens.size());
        return slot - 1;
    }

    std::string m_bytes;
    std::vector<std::size_t> m_ends;
    std::vector<Stretch> m_stretches;
    // Per line, where its pieces end in m_stretches; kUnframed marks a line
    // without them.
    std::vector<std::uint32_t> m_pieceEnds;
    std::vector<SGRStyle> m_pens;
    // Per slot, a pen's index in m_pens plus one; 0 when free.
    std::array<std::uint32_t, std::size_t(1) << kPenSlotBits> m_penSlots{};
    // A piece of the open line lies past what a piece keeps.
    bool m_openPiecesLost = false;
};

} // namespace vantile
