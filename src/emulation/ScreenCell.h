#pragma once

#include "emulation/CellAttributes.h"

#include <cstdint>

namespace vantile {

// One cell of the alternate-screen grid, packed into 12 bytes: a glyph word
// (a Unicode scalar, or the index of a multi-scalar character in its grid's
// cluster table, with the width and the six attribute flags in the high
// bits) and the two colours. Width 1 is an ordinary cell, 2 the left half of
// a wide glyph, 0 the continuation to its right (a space never drawn alone).
class ScreenCell {
public:
    static constexpr std::uint32_t kValueMask = 0x7FFFFF;
    static constexpr std::uint32_t kClusterBit = 0x800000;
    static constexpr unsigned kWidthShift = 24;
    static constexpr std::uint32_t kWidthMask = 0x3u << kWidthShift;
    static constexpr unsigned kFlagsShift = 26;
    static constexpr std::uint32_t kFlagsMask = 0x3Fu << kFlagsShift;
    // Cluster indices a grid may hand out.
    static constexpr std::uint32_t kMaxClusterIndex = kValueMask;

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
        : m_glyph(static_cast<std::uint32_t>(scalar) | (width << kWidthShift) | attributes.flags)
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

    constexpr unsigned width() const { return (m_glyph & kWidthMask) >> kWidthShift; }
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
    std::uint32_t m_glyph = U' ' | (1u << kWidthShift);
    std::uint32_t m_foreground = 0;
    std::uint32_t m_background = 0;
};

static_assert(sizeof(ScreenCell) == 12);

} // namespace vantile
