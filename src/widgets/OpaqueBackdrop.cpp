/*
 * Keeps a widget's stored backdrop and its opaque-paint attribute in step; a colour with any
 * transparency counts as no backdrop.
 */
#include "widgets/OpaqueBackdrop.h"

#include <QWidget>

namespace vantile {

bool setOpaqueBackdrop(QWidget& widget, QColor& backdrop, const QColor& color)
{
    const QColor opaque = color.isValid() && color.alpha() == 255 ? color : QColor();
    if (opaque == backdrop)
        return false;
    backdrop = opaque;
    widget.setAttribute(Qt::WA_OpaquePaintEvent, backdrop.isValid());
    widget.update();
    return true;
}

} // namespace vantile
