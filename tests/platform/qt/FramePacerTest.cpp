/*
 * Checks when a window's repaints are let through and when they are held back to one per interval.
 * The pacer sits on the application as an event filter, and a manual clock decides when an
 * interval is over. Tests request updates, turn the event loop and look at the regions the window
 * really painted. A key press changes the rules for the frames that follow it.
 */
#include "platform/qt/FramePacer.h"

#include "platform/qt/Clock.h"

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

class PaintCounter : public QWidget {
public:
    // One entry per paint event, in order, so the count gives the frames and each region shows
    // which updates were merged into one.
    std::vector<QRegion> paints;

protected:
    void paintEvent(QPaintEvent* event) override { paints.push_back(event->region()); }
};

class FramePacerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A filter on the application sees the events of every widget in the main thread, and it
        // is installed before the window is shown so that the first paints pass through it as
        // well.
        qApp->installEventFilter(&m_pacer);
        m_window.resize(200, 100);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        // A whole interval goes by after the window is exposed, so every test starts with a quiet
        // window whose next update may paint at once.
        pass(kInterval);
        m_window.paints.clear();
    }
    void TearDown() override { qApp->removeEventFilter(&m_pacer); }

    // Moves the clock, then delivers what that posted.
    void pass(std::chrono::microseconds time)
    {
        m_clock.advance(time);
        QCoreApplication::processEvents();
    }

    static constexpr std::chrono::microseconds kInterval = 250ms;
    // The order of these members matters: the clock outlives the scope that installs it, and the
    // scope is in place before the pacer is built and until it is gone.
    ManualClock m_clock;
    ScopedClock m_clockScope{m_clock};
    FramePacer m_pacer{kInterval};
    PaintCounter m_window;
};

TEST_F(FramePacerTest, AfterAPauseAFramePaintsAtOnceAndOneSoonerWaitsWithEveryUpdateMadeMeanwhile)
{
    m_window.update(QRect(0, 0, 10, 10));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_window.paints.size(), 1u) << "a window that was quiet paints on the next turn";

    m_window.update(QRect(50, 0, 10, 10));
    QCoreApplication::processEvents();
    m_window.update(QRect(100, 50, 10, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_window.paints.size(), 1u) << "held back until the interval is over";

    pass(kInterval - 1ms);
    EXPECT_EQ(m_window.paints.size(), 1u) << "still within the interval";
    // 249 ms plus 1 ms completes the 250 ms since the first paint.
    pass(1ms);
    ASSERT_EQ(m_window.paints.size(), 2u);
    EXPECT_TRUE(m_window.paints[1].contains(QRect(50, 0, 10, 10)));
    EXPECT_TRUE(m_window.paints[1].contains(QRect(100, 50, 10, 10)));
}

TEST_F(FramePacerTest, ASteadyStreamOfUpdatesPaintsOncePerIntervalAndTheLastIsShown)
{
    // An update every 5 ms for 800 ms: frames at 0, 250, 500 and 750 ms.
    constexpr int kUpdates = 160;
    // The clock moves after each turn, so update 0 is made at 0 ms, 50 at 250 ms, 100 at 500 ms,
    // 150 at 750 ms and the last, 159, at 795 ms.
    for (int i = 0; i < kUpdates; ++i) {
        m_window.update(QRect(i % 190, 0, 10, 10));
        QCoreApplication::processEvents();
        m_clock.advance(5ms);
    }
    const QRect last((kUpdates - 1) % 190, 0, 10, 10);
    EXPECT_EQ(m_window.paints.size(), 4u) << "from " << kUpdates << " updates";

    // The updates after 750 ms are still held here; another interval must release them though no
    // new update arrives.
    pass(kInterval);
    ASSERT_GT(m_window.paints.size(), 0u);
    EXPECT_TRUE(m_window.paints.back().contains(last)) << "the last update is painted";
}

TEST_F(FramePacerTest, AKeysEchoPaintsAtOnceRightAfterAFrameForTwoFramesOnly)
{
    m_window.update(QRect(0, 0, 10, 10));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_window.paints.size(), 1u);

    // The clock stands still from here to the third update, so only the key can explain the two
    // frames that paint at once.
    QTest::keyClick(&m_window, Qt::Key_A);
    for (int echo = 0; echo < 2; ++echo) {
        m_window.update(QRect(10 * echo, 20, 10, 10));
        QCoreApplication::processEvents();
        EXPECT_EQ(m_window.paints.size(), std::size_t(2 + echo)) << "typed frame " << echo << " is not held";
    }
    m_window.update(QRect(50, 50, 10, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(m_window.paints.size(), 3u) << "a third frame waits as any other";
    pass(kInterval);
    ASSERT_EQ(m_window.paints.size(), 4u);
    EXPECT_TRUE(m_window.paints.back().contains(QRect(50, 50, 10, 10)));
}

TEST_F(FramePacerTest, AKeyPressDeliversAFrameHeldBeforeIt)
{
    m_window.update(QRect(0, 0, 10, 10));
    QCoreApplication::processEvents();
    m_window.update(QRect(50, 0, 10, 10));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_window.paints.size(), 1u) << "held";

    // Qt posts no request of its own while one is held: without the key's
    // delivery the echo's update would wait with it.
    QTest::keyClick(&m_window, Qt::Key_A);
    m_window.update(QRect(100, 50, 10, 10));
    QCoreApplication::processEvents();
    // Two paints and not three: the held update and the echo share one frame, again without the
    // clock moving.
    ASSERT_EQ(m_window.paints.size(), 2u);
    EXPECT_TRUE(m_window.paints[1].contains(QRect(50, 0, 10, 10)));
    EXPECT_TRUE(m_window.paints[1].contains(QRect(100, 50, 10, 10)));
}

} // namespace
