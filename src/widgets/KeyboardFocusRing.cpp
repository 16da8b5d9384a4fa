/*
 * Records on a widget whether Tab or Backtab gave it the focus, and paints a ring from that
 * record. An event filter writes a dynamic property, which the paint helper reads together with
 * hasFocus(). A widget never registered has no such property, so it shows no ring.
 */
#include "widgets/KeyboardFocusRing.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

namespace vantile {

namespace {

constexpr char kProperty[] = "vantileKeyboardFocus";

class FocusWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Leaving by Tab carries the same reason, so the event type counts too: FocusOut stores
        // false.
        const bool shows = event->type() == QEvent::FocusIn
            && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
        watched->setProperty(kProperty, shows);
        if (auto* widget = qobject_cast<QWidget*>(watched))
            widget->update();
        return false;
    }
};

} // namespace

void useKeyboardFocusRing(QWidget* widget)
{
    // The property exists (false) from here on: it marks a widget watched.
    if (widget->property(kProperty).isValid())
        return;
    widget->setProperty(kProperty, false);
    // The watcher is the widget's child and is deleted with it.
    widget->installEventFilter(new FocusWatcher(widget));
}

bool showsKeyboardFocus(const QWidget* widget)
{
    return widget->hasFocus() && widget->property(kProperty).toBool();
}

void paintKeyboardFocusRing(QPainter& painter, const QWidget* widget, const QRectF& shape, double radius)
{
    if (!showsKeyboardFocus(widget))
        return;
    painter.save();
    // A caller may be painting a dimmed button; the ring stays opaque.
    painter.setOpacity(1);
    painter.setPen(QPen(widget->palette().color(QPalette::Highlight), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape, radius, radius);
    painter.restore();
}

} // namespace vantile
