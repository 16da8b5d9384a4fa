#include "grid/DividerHandle.h"

#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "model/QtColor.h"

#include <QPainter>

namespace vantile {

DividerHandle::DividerHandle(SplitAxis axis, QWidget* parent)
    : QWidget(parent)
    , m_axis(axis)
{
    setCursor(axis == SplitAxis::horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    setAccessibleName(axis == SplitAxis::horizontal ? tr("Resize columns") : tr("Resize rows"));
    setToolTip(accessibleName());
}

QRectF DividerHandle::lineRect() const
{
    const double thickness = m_hovered ? kHoveredLineThickness : kLineThickness;
    if (m_axis == SplitAxis::horizontal)
        return QRectF((width() - thickness) / 2, 0, thickness, height());
    return QRectF(0, (height() - thickness) / 2, width(), thickness);
}

void DividerHandle::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    update();
}

void DividerHandle::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void DividerHandle::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void DividerHandle::hideEvent(QHideEvent* event)
{
    setHovered(false);
    QWidget::hideEvent(event);
}

void DividerHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Color colour = m_hovered ? accent(AppTheme::currentPreset()) : AppTheme::border();
    painter.fillRect(lineRect(), toQColor(colour, kLineOpacity));
}

} // namespace vantile
