#pragma once

#include "common/PointerEvents.h"
#include "platform/qt/Clock.h"

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace vantile::test {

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
