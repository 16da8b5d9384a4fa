#pragma once

#include "emulation/SGRStyle.h"

#include <cstdint>

namespace vantile {

// The rendition of one cell of the alternate-screen grid: two terminal
// colours (none meaning the renderer's default) and nine flags. Blink is not
// drawn there, so it is not kept.
struct CellAttributes {
    SGRStyle::ColorSpec foregroundColor{};
    SGRStyle::ColorSpec backgroundColor{};
    bool isBold = false;
    bool isDim = false;
    bool isItalic = false;
    bool isUnderline = false;
    bool isStrikethrough = false;
    bool isInverse = false;
    bool isHidden = false;
    bool isOverline = false;
    bool isDoubleUnderline = false; // with isUnderline

    // The attributes a pen gives to what it writes. The 16 ANSI colours come
    // out as 256-colour indices, the same colour by another name, so that
    // cells written as "31" and as "38;5;1" compare equal.
    static CellAttributes fromPen(const SGRStyle& pen);

    bool isDefault() const { return *this == CellAttributes(); }
    bool operator==(const CellAttributes&) const = default;

    // The form a cell stores: colours in 26 bits each, six flags in the
    // bits they take in a cell's glyph word and the rest (kPackedHidden...)
    // above the foreground colour.
    struct Packed {
        std::uint32_t flags = 0;
        std::uint32_t foreground = 0;
        std::uint32_t background = 0;
        bool operator==(const Packed&) const = default;
    };
    Packed pack() const;
    // fromPen(pen).pack() in one step, for every change of the pen.
    static Packed packPen(const SGRStyle& pen);
    static CellAttributes unpack(const Packed& packed);

    // The kind of a packed colour sits above its 24 bits; 0 is the default.
    static constexpr std::uint32_t kPackedIndexed = 1u << 24;
    static constexpr std::uint32_t kPackedRGB = 2u << 24;
    static constexpr std::uint32_t kPackedColorMask = (1u << 26) - 1;
    static constexpr std::uint32_t kPackedHidden = 1u << 26;
    static constexpr std::uint32_t kPackedOverline = 1u << 27;
    static constexpr std::uint32_t kPackedDoubleUnderline = 1u << 28;
    static std::uint32_t packColor(const SGRStyle::ColorSpec& color);
    // Bits above the colour are ignored.
    static SGRStyle::ColorSpec unpackColor(std::uint32_t packed);
};

} // namespace vantile
