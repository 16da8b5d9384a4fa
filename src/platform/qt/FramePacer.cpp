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
    m_windows.push_back(Window{window, {}, {}});
    return m_windows.back();
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::UpdateRequest || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow())
        return false;
    Window& entry = entryFor(window);
    Clock& clock = Clock::shared();
    const Clock::TimePoint now = clock.now();
    const Clock::TimePoint due = entry.lastFrame + intervalFor(window);
    if (now >= due) {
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
