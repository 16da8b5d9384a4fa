#include "widgets/StatRing.h"

#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "theme/AppTheme.h"
#include "widgets/OpaqueBackdrop.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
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
    , m_progress(0.0, [this](double progress) { progressShown(progress); })
{
    setObjectName(QStringLiteral("statRing"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_progress.setResolution(kArcStep / (std::numbers::pi * (kDiameter - kLineWidth)));
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, qOverload<>(&QWidget::update));
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setApplicationActive(state == Qt::ApplicationActive); });
    updateAccessibleName();
}

int StatRing::arcSpan(double progress)
{
    // In steps of a quarter point of the arc's length: a finer move changes
    // no pixel worth a frame (the memory share moves by hair's breadths at
    // every sample, and would repaint the ring each time).
    constexpr double circumference = std::numbers::pi * (kDiameter - kLineWidth);
    constexpr double sixteenthsPerStep = 360.0 * 16 * kArcQuantum / circumference;
    const double sixteenths = std::clamp(progress, 0.0, 1.0) * 360 * 16;
    if (sixteenths >= 360 * 16)
        return 360 * 16;
    return int(std::min(std::lround(std::lround(sixteenths / sixteenthsPerStep) * sixteenthsPerStep), 360L * 16 - 1));
}

void StatRing::progressShown(double progress)
{
    // Most samples move the memory and disk shares by less than the arc can
    // show: those repaint nothing.
    const int span = arcSpan(progress);
    if (span == m_drawnSpan)
        return;
    // The ease wakes when the arc has moved a whole step since the last
    // frame, and the last frame lands on the value; the drawn arc, in
    // quarter points, may fall a quarter short of the step.
    constexpr double circumference = std::numbers::pi * (kDiameter - kLineWidth);
    constexpr double stepSpan = 360.0 * 16 * (kArcStep - kArcQuantum) / circumference;
    if (progress != m_progress.target() && std::abs(span - m_drawnSpan) < stepSpan)
        return;
    m_drawnSpan = span;
    ++m_arcUpdates;
    update(squareRect());
}

bool StatRing::isWatched() const
{
    return m_applicationActive && isVisible() && !(window()->windowState() & Qt::WindowMinimized);
}

void StatRing::setApplicationActive(bool isActive)
{
    m_applicationActive = isActive;
    if (!isActive && m_progress.isAnimating())
        m_progress.jumpTo(m_progress.target());
}

void StatRing::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_progress.isAnimating())
        m_progress.jumpTo(m_progress.target());
}

void StatRing::setValue(const QString& value)
{
    if (value == m_value)
        return;
    m_value = value;
    updateAccessibleName();
    update(squareRect());
}

void StatRing::setProgress(double progress, bool animated)
{
    progress = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    if (!animated || !isWatched()) {
        m_progress.jumpTo(progress);
        return;
    }
    if (progress == m_progress.target())
        return;
    // The shares of an idle machine move by a point or so of the arc at
    // every sample: a move shorter than one frame's step (kArcStep) takes
    // its place at once, in the picture that shows the new value, instead of
    // waking the program for frames that would show as little.
    const double circumference = std::numbers::pi * (kDiameter - kLineWidth);
    if (!m_progress.isAnimating() && std::abs(progress - m_progress.value()) * circumference < kArcStep) {
        m_progress.jumpTo(progress);
        return;
    }
    m_progress.animateTo(progress, MotionCurve::easeOut(kAnimationSeconds));
}

void StatRing::setBackdrop(const QColor& color)
{
    setOpaqueBackdrop(*this, m_backdrop, color);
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

QRect StatRing::squareRect() const
{
    // The circle and the value inside it; the label below never changes.
    return QRectF((width() - kDiameter) / 2, 0, kDiameter, kDiameter).toAlignedRect();
}

QSize StatRing::sizeHint() const
{
    const QFontMetricsF label(labelFont());
    const double width = std::max(kDiameter, label.horizontalAdvance(m_label));
    return {int(std::ceil(width)), int(std::ceil(kDiameter + kLabelSpacing + label.height()))};
}

void StatRing::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_backdrop.isValid())
        painter.fillRect(event->rect(), m_backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleRect();
    const QRect square = squareRect();
    painter.drawPixmap(square.topLeft(), track(painter.device()->devicePixelRatioF()));

    const int span = arcSpan(m_progress.value());
    if (span > 0) {
        QPen arc(arcColor(), kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        painter.setPen(arc);
        // From twelve o'clock, clockwise (Qt's angles run counter-clockwise).
        painter.drawArc(circle, 90 * 16, -span);
    }

    painter.drawPixmap(0, 0, texts(painter.device()->devicePixelRatioF()));
}

const QPixmap& StatRing::texts(double devicePixelRatio)
{
    // Laid out once per value: an arc's frame while it eases (several a
    // sample) only puts the texts back, instead of laying them out anew.
    const TextsKey key{m_value,
                       m_label,
                       valueFont(),
                       labelFont(),
                       toQColor(AppTheme::textPrimary()),
                       toQColor(AppTheme::textSecondary()),
                       size(),
                       devicePixelRatio};
    if (!m_texts.isNull() && key == m_textsKey)
        return m_texts;
    m_textsKey = key;
    m_texts = QPixmap((QSizeF(size()) * devicePixelRatio).toSize());
    m_texts.setDevicePixelRatio(devicePixelRatio);
    m_texts.fill(Qt::transparent);
    QPainter painter(&m_texts);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(key.valueFont);
    painter.setPen(key.valueColor);
    painter.drawText(QRectF((width() - kDiameter) / 2, 0, kDiameter, kDiameter), Qt::AlignCenter | Qt::TextSingleLine,
                     m_value);

    painter.setFont(key.labelFont);
    painter.setPen(key.labelColor);
    painter.drawText(QRectF(0, kDiameter + kLabelSpacing, width(), height() - kDiameter - kLabelSpacing),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_label);
    return m_texts;
}

const QPixmap& StatRing::track(double devicePixelRatio)
{
    const QColor color = trackColor();
    const QSize pixels = (QSizeF(squareRect().size()) * devicePixelRatio).toSize();
    if (!m_track.isNull() && color == m_trackColor && m_track.size() == pixels
        && m_track.devicePixelRatio() == devicePixelRatio)
        return m_track;
    m_trackColor = color;
    m_track = QPixmap(pixels);
    m_track.setDevicePixelRatio(devicePixelRatio);
    m_track.fill(Qt::transparent);
    QPainter painter(&m_track);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, kLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circleRect().translated(-squareRect().topLeft()));
    return m_track;
}

void StatRing::updateAccessibleName()
{
    // What it shows, in reading order.
    setAccessibleName(m_value.isEmpty() ? m_label : m_value + QLatin1Char(' ') + m_label);
}

} // namespace vantile
