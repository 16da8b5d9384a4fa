/*
 * Draws a symbol as a flat button: the symbol keeps its given size in the middle of the widget,
 * fades to 60% of its opacity while pressed, and the keyboard focus helpers add a ring around it.
 */
#include "widgets/SymbolButton.h"

#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/KeyboardFocusRing.h"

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
    useKeyboardFocusRing(this);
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
    // Rounds up and leaves at least 2 on each side, since the focus ring's box lies 1 outside the
    // symbol: 13.5 points ask for 18.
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
    paintKeyboardFocusRing(painter, this, box.adjusted(-1, -1, 1, 1), box.width() / 2 + 1);
}

} // namespace vantile
