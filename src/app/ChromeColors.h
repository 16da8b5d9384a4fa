/*
 * Converts the theme's current colours to QColor at the moment of the call. A caller that stores a
 * result keeps the old colour after a theme or accent change, so it should ask again for each
 * paint.
 */
#pragma once

#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "model/QtColor.h"

#include <QColor>

namespace vantile::ChromeColors {

// The interface colours the window's strips draw with, read afresh each time.
using vantile::toQColor;

inline QColor accent(double opacity = 1.0)
{
    // The qualification is needed: inside this namespace a plain accent would find this function
    // and hide the theme's.
    return toQColor(vantile::accent(AppTheme::currentPreset()), opacity);
}
inline QColor textPrimary()
{
    return toQColor(AppTheme::textPrimary());
}
inline QColor textSecondary()
{
    return toQColor(AppTheme::textSecondary());
}
inline QColor textMuted()
{
    return toQColor(AppTheme::textMuted());
}
inline QColor border(double opacity = 1.0)
{
    return toQColor(AppTheme::border(), opacity);
}
inline QColor cardBackground(double opacity = 1.0)
{
    return toQColor(AppTheme::isLightMode() ? AppTheme::lightCardBackground : AppTheme::darkCardBackground, opacity);
}
inline QColor red()
{
    return toQColor(AppTheme::ansiRed);
}

} // namespace vantile::ChromeColors
