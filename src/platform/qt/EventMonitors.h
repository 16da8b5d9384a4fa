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
// Whether a key press handler swallows only presses whose shortcut override
// a handler of the same owner swallowed (a pair, like a pane move or a
// shortcut recorder), or may take any press.
enum class Pairing : std::uint8_t { None, WithOverride };

// `kind` must be KeyPress or ShortcutOverride; `pairing` counts for presses.
[[nodiscard]] Token addKeyMonitor(Kind kind, KeyHandler handler, Placement placement = Placement::Last,
                                  Pairing pairing = Pairing::None);

// Runs after the handlers for a shortcut override that none of them took,
// while every key press handler is paired: the press that follows then
// reaches the window's focus widget, which may as well act on the key now,
// ahead of Qt's delivery of the press. Answers true when it took the key;
// the override is then accepted. One at a time: the newest set runs, and
// the one before it again once the newest is reset.
[[nodiscard]] Token setKeyAheadHandler(KeyHandler handler);

std::size_t handlerCount(Kind kind);

// The filter object itself, for benchmarks that time it alone.
QObject* filterObject();

} // namespace EventMonitors
} // namespace vantile
