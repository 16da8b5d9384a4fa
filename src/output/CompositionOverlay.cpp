/*
 * Shows input-method text on a rounded card. Text and font feed sizeHint(), place() turns that
 * hint into a geometry within the given area, and paintEvent() elides whatever the width then
 * cannot hold.
 */
#include "output/CompositionOverlay.h"

#include "output/ViewColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vantile {

namespace {

constexpr double kPadX = 6;
constexpr double kPadY = 2;
constexpr double kRadius = 4;

} // namespace

CompositionOverlay::CompositionOverlay(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_font.setUnderline(true);
}

void CompositionOverlay::setMarkedText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(QStringLiteral("Composing ") + text);
    updateGeometry();
    update();
}

void CompositionOverlay::setTerminalFont(const QFont& font)
{
    m_font = font;
    // The new font replaces the old one whole, so the underline has to be set again.
    m_font.setUnderline(true);
    updateGeometry();
    update();
}

QSize CompositionOverlay::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    // Rounded up so that a fractional advance is not cut: 50.3 of text plus 12 of padding gives
    // 63.
    return QSizeF(std::ceil(metrics.horizontalAdvance(m_text) + 2 * kPadX), std::ceil(metrics.height() + 2 * kPadY))
        .toSize();
}

void CompositionOverlay::place(const QRect& area)
{
    const QSize hint = sizeHint();
    const int width = std::max(0, std::min(hint.width(), area.width() - 2 * int(kInset)));
    // QRect::bottom() is top + height - 1, hence the + 1. For an area 300 high from 0 and a hint
    // 20 high, the top is 299 + 1 - 10 - 20 = 270. An area under 20 wide gives width 0.
    setGeometry(area.left() + int(kInset), area.bottom() + 1 - int(kInset) - hint.height(), width, hint.height());
}

void CompositionOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1-wide outline on whole pixels and keeps it inside the
    // widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(shape, ViewColors::cardBackground());
    QColor stroke = ViewColors::accent();
    stroke.setAlphaF(0.4f);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
    painter.setPen(ViewColors::textPrimary());
    painter.setFont(m_font);
    const QRectF text = QRectF(rect()).adjusted(kPadX, kPadY, -kPadX, -kPadY);
    const QString shown = QFontMetricsF(m_font).elidedText(m_text, Qt::ElideRight, text.width());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace vantile
