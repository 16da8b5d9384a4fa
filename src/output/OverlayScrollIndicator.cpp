/*
 * Draws a scroll thumb over one edge of a scroll area and lets it be dragged, with the area's
 * scroll bar as the only store of the position. The bar's signals lead to scrolled() and
 * rangeChanged(), a drag writes the value back, and painting and dragging both take their geometry
 * from thumbRect(). Widget visibility says whether there is a range to scroll, and so whether the
 * edge takes the mouse; m_showing says whether the thumb is drawn. A delayed task clears
 * m_showing, unless hovering, dragging or the always-shown mode holds it.
 */
#include "output/OverlayScrollIndicator.h"

#include "output/ViewColors.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {
// Room between the thumb and the ends and outer edge of the area.
constexpr double kInset = 2;
} // namespace

OverlayScrollIndicator::OverlayScrollIndicator(QAbstractScrollArea* area, Qt::Orientation orientation)
    : QWidget(area)
    , m_area(area)
    , m_bar(orientation == Qt::Vertical ? area->verticalScrollBar() : area->horizontalScrollBar())
    , m_orientation(orientation)
{
    setObjectName(QStringLiteral("overlayScrollIndicator"));
    setAccessibleName(QStringLiteral("Scroll position"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    connect(m_bar, &QScrollBar::valueChanged, this, &OverlayScrollIndicator::scrolled);
    connect(m_bar, &QScrollBar::rangeChanged, this, &OverlayScrollIndicator::rangeChanged);
    area->viewport()->installEventFilter(this);
    // The signals tell only of later changes, so the present geometry and range are taken over
    // here.
    place();
    rangeChanged();
}

bool OverlayScrollIndicator::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        place();
    // The filter only looks on: returning false lets the viewport handle its events as usual.
    return false;
}

void OverlayScrollIndicator::place()
{
    const QRect viewport = m_area->viewport()->geometry();
    // QRect::right() is the last pixel inside, hence the + 1: a viewport 800 wide from 0 puts a 10
    // wide strip at 790.
    if (m_orientation == Qt::Vertical)
        setGeometry(viewport.right() + 1 - kEdgeWidth, viewport.top(), kEdgeWidth, viewport.height());
    else
        setGeometry(viewport.left(), viewport.bottom() + 1 - kEdgeWidth, viewport.width(), kEdgeWidth);
}

void OverlayScrollIndicator::rangeChanged()
{
    // Nothing to scroll: the edge is the content's (clicks, selections).
    const bool scrollable = m_bar->maximum() > m_bar->minimum();
    // A child never shown or hidden explicitly reports itself hidden, yet would appear along with
    // its parent. The first call therefore has to decide either way; later ones act only when the
    // state differs.
    if (!testAttribute(Qt::WA_WState_ExplicitShowHide) || isHidden() == scrollable) {
        setVisible(scrollable);
        if (!scrollable) {
            // Cleared so that a thumb hidden in the middle of a drag does not come back wide and
            // still dragging when the range returns.
            m_showing = m_hovered = m_dragging = false;
            m_hideTask.cancel();
        }
    }
    if (scrollable && m_alwaysShown && !m_showing) {
        m_showing = true;
        raise();
    }
    if (m_showing)
        update();
}

void OverlayScrollIndicator::setAlwaysShown(bool alwaysShown)
{
    m_alwaysShown = alwaysShown;
    if (alwaysShown)
        rangeChanged();
    else
        scheduleHide();
}

void OverlayScrollIndicator::scrolled()
{
    if (m_dragging || (m_filter && !m_filter())) {
        // Quiet scrolls cost nothing while the thumb is not drawn.
        if (m_showing)
            update();
        return;
    }
    flash();
}

void OverlayScrollIndicator::flash()
{
    // Hidden means there is nothing to scroll, so no thumb is due.
    if (isHidden())
        return;
    if (!m_showing) {
        m_showing = true;
        raise();
    }
    update();
    scheduleHide();
}

void OverlayScrollIndicator::scheduleHide()
{
    // Each of the three holds the thumb. Whichever ends calls here again, and the hide is
    // scheduled only once none of them is left.
    if (m_hovered || m_dragging || m_alwaysShown) {
        m_hideTask.cancel();
        return;
    }
    m_hideTask = Clock::shared().schedule(kLinger, [this] {
        m_showing = false;
        update();
    });
}

double OverlayScrollIndicator::along(QPointF point) const
{
    return m_orientation == Qt::Vertical ? point.y() : point.x();
}

double OverlayScrollIndicator::trackStart() const
{
    return kInset;
}

double OverlayScrollIndicator::trackLength() const
{
    const double length = m_orientation == Qt::Vertical ? height() : width();
    return std::max(0.0, length - 2 * kInset);
}

QRectF OverlayScrollIndicator::thumbRect() const
{
    const double range = m_bar->maximum() - m_bar->minimum();
    const double page = std::max(1, m_bar->pageStep());
    const double track = trackLength();
    // The thumb takes the page's share of the whole content, range + page. On a track of 396 with
    // a range of 1200 and a page of 400 it is 99 long, and at value 600 it starts at 2 + 297 * 0.5
    // = 150.5. The minimum keeps it large enough to grab over long content, and the track's length
    // caps it on a very short edge.
    const double length = std::min(track, std::max(kMinimumThumbLength, track * page / (range + page)));
    const double fraction = range > 0 ? (m_bar->value() - m_bar->minimum()) / range : 0;
    const double start = trackStart() + (track - length) * std::clamp(fraction, 0.0, 1.0);
    const double thickness = isWide() ? kWideWidth : kThinWidth;
    if (m_orientation == Qt::Vertical)
        return {width() - kInset - thickness, start, thickness, length};
    return {start, height() - kInset - thickness, length, thickness};
}

void OverlayScrollIndicator::paintEvent(QPaintEvent*)
{
    if (!m_showing)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF thumb = thumbRect();
    if (isWide()) {
        // The track shows while the indicator can be grabbed.
        QColor track = ViewColors::textMuted();
        track.setAlphaF(0.15f);
        painter.setBrush(track);
        const QRectF trough = m_orientation == Qt::Vertical
            ? QRectF(thumb.left(), trackStart(), thumb.width(), trackLength())
            : QRectF(trackStart(), thumb.top(), trackLength(), thumb.height());
        painter.drawRoundedRect(trough, kWideWidth / 2, kWideWidth / 2);
    }
    QColor color = isWide() ? ViewColors::textPrimary() : ViewColors::textMuted();
    color.setAlphaF(isWide() ? 0.6f : 0.75f);
    painter.setBrush(color);
    // Half the shorter side rounds the ends fully at either width.
    const double radius = std::min(thumb.width(), thumb.height()) / 2;
    painter.drawRoundedRect(thumb, radius, radius);
}

void OverlayScrollIndicator::enterEvent(QEnterEvent*)
{
    // Hovering shows the thumb without asking the scroll filter, and no hide may stay pending
    // while the pointer is here.
    m_hovered = true;
    m_showing = true;
    m_hideTask.cancel();
    raise();
    update();
}

void OverlayScrollIndicator::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
    scheduleHide();
}

void OverlayScrollIndicator::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    m_showing = true;
    m_hideTask.cancel();
    const QRectF thumb = thumbRect();
    const double position = along(event->position());
    const double thumbStart = along(thumb.topLeft());
    const double thumbLength = m_orientation == Qt::Vertical ? thumb.height() : thumb.width();
    // A press beside the thumb brings the thumb's middle there first.
    m_grabOffset = position >= thumbStart && position <= thumbStart + thumbLength ? position - thumbStart
                                                                                  : thumbLength / 2;
    // A press on the thumb leaves it in place apart from rounding, since the grab offset is where
    // it was hit. Beside it the thumb moves at once, and the same press goes on as a drag.
    dragTo(position);
    event->accept();
}

void OverlayScrollIndicator::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    dragTo(along(event->position()));
    event->accept();
}

void OverlayScrollIndicator::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = false;
    // The widget keeps the mouse during a drag, so the pointer may be released far from the edge.
    // Its place then decides whether the thumb stays wide or starts its linger.
    m_hovered = rect().contains(event->position().toPoint());
    update();
    scheduleHide();
    event->accept();
}

void OverlayScrollIndicator::dragTo(double position)
{
    const QRectF thumb = thumbRect();
    const double thumbLength = m_orientation == Qt::Vertical ? thumb.height() : thumb.width();
    // The inverse of thumbRect(): the thumb's start moves over the track less the thumb's own
    // length. With a 99 long thumb on a track of 396, grabbed at 49.5 and moved to 200, the
    // fraction is (200 - 49.5 - 2) / 297 = 0.5, which is value 600 of a range of 1200. A thumb
    // that fills the track has no travel and gives the range's start.
    const double travel = trackLength() - thumbLength;
    const double fraction = travel > 0 ? (position - m_grabOffset - trackStart()) / travel : 0;
    const int range = m_bar->maximum() - m_bar->minimum();
    m_bar->setValue(m_bar->minimum() + int(std::lround(std::clamp(fraction, 0.0, 1.0) * range)));
    // An unchanged value emits no signal, so the repaint is asked for here too.
    update();
}

} // namespace vantile
