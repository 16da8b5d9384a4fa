/*
 * Drives cursor blinking from one repeating task shared by the process. A BlinkingCursor holds a
 * BlinkSubscription while it should blink; the id inside keys its callback in SharedBlinkTimer,
 * whose task starts with the first subscriber and is cancelled with the last. Style, visibility
 * and activity changes go through update(), which takes or drops the subscription. Ticks come back
 * through onTick(), which flips the phase, holds it, or puts the cursor to rest.
 */
#include "output/BlinkingCursor.h"

#include "output/TerminalCursor.h"
#include "platform/AccessibilityEnvironment.h"

#include <utility>
#include <vector>

namespace vantile {

BlinkSubscription::BlinkSubscription(BlinkSubscription&& other) noexcept
    : m_id(std::exchange(other.m_id, 0))
{
}

BlinkSubscription& BlinkSubscription::operator=(BlinkSubscription&& other) noexcept
{
    if (this != &other) {
        reset();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void BlinkSubscription::reset()
{
    // Ids start at 1, so 0 marks an empty handle. The id is cleared as it is handed over, so a
    // second reset() does nothing.
    if (m_id != 0)
        SharedBlinkTimer::shared().unsubscribe(std::exchange(m_id, 0));
}

SharedBlinkTimer& SharedBlinkTimer::shared()
{
    static SharedBlinkTimer timer;
    return timer;
}

BlinkSubscription SharedBlinkTimer::subscribe(std::function<void()> onTick)
{
    const std::uint64_t id = m_nextID++;
    m_subscribers.emplace(id, std::move(onTick));
    if (!m_task.isPending())
        m_task = Clock::shared().scheduleRepeating(kInterval, [this] { tick(); });
    return BlinkSubscription(id);
}

void SharedBlinkTimer::unsubscribe(std::uint64_t id)
{
    m_subscribers.erase(id);
    if (m_subscribers.empty())
        m_task.cancel();
}

void SharedBlinkTimer::tick()
{
    // A subscriber's repaint may add or drop subscribers; only those still
    // present are called, each once.
    std::vector<std::uint64_t> ids;
    ids.reserve(m_subscribers.size());
    for (const auto& entry : m_subscribers)
        ids.push_back(entry.first);
    for (std::uint64_t id : ids) {
        const auto it = m_subscribers.find(id);
        if (it == m_subscribers.end())
            continue;
        // The copy keeps the callback alive while it runs: onTick() may reset its own
        // subscription, which erases this map entry.
        const std::function<void()> callback = it->second;
        callback();
    }
}

BlinkingCursor::BlinkingCursor(std::function<void()> onPhaseChanged, std::function<bool()> reduceMotion)
    : m_onPhaseChanged(std::move(onPhaseChanged))
    , m_reduceMotion(std::move(reduceMotion))
{
    // onTick() calls this without a check, and calling an empty std::function throws.
    if (!m_reduceMotion)
        m_reduceMotion = [] { return AccessibilityEnvironment::shared().reduceMotion(); };
    m_lastActivity = Clock::shared().now();
    update();
}

void BlinkingCursor::setCursorStyle(int cursorStyle)
{
    if (cursorStyle == m_cursorStyle)
        return;
    m_cursorStyle = cursorStyle;
    update();
}

void BlinkingCursor::setVisible(bool isVisible)
{
    if (isVisible == m_isVisible)
        return;
    m_isVisible = isVisible;
    update();
}

void BlinkingCursor::setEpoch(std::uint64_t epoch)
{
    if (epoch == m_epoch)
        return;
    m_epoch = epoch;
    moved();
}

void BlinkingCursor::moved()
{
    // Neither the idle clock nor the subscription is touched here, so a resting cursor stays at
    // rest.
    if (!m_isBlinkOn) {
        m_isBlinkOn = true;
        if (m_onPhaseChanged)
            m_onPhaseChanged();
    }
}

void BlinkingCursor::noteActivity()
{
    m_lastActivity = Clock::shared().now();
    if (m_isResting) {
        m_isResting = false;
        update();
    }
}

void BlinkingCursor::update()
{
    const bool blinks = m_isVisible && !m_isResting && TerminalCursor::shapeForStyle(m_cursorStyle).blinks;
    if (blinks && !m_subscription.isActive()) {
        // A cursor that starts blinking (shown again, or a blinking shape
        // chosen) shows first; the caller repaints it for the change anyway.
        m_isBlinkOn = true;
        // The callback holds a bare `this`; the destructor of m_subscription removes it when the
        // cursor goes.
        m_subscription = SharedBlinkTimer::shared().subscribe([this] { onTick(); });
    } else if (!blinks)
        m_subscription.reset();
}

void BlinkingCursor::onTick()
{
    // Idle time is checked only on a tick, so rest can come slightly late: with ticks counted from
    // the last activity, the 18th falls at 9.54 s and the 19th, at 10.07 s, stops the blink.
    if (Clock::shared().now() - m_lastActivity >= kIdleStop) {
        // At rest the cursor is shown, and no tick is taken until activity.
        m_isResting = true;
        m_subscription.reset();
        if (!m_isBlinkOn) {
            m_isBlinkOn = true;
            if (m_onPhaseChanged)
                m_onPhaseChanged();
        }
        return;
    }
    // The subscription is kept, so blinking resumes on the first tick after reduce motion is
    // turned off.
    if (m_reduceMotion())
        return;
    m_isBlinkOn = !m_isBlinkOn;
    if (m_onPhaseChanged)
        m_onPhaseChanged();
}

} // namespace vantile
