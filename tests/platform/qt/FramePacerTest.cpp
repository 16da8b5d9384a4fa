#include "platform/qt/FramePacer.h"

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
    std::vector<QRegion> paints;

protected:
    void paintEvent(QPaintEvent* event) override { paints.push_back(event->region()); }
};

class FramePacerTest : public testing::Test {
protected:
    void SetUp() override
    {
        qApp->installEventFilter(&m_pacer);
        m_window.resize(200, 100);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        QTest::qWait(int(kInterval.count() / 1000) + 50);
        m_window.paints.clear();
    }
    void TearDown() override { qApp->removeEventFilter(&m_pacer); }

    static constexpr std::chrono::microseconds kInterval = 250ms;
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

    QTest::qWait(int(kInterval.count() / 1000) + 100);
    ASSERT_EQ(m_window.paints.size(), 2u);
    EXPECT_TRUE(m_window.paints[1].contains(QRect(50, 0, 10, 10)));
    EXPECT_TRUE(m_window.paints[1].contains(QRect(100, 50, 10, 10)));
}

TEST_F(FramePacerTest, ASteadyStreamOfUpdatesPaintsOncePerIntervalAndTheLastIsShown)
{
    QElapsedTimer clock;
    clock.start();
    int updates = 0;
    while (clock.elapsed() < 800) {
        m_window.update(QRect(updates % 190, 0, 10, 10));
        ++updates;
        QTest::qWait(5);
    }
    const QRect last((updates - 1) % 190, 0, 10, 10);
    const auto painted = m_window.paints.size();
    EXPECT_GE(painted, 2u);
    EXPECT_LE(painted, 800u / 250 + 2) << "from " << updates << " updates";

    QTest::qWait(int(kInterval.count() / 1000) + 100);
    ASSERT_GT(m_window.paints.size(), 0u);
    EXPECT_TRUE(m_window.paints.back().contains(last)) << "the last update is painted";
}

} // namespace
