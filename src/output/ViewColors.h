#pragma once

#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "model/QtColor.h"

#include <QColor>

namespace vantile {

// The colour roles the pane's small views read from the palette, each time
// they are built or recoloured.
struct ViewColors {
    static QColor accent() { return toQColor(vantile::accent(AppTheme::currentPreset())); }
    static QColor cardBackground() { return toQColor(AppTheme::cardBackground()); }
    static QColor textPrimary() { return toQColor(AppTheme::textPrimary()); }
    static QColor textMuted() { return toQColor(AppTheme::textMuted()); }
};

} // namespace vantile
