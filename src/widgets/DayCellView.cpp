/*
 * Draws one day of a month grid and turns a click inside its circle into a signal. The setters
 * store state and schedule a repaint, and painting works out colours, ring, fill and dot from that
 * state each time. Two running scales, one for hover and one for selection, are read while
 * painting and multiplied for the number alone. A muted cell drops its events on arrival, so the
 * dot and the tooltip need no check of their own.
 */
#include "widgets/DayCellView.h"

#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/CalendarDayData.h"
#include "widgets/WidgetColors.h"

#include <QMouseEvent>
#include <QPainter>

namespace vantile {

DayCellView::DayCellView(const CalendarDayData& cellData, const QLocale& locale, QWidget* parent)
    : QWidget(parent)
    , m_number(cellData.number)
    , m_muted(cellData.isMuted)
    , m_today(cellData.isToday)
    , m_numberText(locale.toString(cellData.number))
{
    setObjectName(QStringLiteral("day-") + cellData.id);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    usePointingHandCursor(this);
    // A step of either animation only asks for a repaint; paintEvent() reads the current scale
    // itself.
    m_hoverScale.setCallback([this](double) { update(); });
    m_selectScale.setCallback([this](double) { update(); });
}

std::optional<QColor> DayCellView::dotColor() const
{
    if (m_events.empty())
        return std::nullopt;
    return toQColor(displayColor(m_events.front().color));
}

QString DayCellView::tooltipText() const
{
    return eventsTooltipText(m_events);
}

void DayCellView::setToday(bool today)
{
    if (today == m_today)
        return;
    m_today = today;
    update();
}

void DayCellView::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_selectScale.animateTo(selected ? 1.15 : 1.0, MotionCurve::spring(0.3, 0.825));
    update();
}

void DayCellView::setEvents(std::vector<CalendarEvent> events)
{
    // Emptied before anything is derived from the list, so the dot, the tooltip and the spoken
    // count agree.
    if (m_muted)
        events.clear();
    m_events = std::move(events);
    setToolTip(plainToolTip(tooltipText()));
    refreshAccessibleName();
    update();
}

void DayCellView::setDate(QDate date)
{
    m_date = date;
    refreshAccessibleName();
}

void DayCellView::refreshAccessibleName()
{
    // setDate() and setEvents() both come here, so they may be called in either order; until a
    // valid date is set the name is left alone.
    if (m_date.isValid())
        setAccessibleName(dayAccessibleName(m_date, m_events.size()));
}

QColor DayCellView::numberColor() const
{
    // The order decides when several states hold: muted beats selected, and selected beats today.
    // Today's number must turn white once selected, since accent on the accent fill could not be
    // read.
    if (m_muted)
        return toQColor(AppTheme::textMuted());
    if (m_selected)
        return Qt::white;
    if (m_today)
        return currentAccentColor();
    return toQColor(AppTheme::textSecondary());
}

QRectF DayCellView::circleRect() const
{
    return {(width() - kCircle) / 2.0, 0, double(kCircle), double(kCircle)};
}

bool DayCellView::inCircle(QPointF point) const
{
    const QRectF circle = circleRect();
    const QPointF d = point - circle.center();
    // Compares squares, which saves the root. The radius is 11, so the limit is 121: a point 8
    // right and 8 below the centre gives 128 and is outside, though it lies within the circle's
    // bounding square.
    return d.x() * d.x() + d.y() * d.y() <= (kCircle / 2.0) * (kCircle / 2.0);
}

void DayCellView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    if (!m_muted)
        m_hoverScale.animateTo(1.1, MotionCurve::spring(0.15, 0.85));
}

void DayCellView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    m_hoverScale.animateTo(1.0, MotionCurve::spring(0.15, 0.85));
}

void DayCellView::mousePressEvent(QMouseEvent* event)
{
    // A click needs both ends in the circle: a press outside it, or a release after dragging out,
    // does not count.
    m_pressed = event->button() == Qt::LeftButton && inCircle(event->position());
    event->accept();
}

void DayCellView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && inCircle(event->position());
    m_pressed = false;
    event->accept();
    if (click && !m_muted)
        emit tapped();
}

void DayCellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // In the sidebar a cell is no wider than its circle, and a widget cannot
    // paint past its edges: the circle keeps its size, so it is never cut,
    // and the number grows inside it while hovered and when selected.
    const QRectF circle = circleRect();
    const QColor accent = currentAccentColor();
    if (showsSelectionFill()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(circle);
    } else if (showsTodayRing()) {
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Half of the 1.5 pen lies on each side of the path, so an inset of 0.75 puts the ring's
        // outer edge on the circle's edge.
        painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    painter.save();
    const double scale = hoverScale() * numberScale();
    // Moves the origin to the centre and back around the scaling, so the number grows in place.
    // Hovered and selected together settle at 1.1 * 1.15 = 1.265.
    painter.translate(circle.center());
    painter.scale(scale, scale);
    painter.translate(-circle.center());
    painter.setFont(Fonts::system(10, m_today ? FontWeight::Bold : FontWeight::Regular));
    painter.setPen(numberColor());
    painter.drawText(circle, Qt::AlignCenter, m_numberText);
    painter.restore();

    if (const std::optional<QColor> dot = dotColor()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*dot);
        // The dot spans 23 to 27 from the top, which is just the height of sizeHint(): 22 + 1 + 4.
        painter.drawEllipse(QRectF((width() - kDot) / 2.0, kCircle + 1, kDot, kDot));
    }
}

} // namespace vantile
