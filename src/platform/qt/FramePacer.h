#pragma once

#include "platform/qt/Clock.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>
#include <vector>

class QWidget;

namespace vantile {

// Qt's widgets paint a window on every update request, as often as the event
// loop turns: beside a flood that is a hundred frames a second and more, which
// no screen shows and which costs a whole repaint each. The pacer lets each
// window paint at most once per refresh of its screen. A request that comes
// sooner waits out the rest of that refresh (updates made meanwhile join it,
// so nothing is lost); a window that painted longer ago than that paints at
// once, so a typed key after a pause is not held back. A key pressed in a
// window lets its next few frames skip the wait: the echo of a key that lands
// just after another frame (a ring's step, a busy pane) shows at once instead
// of a refresh later. Time and the wait are the shared Clock's. Main thread.
class FramePacer : public QObject {
    Q_OBJECT
public:
    // `interval` fixed (tests); otherwise each window's screen's refresh.
    explicit FramePacer(std::optional<std::chrono::microseconds> interval = std::nullopt, QObject* parent = nullptr);

    // Paces every top-level widget of the application from now on.
    static void paceApplicationWindows();
    // Paints now what windows have marked for repaint, rather than at the
    // event loop's next pass: for output someone waits for (an echo), once
    // it is committed. The pacing still applies. Main thread.
    static void paintPendingUpdates();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Window {
        QPointer<QWidget> widget;
        Clock::TimePoint lastFrame;
        // The held request's wait; pending while one is held.
        TaskHandle wait;
        // Frames that may still skip the wait, until `typedUntil`.
        int typedFrames = 0;
        Clock::TimePoint typedUntil;
    };
    Window& entryFor(QWidget* window);
    void noteTyped(QWidget* window);
    // Whether a request at `now` paints at once, its interval over at `due`;
    // a typed frame used is counted.
    static bool mayPaintNow(Window& entry, Clock::TimePoint now, Clock::TimePoint due);
    std::chrono::microseconds intervalFor(const QWidget* window) const;

    std::optional<std::chrono::microseconds> m_interval;
    std::vector<Window> m_windows;
};

} // namespace vantile
