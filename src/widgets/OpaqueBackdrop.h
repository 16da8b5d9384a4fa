#pragma once

#include <QColor>

class QWidget;

namespace vantile {

// Makes `color` the backdrop a widget paints under itself when it is
// opaque (else none, and the widget is see-through again): with one the
// widget covers every pixel, so a change on it repaints it alone and not
// what lies beneath. `backdrop` is the widget's stored one. Returns whether
// it changed; the widget is then repainted.
bool setOpaqueBackdrop(QWidget& widget, QColor& backdrop, const QColor& color);

} // namespace vantile
