/*
 * Draws a symbol centred on a rounded tile and leaves clicking to QAbstractButton. The symbol's
 * colour comes from a replaceable function called at paint time, so a change in what that function
 * reads needs only a repaint.
 */
#include "widgets/RowSymbolButton.h"

#include "model/QtColor.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/KeyboardFocusRing.h"

#include <QPainter>
#include <QPainterPath>

namespace vantile {

RowSymbolButton::RowSymbolButton(const SymbolIcon& symbol, const Look& look, const QString& toolTip, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_look(look)
    , m_color([] { return toQColor(AppTheme::textMuted()); })
{
    setToolTip(plainToolTip(toolTip));
    setAccessibleName(toolTip);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(look.side, look.side);
    usePointingHandCursor(this);
    useKeyboardFocusRing(this);
}

void RowSymbolButton::setSymbol(const SymbolIcon& symbol)
{
    // Symbols are compared by name alone; setting the same one again causes no repaint.
    if (symbol.name() == m_symbol.name())
        return;
    m_symbol = symbol;
    update();
}

void RowSymbolButton::setColorSource(std::function<QColor()> color)
{
    // Must be callable: color() and paintEvent() call it untested, and an empty std::function
    // throws.
    m_color = std::move(color);
    update();
}

QColor RowSymbolButton::color() const
{
    return m_color();
}

QSize RowSymbolButton::sizeHint() const
{
    return {m_look.side, m_look.side};
}

void RowSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, m_look.side, m_look.side);
    QPainterPath shape;
    shape.addRoundedRect(tile, m_look.cornerRadius, m_look.cornerRadius);
    painter.fillPath(shape, toQColor(AppTheme::border(), m_look.fillOpacity));
    QColor color = m_color();
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    const double points = m_look.symbolPoints;
    // On a side of 16, a symbol of 8 points starts at (16 - 8) / 2 = 4.
    const QRectF box((width() - points) / 2, (height() - points) / 2, points, points);
    m_symbol.paint(painter, box, color, m_look.weight);
    paintKeyboardFocusRing(painter, this, tile.adjusted(0.5, 0.5, -0.5, -0.5), m_look.cornerRadius);
}

} // namespace vantile
