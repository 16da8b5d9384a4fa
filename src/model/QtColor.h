#pragma once

#include "emulation/Color.h"

#include <QColor>

namespace vantile {

// A palette colour as the views paint it, its alpha scaled by `opacity`.
inline QColor toQColor(Color color, double opacity = 1.0)
{
    return QColor::fromRgbF(color.red, color.green, color.blue, float(color.alpha * opacity));
}

} // namespace vantile
