#pragma once

#include <cstdint>

// What a cell of a screen model shows, in one 32-bit word shared by the
// models' cells: a Unicode scalar, or the index of a multi-scalar character
// in its model's cluster table, and the columns it takes. Width 1 is an
// ordinary cell, 2 the left half of a wide character, 0 the continuation to
// its right. The top six bits are left to the cell that holds the word (the
// alternate screen keeps its attribute flags there).
namespace vantile::GlyphWord {

inline constexpr std::uint32_t kValueMask = 0x7FFFFF;
inline constexpr std::uint32_t kClusterBit = 0x800000;
inline constexpr unsigned kWidthShift = 24;
inline constexpr std::uint32_t kWidthMask = 0x3u << kWidthShift;
inline constexpr unsigned kOwnerShift = 26;
inline constexpr std::uint32_t kOwnerMask = ~std::uint32_t{0} << kOwnerShift;
inline constexpr std::uint32_t kGlyphMask = ~kOwnerMask;
// Cluster indices a model may hand out.
inline constexpr std::uint32_t kMaxClusterIndex = kValueMask;

constexpr std::uint32_t of(char32_t scalar, unsigned width)
{
    return static_cast<std::uint32_t>(scalar) | (width << kWidthShift);
}
constexpr std::uint32_t cluster(std::uint32_t index, unsigned width)
{
    return kClusterBit | index | (width << kWidthShift);
}
// The right half of a wide character.
inline constexpr std::uint32_t kContinuation = 0;
inline constexpr std::uint32_t kBlank = of(U' ', 1);

constexpr unsigned width(std::uint32_t word)
{
    return (word & kWidthMask) >> kWidthShift;
}
constexpr bool isContinuation(std::uint32_t word)
{
    return (word & kWidthMask) == 0;
}
constexpr bool isWide(std::uint32_t word)
{
    return width(word) == 2;
}
constexpr bool isCluster(std::uint32_t word)
{
    return (word & kClusterBit) != 0;
}
// The scalar, or the cluster's index.
constexpr std::uint32_t value(std::uint32_t word)
{
    return word & kValueMask;
}

} // namespace vantile::GlyphWord
