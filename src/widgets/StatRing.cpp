#include "widgets/StatRing.h"

#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "theme/AppTheme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantile {

namespace {

QFont valueFont()
{
    return Fonts::system(10, FontWeight::Semibold);
}

QFont labelFont()
{
    return Fonts::system(9, FontWeight::Bold);
}

} // namespace

StatRing::StatRing(StatRingKind kind, const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_label(label)
    , m_progress(0.0, [this](double) { update(); })
{
    setObjectName(QStringLiteral("statRing"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, qOverload<>(&QWidget::update));
    updateAccessibleName();
}

void StatRing::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    updateAccessibleName();
    update();
}

void StatRing::setProgress(double progress, bool animated)
{
    progress = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    if (!animated) {
        m_progress.jumpTo(progress);
        return;
    }
    if (progress == m_progress.target())
        return;
    // The memory and disk shares move by hair's breadths at every sample: a
    // change the arc cannot show (under half a point of its length) takes
    // its place at once, with no 0.8 s of frames for nothing to see.
    const double circumference = std::numbers::pi * (kDiameter - kLineWidth);
    if (!m_progress.isAnimating() && std::abs(progress - m_progress.value()) * circumference < 0.5) {
        m_progress.jumpTo(progress);
        return;
    }
    m_progress.animateTo(progress, MotionCurve::easeOut(kAnimationSeconds));
}

QColor StatRing::arcColor() const
{
    return toQColor(effectiveRingColor(m_kind), effectiveRingOpacity());
}

QColor StatRing::trackColor() const
{
    // A faint ring of the card's opposite: white on the dark card, black on
    // the light one, where white would not show.
    return toQColor(AppTheme::isLightMode() ? Color::black() : Color::white(), 0.06);
}

QRectF StatRing::circleRect() const
{
    // The stroke stays inside the 46 pt square, so three rings fit the
    // sidebar's narrow card side by side.
    const double left = (width() - kDiameter) / 2;
    const double inset = kLineWidth / 2;
    return QRectF(left + inset, inset, kDiameter - kLineWidth, kDiameter - kLineWidth);
}

QSize StatRing::sizeHint() const
{
    const QFontMetricsF label(labelFont());
    const double width = std::max(kDiameter, label.horizontalAdvance(m_label));
    return {int(std::ceil(width)), int(std::ceil(kDiameter + kLabelSpacing + label.height()))};
}

void StatRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleRect();

    QPen track(trackColor(), kLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(track);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);

    const double shown = std::clamp(m_progress.value(), 0.0, 1.0);
    if (shown > 0) {
        QPen arc(arcColor(), kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        painter.setPen(arc);
        // From twelve o'clock, clockwise (Qt's angles run counter-clockwise).
        painter.drawArc(circle, 90 * 16, -int(std::lround(shown * 360 * 16)));
    }

    painter.setFont(valueFont());
    painter.setPen(toQColor(AppTheme::textPrimary()));
    const QRectF square((width() - kDiameter) / 2, 0, kDiameter, kDiameter);
    painter.drawText(square, Qt::AlignCenter | Qt::TextSingleLine, m_value);

    painter.setFont(labelFont());
    painter.setPen(toQColor(AppTheme::textSecondary()));
    painter.drawText(QRectF(0, kDiameter + kLabelSpacing, width(), height() - kDiameter - kLabelSpacing),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_label);
}

void StatRing::updateAccessibleName()
{
    // What it shows, in reading order.
    setAccessibleName(m_value.isEmpty() ? m_label : m_value + QLatin1Char(' ') + m_label);
}

} // namespace vantile
