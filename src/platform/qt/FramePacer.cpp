#include "platform/qt/FramePacer.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vantile {

FramePacer::FramePacer(std::optional<std::chrono::microseconds> interval, QObject* parent)
    : QObject(parent)
    , m_interval(interval)
{
}

void FramePacer::paceApplicationWindows()
{
    // An application filter sees the request before any filter on the
    // window itself (a frame meter counts only frames that are painted).
    qApp->installEventFilter(new FramePacer(std::nullopt, qApp));
}

void FramePacer::paintPendingUpdates()
{
    // A widget's update is an update request posted to its window; Qt leaves
    // requests posted during this pass of the event loop for the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

std::chrono::microseconds FramePacer::intervalFor(const QWidget* window) const
{
    if (m_interval)
        return *m_interval;
    const QScreen* screen = window->screen();
    double hz = screen ? screen->refreshRate() : 60.0;
    // A screen that reports nothing sensible (virtual displays) counts as
    // 60 Hz; faster screens are followed up to 240 Hz.
    if (!(hz >= 30.0))
        hz = 60.0;
    hz = std::min(hz, 240.0);
    // A tenth short of the refresh: a program that draws at the screen's own
    // rate arrives with some jitter, and a full interval would merge two of
    // its frames now and then.
    return std::chrono::microseconds(static_cast<long long>(0.9e6 / hz));
}

FramePacer::Window& FramePacer::entryFor(QWidget* window)
{
    std::erase_if(m_windows, [](const Window& entry) { return entry.widget.isNull(); });
    for (Window& entry : m_windows)
        if (entry.widget == window)
            return entry;
    m_windows.push_back(Window{window, {}, {}, 0, {}});
    return m_windows.back();
}

namespace {
// A key's echo comes back within a shell's round trip; over a slow link it
// may take a while. Two frames: a key may repaint something itself (a cursor
// brought back) before its echo arrives.
constexpr int kTypedFrames = 2;
constexpr std::chrono::milliseconds kTypedWindow{250};
} // namespace

void FramePacer::noteTyped(QWidget* window)
{
    Window& entry = entryFor(window);
    entry.typedFrames = kTypedFrames;
    entry.typedUntil = Clock::shared().now() + kTypedWindow;
    // A held request carries the updates made until it is delivered: Qt posts
    // no other meanwhile, so the echo would wait with it. Deliver it now.
    if (entry.wait.isPending()) {
        entry.wait.cancel();
        QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest));
    }
}

bool FramePacer::mayPaintNow(Window& entry, Clock::TimePoint now, Clock::TimePoint due)
{
    if (now >= due)
        return true;
    if (entry.typedFrames > 0 && now < entry.typedUntil) {
        --entry.typedFrames;
        return true;
    }
    return false;
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) {
        // Each widget the key goes up through sees it; noting it again changes
        // nothing.
        if (event->spontaneous() && widget->window() && !widget->window()->isHidden())
            noteTyped(widget->window());
        return false;
    }
    if (event->type() != QEvent::UpdateRequest || !widget->isWindow())
        return false;
    QWidget* window = widget;
    Window& entry = entryFor(window);
    Clock& clock = Clock::shared();
    const Clock::TimePoint now = clock.now();
    const Clock::TimePoint due = entry.lastFrame + intervalFor(window);
    if (mayPaintNow(entry, now, due)) {
        entry.lastFrame = now;
        entry.wait.cancel();
        return false;
    }
    // Held back: Qt posts no other request until this one is delivered, so
    // the waited-for request carries every update made in between.
    if (!entry.wait.isPending()) {
        const QPointer<QWidget> target = window;
        entry.wait = clock.schedule(due - now, [target] {
            if (target)
                QCoreApplication::postEvent(target, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        });
    }
    return true;
}

} // namespace vantile
