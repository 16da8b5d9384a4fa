/*
 * Holds the fixed facts about a layout: its raw string, its symbol, how many panes it has and how
 * many stand in a row. The custom sizes count only for the custom layout. Nothing here keeps
 * state, so a caller passes in the grid size it means.
 */
#include "model/LayoutType.h"

#include <algorithm>

namespace vantile {

std::string_view toString(LayoutType layout)
{
    switch (layout) {
    case LayoutType::twoColumns: return "2 Columns";
    case LayoutType::twoRows: return "2 Rows";
    case LayoutType::threeColumns: return "3 Columns";
    case LayoutType::grid4: return "Grid 4";
    case LayoutType::custom: return "Custom";
    }
    return "Grid 4";
}

std::optional<LayoutType> layoutTypeFromString(std::string_view text)
{
    // Searches through toString, so both directions share one set of strings; a layout left out of
    // kAllLayoutTypes would not be found.
    for (LayoutType layout : kAllLayoutTypes)
        if (toString(layout) == text)
            return layout;
    return std::nullopt;
}

const char* layoutSymbolName(LayoutType layout)
{
    switch (layout) {
    case LayoutType::twoColumns: return "rectangle.split.2x1";
    case LayoutType::twoRows: return "rectangle.split.1x2";
    case LayoutType::threeColumns: return "rectangle.split.3x1";
    case LayoutType::grid4: return "square.grid.2x2";
    case LayoutType::custom: break;
    }
    return "rectangle.3.group";
}

int paneCount(LayoutType layout, int customRows, int customColumns)
{
    switch (layout) {
    case LayoutType::twoColumns: return 2;
    case LayoutType::twoRows: return 2;
    case LayoutType::threeColumns: return 3;
    case LayoutType::grid4: return 4;
    // 2 rows by 3 columns give 6; 0 rows by 3 give 0, raised to 1.
    case LayoutType::custom: return std::max(1, customRows * customColumns);
    }
    return 1;
}

int columnsPerRow(LayoutType layout, int customColumns)
{
    switch (layout) {
    case LayoutType::twoColumns: return 2;
    case LayoutType::twoRows: return 1;
    case LayoutType::threeColumns: return 3;
    case LayoutType::grid4: return 2;
    // ProportionsStore::buildRowIDs steps its loop by this number, and a step of 0 would never
    // end.
    case LayoutType::custom: return std::max(1, customColumns);
    }
    return 1;
}

} // namespace vantile
