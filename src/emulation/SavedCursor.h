#pragma once

#include "emulation/SGRStyle.h"

namespace vantile {

// What DECSC (or CSI s) saves on the normal screen and DECRC (CSI u) brings
// back: a position, 0-based, and the pen.
struct SavedCursor {
    int row = 0;
    int col = 0;
    SGRStyle pen;

    bool operator==(const SavedCursor&) const = default;
};

} // namespace vantile
