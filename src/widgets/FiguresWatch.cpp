#include "widgets/FiguresWatch.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace vantile {

FiguresWatch::FiguresWatch(const SharedSystemStats& stats, QWidget* view)
    : QObject(view)
    , m_stats(stats)
    , m_view(view)
{
    m_view->installEventFilter(this);
    m_shown = m_view->isVisible();
    followWindow();
    update();
}

void FiguresWatch::followWindow()
{
    // The view may have moved to another window since (a pane's strip is
    // made before the pane is placed).
    QWidget* topLevel = m_view->window();
    if (topLevel != m_topLevel) {
        if (m_topLevel)
            m_topLevel->removeEventFilter(this);
        m_topLevel = topLevel;
        m_topLevel->installEventFilter(this);
    }
    QWindow* window = topLevel->windowHandle();
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window)
            m_window->installEventFilter(this);
    }
}

bool FiguresWatch::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_view && (type == QEvent::Show || type == QEvent::Hide)) {
        // A minimised window hides its widgets by spontaneous events that
        // leave them "visible": the event says it, not isVisible().
        m_shown = type == QEvent::Show;
        followWindow();
        update();
    } else if ((watched == m_topLevel && type == QEvent::WindowStateChange)
               || (watched == m_window && type == QEvent::Expose)) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

void FiguresWatch::update()
{
    const bool onScreen = m_shown && m_topLevel && !(m_topLevel->windowState() & Qt::WindowMinimized) && m_window
        && m_window->isExposed();
    if (onScreen && !m_watch)
        m_watch.emplace(m_stats);
    else if (!onScreen)
        m_watch.reset();
}

} // namespace vantile
