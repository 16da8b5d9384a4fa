/*
 * Converts a pen's rendition into the attributes of a grid cell and into the three-word packed
 * form, and back. A pen takes either fromPen() followed by pack(), or packPen() in one step; both
 * must give equal words, so a change to one route belongs in the other too. Colours pass through
 * packColor() and unpackColor(), while the flags are split between the flag word and the bits
 * above the foreground colour. unpack() reverses pack(), except that a palette colour comes back
 * as an indexed one.
 */
#include "emulation/CellAttributes.h"

#include "emulation/ScreenCell.h"

namespace vantile {

namespace {

using ColorSpec = SGRStyle::ColorSpec;
using Kind = ColorSpec::Kind;

constexpr std::uint32_t kIndexed = CellAttributes::kPackedIndexed;
constexpr std::uint32_t kRGB = CellAttributes::kPackedRGB;

} // namespace

CellAttributes CellAttributes::fromPen(const SGRStyle& pen)
{
    // Only the palette kind is rewritten; indexed, RGB and absent colours pass through unchanged.
    // Without this step, equality would tell apart two names of one colour.
    const auto normalized = [](const ColorSpec& color) {
        return color.kind() == Kind::palette ? ColorSpec::indexed(color.index()) : color;
    };
    CellAttributes attributes;
    attributes.foregroundColor = normalized(pen.foreground);
    attributes.backgroundColor = normalized(pen.background);
    attributes.isBold = pen.bold;
    attributes.isDim = pen.dim;
    attributes.isItalic = pen.italic;
    attributes.isUnderline = pen.underline;
    attributes.isStrikethrough = pen.strikethrough;
    attributes.isInverse = pen.inverse;
    attributes.isHidden = pen.hidden;
    attributes.isOverline = pen.overline;
    // Double underline counts only while underline is on, so a pen left with just the double flag
    // compares equal to one without it.
    attributes.isDoubleUnderline = pen.underline && pen.doubleUnderline;
    return attributes;
}

std::uint32_t CellAttributes::packColor(const ColorSpec& color)
{
    // Palette or indexed colour 1 becomes 0x01000001, and RGB (255, 107, 107) becomes 0x02FF6B6B.
    // The shifts rely on each component fitting in eight bits, since a larger one would spill into
    // its neighbour or the kind. No colour gives 0, which stays distinct from index 0 at
    // 0x01000000.
    switch (color.kind()) {
    case Kind::palette:
    case Kind::indexed: return kIndexed | static_cast<std::uint32_t>(color.index());
    case Kind::rgb:
        return kRGB | static_cast<std::uint32_t>(color.red()) << 16 | static_cast<std::uint32_t>(color.green()) << 8
            | static_cast<std::uint32_t>(color.blue());
    case Kind::none: break;
    }
    return 0;
}

CellAttributes::Packed CellAttributes::packPen(const SGRStyle& pen)
{
    Packed packed;
    // The colour ends at bit 25 and these flags start at bit 26, so they can be ORed together
    // without disturbing each other.
    packed.foreground = packColor(pen.foreground) | (pen.hidden ? kPackedHidden : 0u)
        | (pen.overline ? kPackedOverline : 0u) | (pen.underline && pen.doubleUnderline ? kPackedDoubleUnderline : 0u);
    packed.background = packColor(pen.background);
    packed.flags = (pen.bold ? ScreenCell::bold : 0u) | (pen.dim ? ScreenCell::dim : 0u)
        | (pen.italic ? ScreenCell::italic : 0u) | (pen.underline ? ScreenCell::underline : 0u)
        | (pen.strikethrough ? ScreenCell::strikethrough : 0u) | (pen.inverse ? ScreenCell::inverse : 0u);
    return packed;
}

ColorSpec CellAttributes::unpackColor(std::uint32_t packed)
{
    // The flags above the colour must go before the kind is compared: a hidden cell with index 1
    // holds 0x05000001, which matches neither kind until the mask turns it into 0x01000001.
    packed &= kPackedColorMask;
    if ((packed & 0xFF000000u) == kIndexed)
        return ColorSpec::indexed(static_cast<int>(packed & 0xFF));
    if ((packed & 0xFF000000u) == kRGB)
        return ColorSpec::rgb(static_cast<int>(packed >> 16 & 0xFF), static_cast<int>(packed >> 8 & 0xFF),
                              static_cast<int>(packed & 0xFF));
    return ColorSpec::none();
}

CellAttributes::Packed CellAttributes::pack() const
{
    Packed packed;
    packed.foreground = packColor(foregroundColor) | (isHidden ? kPackedHidden : 0u)
        | (isOverline ? kPackedOverline : 0u) | (isUnderline && isDoubleUnderline ? kPackedDoubleUnderline : 0u);
    // The background word carries a colour alone; hidden, overline and double underline travel
    // with the foreground.
    packed.background = packColor(backgroundColor);
    packed.flags = (isBold ? ScreenCell::bold : 0u) | (isDim ? ScreenCell::dim : 0u)
        | (isItalic ? ScreenCell::italic : 0u) | (isUnderline ? ScreenCell::underline : 0u)
        | (isStrikethrough ? ScreenCell::strikethrough : 0u) | (isInverse ? ScreenCell::inverse : 0u);
    return packed;
}

CellAttributes CellAttributes::unpack(const Packed& packed)
{
    CellAttributes attributes;
    attributes.foregroundColor = unpackColor(packed.foreground);
    attributes.backgroundColor = unpackColor(packed.background);
    attributes.isBold = (packed.flags & ScreenCell::bold) != 0;
    attributes.isDim = (packed.flags & ScreenCell::dim) != 0;
    attributes.isItalic = (packed.flags & ScreenCell::italic) != 0;
    attributes.isUnderline = (packed.flags & ScreenCell::underline) != 0;
    attributes.isStrikethrough = (packed.flags & ScreenCell::strikethrough) != 0;
    attributes.isInverse = (packed.flags & ScreenCell::inverse) != 0;
    attributes.isHidden = (packed.foreground & kPackedHidden) != 0;
    attributes.isOverline = (packed.foreground & kPackedOverline) != 0;
    // Read without looking at the underline flag, because pack() and packPen() set this bit only
    // together with underline.
    attributes.isDoubleUnderline = (packed.foreground & kPackedDoubleUnderline) != 0;
    return attributes;
}

} // namespace vantile
