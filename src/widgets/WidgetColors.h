#pragma once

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

} // namespace vantile
