#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vantile {

// The layouts the window offers. The raw string is also the name shown and
// the key under which each layout's terminal size and proportions are kept.
enum class LayoutType { twoColumns, twoRows, threeColumns, grid4, custom };

inline constexpr std::array<LayoutType, 5> kAllLayoutTypes = {
    LayoutType::twoColumns, LayoutType::twoRows, LayoutType::threeColumns, LayoutType::grid4, LayoutType::custom,
};

// "2 Columns", "2 Rows", "3 Columns", "Grid 4", "Custom".
std::string_view toString(LayoutType layout);
// Matches the raw strings exactly; none for any other text.
std::optional<LayoutType> layoutTypeFromString(std::string_view text);

// The symbol every view shows for the layout.
const char* layoutSymbolName(LayoutType layout);

// The panes the layout holds after a rebuild; a custom grid's product, at
// least 1.
int paneCount(LayoutType layout, int customRows, int customColumns);
// Panes side by side in one row (keyboard moves, row identifiers); the custom
// grid's columns, at least 1.
int columnsPerRow(LayoutType layout, int customColumns);

} // namespace vantile
