/*
 * Paints a pill-shaped button and sizes it from the same constants and font. The constructor sets
 * the fixed label and resizes once to sizeHint(); paintEvent() then walks left to right through
 * padlock, chevron and label with the same widths and gaps. A change to one of these two sums has
 * to be made in the other, or the contents no longer fit.
 */
#include "output/ScrollToBottomCapsule.h"

#include "output/ViewColors.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/SymbolIcon.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantile {

namespace {

constexpr double kPadX = 12;
constexpr double kPadY = 6;
constexpr double kSpacing = 6;
constexpr double kLockSize = 7;
constexpr double kChevronSize = 9;
// Room below and around the capsule for its shadow.
constexpr double kShadowRoom = 4;

QString label()
{
    return QStringLiteral("Scroll to Bottom");
}

QFont labelFont()
{
    return Fonts::system(10, FontWeight::Medium);
}

} // namespace

ScrollToBottomCapsule::ScrollToBottomCapsule(QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label());
    setAccessibleName(label());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    usePointingHandCursor(this);
    resize(sizeHint());
}

QSize ScrollToBottomCapsule::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    const double content = kLockSize + kSpacing + kChevronSize + kSpacing + metrics.horizontalAdvance(label());
    const double height = std::max({metrics.height(), kChevronSize}) + 2 * kPadY;
    return QSize(int(std::ceil(content + 2 * kPadX + 2 * kShadowRoom)), int(std::ceil(height + 2 * kShadowRoom)));
}

void ScrollToBottomCapsule::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves 4 points at each side, 2 above and 6 below, because the shadow hangs 2 points down.
    // The widest ring grows by 4 * 0.75 = 3, so it ends 1 point inside the widget on all four
    // sides.
    const QRectF capsule = QRectF(rect()).adjusted(kShadowRoom, kShadowRoom - 2, -kShadowRoom, -kShadowRoom - 2);
    const double radius = capsule.height() / 2;

    // A soft shadow, black at 0.3 spread over a few rings, 2 points down.
    for (int ring = 4; ring >= 1; --ring) {
        // The rings overlap, so each carries a quarter of the strength: int(0.3 * 255 / 4) = 19 of
        // 255. The middle gathers all four, the outermost edge just one.
        QColor shade(0, 0, 0, int(0.3 * 255 / 4));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        const QRectF r = capsule.translated(0, 2).adjusted(-ring * 0.75, -ring * 0.75, ring * 0.75, ring * 0.75);
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }
    painter.setBrush(ViewColors::cardBackground());
    QColor stroke = ViewColors::accent();
    stroke.setAlphaF(0.4f);
    painter.setPen(QPen(stroke, 1));
    painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const QColor text = ViewColors::textPrimary();
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    double x = capsule.left() + kPadX;
    const double midY = capsule.center().y();
    SymbolIcon::named("lock.fill")
        .paint(painter, QRectF(x, midY - kLockSize / 2, kLockSize, kLockSize), toQColor(AppTheme::ansiYellow),
               FontWeight::Bold);
    x += kLockSize + kSpacing;
    SymbolIcon::named("chevron.down")
        .paint(painter, QRectF(x, midY - kChevronSize / 2, kChevronSize, kChevronSize), text, FontWeight::Bold);
    x += kChevronSize + kSpacing;
    painter.setFont(font);
    painter.setPen(text);
    // drawText() takes a baseline here, not a top edge. With ascent 10 and descent 3 it lies 3.5
    // below midY, so the text reaches 6.5 to either side.
    painter.drawText(QPointF(x, midY + (metrics.ascent() - metrics.descent()) / 2), label());
}

} // namespace vantile
