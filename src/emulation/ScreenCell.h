#pragma once

#include "emulation/CellAttributes.h"
#include "emulation/GlyphWord.h"

#include <cstdint>

namespace vantile {

// One cell of the alternate-screen grid, packed into 12 bytes: a glyph word
// (GlyphWord: a Unicode scalar, or the index of a multi-scalar character in
// its grid's cluster table, and the width), the six attribute flags in the
// bits the word leaves to its owner, and the two colours. Width 1 is an ordinary cell, 2 the left half of
// a wide glyph, 0 the continuation to its right (a space never drawn alone).
class ScreenCell {
public:
    // The glyph word every screen model's cells share, with the six
    // attribute flags in the bits it leaves to its owner.
    static constexpr std::uint32_t kValueMask = GlyphWord::kValueMask;
    static constexpr std::uint32_t kClusterBit = GlyphWord::kClusterBit;
    static constexpr unsigned kWidthShift = GlyphWord::kWidthShift;
    static constexpr std::uint32_t kWidthMask = GlyphWord::kWidthMask;
    static constexpr unsigned kFlagsShift = GlyphWord::kOwnerShift;
    static constexpr std::uint32_t kFlagsMask = 0x3Fu << kFlagsShift;
    // Cluster indices a grid may hand out.
    static constexpr std::uint32_t kMaxClusterIndex = GlyphWord::kMaxClusterIndex;

    enum Flag : std::uint32_t {
        bold = 1u << kFlagsShift,
        dim = 2u << kFlagsShift,
        italic = 4u << kFlagsShift,
        underline = 8u << kFlagsShift,
        strikethrough = 16u << kFlagsShift,
        inverse = 32u << kFlagsShift,
    };

    constexpr ScreenCell() = default;
    // A glyph of one scalar.
    constexpr ScreenCell(char32_t scalar, unsigned width, const CellAttributes::Packed& attributes)
        : m_glyph(GlyphWord::of(scalar, width) | attributes.flags)
        , m_foreground(attributes.foreground)
        , m_background(attributes.background)
    {
    }
    static constexpr ScreenCell cluster(std::uint32_t index, unsigned width, const CellAttributes::Packed& attributes)
    {
        ScreenCell cell(0, width, attributes);
        cell.m_glyph |= kClusterBit | index;
        return cell;
    }
    // A space of width 1 on a background, every other attribute default.
    static constexpr ScreenCell blank(std::uint32_t background = 0)
    {
        ScreenCell cell;
        cell.m_background = background;
        return cell;
    }

    // The glyph word alone, without the flags.
    constexpr std::uint32_t glyph() const { return m_glyph & GlyphWord::kGlyphMask; }
    constexpr unsigned width() const { return GlyphWord::width(m_glyph); }
    constexpr bool isCluster() const { return (m_glyph & kClusterBit) != 0; }
    // The scalar of a one-scalar glyph.
    constexpr char32_t scalar() const { return m_glyph & kValueMask; }
    constexpr std::uint32_t clusterIndex() const { return m_glyph & kValueMask; }
    constexpr std::uint32_t flags() const { return m_glyph & kFlagsMask; }
    constexpr std::uint32_t foreground() const { return m_foreground; }
    constexpr std::uint32_t background() const { return m_background; }

    CellAttributes attributes() const;
    constexpr bool hasSameAttributes(const ScreenCell& other) const
    {
        return ((m_glyph ^ other.m_glyph) & kFlagsMask) == 0 && m_foreground == other.m_foreground
            && m_background == other.m_background;
    }

    constexpr void setClusterIndex(std::uint32_t index)
    {
        m_glyph = (m_glyph & (kFlagsMask | kWidthMask)) | kClusterBit | index;
    }

    // Equal glyph, width and attributes; a cluster compares by its index,
    // which is unique for its text within one grid.
    bool operator==(const ScreenCell&) const = default;

private:
    std::uint32_t m_glyph = GlyphWord::kBlank;
    std::uint32_t m_foreground = 0;
    std::uint32_t m_background = 0;
};

static_assert(sizeof(ScreenCell) == 12);

} // namespace vantile
