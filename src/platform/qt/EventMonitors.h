#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class QWindow;

namespace vantile {

// Local event monitors: handlers that see mouse and wheel events before any
// widget does. One application-wide event filter serves them all and acts only
// on events delivered to a top-level window, so each event is seen once, not
// again on every widget it is propagated to. Main thread only.
namespace EventMonitors {

enum class Kind : std::uint8_t { MousePress, MouseMove, MouseRelease, Wheel, KeyPress, ShortcutOverride };

// Answers true to swallow the event: no later handler and no widget sees it.
using MouseHandler = std::function<bool(QWindow& window, QMouseEvent& event)>;
using WheelHandler = std::function<bool(QWindow& window, QWheelEvent& event)>;
// Key presses and shortcut overrides. A swallowed shortcut override is also
// accepted, so no menu or window shortcut takes that key.
using KeyHandler = std::function<bool(QWindow& window, QKeyEvent& event)>;

// Keeps a handler registered for its lifetime; a moved-from or reset token
// holds nothing.
class Token {
public:
    Token() = default;
    explicit Token(std::uint64_t id)
        : m_id(id)
    {
    }
    ~Token() { reset(); }
    Token(Token&& other) noexcept
        : m_id(std::exchange(other.m_id, 0))
    {
    }
    Token& operator=(Token&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    bool isSet() const { return m_id != 0; }
    // Removes the handler at once: it does not run again, even for an event
    // that is being dispatched right now.
    void reset();

private:
    std::uint64_t m_id = 0;
};

// Where a new handler goes among those of its kind. A handler that takes
// every key for a moment (a shortcut recorder) goes first, ahead of the
// window's own key handling.
enum class Placement : std::uint8_t { Last, First };

// Handlers of a kind run in the order they were added, those placed first
// ahead of the others (the latest of them first). A handler added while an
// event is being dispatched waits for the next event. `kind` must not be Wheel.
[[nodiscard]] Token addMouseMonitor(Kind kind, MouseHandler handler);
[[nodiscard]] Token addWheelMonitor(WheelHandler handler);
// `kind` must be KeyPress or ShortcutOverride.
[[nodiscard]] Token addKeyMonitor(Kind kind, KeyHandler handler, Placement placement = Placement::Last);

std::size_t handlerCount(Kind kind);

// The filter object itself, for benchmarks that time it alone.
QObject* filterObject();

} // namespace EventMonitors
} // namespace vantile
