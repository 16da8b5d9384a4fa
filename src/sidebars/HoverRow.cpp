/*
 * Gives a list row its hover backdrop and left-click handling. Enter and leave events go through
 * setHovered, which starts a fade; each step of the fade calls hoverProgressChanged and asks for a
 * repaint, and paintEvent draws the backdrop at the strength reached. A click needs a left press
 * and then a left release inside the row, with no leave event in between.
 */
#include "sidebars/HoverRow.h"

#include "platform/qt/PointingHandCursor.h"
#include "sidebars/SidebarColors.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace vantile {

HoverRow::HoverRow(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(8);
    setAttribute(Qt::WA_Hover);
    usePointingHandCursor(this);
    m_hover.setCallback([this](double value) {
        hoverProgressChanged(value);
        update();
    });
}

QColor HoverRow::backgroundColor() const
{
    // Halfway through the fade the opacity is 0.25 * 0.5 = 0.125.
    return SidebarColors::withOpacity(SidebarColors::border(), kHoverOpacity * m_hover.value());
}

void HoverRow::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hover.animateTo(hovered ? 1.0 : 0.0, MotionCurve::easeOut(kHoverFadeSeconds));
}

void HoverRow::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void HoverRow::leaveEvent(QEvent* event)
{
    setHovered(false);
    m_pressed = false;
    QWidget::leaveEvent(event);
}

void HoverRow::hideEvent(QHideEvent* event)
{
    // A row hidden under the pointer gets no leave event.
    m_hovered = false;
    // Jumps instead of fading, so the row comes back without a leftover backdrop.
    m_hover.jumpTo(0);
    QWidget::hideEvent(event);
}

void HoverRow::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void HoverRow::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // Comes last: nothing here touches the row once the subclass's handler has run.
    if (click)
        clicked();
}

void HoverRow::paintEvent(QPaintEvent*)
{
    if (m_hover.value() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(path, backgroundColor());
}

} // namespace vantile
