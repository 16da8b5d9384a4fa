#pragma once

class QPainter;
class QRectF;
class QWidget;

namespace vantile {

// Plain painted buttons draw a focus ring only while the keyboard (Tab or
// Backtab) put the focus on them: a window's first focus, or a click, shows
// none, so a sheet does not open with a ring around its close button.
void useKeyboardFocusRing(QWidget* widget);
bool showsKeyboardFocus(const QWidget* widget);
// Strokes the ring in the palette's highlight round `shape` when it shows.
void paintKeyboardFocusRing(QPainter& painter, const QWidget* widget, const QRectF& shape, double radius);

} // namespace vantile
