/*
 * Checks how an animated value travels to its target: the shape and timing of its curves, how many
 * frames it takes and what happens when it is redirected on the way. A manual clock drives the
 * frames, so a test starts an animation, advances time and compares the values handed to the
 * callback. The clock's count of pending timers shows whether a motion that has settled or been
 * destroyed still wakes anything. The later tests set a resolution, which trades frames for steps
 * big enough to see.
 */
#include "platform/qt/Motion.h"

#include "platform/AccessibilityEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

class MotionTest : public testing::Test {
protected:
    // The accessibility settings are shared by the whole process, so a changed setting would
    // otherwise leak into later tests.
    void TearDown() override { AccessibilityEnvironment::shared().store(m_saved); }

    void setReduceMotion(bool on)
    {
        // Starts from the saved snapshot, so only the one setting differs from the surroundings.
        auto snapshot = m_saved;
        snapshot.reduceMotion = on;
        AccessibilityEnvironment::shared().store(snapshot);
    }

    // The clock is installed before the motion is built, and m_values is declared before m_motion
    // because the callback writes to it.
    ManualClock m_clock;
    ScopedClock m_scope{m_clock};
    std::vector<double> m_values;
    Motion m_motion{0.0, [this](double value) { m_values.push_back(value); }};

private:
    // Read while the fixture is constructed, before a test body can change the setting.
    AccessibilityEnvironment::Snapshot m_saved = AccessibilityEnvironment::shared().snapshot();
};

TEST_F(MotionTest, EveryCurveEndsExactlyOnItsTargetAndStopsItsTimer)
{
    const MotionCurve curves[] = {
        MotionCurve::spring(0.3, 0.7), MotionCurve::spring(0.55, 1.0), MotionCurve::spring(0.4, 1.6),
        MotionCurve::easeOut(0.2),     MotionCurve::easeInOut(0.35),
    };
    for (const MotionCurve& curve : curves) {
        SCOPED_TRACE(int(curve.kind));
        m_values.clear();
        // The same motion runs all five curves, so each target is set 1.7 beyond the value where
        // the previous curve ended.
        const double target = m_motion.value() + 1.7;
        m_motion.animateTo(target, curve);
        EXPECT_TRUE(m_motion.isAnimating());
        EXPECT_TRUE(m_values.empty()) << "the first value comes with the first frame";
        m_clock.advance(5s);
        ASSERT_FALSE(m_values.empty());
        // The comparison is exact: the last report must be the target itself and not the curve's
        // nearest approximation.
        EXPECT_EQ(m_values.back(), target);
        EXPECT_EQ(m_motion.value(), target);
        EXPECT_FALSE(m_motion.isAnimating());
        EXPECT_EQ(m_clock.pendingCount(), 0u);
        const std::size_t reports = m_values.size();
        m_clock.advance(1s);
        EXPECT_EQ(m_values.size(), reports) << "a settled value reports nothing more";
    }
}

TEST_F(MotionTest, ReduceMotionJumpsAtOnceWhereHonoured)
{
    setReduceMotion(true);
    m_motion.animateTo(40, MotionCurve::spring(0.5, 0.8));
    // The only report arrives inside the animateTo call, with no time passing on the clock.
    EXPECT_EQ(m_values, std::vector<double>{40});
    EXPECT_FALSE(m_motion.isAnimating());
    EXPECT_EQ(m_clock.pendingCount(), 0u);

    // Ignore overrides the setting for this one call, so after a frame the value lies between 40
    // and 10.
    m_motion.animateTo(10, MotionCurve::easeOut(0.3), Motion::ReduceMotion::Ignore);
    EXPECT_TRUE(m_motion.isAnimating());
    m_clock.advance(Motion::kFrameInterval);
    ASSERT_EQ(m_values.size(), 2u);
    EXPECT_GT(m_values.back(), 10) << "still on its way down";
    EXPECT_LT(m_values.back(), 40);

    // Turned on mid-flight, the next change jumps and stops the frames.
    m_motion.animateTo(0, MotionCurve::easeInOut(0.3));
    EXPECT_EQ(m_values.back(), 0);
    EXPECT_FALSE(m_motion.isAnimating());
}

TEST_F(MotionTest, SpringsOvershootOnlyBelowCriticalDamping)
{
    struct Case {
        double damping;
        bool overshoots;
    };
    // A damping of 1.0 is critical. At 0.9 the textbook overshoot is only about 0.15 percent, a
    // peak near 100.15, so a spring that settled too early would hide it.
    const Case cases[] = {{0.3, true}, {0.7, true}, {0.9, true}, {1.0, false}, {1.4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damping);
        // The motion is reused, so it goes back to 0 first and the list is cleared after that,
        // leaving only this case's values.
        m_motion.jumpTo(0);
        m_values.clear();
        m_motion.animateTo(100, MotionCurve::spring(0.4, c.damping));
        m_clock.advance(10s);
        const double highest = *std::max_element(m_values.begin(), m_values.end());
        EXPECT_EQ(highest > 100, c.overshoots) << "highest " << highest;
        // Rising values are demanded only of the springs that do not overshoot; the others have to
        // come back down.
        EXPECT_TRUE(std::is_sorted(m_values.begin(), m_values.end()) || c.overshoots);
        EXPECT_EQ(m_values.back(), 100);
    }
}

TEST_F(MotionTest, EasesRiseSteadilyAndArriveOnTime)
{
    struct Case {
        MotionCurve curve;
        bool aheadOfLinearAtAQuarter;
    };
    const Case cases[] = {
        {MotionCurve::easeOut(0.25), true},
        {MotionCurve::easeOut(1.0), true},
        {MotionCurve::easeInOut(0.25), false},
        {MotionCurve::easeInOut(1.0), false},
    };
    const double frameSeconds = std::chrono::duration<double>(Motion::kFrameInterval).count();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.curve.kind) << " " << c.curve.duration);
        m_motion.jumpTo(0);
        m_values.clear();
        const auto duration = std::chrono::duration_cast<Clock::Duration>(
            std::chrono::duration<double>(c.curve.duration));
        m_motion.animateTo(1, c.curve);
        m_clock.advance(duration / 4);
        // This is where a linear move would be at the last whole frame of the first quarter, as
        // the division drops the remainder. If a frame took 16 ms, a quarter of one second would
        // hold 15 of them, giving 0.24 and not 0.25.
        const double lastFrame = double((duration / 4) / Motion::kFrameInterval) * frameSeconds / c.curve.duration;
        EXPECT_EQ(m_values.back() > lastFrame, c.aheadOfLinearAtAQuarter) << m_values.back() << " vs " << lastFrame;
        // Together with the first quarter this stops two frames short of the full duration; the
        // three frames added next end one frame past it.
        m_clock.advance(duration * 3 / 4 - 2 * Motion::kFrameInterval);
        EXPECT_LT(m_values.back(), 1) << "not there before its time";
        m_clock.advance(3 * Motion::kFrameInterval);
        EXPECT_EQ(m_values.back(), 1) << "there within a frame after its duration";
        EXPECT_TRUE(std::is_sorted(m_values.begin(), m_values.end()));
        EXPECT_FALSE(m_motion.isAnimating());
    }
}

TEST_F(MotionTest, ANewTargetMidFlightContinuesFromTheCurrentValueAndVelocity)
{
    m_motion.animateTo(100, MotionCurve::spring(0.5, 1.0));
    m_clock.advance(100ms);
    const double before = m_motion.value();
    const double velocity = m_motion.velocity();
    ASSERT_GT(before, 0);
    ASSERT_GT(velocity, 0);

    m_motion.animateTo(0, MotionCurve::spring(0.5, 1.0));
    m_clock.advance(Motion::kFrameInterval);
    const double after = m_motion.value();
    // Momentum carries it on upward for a moment; a restart would jump.
    EXPECT_GT(after, before);
    // One frame at the current speed covers velocity times the frame time; twice that is the most
    // a continued move may gain, so a leap fails.
    EXPECT_LT(after - before, velocity * 2 * std::chrono::duration<double>(Motion::kFrameInterval).count());
    m_clock.advance(5s);
    EXPECT_EQ(m_values.back(), 0);

    // An ease taking over starts from where the value is.
    m_motion.animateTo(50, MotionCurve::spring(0.5, 1.0));
    m_clock.advance(100ms);
    const double mid = m_motion.value();
    m_motion.animateTo(0, MotionCurve::easeOut(0.3));
    m_clock.advance(Motion::kFrameInterval);
    // Unlike the spring above, the ease does not carry the upward velocity on: one frame later the
    // value is already below mid, yet still within a fifth of it.
    EXPECT_LT(m_motion.value(), mid);
    EXPECT_GT(m_motion.value(), mid * 0.8);
}

TEST_F(MotionTest, CurvesThatTakeNoTimeJumpAndDestroyingStopsTheFrames)
{
    // Zero, negative and NaN durations must all finish inside the call, reporting the target and
    // leaving no timer.
    const MotionCurve instant[] = {MotionCurve::easeOut(0), MotionCurve::easeInOut(-1), MotionCurve::spring(0, 1),
                                   MotionCurve::spring(std::nan(""), 1)};
    double target = 0;
    for (const MotionCurve& curve : instant) {
        m_motion.animateTo(++target, curve);
        EXPECT_EQ(m_values.back(), target);
        EXPECT_EQ(m_clock.pendingCount(), 0u);
    }
    // A spring without damping still settles, later.
    m_motion.animateTo(0, MotionCurve::spring(0.2, 0));
    // With no damping the oscillation would never die out by itself, so the motion has to end it
    // and land on the target within this minute.
    m_clock.advance(60s);
    EXPECT_EQ(m_values.back(), 0);
    EXPECT_EQ(m_clock.pendingCount(), 0u);

    {
        Motion doomed(0, [](double) {});
        doomed.animateTo(1, MotionCurve::spring(0.5, 1));
        // One frame is pending while the motion lives; its destruction must cancel it, or the
        // advance after the block would call into a dead object.
        EXPECT_EQ(m_clock.pendingCount(), 1u);
    }
    EXPECT_EQ(m_clock.pendingCount(), 0u);
    m_clock.advance(1s);
}

TEST_F(MotionTest, TheCallbackMayStartTheNextAnimation)
{
    int legs = 0;
    // The callback starts a new animation while the final value of the old one is being reported,
    // so finishing the first leg must not stop the second. The value 1 is reported once, which
    // leaves legs at 1.
    m_motion.setCallback([&](double value) {
        m_values.push_back(value);
        if (value == 1 && legs++ == 0)
            m_motion.animateTo(0, MotionCurve::easeOut(0.1));
    });
    m_motion.animateTo(1, MotionCurve::easeOut(0.1));
    m_clock.advance(1s);
    EXPECT_EQ(legs, 1);
    EXPECT_EQ(m_values.back(), 0);
    EXPECT_FALSE(m_motion.isAnimating());
}

// Eases short and long, up and down, of either curve, and one of less than
// two steps of a 0.015 resolution.
struct EaseCase {
    const char* name;
    MotionCurve curve;
    double from;
    double to;
};

// The last case travels 0.025, about 1.67 steps of 0.015, so it has room for one whole step and a
// remainder.
std::vector<EaseCase> easeCases()
{
    return {
        {"a short ease out", MotionCurve::easeOut(0.8), 0.1, 0.16},
        {"a long ease out", MotionCurve::easeOut(0.8), 0.1, 0.9},
        {"an ease out down", MotionCurve::easeOut(0.8), 0.7, 0.25},
        {"an ease in and out", MotionCurve::easeInOut(0.5), 0.0, 0.3},
        {"less than two steps", MotionCurve::easeOut(0.8), 0.5, 0.525},
    };
}

} // namespace

TEST_F(MotionTest, AnEaseWithAResolutionWakesOnlyForFramesThatMoveAWholeStep)
{
    constexpr double resolution = 0.015;
    for (const EaseCase& c : easeCases()) {
        SCOPED_TRACE(c.name);
        std::vector<Clock::TimePoint> times;
        m_values.clear();
        Motion motion(c.from, [&](double value) {
            m_values.push_back(value);
            times.push_back(m_clock.now());
        });
        motion.setResolution(resolution);
        motion.animateTo(c.to, c.curve);
        // Each wake-up of the motion reports a value: a report that moved
        // less than a step would be a wake-up for nothing to show.
        while (motion.isAnimating()) {
            // Time moves in small steps so that the recorded times are fine enough to compare with
            // the frame interval, give or take the 1 ms allowed below.
            m_clock.advance(1ms);
            // Stops a motion that keeps reporting without ever settling.
            ASSERT_LT(times.size(), 1000u);
        }
        ASSERT_FALSE(m_values.empty());
        EXPECT_EQ(m_values.back(), c.to);
        // The whole steps that fit, plus one report for the remainder: a way of 0.8 holds 53 steps
        // of 0.015 and so allows 54 reports, and 0.025 allows 2.
        EXPECT_LE(m_values.size(), std::size_t(std::abs(c.to - c.from) / resolution) + 1);
        double last = c.from;
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "frame " << i);
            // Only the last report may move less than a step, because it lands on the target
            // whatever distance is left.
            EXPECT_GE(std::abs(m_values[i] - last), i + 1 < m_values.size() ? resolution : 0.0);
            if (i > 0) {
                EXPECT_GE(times[i] - times[i - 1], motion.frameInterval() - 1ms);
            }
            last = m_values[i];
        }
        // Waiting for whole steps must not stretch the ease: from first to last report it may
        // exceed its duration by one frame interval at most.
        EXPECT_LE(times.back() - times.front(), std::chrono::duration_cast<Clock::Duration>(
                                                     std::chrono::duration<double>(c.curve.duration))
                      + motion.frameInterval());
    }
}

TEST_F(MotionTest, AnEaseMayShowItsFirstStepWithTheCallThatStartsIt)
{
    constexpr double resolution = 0.015;
    for (const EaseCase& c : easeCases()) {
        SCOPED_TRACE(c.name);
        // The frames of the same ease, the first step waited for or not.
        const auto run = [&](bool atOnce) {
            std::vector<std::pair<Clock::Duration, double>> frames;
            // Both runs share the fixture's clock, which is never set back, so times are kept
            // relative to each run's own start.
            const Clock::TimePoint start = m_clock.now();
            Motion motion(c.from, [&](double value) { frames.emplace_back(m_clock.now() - start, value); });
            motion.setResolution(resolution);
            motion.setFirstStepAtOnce(atOnce);
            motion.animateTo(c.to, c.curve);
            while (motion.isAnimating())
                m_clock.advance(1ms);
            return frames;
        };
        const auto waited = run(false);
        const auto atOnce = run(true);
        ASSERT_FALSE(waited.empty());
        // Even the shortest ease needs two reports here: the step shown with the call and the
        // arrival.
        ASSERT_GE(atOnce.size(), 2u);
        EXPECT_GT(waited.front().first, Clock::Duration::zero());
        EXPECT_EQ(atOnce.front().first, Clock::Duration::zero()) << "the first step comes with the call";
        const double firstStep = std::abs(atOnce.front().second - c.from);
        // The small allowance covers rounding in a step that is meant to be exactly the
        // resolution.
        EXPECT_GE(firstStep, resolution - 1e-9);
        EXPECT_LT(firstStep, std::abs(c.to - c.from)) << "a step, not the whole way";
        // The first frame is left out of the count because it came with the call and cost no
        // wake-up.
        EXPECT_LE(atOnce.size() - 1, waited.size()) << "no wake-up more";
        EXPECT_EQ(atOnce.back().second, c.to);
        EXPECT_LE(atOnce.back().first, waited.back().first) << "the curve from its first step, no slower";
        // The last frame is skipped, as the remainder it covers may be less than a step.
        for (std::size_t i = 1; i + 1 < atOnce.size(); ++i)
            EXPECT_GE(std::abs(atOnce[i].second - atOnce[i - 1].second), resolution - 1e-9) << "frame " << i;
    }
}

TEST_F(MotionTest, AResolutionSpacesTheFramesOfShortMovesAndKeepsTheirTiming)
{
    struct Case {
        double distance;
        double resolution;
        Clock::Duration interval;
    };
    // An ease of 0.8 s: frames for a step of the resolution at twice the
    // mean speed, between the display's rate and 2.5 a second.
    const Case cases[] = {
        {1.0, 0.0, Motion::kFrameInterval},
        {1.0, 0.001, Motion::kFrameInterval},
        {0.05, 0.01, std::chrono::milliseconds(80)},
        {0.01, 0.01, Motion::kSlowestFrameInterval},
        {0.0001, 0.01, Motion::kSlowestFrameInterval},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " by " << c.resolution);
        m_motion.jumpTo(0);
        m_motion.setResolution(c.resolution);
        m_values.clear();
        m_motion.animateTo(c.distance, MotionCurve::easeOut(0.8));
        EXPECT_EQ(m_motion.frameInterval(), c.interval);
        m_clock.advance(800ms - std::chrono::milliseconds(1));
        // One millisecond before the end, an interval of 80 ms allows at most ten reports and one
        // of 400 ms at most two.
        EXPECT_LT(m_values.size(), std::size_t(800ms / c.interval) + 1);
        EXPECT_LT(m_values.back(), c.distance) << "not there before its time";
        m_clock.advance(c.interval);
        EXPECT_EQ(m_values.back(), c.distance) << "there within a frame after its duration";
        EXPECT_FALSE(m_motion.isAnimating());
    }

    // A new target mid-flight takes the pace its own distance asks for.
    m_motion.jumpTo(0);
    m_motion.setResolution(0.01);
    m_motion.animateTo(0.05, MotionCurve::easeOut(0.8));
    // Two frames of 80 ms have passed, so the value is under way when the far longer move to 1.0
    // begins and its pace is worked out anew.
    m_clock.advance(160ms);
    const double reached = m_motion.value();
    m_motion.animateTo(1.0, MotionCurve::easeOut(0.8));
    EXPECT_EQ(m_motion.frameInterval(), Motion::kFrameInterval);
    m_clock.advance(Motion::kFrameInterval);
    EXPECT_GT(m_motion.value(), reached) << "it goes on from where it was";
    m_clock.advance(1s);
    EXPECT_EQ(m_motion.value(), 1.0);
}
