/*
 * Draws a ring of ticks and moves the bright one with a repeating task on the shared clock.
 * Showing the widget starts the task and hiding it cancels it; each step advances the phase and
 * requests a repaint, which works out every tick's opacity from the phase alone.
 */
#include "widgets/BusySpinner.h"

#include "platform/AccessibilityEnvironment.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace vantile {

BusySpinner::BusySpinner(int side, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A further show event must not replace steps already running. Reduce motion is read only
    // here, so a change to it counts from the next show.
    if (AccessibilityEnvironment::shared().reduceMotion() || m_steps.isPending())
        return;
    m_steps = Clock::shared().scheduleRepeating(kStep, [this] {
        m_phase = (m_phase + 1) % kTicks;
        update();
    });
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_steps.cancel();
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double outer = m_side / 2.0;
    const double inner = outer * 0.45;
    QColor color = palette().color(QPalette::WindowText);
    for (int i = 0; i < kTicks; ++i) {
        // The brightest tick leads; those behind it fade.
        const int behind = (m_phase - i + kTicks) % kTicks;
        // Opacity falls from 1.0 at the leader to 0.2 at the tick 7 behind it.
        color.setAlphaF(float(1.0 - 0.8 * behind / (kTicks - 1)));
        painter.setPen(QPen(color, std::max(1.0, m_side / 8.0), Qt::SolidLine, Qt::RoundCap));
        // Tick 0 points up and the rest follow clockwise: tick 2 of 8 points right.
        const double angle = 2 * std::numbers::pi * i / kTicks;
        const QPointF direction(std::sin(angle), -std::cos(angle));
        painter.drawLine(centre + direction * inner, centre + direction * (outer - 1));
    }
}

} // namespace vantile
