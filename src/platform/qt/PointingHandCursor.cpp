/*
 * Sets a widget's cursor from an event filter that is the widget's own child object. The filter
 * reacts to the enter and leave events, and its presence among the children marks a widget as
 * already set up.
 */
#include "platform/qt/PointingHandCursor.h"

#include <QEvent>
#include <QWidget>

namespace vantile {

namespace {

class PointingHandWatcher final : public QObject {
public:
    explicit PointingHandWatcher(QWidget* widget)
        : QObject(widget)
    {
        setObjectName(QStringLiteral("vantile-pointing-hand"));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Enter)
            widget->setCursor(Qt::PointingHandCursor);
        else if (event->type() == QEvent::Leave)
            widget->setCursor(Qt::ArrowCursor);
        // The event goes on to the widget, so its own enter and leave handling still runs.
        return false;
    }
};

} // namespace

void usePointingHandCursor(QWidget* widget)
{
    // Only direct children count, so a watcher on a nested widget does not stop its parent from
    // getting one.
    if (!widget || widget->findChild<PointingHandWatcher*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    widget->installEventFilter(new PointingHandWatcher(widget));
    // Already under the pointer: the hand shows without waiting for a move.
    if (widget->underMouse())
        widget->setCursor(Qt::PointingHandCursor);
}

} // namespace vantile
