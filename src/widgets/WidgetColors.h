#pragma once

#include "model/QtColor.h"
#include "theme/AppTheme.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace vantile {

// Colours a label's (or any widget's) text through its palette, leaving its
// font and style sheet alone.
inline void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The accent of the preset in force, read when drawn.
inline QColor currentAccentColor(double opacity = 1.0)
{
    return toQColor(accent(AppTheme::currentPreset()), opacity);
}

} // namespace vantile
