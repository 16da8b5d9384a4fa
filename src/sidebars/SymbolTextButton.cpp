/*
 * Paints an optional symbol followed by a short text, both in one stored colour. sizeHint and
 * paintEvent use the same spacing by hand, so a change to one must be matched in the other.
 * Setters that affect only the look repaint, while a new symbol also makes the layout ask for the
 * size again.
 */
#include "sidebars/SymbolTextButton.h"

#include "platform/qt/PointingHandCursor.h"
#include "sidebars/SidebarColors.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace vantile {

SymbolTextButton::SymbolTextButton(std::optional<SymbolIcon> symbol, const QString& text, double points,
                                   QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_points(points)
    , m_color(SidebarColors::textSecondary())
{
    setText(text);
    setFont(Fonts::system(points));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text);
    usePointingHandCursor(this);
}

void SymbolTextButton::setSymbol(const SymbolIcon& symbol)
{
    m_symbol = symbol;
    // Going from no symbol to one widens the size hint, so a repaint alone could leave the text
    // cut off.
    updateGeometry();
    update();
}

QString SymbolTextButton::symbolName() const
{
    return m_symbol ? m_symbol->name() : QString();
}

void SymbolTextButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void SymbolTextButton::setSymbolWeight(FontWeight weight)
{
    m_symbolWeight = weight;
    update();
}

QSize SymbolTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Rounded up so that a fractional size still fits: 10.5 points reserve 11 + 4 = 15, while
    // painting advances by 14.5. The final 2 in the width covers the 1-point left margin and
    // leaves one on the right.
    const int symbol = !m_symbol ? 0 : int(std::ceil(m_points)) + 4;
    return {symbol + metrics.horizontalAdvance(text()) + 2, std::max(metrics.height(), int(std::ceil(m_points))) + 2};
}

void SymbolTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor color = m_color;
    if (isDown())
        color = SidebarColors::withOpacity(color, 0.6);
    double x = 1;
    if (m_symbol) {
        const QRectF box(x, (height() - m_points) / 2.0, m_points, m_points);
        m_symbol->paint(painter, box, color, m_symbolWeight);
        x += m_points + 4;
    }
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace vantile
