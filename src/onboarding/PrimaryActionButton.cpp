/*
 * Paints a filled accent button with a title and a symbol, and sizes it to match. Entering and
 * leaving set a hover flag and animate m_scale, whose callback requests repaints; paintEvent then
 * scales the painter, so the widget's own geometry stays put. Measuring and painting share
 * titleFont and the spacing constants, so a change to one of these reaches both.
 */
#include "onboarding/PrimaryActionButton.h"

#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "widgets/WidgetColors.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

namespace vantile {

namespace {

constexpr double kTitlePoints = 15;
constexpr double kSymbolPoints = 13;
constexpr double kSpacing = 10;
constexpr double kPaddingX = 32;
constexpr double kPaddingY = 14;
constexpr double kRadius = 10;
// Room around the plate for its 3 % growth while hovered.
constexpr int kGrowMargin = 4;
const MotionCurve kHoverMotion = MotionCurve::spring(0.15, 0.85);

QFont titleFont()
{
    return Fonts::system(kTitlePoints, FontWeight::Semibold);
}

} // namespace

PrimaryActionButton::PrimaryActionButton(const QString& title, const char* symbolName, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(SymbolIcon::named(symbolName))
    , m_scale(1.0, [this](double) { update(); })
{
    setText(title);
    setFont(titleFont());
    // Neither a click nor the Tab key moves keyboard focus here.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    usePointingHandCursor(this);
    // The accent at 35 %, 12 pt of blur, 4 pt down; drawn again at each paint,
    // so it follows the accent.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);
}

void PrimaryActionButton::setContent(const QString& title, const char* symbolName)
{
    setText(title);
    m_symbol = SymbolIcon::named(symbolName);
    // setText returns early when the title is unchanged, so a change of symbol alone needs this
    // repaint.
    update();
}

// Measures the title passed in, not the current one, so a caller can compare several titles and
// take the widest. A title 100 wide needs 64 + 100 + 10 + 13 = 187, plus 8 for the margins: 195.
int PrimaryActionButton::widthFor(const QString& title) const
{
    const QFontMetricsF metrics(titleFont());
    return int(std::ceil(2 * kPaddingX + metrics.horizontalAdvance(title) + kSpacing + kSymbolPoints))
        + 2 * kGrowMargin;
}

QSize PrimaryActionButton::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    const double height = 2 * kPaddingY + std::max(metrics.height(), kSymbolPoints);
    return {widthFor(text()), int(std::ceil(height)) + 2 * kGrowMargin};
}

void PrimaryActionButton::paintEvent(QPaintEvent*)
{
    const QColor accent = currentAccentColor();
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect())) {
        QColor glow = accent;
        glow.setAlphaF(0.35);
        // A new effect colour schedules another paint, so the effect is left alone while the
        // accent stays the same.
        if (shadow->color() != glow)
            shadow->setColor(glow);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Moving the centre to the origin before scaling, and back afterwards, makes the plate grow
    // evenly on both sides instead of away from the top left corner.
    painter.translate(centre);
    painter.scale(m_scale.value(), m_scale.value());
    painter.translate(-centre);
    // At a scale of 1.03 a plate grows by 1.5 % of its width on each side: 187 wide gives about
    // 2.8, within the margin of 4. A plate wider than about 266 would need a larger margin.
    const QRectF plate = QRectF(rect()).adjusted(kGrowMargin, kGrowMargin, -kGrowMargin, -kGrowMargin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? accent.darker(110) : accent);
    painter.drawRoundedRect(plate, kRadius, kRadius);

    // Title and symbol centred together on the plate.
    const QFontMetricsF metrics(titleFont());
    const double titleWidth = metrics.horizontalAdvance(text());
    const double contentWidth = titleWidth + kSpacing + kSymbolPoints;
    const double left = plate.center().x() - contentWidth / 2;
    painter.setFont(titleFont());
    painter.setPen(Qt::white);
    // The extra unit of width leaves room for rounding in the measured title.
    painter.drawText(QRectF(left, plate.top(), titleWidth + 1, plate.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    const QRectF symbolBox(left + titleWidth + kSpacing, plate.center().y() - kSymbolPoints / 2, kSymbolPoints,
                           kSymbolPoints);
    m_symbol.paint(painter, symbolBox, Qt::white, FontWeight::Semibold);
}

void PrimaryActionButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void PrimaryActionButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void PrimaryActionButton::setHovering(bool hovering)
{
    // A repeated state returns here, so it does not start the animation again.
    if (m_isHovering == hovering)
        return;
    m_isHovering = hovering;
    m_scale.animateTo(hovering ? kHoverScale : 1.0, kHoverMotion);
}

} // namespace vantile
