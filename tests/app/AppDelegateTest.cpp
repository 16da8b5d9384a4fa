#include "app/AppDelegate.h"
#include "common/TestSupport.h"
#include "model/AppStateFixture.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantile;
using namespace vantile::test;

namespace {

class AppDelegateTest : public AppStateTest {
protected:
    ScopedXdgHome m_xdg;
};

TEST_F(AppDelegateTest, TheWindowsFirstShowingHandsOverTheStoreAndCompletesTheLaunch)
{
    const auto state = launchWithoutShells();
    AppDelegate delegate;
    delegate.willFinishLaunching();
    EXPECT_FALSE(QApplication::windowIcon().pixmap(64).isNull()) << "our own icon from the resources";
    ASSERT_NE(delegate.keyMonitor(), nullptr);

    int terminated = 0;
    delegate.quitController().setTerminateHandler([&] { ++terminated; });
    QMainWindow window;
    delegate.attachMainWindow(window, state);

    // Before the first showing a quit ends at once, without saving.
    EXPECT_EQ(delegate.quitController().requestQuit(), QuitController::Reply::TerminateNow);
    EXPECT_FALSE(state->didSaveSessionThisQuit());
    EXPECT_EQ(terminated, 1);

    window.show();
    EXPECT_FALSE(state->didCompleteLaunch()) << "on the next turn";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(state->didCompleteLaunch());

    // Now the quit flow works on the store: no shells, so it saves and ends.
    EXPECT_EQ(delegate.quitController().requestQuit(), QuitController::Reply::TerminateNow);
    EXPECT_TRUE(state->didSaveSessionThisQuit());
    EXPECT_EQ(terminated, 2);
}

} // namespace
