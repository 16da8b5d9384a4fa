#include "app/MainWindow.h"
#include "app/MainWindowView.h"
#include "model/AppStateFixture.h"
#include "platform/qt/DefaultsStore.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace vantile {
namespace {

class MainWindowTest : public AppStateTest {};

TEST_F(MainWindowTest, OpensTitledVantile)
{
    auto state = launch();
    MainWindow window(state);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vantile"));
}

TEST_F(MainWindowTest, FirstWindowIsCentredWithFullContentAndHoldsItsMinimum)
{
    auto state = launch();
    MainWindow window(state);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.centralWidget()->size(), QSize(1280, 800));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 4);
    window.resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(window.centralWidget()->width(), 1100);
    EXPECT_GE(window.centralWidget()->height(), 700);
    EXPECT_EQ(window.minimumSizeHint().height(), 700 + window.menuBarHeight());
}

TEST_F(MainWindowTest, FrameIsSavedAndRestoredAndBadFramesGiveTheFirstFrame)
{
    QRect saved;
    {
        auto state = launch();
        MainWindow window(state);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.setGeometry(QRect(40, 50, 1300, 820));
        QCoreApplication::processEvents();
        saved = window.geometry();
        window.close();
    }
    const QJsonValue stored = onDisk().value("MainWindow");
    ASSERT_TRUE(stored.isString());
    {
        auto state = launch({{"MainWindow", stored}});
        MainWindow window(state);
        EXPECT_TRUE(window.restoreFrame());
        EXPECT_EQ(window.geometry().size(), saved.size());
    }
    for (const QJsonValue& bad :
         {QJsonValue(QStringLiteral("not base64 !!")), QJsonValue(QStringLiteral("AAAA")), QJsonValue(12)}) {
        auto state = launch({{"MainWindow", bad}});
        MainWindow window(state);
        EXPECT_FALSE(window.restoreFrame());
        EXPECT_EQ(window.size(), QSize(1280, 800 + window.menuBarHeight()));
    }
}

TEST_F(MainWindowTest, FrameOnNoScreenComesBackOnScreen)
{
    auto state = launch();
    QByteArray farAway;
    {
        MainWindow window(state);
        window.setGeometry(QRect(90000, 90000, 1300, 820));
        farAway = window.saveGeometry();
    }
    auto restored = launch({{"MainWindow", QString::fromLatin1(farAway.toBase64())}});
    MainWindow window(restored);
    window.restoreFrame();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(window.geometry()));
}

} // namespace
} // namespace vantile
