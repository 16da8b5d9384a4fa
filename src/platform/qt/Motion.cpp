#include "platform/qt/Motion.h"

#include "platform/AccessibilityEnvironment.h"

#include <QEasingCurve>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantile {

namespace {

// Damping below this would ring for minutes; the lightest spring in use is far
// above it.
constexpr double kMinDampingFraction = 0.05;
// A spring still moving after this long (only from absurd parameters) ends
// on its target, so no timer runs for ever.
constexpr double kMaxSeconds = 30.0;
// Settled once the swing left is within this share of the distance travelled
// (at least the floor, for tiny moves).
constexpr double kSettleShare = 1e-3;
constexpr double kSettleFloor = 1e-4;

// The standard ease-out and ease-in-out cubic Béziers (0,0,.58,1) and
// (.42,0,.58,1): monotonic, ending on 1.
const QEasingCurve& bezier(MotionCurve::Kind kind)
{
    static const QEasingCurve easeOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    static const QEasingCurve easeInOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    return kind == MotionCurve::Kind::EaseOut ? easeOut : easeInOut;
}

struct SpringState {
    double offset; // from the target
    double velocity;
};

// The exact motion of a unit mass on a damped spring, `t` seconds after it
// was at `offset` from its rest with `velocity`.
SpringState springAt(double response, double dampingFraction, double offset, double velocity, double t)
{
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    if (zeta < 1) {
        const double decay = zeta * omega;
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        const double c = offset;
        const double s = (velocity + decay * offset) / omegaD;
        const double envelope = std::exp(-decay * t);
        const double cosine = std::cos(omegaD * t);
        const double sine = std::sin(omegaD * t);
        return {envelope * (c * cosine + s * sine),
                envelope * ((-decay * c + omegaD * s) * cosine + (-decay * s - omegaD * c) * sine)};
    }
    if (zeta == 1) {
        const double c = offset;
        const double d = velocity + omega * offset;
        const double envelope = std::exp(-omega * t);
        return {envelope * (c + d * t), envelope * (d - omega * (c + d * t))};
    }
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -omega * (zeta - root);
    const double r2 = -omega * (zeta + root);
    const double a = (velocity - r2 * offset) / (r1 - r2);
    const double b = offset - a;
    const double e1 = std::exp(r1 * t);
    const double e2 = std::exp(r2 * t);
    return {a * e1 + b * e2, a * r1 * e1 + b * r2 * e2};
}

} // namespace

MotionCurve MotionCurve::spring(double response, double dampingFraction)
{
    MotionCurve curve;
    curve.kind = Kind::Spring;
    curve.response = response;
    curve.dampingFraction = dampingFraction;
    return curve;
}

MotionCurve MotionCurve::easeOut(double duration)
{
    MotionCurve curve;
    curve.kind = Kind::EaseOut;
    curve.duration = duration;
    return curve;
}

MotionCurve MotionCurve::easeInOut(double duration)
{
    MotionCurve curve;
    curve.kind = Kind::EaseInOut;
    curve.duration = duration;
    return curve;
}

Motion::Motion(double value, ValueCallback onValue)
    : m_onValue(std::move(onValue))
    , m_value(value)
    , m_target(value)
{
}

Motion::~Motion() = default;

void Motion::animateTo(double target, const MotionCurve& curve, ReduceMotion reduceMotion)
{
    const bool reduced = reduceMotion == ReduceMotion::Honour && AccessibilityEnvironment::shared().reduceMotion();
    const double span = curve.kind == MotionCurve::Kind::Spring ? curve.response : curve.duration;
    // Not-a-number or no time at all: nothing to animate.
    if (reduced || !(span > 0) || !std::isfinite(span) || !std::isfinite(target) || !std::isfinite(m_value)) {
        jumpTo(target);
        return;
    }
    m_curve = curve;
    if (m_curve.kind == MotionCurve::Kind::Spring)
        m_curve.dampingFraction = std::isfinite(curve.dampingFraction)
            ? std::max(curve.dampingFraction, kMinDampingFraction)
            : 1.0;
    m_target = target;
    m_startValue = m_value;
    m_startVelocity = std::isfinite(m_velocity) ? m_velocity : 0.0;
    m_settleDistance = std::max(std::abs(target - m_value) * kSettleShare, kSettleFloor);
    const Clock::Duration interval = intervalFor(std::abs(target - m_value), span);
    if (easesInSteps()) {
        m_clock = &Clock::shared();
        m_interval = interval;
        m_startTime = m_clock->now();
        m_lastFrameTime = m_startTime;
        const double distance = std::abs(target - m_startValue);
        const double firstStep = m_firstStepAtOnce && distance > 0 ? easeShareAt(m_resolution / distance, 0.0) : 1.0;
        if (firstStep < 1.0) {
            // The curve from its first step on: this call is that step's frame.
            m_startTime -= std::chrono::duration_cast<Clock::Duration>(
                std::chrono::duration<double>(firstStep * m_curve.duration));
            m_lastFrameTime = m_startTime;
            step();
            return;
        }
        scheduleEaseFrame(m_value);
        return;
    }
    if (!m_frames.isPending() || m_clock != &Clock::shared() || interval != m_interval) {
        m_clock = &Clock::shared();
        m_interval = interval;
        m_frames = m_clock->scheduleRepeating(m_interval, [this] { step(); });
    }
    m_startTime = m_clock->now();
}

void Motion::scheduleEaseFrame(double value)
{
    // The share of the way at which the value is a resolution past `value`.
    const double distance = m_target - m_startValue;
    const double wanted = distance != 0 ? (value - m_startValue) / distance + m_resolution / std::abs(distance) : 1.0;
    const QEasingCurve& curve = bezier(m_curve.kind);
    const double elapsed = std::chrono::duration<double>(m_lastFrameTime - m_startTime).count() / m_curve.duration;
    const double high = easeShareAt(wanted, std::clamp(elapsed, 0.0, 1.0));
    const auto timeAt = [this](double share) {
        return m_startTime
            + std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(share * m_curve.duration));
    };
    Clock::TimePoint at = std::max(timeAt(high), m_lastFrameTime + m_interval);
    // A frame that would come a hair short of the target (held back by the
    // interval, the curve has nearly arrived) is the landing instead, which
    // then shows a change of its own.
    const double share = std::chrono::duration<double>(at - m_startTime).count() / m_curve.duration;
    if (share < 1.0
        && std::abs(distance) * (1.0 - curve.valueForProgress(share)) < m_resolution / 4)
        at = timeAt(1.0);
    m_frames = m_clock->schedule(std::max<Clock::Duration>(at - m_clock->now(), std::chrono::milliseconds(1)),
                                 [this] { step(); });
}

double Motion::easeShareAt(double wanted, double low) const
{
    // The curve never goes back, so its time is found by halving.
    if (!(wanted < 1.0))
        return 1.0;
    const QEasingCurve& curve = bezier(m_curve.kind);
    double high = 1.0;
    for (int i = 0; i < 30 && high - low > 1e-6; ++i) {
        const double middle = (low + high) / 2;
        (curve.valueForProgress(middle) >= wanted ? high : low) = middle;
    }
    return high;
}

Clock::Duration Motion::intervalFor(double distance, double seconds) const
{
    if (!(m_resolution > 0))
        return kFrameInterval;
    // The curves in use move at most about twice their mean speed (an ease
    // out starts at 1.7 times it), so this many frames keep every step
    // within the resolution.
    const double frames = std::max(2 * distance / m_resolution, 1.0);
    const auto interval = std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds / frames));
    return std::clamp(interval, kFrameInterval, kSlowestFrameInterval);
}

void Motion::jumpTo(double value)
{
    m_frames.cancel();
    m_target = value;
    m_value = value;
    m_velocity = 0.0;
    if (m_onValue)
        m_onValue(value);
}

void Motion::step()
{
    const double t = std::chrono::duration<double>(m_clock->now() - m_startTime).count();
    if (m_curve.kind == MotionCurve::Kind::Spring) {
        const SpringState state = springAt(m_curve.response, m_curve.dampingFraction, m_startValue - m_target,
                                           m_startVelocity, t);
        m_value = m_target + state.offset;
        m_velocity = state.velocity;
        // The swing still ahead: offset and velocity taken together, so a
        // slow pass through the target is not taken for rest.
        const double omega = 2 * std::numbers::pi / m_curve.response;
        if (std::hypot(state.offset, state.velocity / omega) < m_settleDistance || t >= kMaxSeconds) {
            finish();
            return;
        }
    } else {
        if (t >= m_curve.duration) {
            finish();
            return;
        }
        const double progress = bezier(m_curve.kind).valueForProgress(t / m_curve.duration);
        const double value = m_startValue + (m_target - m_startValue) * progress;
        if (easesInSteps()) {
            const Clock::TimePoint now = m_clock->now();
            const double frame = std::chrono::duration<double>(now - m_lastFrameTime).count();
            m_velocity = frame > 0 ? (value - m_value) / frame : m_velocity;
            m_value = value;
            m_lastFrameTime = now;
            // Before the callback, which may start another animation.
            scheduleEaseFrame(value);
        } else {
            const double frame = std::chrono::duration<double>(m_interval).count();
            m_velocity = (value - m_value) / frame;
            m_value = value;
        }
    }
    // Last: the callback may start another animation.
    if (m_onValue)
        m_onValue(m_value);
}

void Motion::finish()
{
    // jumpTo stops the frames from inside their own block, which the clock
    // allows, and reports the target exactly.
    jumpTo(m_target);
}

} // namespace vantile
