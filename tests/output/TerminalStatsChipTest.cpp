#include "output/TerminalStatsChip.h"

#include "theme/AppTheme.h"
#include "platform/qt/SystemStats.h"
#include "output/ViewColors.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace vantile {
namespace {

class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

class TerminalStatsChipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppTheme::setLightMode(false);
        stats = SharedSystemStats::create({folder.path().toStdString(), std::chrono::hours(1)});
        layout = new QHBoxLayout(&strip);
        chip = new TerminalStatsChip(*stats, &strip);
        chip->addTo(layout);
    }

    void publish(double cpuShare, const char* used = "11.2", const char* total = "16")
    {
        SharedSystemStats::Sample sample;
        sample.cpuShare = cpuShare;
        sample.ram = {0.5, used, total};
        stats->publish(sample);
    }

    QTemporaryDir folder;
    std::shared_ptr<SharedSystemStats> stats;
    QWidget strip;
    QHBoxLayout* layout = nullptr;
    TerminalStatsChip* chip = nullptr;
};

QString plain(const QString& toolTip)
{
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

TEST_F(TerminalStatsChipTest, PercentageTextAndColourFollowTheLoad)
{
    const QColor muted = ViewColors::textMuted();
    const QColor yellow = toQColor(AppTheme::ansiYellow);
    const QColor red = toQColor(AppTheme::ansiRed);
    const struct {
        int percent;
        const char* text;
        QColor color;
    } cases[] = {
        {7, "7%", muted},    {0, "0%", muted}, {40, "40%", muted}, {41, "41%", yellow},
        {70, "70%", yellow}, {71, "71%", red}, {99, "99%", red},   {5, "5%", muted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        publish(c.percent / 100.0);
        ASSERT_EQ(stats->cpuPercent(), c.percent);
        EXPECT_EQ(chip->cpuText(), QString::fromLatin1(c.text));
        EXPECT_EQ(chip->cpuColor(), c.color);
    }
}

TEST_F(TerminalStatsChipTest, MemoryShowsTheLabelAndGroupsCarryTheirTooltips)
{
    publish(0.1, "11.2", "16");
    EXPECT_EQ(chip->memoryText(), QStringLiteral("11.2 / 16 GB"));
    publish(0.1, "3.0", "64");
    EXPECT_EQ(chip->memoryText(), QStringLiteral("3.0 / 64 GB"));
    EXPECT_EQ(plain(chip->cpuGroup()->toolTip()), QStringLiteral("CPU usage"));
    EXPECT_EQ(plain(chip->memoryGroup()->toolTip()), QStringLiteral("Memory usage"));
    EXPECT_EQ(layout->count(), 3);
    EXPECT_EQ(layout->itemAt(0)->widget(), chip->cpuGroup());
    EXPECT_EQ(layout->itemAt(1)->widget(), chip->separator());
    EXPECT_EQ(layout->itemAt(2)->widget(), chip->memoryGroup());
}

TEST_F(TerminalStatsChipTest, AnUnchangedSampleCausesNoRebuildAndNoRepaint)
{
    publish(0.42, "8.0", "16");
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    QCoreApplication::processEvents();

    PaintCounter counter;
    for (QWidget* group : {chip->cpuGroup(), chip->memoryGroup()}) {
        group->installEventFilter(&counter);
        for (QObject* child : group->children())
            child->installEventFilter(&counter);
    }
    const int rebuilds = chip->rebuildCount();
    publish(0.42, "8.0", "16");
    QCoreApplication::processEvents();
    EXPECT_EQ(chip->rebuildCount(), rebuilds);
    EXPECT_EQ(counter.paints, 0);

    publish(0.43, "8.0", "16");
    QCoreApplication::processEvents();
    EXPECT_EQ(chip->rebuildCount(), rebuilds + 1);
    EXPECT_EQ(chip->cpuText(), QStringLiteral("43%"));
    EXPECT_GT(counter.paints, 0);
}

TEST_F(TerminalStatsChipTest, ColoursFollowTheAppearanceWhenRefreshed)
{
    publish(0.2);
    AppTheme::setLightMode(true);
    chip->refreshColors();
    EXPECT_EQ(chip->cpuColor(), toQColor(AppTheme::lightTextMuted));
    AppTheme::setLightMode(false);
    chip->refreshColors();
    EXPECT_EQ(chip->cpuColor(), toQColor(AppTheme::darkTextMuted));
}

} // namespace
} // namespace vantile
