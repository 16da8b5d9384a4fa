#pragma once

namespace vantile {

// A custom grid's size.
struct GridSize {
    int rows = 1;
    int columns = 1;

    bool operator==(const GridSize&) const = default;
};

} // namespace vantile
