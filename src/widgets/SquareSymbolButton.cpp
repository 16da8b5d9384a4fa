/*
 * Draws a clickable symbol centred on a rounded square, with the sizes taken from a Look and both
 * colours fetched through function pointers while painting; a theme change therefore needs only a
 * repaint.
 */
#include "widgets/SquareSymbolButton.h"

#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"

#include <QPainter>

namespace vantile {

SquareSymbolButton::SquareSymbolButton(const char* symbol, const Look& look, const QString& label,
                                       ColorSource symbolSource, ColorSource fillSource, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(SymbolIcon::named(symbol))
    , m_look(look)
    , m_symbolColor(symbolSource)
    , m_fillColor(fillSource)
{
    setToolTip(plainToolTip(label));
    setAccessibleName(label);
    // Neither a click nor Tab moves the focus here, so a text field being edited keeps it.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(look.side, look.side);
    usePointingHandCursor(this);
}

void SquareSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, m_look.side, m_look.side);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(box, m_look.radius, m_look.radius);
    QColor color = symbolColor();
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    // With the default look, (16 - 7) / 2 insets the symbol by 4.5 on each side.
    const double inset = (m_look.side - m_look.points) / 2;
    m_symbol.paint(painter, box.adjusted(inset, inset, -inset, -inset), color, m_look.weight);
}

} // namespace vantile
