#pragma once

#include "emulation/AppTheme.h"
#include "emulation/Color.h"
#include "emulation/ThemePreset.h"

#include <QColor>

namespace vantile {

inline QColor toQColor(Color color)
{
    return QColor::fromRgbF(color.red, color.green, color.blue, color.alpha);
}

// The colour roles the pane's small views read from the palette, each time
// they are built or recoloured.
struct ViewColors {
    static QColor accent() { return toQColor(vantile::accent(AppTheme::currentPreset())); }
    static QColor cardBackground() { return toQColor(AppTheme::cardBackground()); }
    static QColor textPrimary() { return toQColor(AppTheme::textPrimary()); }
    static QColor textMuted() { return toQColor(AppTheme::textMuted()); }
};

} // namespace vantile
