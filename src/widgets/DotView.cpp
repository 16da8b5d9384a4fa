/*
 * Paints a circle that fills a square widget, whose side is fixed at construction; painting reads
 * nothing but the stored colour and the widget's rectangle, so a colour change needs no new
 * layout.
 */
#include "widgets/DotView.h"

#include <QPainter>

namespace vantile {

DotView::DotView(int diameter, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DotView::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void DotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace vantile
