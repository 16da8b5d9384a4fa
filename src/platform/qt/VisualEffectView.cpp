/*
 * Paints a widget as one flat, nearly opaque colour chosen from its material and the current light
 * or dark appearance.
 */
#include "platform/qt/VisualEffectView.h"

#include "platform/qt/AppearanceNotifier.h"

#include <QPainter>

namespace vantile {

VisualEffectView::VisualEffectView(Material material, QWidget* parent)
    : QWidget(parent)
    , m_material(material)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // fillColor() reads the appearance afresh at every paint, so a repaint is all a change needs.
    // With `this` as context the connection ends with the widget.
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] { update(); });
}

QColor VisualEffectView::fillColor() const
{
    const bool light = AppearanceNotifier::shared().isLight();
    switch (m_material) {
    case Material::Sidebar: return light ? QColor(236, 236, 240, 235) : QColor(30, 31, 35, 235);
    case Material::HudWindow: return light ? QColor(246, 246, 248, 225) : QColor(22, 22, 25, 225);
    case Material::Window: break;
    }
    return light ? QColor(242, 242, 247, 245) : QColor(24, 25, 28, 245);
}

void VisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), fillColor());
}

} // namespace vantile
