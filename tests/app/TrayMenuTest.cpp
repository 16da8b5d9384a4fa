/*
 * Checks that the tray menu holds a single Quit entry without a shortcut, which calls the given
 * callback once when triggered, and that the tray reports itself as not shown where the platform
 * has none.
 */
#include "app/TrayMenu.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using namespace vantile;

TEST(TrayMenuTest, TitledVantileWithOneQuitItem)
{
    int quits = 0;
    const auto menu = makeTrayMenu([&] { ++quits; });
    EXPECT_EQ(menu->title(), QStringLiteral("Vantile"));
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* quit = menu->actions().front();
    EXPECT_EQ(quit->text(), QStringLiteral("Quit"));
    EXPECT_TRUE(quit->shortcut().isEmpty());
    quit->trigger();
    EXPECT_EQ(quits, 1);
}

TEST(TrayMenuTest, WithoutATrayNothingIsShown)
{
    // The offscreen platform has no system tray.
    TrayMenu tray([] {});
    EXPECT_FALSE(tray.isShown());
}
