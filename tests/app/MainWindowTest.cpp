#include "app/MainWindow.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace vantile;

TEST(MainWindowTest, OpensTitledVantile)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vantile"));
}
