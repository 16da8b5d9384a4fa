/*
 * Draws a quiet, outlined button with an optional symbol to the left of its title. The Look given
 * to the constructor sets the font size, padding, symbol size and corner radius; sizeHint and
 * paintEvent both read it, so the measured size fits what is drawn. Theme colours are fetched at
 * each paint.
 */
#include "onboarding/TourButton.h"

#include "model/QtColor.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantile {

namespace {

constexpr double kSymbolSpacing = 6;

QColor withAlpha(Color color, double alpha)
{
    QColor c = toQColor(color);
    // Replaces the colour's own alpha rather than multiplying it.
    c.setAlphaF(float(alpha));
    return c;
}

} // namespace

TourButton::TourButton(const QString& title, std::optional<SymbolIcon> symbol, Look look, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(std::move(symbol))
    , m_look(look)
{
    setText(title);
    setFont(Fonts::system(look.titlePoints, FontWeight::Medium));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    usePointingHandCursor(this);
}

QSize TourButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = 2 * m_look.paddingX + metrics.horizontalAdvance(text());
    if (m_symbol)
        width += m_look.symbolPoints + kSymbolSpacing;
    const double height = 2 * m_look.paddingY + std::max(metrics.height(), m_look.symbolPoints);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

void TourButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit of inset keeps the outline, 1 wide, wholly inside the widget.
    const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // With no radius given, half the plate's height makes a capsule: a widget 30 high has a plate
    // of 29 and a radius of 14.5.
    const double radius = m_look.cornerRadius.value_or(plate.height() / 2);
    painter.setBrush(withAlpha(AppTheme::cardBackground(), isDown() ? 0.8 : 0.5));
    painter.setPen(QPen(withAlpha(AppTheme::border(), 0.5), 1));
    painter.drawRoundedRect(plate, radius, radius);

    const QColor ink = toQColor(AppTheme::textSecondary());
    const QFontMetricsF metrics(font());
    const double titleWidth = metrics.horizontalAdvance(text());
    // Symbol, gap and title are centred as one group. A symbol of 12 and a title of 60 make 78,
    // starting 39 left of the centre.
    double left = plate.center().x() - (titleWidth + (m_symbol ? m_look.symbolPoints + kSymbolSpacing : 0)) / 2;
    if (m_symbol) {
        const QRectF box(left, plate.center().y() - m_look.symbolPoints / 2, m_look.symbolPoints, m_look.symbolPoints);
        m_symbol->paint(painter, box, ink, FontWeight::Semibold);
        left += m_look.symbolPoints + kSymbolSpacing;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(left, plate.top(), titleWidth + 1, plate.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

} // namespace vantile
