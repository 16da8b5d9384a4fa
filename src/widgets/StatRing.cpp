#include "widgets/StatRing.h"

#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "theme/AppTheme.h"
#include "widgets/FigureText.h"
#include "widgets/OpaqueBackdrop.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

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

// The arc's outline passes through points of the circle at fixed angles, 3°
// apart (a chord strays from the circle by a hundredth of a pixel), and its
// exact ends: the outline between two of those points is the same whatever
// the span, so a frame that repaints only where the arc moved joins the arc
// already shown without a seam (a curve's flattening would follow the
// span). It is filled, not stroked: the stroker works out an angle at every
// corner.
constexpr int kVertexStep = 3 * 16;
constexpr int kVertices = 360 * 16 / kVertexStep;
// Corners of a round cap (a half circle).
constexpr int kCapSteps = 8;

// The unit vector `span` sixteenths of a degree clockwise from twelve o'clock.
QPointF direction(int span)
{
    static const std::array<QPointF, kVertices + 1> fixed = [] {
        std::array<QPointF, kVertices + 1> table;
        for (int i = 0; i <= kVertices; ++i) {
            const double radians = i * kVertexStep / 16.0 * std::numbers::pi / 180;
            table[std::size_t(i)] = QPointF(std::sin(radians), -std::cos(radians));
        }
        return table;
    }();
    if (span % kVertexStep == 0 && span >= 0 && span <= 360 * 16)
        return fixed[std::size_t(span / kVertexStep)];
    const double radians = span / 16.0 * std::numbers::pi / 180;
    return {std::sin(radians), -std::cos(radians)};
}

// A round cap of half-width `half` at `end` (a point of the middle line, in
// unit direction `radial` from the centre): from the outer edge round to the
// inner one ahead of the arc (`ahead` 1, clockwise), or from the inner edge
// round to the outer one behind it (-1).
void addCap(QPolygonF& outline, const QPointF& end, const QPointF& radial, double half, int ahead)
{
    static const std::array<QPointF, kCapSteps + 1> turns = [] {
        std::array<QPointF, kCapSteps + 1> table;
        for (int i = 0; i <= kCapSteps; ++i) {
            const double angle = i * std::numbers::pi / kCapSteps;
            table[std::size_t(i)] = QPointF(std::cos(angle), std::sin(angle));
        }
        return table;
    }();
    const QPointF forward = QPointF(-radial.y(), radial.x()) * double(ahead);
    for (int i = 1; i <= kCapSteps; ++i) {
        const QPointF& turn = turns[std::size_t(ahead > 0 ? i : kCapSteps - i)];
        outline << end + (radial * turn.x() + forward * turn.y()) * half;
    }
}

// The outline of the arc of `span` (short of a full circle) from twelve
// o'clock clockwise on `circle`, `width` wide with round caps.
QPolygonF arcOutline(const QRectF& circle, int span, double width)
{
    const QPointF centre = circle.center();
    const double radius = circle.width() / 2;
    const double half = width / 2;
    const QPointF start = direction(0);
    const QPointF end = direction(span);
    QPolygonF outline;
    outline.reserve(2 * (span / kVertexStep + 2) + 2 * kCapSteps + 1);
    outline << centre + start * (radius + half);
    for (int at = kVertexStep; at < span; at += kVertexStep)
        outline << centre + direction(at) * (radius + half);
    outline << centre + end * (radius + half);
    addCap(outline, centre + end * radius, end, half, 1);
    for (int at = (span - 1) / kVertexStep * kVertexStep; at > 0; at -= kVertexStep)
        outline << centre + direction(at) * (radius - half);
    outline << centre + start * (radius - half);
    addCap(outline, centre + start * radius, start, half, -1);
    return outline;
}

// The full circle, `width` wide: each edge runs the way an arc's does (the
// outer one clockwise), since the rasteriser rounds an edge run backwards a
// shade differently and the circle must join the arc it replaces.
QPainterPath ringShape(const QRectF& circle, double width)
{
    const QPointF centre = circle.center();
    const double radius = circle.width() / 2;
    const double half = width / 2;
    QPainterPath path;
    path.moveTo(centre + direction(0) * (radius + half));
    for (int i = 1; i < kVertices; ++i)
        path.lineTo(centre + direction(i * kVertexStep) * (radius + half));
    path.closeSubpath();
    path.moveTo(centre + direction(0) * (radius - half));
    for (int i = kVertices - 1; i > 0; --i)
        path.lineTo(centre + direction(i * kVertexStep) * (radius - half));
    path.closeSubpath();
    return path;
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
    // The arc's first step comes in the picture of the new value.
    m_progress.setFirstStepAtOnce(true);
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
    const double stepSpan = 360.0 * 16 * (m_frameStep - kArcQuantum) / circumference;
    if (progress != m_progress.target() && std::abs(span - m_drawnSpan) < stepSpan)
        return;
    const int drawn = m_drawnSpan;
    m_drawnSpan = span;
    ++m_arcUpdates;
    update(arcChangeRect(drawn, span));
}

QRect StatRing::arcChangeRect(int fromSpan, int toSpan) const
{
    // Points along the circle between the two ends, at most the outline's
    // corners apart, grown by half the stroke (the round cap's radius) and a
    // pixel of antialiasing.
    const QRectF circle = circleRect();
    const int low = std::clamp(std::min(fromSpan, toSpan), 0, 360 * 16);
    const int high = std::clamp(std::max(fromSpan, toSpan), 0, 360 * 16);
    double left = circle.right();
    double right = circle.left();
    double top = circle.bottom();
    double bottom = circle.top();
    for (int at = low;; at = std::min((at / kVertexStep + 1) * kVertexStep, high)) {
        const QPointF point = circle.center() + direction(at) * (circle.width() / 2);
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
        if (at == high)
            break;
    }
    const double grow = kLineWidth / 2 + 1;
    return QRectF(QPointF(left - grow, top - grow), QPointF(right + grow, bottom + grow)).toAlignedRect()
        & squareRect();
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
    const double points = std::abs(progress - m_progress.value()) * circumference;
    if (!m_progress.isAnimating() && points < kArcStep) {
        m_progress.jumpTo(progress);
        return;
    }
    // The frames of the move, each a step of the arc; a long move in
    // longer steps.
    m_frameStep = std::max(kArcStep, points / kMostFrames);
    m_progress.setResolution(m_frameStep / circumference);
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

void StatRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The painter is clipped to what changed: a frame of the arc puts back
    // the stretch it moved over.
    painter.drawPixmap(0, 0, still(painter.device()->devicePixelRatioF()));
    if (m_drawnSpan > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_drawnSpan >= 360 * 16) {
            painter.fillPath(ringShape(circleRect(), kLineWidth), arcColor());
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(arcColor());
            // Nonzero: the caps of an arc all but round overlap.
            painter.drawPolygon(arcOutline(circleRect(), m_drawnSpan, kLineWidth), Qt::WindingFill);
        }
    }
}

const QPixmap& StatRing::still(double devicePixelRatio)
{
    const StillKey key{
        {m_label, labelFont(), toQColor(AppTheme::textSecondary()), trackColor(), m_backdrop, size(), devicePixelRatio},
        m_value,
        valueFont(),
        toQColor(AppTheme::textPrimary())};
    if (!m_still.isNull() && key == m_stillKey)
        return m_still;
    const bool sameTrack = !m_track.isNull() && key.track == m_stillKey.track;
    m_stillKey = key;
    if (!sameTrack) {
        // The circle and the label once per colour and size: stroking the
        // circle takes the raster engine's helper threads, and laying text
        // out costs more than the rest of a frame, where a new value only
        // copies them.
        m_track = QPixmap((QSizeF(size()) * devicePixelRatio).toSize());
        m_track.setDevicePixelRatio(devicePixelRatio);
        m_track.fill(m_backdrop.isValid() ? m_backdrop : QColor(Qt::transparent));
        QPainter painter(&m_track);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(key.track.trackColor, kLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circleRect());
        painter.setFont(key.track.labelFont);
        painter.setPen(key.track.labelColor);
        painter.drawText(QRectF(0, kDiameter + kLabelSpacing, width(), height() - kDiameter - kLabelSpacing),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_label);
    }
    m_still = m_track.copy();
    QPainter painter(&m_still);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(key.valueColor);
    // A new value every few seconds: laid out from its characters, not shaped.
    const QRectF square((width() - kDiameter) / 2, 0, kDiameter, kDiameter);
    const std::optional<FigureText::Layout> value = FigureText::layout(key.valueFont, m_value);
    if (!value || !FigureText::draw(painter, square, Qt::AlignCenter, *value)) {
        painter.setFont(key.valueFont);
        painter.drawText(square, Qt::AlignCenter | Qt::TextSingleLine, m_value);
    }
    return m_still;
}

void StatRing::updateAccessibleName()
{
    // What it shows, in reading order.
    setAccessibleName(m_value.isEmpty() ? m_label : m_value + QLatin1Char(' ') + m_label);
}

} // namespace vantile
