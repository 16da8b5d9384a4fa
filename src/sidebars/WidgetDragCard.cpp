/*
 * Wraps a widget in a card that detects drags and reports them, with a dotted grip laid over the
 * left edge. Mouse events the content does not accept reach the card, which measures the movement
 * since the press and calls onDragChanged past the threshold, then onDragEnded on release. The
 * card neither moves nor dims itself in those handlers: the owner answers through setDragState,
 * which stores the offset and switches the dragged look. The grip shows itself from its own hover
 * state and the dragging flag the card passes on.
 */
#include "sidebars/WidgetDragCard.h"

#include "theme/AppTheme.h"
#include "model/QtColor.h"
#include "platform/qt/PlainText.h"
#include "sidebars/SidebarWidgetFactory.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vantile {

namespace {

constexpr int kDot = 3;
constexpr int kDotSpacing = 2;
constexpr int kGripPadding = 6;
// The grip lies over the card's own padding: the card keeps the column's
// whole width, which its header needs.
constexpr int kContentInset = 0;

} // namespace

WidgetDragGrip::WidgetDragGrip(WidgetType widget, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("dragHandle"));
    setCursor(Qt::OpenHandCursor);
    setToolTip(plainToolTip(QStringLiteral("Drag to reorder ") + widgetDisplayName(widget)));
    setAttribute(Qt::WA_Hover);
    // Presses fall through to the card, which runs the drag.
    setAttribute(Qt::WA_NoMousePropagation, false);
}

QSize WidgetDragGrip::sizeHint() const
{
    // Two columns and three rows of dots: 2 * 3 + 2 = 8 wide and 9 + 4 + 12 = 25 high, padding
    // included.
    return {2 * kDot + kDotSpacing, 3 * kDot + 2 * kDotSpacing + 2 * kGripPadding};
}

void WidgetDragGrip::setDragging(bool dragging)
{
    if (m_dragging == dragging)
        return;
    m_dragging = dragging;
    update();
}

void WidgetDragGrip::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    setCursor(hovered ? Qt::OpenHandCursor : Qt::ArrowCursor);
    update();
    // Emitted only on a real change, since the check above returns early, and after the new state
    // is stored, so a slot calling isHovered sees the new value.
    emit hoveredChanged(hovered);
}

void WidgetDragGrip::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void WidgetDragGrip::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

void WidgetDragGrip::paintEvent(QPaintEvent*)
{
    const double opacity = gripOpacity();
    // Neither hovered nor dragged: the grip paints nothing but stays in place, so it can still
    // receive the enter event that reveals it.
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor((m_hovered || m_dragging) ? AppTheme::textMuted() : AppTheme::border()));
    // Centres the 13-point block of dots; at the hinted height of 25 it starts at 6, which is the
    // padding.
    const int top = (height() - (3 * kDot + 2 * kDotSpacing)) / 2;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            painter.drawEllipse(QRectF(column * (kDot + kDotSpacing), top + row * (kDot + kDotSpacing), kDot, kDot));
}

WidgetDragCard::WidgetDragCard(WidgetType widget, QWidget* content, DragCallback onDragChanged,
                               DragCallback onDragEnded, QWidget* parent)
    : QWidget(parent)
    , m_widget(widget)
    , m_content(content)
    , m_grip(new WidgetDragGrip(widget, this))
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_onDragChanged(std::move(onDragChanged))
    , m_onDragEnded(std::move(onDragEnded))
{
    setObjectName(QStringLiteral("WidgetDragCard"));
    m_content->setParent(this);
    m_opacity->setOpacity(1.0);
    // The effect is enabled only during a drag, so a resting card is painted directly and not
    // through an offscreen image.
    m_opacity->setEnabled(false);
    setGraphicsEffect(m_opacity);
    // The grip became a child before the content did, so the content would otherwise lie on top
    // and cover it.
    m_grip->raise();
}

QSize WidgetDragCard::sizeHint() const
{
    // A minimum size set on the content wins over a smaller hint. minimumSizeHint returns this
    // same value.
    const QSize content = m_content->sizeHint().expandedTo(m_content->minimumSize());
    return {content.width() + 2 * kContentInset, content.height()};
}

double WidgetDragCard::cardOpacity() const
{
    return m_isDragging ? kDraggedOpacity : 1.0;
}

void WidgetDragCard::setDragState(bool isDragging, QPointF offset)
{
    // Called for each step of a drag: the offset is updated every time, while the opacity, grip
    // and stacking below change only when a drag starts or ends.
    m_dragOffset = isDragging ? offset : QPointF();
    if (m_isDragging != isDragging) {
        m_isDragging = isDragging;
        m_opacity->setOpacity(cardOpacity());
        m_opacity->setEnabled(isDragging);
        m_grip->setDragging(isDragging);
        if (isDragging)
            raise();
    }
}

void WidgetDragCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // There is no layout here; the content and the grip are placed by hand and may overlap.
    m_content->setGeometry(kContentInset, 0, width() - 2 * kContentInset, height());
    const QSize grip = m_grip->sizeHint();
    m_grip->setGeometry(0, (height() - grip.height()) / 2, grip.width(), grip.height());
}

void WidgetDragCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_gestureActive = false;
    m_pressGlobal = event->globalPosition();
    // Accepting the press makes this card receive the moves and the release that follow.
    event->accept();
}

void WidgetDragCard::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Measured on the screen: the card itself moves under the pointer.
    const QPointF translation = event->globalPosition() - m_pressGlobal;
    // A shift of (3, 3) is about 4.2 long and is ignored; (3, 4) is exactly 5 and starts the drag.
    // Once active, the gesture goes on even if the pointer returns close to where it began.
    if (!m_gestureActive && std::hypot(translation.x(), translation.y()) < kDragThreshold)
        return;
    m_gestureActive = true;
    if (m_onDragChanged)
        m_onDragChanged(translation);
}

void WidgetDragCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF translation = event->globalPosition() - m_pressGlobal;
    // The gesture is cleared before the callback runs, so code called from there finds the card
    // ready for a new press. A release that never passed the threshold reports nothing.
    const bool wasActive = m_gestureActive;
    m_pressed = false;
    m_gestureActive = false;
    if (wasActive && m_onDragEnded)
        m_onDragEnded(translation);
}

} // namespace vantile
