#pragma once

#include "platform/qt/Clock.h"

#include <functional>

namespace vantile {

// How a value travels to its target: a damped spring given as response (the
// period of the undamped spring, in seconds) and damping fraction (1 settles
// without overshoot, below 1 overshoots), or an ease of a fixed duration.
struct MotionCurve {
    enum class Kind { Spring, EaseOut, EaseInOut };

    Kind kind = Kind::Spring;
    double response = 0.55;
    double dampingFraction = 1.0;
    double duration = 0.0; // eases, in seconds

    static MotionCurve spring(double response, double dampingFraction);
    static MotionCurve easeOut(double duration);
    static MotionCurve easeInOut(double duration);
};

// One animated number, stepped at most 60 times a second on the shared Clock
// (so tests drive it with a ManualClock) and reported through the callback.
// The last value reported is exactly the target. Once it settles, its timer
// stops: an idle view runs no animation timer.
class Motion {
public:
    // Whether reduce motion (the accessibility snapshot) makes the value jump.
    enum class ReduceMotion { Honour, Ignore };
    using ValueCallback = std::function<void(double)>;

    explicit Motion(double value = 0.0, ValueCallback onValue = {});
    ~Motion();
    Motion(const Motion&) = delete;
    Motion& operator=(const Motion&) = delete;

    // The callback may start the next animation or jump; it must not destroy
    // this Motion or replace the callback while it runs.
    void setCallback(ValueCallback onValue) { m_onValue = std::move(onValue); }

    // Animates from the current value and velocity to `target`, so a new
    // target mid-flight bends the path instead of restarting it. Jumps at once
    // when reduce motion is on and honoured, or when the curve takes no time.
    void animateTo(double target, const MotionCurve& curve, ReduceMotion reduceMotion = ReduceMotion::Honour);
    // Stops any animation and reports `value` at once.
    void jumpTo(double value);

    // The smallest change worth a frame, in the value's units (0, the
    // default: a frame at every display refresh). A short move then takes
    // fewer frames, further apart (never slower than kSlowestFrameInterval):
    // a gauge that moves by a point or two wakes the program two or three
    // times instead of fifty. An ease then wakes only for its frames: each
    // is timed for when the value has moved a whole resolution since the
    // last one reported, and no sooner than the interval after it.
    void setResolution(double units) { m_resolution = units; }
    // With a resolution, whether an ease shows its first step with the call
    // that starts it, as if it had begun that step's time earlier (the rest
    // of the curve unchanged, arriving as much sooner): a gauge that moves
    // with a new figure then shows both in one picture, instead of waking
    // again for the step a tenth of a second later.
    void setFirstStepAtOnce(bool atOnce) { m_firstStepAtOnce = atOnce; }
    // The shortest interval between the frames of the animation under way.
    Clock::Duration frameInterval() const { return m_interval; }

    double value() const { return m_value; }
    double target() const { return m_target; }
    // Units per second.
    double velocity() const { return m_velocity; }
    bool isAnimating() const { return m_frames.isPending(); }

    // The frame interval (about 60 Hz).
    static constexpr Clock::Duration kFrameInterval = std::chrono::microseconds(16667);
    // The longest interval a coarse resolution stretches frames to: half of
    // a gauge's ease, so the smallest visible move still shows a step on the
    // way (an idle machine's figures move so at every sample).
    static constexpr Clock::Duration kSlowestFrameInterval = std::chrono::milliseconds(400);

private:
    void step();
    void finish();
    // The next frame of an ease with a resolution, after one at `value`.
    void scheduleEaseFrame(double value);
    bool easesInSteps() const { return m_resolution > 0 && m_curve.kind != MotionCurve::Kind::Spring; }
    Clock::Duration intervalFor(double distance, double seconds) const;
    // The share of an ease's time, from `low` on, at which its curve has come
    // `wanted` of the way (1 when it never does before the end).
    double easeShareAt(double wanted, double low) const;

    ValueCallback m_onValue;
    MotionCurve m_curve;
    double m_value = 0.0;
    double m_target = 0.0;
    double m_velocity = 0.0;
    // The segment since the last animateTo: where and how fast it started.
    double m_startValue = 0.0;
    double m_startVelocity = 0.0;
    double m_settleDistance = 0.0;
    double m_resolution = 0.0;
    bool m_firstStepAtOnce = false;
    Clock::Duration m_interval = kFrameInterval;
    Clock* m_clock = nullptr;
    Clock::TimePoint m_startTime{};
    // The last frame's, for eases in steps of the resolution.
    Clock::TimePoint m_lastFrameTime{};
    TaskHandle m_frames;
};

} // namespace vantile
