/*
 * Turns pointer movement over a narrow strip into width changes, without storing the width: it is
 * read and written through two callbacks from the owner. A press records a screen position, moves
 * beyond a small threshold become a drag, and release or hiding clears that state. Hover is
 * tracked separately, because it sets the line's colour and thickness and must survive the pointer
 * leaving during a drag.
 */
#include "app/SidebarResizeHandle.h"

#include "theme/AppTheme.h"
#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/PlainText.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantile {

QPointF SidebarResizeHandle::screenPoint(const QMouseEvent* event) const
{
    // From the local position, which keeps fractions of a point on scaled
    // screens where the event's own screen position is whole pixels.
    return mapToGlobal(event->position());
}

// Accepts the bounds in either order: 400 and 200 become the range 200 to 400, which the clamping
// in mouseMoveEvent relies on.
SidebarResizeHandle::SidebarResizeHandle(std::function<double()> width, std::function<void(double)> setWidth,
                                         double minimum, double maximum, QWidget* parent)
    : QWidget(parent)
    , m_width(std::move(width))
    , m_setWidth(std::move(setWidth))
    , m_minimum(std::min(minimum, maximum))
    , m_maximum(std::max(minimum, maximum))
{
    setObjectName(QStringLiteral("sidebarResizeHandle"));
    setFixedWidth(kStripWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Needed for moves without a pressed button, which restore the hover state and the cursor.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(plainToolTip(QStringLiteral("Drag to resize the sidebar")));
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] { update(); });
}

QColor SidebarResizeHandle::lineColor() const
{
    if (m_isHovered)
        return toQColor(accent(AppTheme::currentPreset()), 0.6);
    return toQColor(AppTheme::border());
}

void SidebarResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double line = lineWidth();
    // In the 6 point strip a line of 1 starts at 2.5 and a line of 2 starts at 2.
    painter.fillRect(QRectF((width() - line) / 2.0, 0, line, height()), lineColor());
}

void SidebarResizeHandle::setHovered(bool hovered)
{
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    update();
}

void SidebarResizeHandle::enterEvent(QEnterEvent*)
{
    setHovered(true);
    setCursor(Qt::SplitHCursor);
}

void SidebarResizeHandle::leaveEvent(QEvent*)
{
    // A drag keeps the resize cursor while the pointer runs ahead of the strip.
    if (m_isDragging)
        return;
    setHovered(false);
    setCursor(Qt::ArrowCursor);
}

void SidebarResizeHandle::hideEvent(QHideEvent*)
{
    // The sidebar went away under the pointer: no leave event follows.
    m_dragStart.reset();
    m_isDragging = false;
    m_previousTranslation = 0;
    if (!m_isHovered)
        return;
    // Set directly, as a hidden widget needs no repaint; it is painted afresh when shown.
    m_isHovered = false;
    setCursor(Qt::ArrowCursor);
}

void SidebarResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragStart = screenPoint(event);
    m_isDragging = false;
    m_previousTranslation = 0;
    event->accept();
}

void SidebarResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragStart || !(event->buttons() & Qt::LeftButton)) {
        // Hover moves keep the resize cursor in place (another widget may
        // have changed it while the pointer stayed here).
        if (rect().contains(event->position().toPoint())) {
            setHovered(true);
            setCursor(Qt::SplitHCursor);
        }
        return;
    }
    const QPointF translation = screenPoint(event) - *m_dragStart;
    if (!m_isDragging) {
        // Measures both directions, so a vertical move can start the drag as well, though only the
        // horizontal part changes the width.
        if (std::hypot(translation.x(), translation.y()) < kMinimumDragDistance)
            return;
        m_isDragging = true;
    }
    // The first step counts from the press, so the distance spent on the threshold is not lost.
    // With a minimum of 180 and a width of 200, a translation of -30 gives 180; moving back to -20
    // is a delta of +10 and gives 190.
    const double t = translation.x();
    const double delta = t - m_previousTranslation;
    m_previousTranslation = t;
    const double current = m_width ? m_width() : m_minimum;
    const double next = std::min(std::max(current + delta, m_minimum), m_maximum);
    if (m_setWidth)
        m_setWidth(next);
    event->accept();
}

void SidebarResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasDragging = m_isDragging;
    m_dragStart.reset();
    m_isDragging = false;
    m_previousTranslation = 0;
    // leaveEvent did nothing during the drag, so a release outside the strip has to end the hover
    // here.
    if (wasDragging && !rect().contains(event->position().toPoint())) {
        setHovered(false);
        setCursor(Qt::ArrowCursor);
    }
    event->accept();
}

} // namespace vantile
