#pragma once

#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "model/QtColor.h"

#include <QColor>

namespace vantile {

// The palette roles the sidebar draws with, read anew each time a view is
// coloured (the palette's statics are not observable).
struct SidebarColors {
    static QColor from(Color color) { return toQColor(color); }
    static QColor withOpacity(QColor color, double opacity)
    {
        color.setAlphaF(float(color.alphaF() * opacity));
        return color;
    }
    static QColor accent() { return from(vantile::accent(AppTheme::currentPreset())); }
    static QColor textPrimary() { return from(AppTheme::textPrimary()); }
    static QColor textSecondary() { return from(AppTheme::textSecondary()); }
    static QColor textMuted() { return from(AppTheme::textMuted()); }
    static QColor border() { return from(AppTheme::border()); }
    static QColor cardBackground() { return from(AppTheme::cardBackground()); }
    static QColor windowBackground() { return from(AppTheme::windowBackground()); }
};

} // namespace vantile
