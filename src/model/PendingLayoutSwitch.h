#pragma once

#include "model/GridSize.h"
#include "model/LayoutType.h"

#include <optional>

namespace vantile {

// A layout change that would close panes the user typed into, waiting for
// the user's answer. A resize of the custom grid carries its size.
struct PendingLayoutSwitch {
    LayoutType layout = LayoutType::grid4;
    bool resetCustomGrid = false;
    int runningPaneCount = 0;
    std::optional<GridSize> customGridSize;

    bool operator==(const PendingLayoutSwitch&) const = default;
};

} // namespace vantile
