#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vantile {

// What a row of the output view is, for its cached glyphs. The epoch is the
// pane's render epoch plus the view's own: raising either gives every
// committed, in-place and live row a new identity.
struct OutputRowIdentity {
    std::int64_t lineID = 0;
    std::int64_t epoch = 0;
    bool operator==(const OutputRowIdentity&) const = default;
};

struct InlineRowIdentity {
    std::int64_t index = 0;
    std::int64_t epoch = 0;
    bool operator==(const InlineRowIdentity&) const = default;
};

struct LiveLineIdentity {
    std::int64_t epoch = 0;
    bool operator==(const LiveLineIdentity&) const = default;
};

inline std::size_t hashCombine(std::size_t seed, std::int64_t value)
{
    return seed ^ (std::hash<std::int64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace vantile

template <> struct std::hash<vantile::OutputRowIdentity> {
    std::size_t operator()(const vantile::OutputRowIdentity& id) const noexcept
    {
        return vantile::hashCombine(vantile::hashCombine(0, id.lineID), id.epoch);
    }
};
template <> struct std::hash<vantile::InlineRowIdentity> {
    std::size_t operator()(const vantile::InlineRowIdentity& id) const noexcept
    {
        return vantile::hashCombine(vantile::hashCombine(1, id.index), id.epoch);
    }
};
template <> struct std::hash<vantile::LiveLineIdentity> {
    std::size_t operator()(const vantile::LiveLineIdentity& id) const noexcept
    {
        return vantile::hashCombine(2, id.epoch);
    }
};
