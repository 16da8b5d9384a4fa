#pragma once

#include "platform/qt/Clock.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>

namespace vantile {

class SharedBlinkTimer;

// Keeps a blink subscription alive; unsubscribes when destroyed or reset.
class BlinkSubscription {
public:
    BlinkSubscription() = default;
    ~BlinkSubscription() { reset(); }
    BlinkSubscription(BlinkSubscription&& other) noexcept;
    BlinkSubscription& operator=(BlinkSubscription&& other) noexcept;
    BlinkSubscription(const BlinkSubscription&) = delete;
    BlinkSubscription& operator=(const BlinkSubscription&) = delete;

    void reset();
    bool isActive() const { return m_id != 0; }

private:
    friend class SharedBlinkTimer;
    explicit BlinkSubscription(std::uint64_t id)
        : m_id(id)
    {
    }
    std::uint64_t m_id = 0;
};

// One 0.53 s tick for every blinking cursor in the process, so all cursors
// blink in step and sixteen panes cost one timer. The repeating task runs only
// while someone subscribes: idle panes with steady or hidden cursors wake
// nothing. Main thread only; the task runs on the clock in force when the
// first subscriber arrived.
class SharedBlinkTimer {
public:
    static constexpr auto kInterval = std::chrono::milliseconds(530);

    static SharedBlinkTimer& shared();

    [[nodiscard]] BlinkSubscription subscribe(std::function<void()> onTick);
    std::size_t subscriberCount() const { return m_subscribers.size(); }
    bool isRunning() const { return m_task.isPending(); }

private:
    friend class BlinkSubscription;
    void unsubscribe(std::uint64_t id);
    void tick();

    std::map<std::uint64_t, std::function<void()>> m_subscribers;
    std::uint64_t m_nextID = 1;
    TaskHandle m_task;
};

// The blink phase of one cursor. It listens to the shared tick only while its
// shape blinks and it is visible; a tick flips the phase and asks for a
// repaint of the cursor alone. Reduce motion leaves the phase where it is (a
// cursor caught "off" stays off until it moves or the line changes). A new
// live line (another epoch) or a cursor that moved shows the cursor at once
// rather than mid-blink.
//
// As in other Linux terminals, a cursor left alone for kIdleStop (no output,
// no key) stops blinking, shown, and the pane stops waking the program; the
// next activity starts the blink again.
class BlinkingCursor {
public:
    static constexpr auto kIdleStop = std::chrono::seconds(10);

    // `onPhaseChanged` repaints the cursor's rectangle. `reduceMotion` is read
    // on every tick; by default the accessibility snapshot.
    explicit BlinkingCursor(std::function<void()> onPhaseChanged, std::function<bool()> reduceMotion = {});
    BlinkingCursor(const BlinkingCursor&) = delete;
    BlinkingCursor& operator=(const BlinkingCursor&) = delete;

    void setCursorStyle(int cursorStyle);
    void setVisible(bool isVisible);
    void setEpoch(std::uint64_t epoch);
    // The cursor stands somewhere else now (a key typed, a clear): the eye
    // looks for it there, so it shows at once.
    void moved();
    // Output shown or a key typed in the cursor's pane.
    void noteActivity();

    bool isBlinkOn() const { return m_isBlinkOn; }
    bool isBlinking() const { return m_subscription.isActive(); }
    // Stopped, shown, for want of activity.
    bool isResting() const { return m_isResting; }
    int cursorStyle() const { return m_cursorStyle; }
    bool isVisible() const { return m_isVisible; }

private:
    void update();
    void onTick();

    std::function<void()> m_onPhaseChanged;
    std::function<bool()> m_reduceMotion;
    int m_cursorStyle = 0;
    bool m_isVisible = true;
    bool m_isBlinkOn = true;
    bool m_isResting = false;
    Clock::TimePoint m_lastActivity;
    std::uint64_t m_epoch = 0;
    BlinkSubscription m_subscription;
};

} // namespace vantile
