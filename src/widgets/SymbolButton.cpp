#include "widgets/SymbolButton.h"

#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"

#include <QFocusEvent>
#include <QPainter>

#include <cmath>

namespace vantile {

SymbolButton::SymbolButton(const SymbolIcon& symbol, double points, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_points(points)
{
    setToolTip(plainToolTip(label));
    setAccessibleName(label);
    setFocusPolicy(Qt::TabFocus);
    usePointingHandCursor(this);
}

void SymbolButton::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize SymbolButton::sizeHint() const
{
    const int side = int(std::ceil(m_points)) + 4;
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = m_color;
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    const QRectF box((width() - m_points) / 2, (height() - m_points) / 2, m_points, m_points);
    m_symbol.paint(painter, box, color);
    if (m_showsFocus) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(-1, -1, 1, 1));
    }
}

void SymbolButton::focusInEvent(QFocusEvent* event)
{
    m_showsFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void SymbolButton::focusOutEvent(QFocusEvent* event)
{
    m_showsFocus = false;
    QAbstractButton::focusOutEvent(event);
}

} // namespace vantile
