#pragma once

#include "platform/qt/Clock.h"

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

#include <gtest/gtest.h>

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

// Row views on a manual clock, so their fades are stepped, not waited for.
class SidebarViewTest : public ::testing::Test {
protected:
    SidebarViewTest()
        : m_scope(m_clock)
    {
    }
    ManualClock m_clock;
    ScopedClock m_scope;
};

} // namespace vantile::test
