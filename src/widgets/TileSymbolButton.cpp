/*
 * Paints a fixed-size tile in layers: the rounded fill, the symbol centred on it, then the
 * keyboard focus ring. Both colours are functions called during painting, so a theme change needs
 * a repaint but no new values. The focus choice made in the constructor decides whether the ring
 * can appear at all.
 */
#include "widgets/TileSymbolButton.h"

#include "model/QtColor.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/KeyboardFocusRing.h"

#include <QPainter>
#include <QPainterPath>

namespace vantile {

TileSymbolButton::TileSymbolButton(const SymbolIcon& symbol, const Look& look, const QString& label, Colors colors,
                                   Focus focus, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_look(look)
    , m_colors(std::move(colors))
{
    setToolTip(plainToolTip(label));
    setAccessibleName(label);
    // The fill is drawn from the look's side and the symbol is centred by the widget's size;
    // fixing the size keeps the two in step.
    setFixedSize(look.side, look.side);
    usePointingHandCursor(this);
    if (focus == Focus::tab) {
        setFocusPolicy(Qt::TabFocus);
        useKeyboardFocusRing(this);
    } else {
        setFocusPolicy(Qt::NoFocus);
    }
}

TileSymbolButton::ColorSource TileSymbolButton::mutedSymbol()
{
    return [] { return toQColor(AppTheme::textMuted()); };
}

TileSymbolButton::ColorSource TileSymbolButton::borderFill(double opacity)
{
    return [opacity] { return toQColor(AppTheme::border(), opacity); };
}

void TileSymbolButton::setSymbol(const SymbolIcon& symbol)
{
    // Symbols are compared by name alone, so setting the same one again costs no repaint.
    if (symbol.name() == m_symbol.name())
        return;
    m_symbol = symbol;
    update();
}

void TileSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, m_look.side, m_look.side);
    QPainterPath shape;
    shape.addRoundedRect(tile, m_look.cornerRadius, m_look.cornerRadius);
    painter.fillPath(shape, fillColor());
    QColor color = this->color();
    // Scales the alpha instead of replacing it, so a colour already at 0.5 goes to 0.3 while
    // pressed.
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    const double points = m_look.symbolPoints;
    const QRectF box((width() - points) / 2, (height() - points) / 2, points, points);
    m_symbol.paint(painter, box, color, m_look.weight);
    // Only a tile that takes the keyboard's focus is watched, so only it can
    // show the ring.
    paintKeyboardFocusRing(painter, this, tile.adjusted(0.5, 0.5, -0.5, -0.5), m_look.cornerRadius);
}

} // namespace vantile
