#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

namespace vantile::test {

// The pointer entering and leaving a widget, as the window system reports it.
inline void sendEnter(QWidget* widget)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &event);
}

inline void sendLeave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

} // namespace vantile::test
