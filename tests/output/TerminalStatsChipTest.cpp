/*
 * Drives the terminal statistics chip through a real sampler and checks what it shows, when it
 * repaints and when it counts as watching. A fixture puts one chip on a bare strip, and tests push
 * hand-made samples into the shared sampler, then read the chip's text, colour and rebuild count.
 * Two later tests build a whole window with the statistics card over that same sampler. Repaints
 * and layout work are measured by event filters, so pending events have to be processed before any
 * count is read.
 */
#include "output/TerminalStatsChip.h"

#include "theme/AppTheme.h"
#include "platform/qt/SystemStats.h"
#include "output/ViewColors.h"
#include "widgets/StatRing.h"
#include "widgets/SystemStatsWidget.h"

#include <QBoxLayout>
#include <QLabel>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <set>

namespace vantile {
namespace {

// Adds up the paint events of whatever objects it is installed on. The filter returns false, so
// the watched widget still receives the event and paints as usual.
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
        // The mode is static state shared by all tests in the process, so each test starts from
        // dark whatever the one before left behind.
        AppTheme::setLightMode(false);
        stats = SharedSystemStats::create({folder.path().toStdString(), std::chrono::hours(1)});
        layout = new QHBoxLayout(&strip);
        chip = new TerminalStatsChip(*stats, &strip);
        chip->addTo(layout);
    }

    // The memory fraction stays at 0.5, so between two calls only the CPU share and the two memory
    // texts can differ.
    void publish(double cpuShare, const char* used = "11.2", const char* total = "16")
    {
        SharedSystemStats::Sample sample;
        sample.cpuShare = cpuShare;
        sample.ram = {0.5, used, total};
        stats->publish(sample);
    }

    // Members are destroyed in reverse order: the strip with its child widgets goes first, then
    // this reference to the sampler, and the folder last. Keep that order when adding members.
    QTemporaryDir folder;
    std::shared_ptr<SharedSystemStats> stats;
    QWidget strip;
    QHBoxLayout* layout = nullptr;
    TerminalStatsChip* chip = nullptr;
};

// Lets a test compare a tooltip's words alone, whatever markup surrounds them.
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
    // The rows pin both sides of each colour step: 40 is muted and 41 yellow, 70 is yellow and 71
    // red. The closing 5 after 99 shows that the colour also falls back from red.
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
        // A share such as 7 / 100.0 has no exact binary value, so the sampler's whole percent is
        // checked first. A rounding error stops the test here instead of showing up as a wrong
        // text or colour.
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
    // The layout was empty before the chip was added, so these three items are all the chip's, in
    // reading order.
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
    // Paints caused by showing the strip must be over before counting starts, or they would be
    // taken for a reaction to the repeated sample.
    QCoreApplication::processEvents();

    PaintCounter counter;
    // A filter sees only events sent to the object it is installed on, so the children inside each
    // group need it as well.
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

    // The counter-check: one percent more must give exactly one rebuild and some paint, which
    // proves that the zero counts above were not a deaf filter.
    publish(0.43, "8.0", "16");
    QCoreApplication::processEvents();
    EXPECT_EQ(chip->rebuildCount(), rebuilds + 1);
    EXPECT_EQ(chip->cpuText(), QStringLiteral("43%"));
    EXPECT_GT(counter.paints, 0);
}

TEST_F(TerminalStatsChipTest, ColoursFollowTheAppearanceWhenRefreshed)
{
    // At 20% the text is in the muted band, whose colour differs between the two modes.
    publish(0.2);
    AppTheme::setLightMode(true);
    chip->refreshColors();
    EXPECT_EQ(chip->cpuColor(), toQColor(AppTheme::lightTextMuted));
    AppTheme::setLightMode(false);
    chip->refreshColors();
    EXPECT_EQ(chip->cpuColor(), toQColor(AppTheme::darkTextMuted));
}

// Every event each widget of a window receives, by type.
class WindowEvents final : public QObject {
public:
    // Only widgets that exist now are watched, at any depth, so build the window completely before
    // creating this.
    explicit WindowEvents(QWidget& window)
    {
        window.installEventFilter(this);
        for (QWidget* widget : window.findChildren<QWidget*>())
            widget->installEventFilter(this);
    }
    int count(QObject* widget, QEvent::Type type) const
    {
        const auto found = m_counts.find({widget, type});
        return found == m_counts.end() ? 0 : found->second;
    }
    int total(QEvent::Type type) const
    {
        int sum = 0;
        for (const auto& [key, count] : m_counts)
            sum += key.second == type ? count : 0;
        return sum;
    }
    std::set<QObject*> received(QEvent::Type type) const
    {
        std::set<QObject*> widgets;
        for (const auto& [key, count] : m_counts)
            if (key.second == type)
                widgets.insert(key.first);
        return widgets;
    }
    void clear() { m_counts.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        ++m_counts[{watched, event->type()}];
        return false;
    }

private:
    // Keys are plain pointers that received() hands back for use, so the widgets must outlive the
    // counts.
    std::map<std::pair<QObject*, QEvent::Type>, int> m_counts;
};

// Whether `widget` is one of `figures` or lies under one (a see-through
// label repaints what is beneath it).
bool beneathAny(QObject* widget, const std::vector<QWidget*>& figures)
{
    // Climbs from each figure to its top-level window, the figure itself included. An empty list
    // matches nothing, so then any repaint at all is a failure.
    for (QWidget* figure : figures)
        for (QWidget* at = figure; at; at = at->parentWidget())
            if (at == widget)
                return true;
    return false;
}

TEST_F(TerminalStatsChipTest, ASampleIsOnePictureOfTheFiguresItChangedAndPlacesNothingAgain)
{
    // The statistics card above two panes' strips, over one sampler, as the
    // window shows them.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* card = new SystemStatsWidget(*stats, [] {}, &window);
    column->addWidget(card);
    std::vector<TerminalStatsChip*> chips;
    for (int pane = 0; pane < 2; ++pane) {
        auto* paneStrip = new QWidget(&window);
        auto* row = new QHBoxLayout(paneStrip);
        row->addWidget(new QLabel(QStringLiteral("Terminal %1").arg(pane + 1), paneStrip));
        row->addStretch(1);
        chips.push_back(new TerminalStatsChip(*stats, paneStrip));
        chips.back()->addTo(row);
        column->addWidget(paneStrip);
    }
    // Unlike the fixture's publish, this varies the memory fraction too, which moves the ring
    // without touching the text.
    const auto sample = [&](double cpu, const char* ramUsed, double ramFraction) {
        stats->publish({cpu, {ramFraction, ramUsed, "16"}, {0.25, "100", "400"}});
    };
    sample(0.42, "8.0", 0.5);
    window.resize(360, window.sizeHint().height());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    StatRing* cpuRing = card->ring(StatRingKind::cpu);
    StatRing* ramRing = card->ring(StatRingKind::ram);
    ASSERT_EQ(cpuRing->value(), QStringLiteral("42%"));

    // The figures each change repaints, by what the sample changed. Texts of
    // the same glyphs in another order keep their widths.
    std::vector<QWidget*> cpuFigures{cpuRing};
    std::vector<QWidget*> ramFigures{ramRing, card->ramSizeLabel()};
    for (TerminalStatsChip* paneChip : chips) {
        // Relies on the first label found in a group being the one that shows the figure.
        cpuFigures.push_back(paneChip->cpuGroup()->findChildren<QLabel*>().front());
        ramFigures.push_back(paneChip->memoryGroup()->findChildren<QLabel*>().front());
    }
    struct Case {
        const char* change;
        double cpu;
        const char* ramUsed;
        double ramFraction;
        std::vector<QWidget*> figures;
        int toolTips; // the CPU ring's; the RAM ring's and the size label's
    };
    // Each case starts from the sample before it and changes one thing: 0.5 to 0.5001 is too small
    // to show, then 0.42 becomes 0.43, then 8.0 becomes 0.8 with the CPU unchanged. Reordering
    // them would change what each one tests.
    const Case cases[] = {
        {"a share the texts and arcs cannot show", 0.42, "8.0", 0.5001, {}, 0},
        {"the CPU", 0.43, "8.0", 0.5001, cpuFigures, 1},
        {"the memory", 0.43, "0.8", 0.5101, ramFigures, 2},
    };
    WindowEvents events(window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        events.clear();
        sample(c.cpu, c.ramUsed, c.ramFraction);
        QCoreApplication::processEvents();
        EXPECT_FALSE(cpuRing->isAnimating() || ramRing->isAnimating()) << "a move this short takes no frames";
        // Qt gathers the updates of a window into one request to the top-level widget, so a count
        // of 1 means all changed figures were drawn together.
        EXPECT_EQ(events.count(&window, QEvent::UpdateRequest), c.figures.empty() ? 0 : 1) << "pictures";
        EXPECT_EQ(events.total(QEvent::LayoutRequest), 0) << "nothing is placed again";
        EXPECT_EQ(events.total(QEvent::Move) + events.total(QEvent::Resize), 0);
        EXPECT_EQ(events.total(QEvent::ToolTipChange), c.toolTips) << "a tooltip is set again only when it changes";
        for (QWidget* figure : c.figures)
            EXPECT_EQ(events.count(figure, QEvent::Paint), 1) << figure->metaObject()->className();
        // The reverse of the loop above: whatever was painted has to be a changed figure or one of
        // its ancestors.
        for (QObject* painted : events.received(QEvent::Paint))
            EXPECT_TRUE(beneathAny(painted, c.figures))
                << painted->metaObject()->className() << " " << painted->objectName().toStdString()
                << " repainted without a changed figure on it";
        // The rings and the size labels paint the card's colour themselves.
        EXPECT_EQ(events.count(card, QEvent::Paint), 0);
        // As an ancestor of a ring this parent would pass beneathAny, so its paints are counted
        // separately.
        EXPECT_EQ(events.count(cpuRing->parentWidget(), QEvent::Paint), 0);
    }
}

TEST_F(TerminalStatsChipTest, AMinimisedWindowWatchesNoFiguresUntilItIsRestored)
{
    // The card and a pane's strip in one window, as the program shows them.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* card = new SystemStatsWidget(*stats, [] {}, &window);
    column->addWidget(card);
    auto* paneStrip = new QWidget(&window);
    auto* row = new QHBoxLayout(paneStrip);
    auto* paneChip = new TerminalStatsChip(*stats, paneStrip);
    paneChip->addTo(row);
    column->addWidget(paneStrip);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(stats->isWatched());

    struct Step {
        const char* what;
        std::function<void()> act;
        bool watched;
    };
    // The steps share one window and build on each other. Watching is expected while the window is
    // up and the card or the strip is shown in it; the fixture's own chip, on a strip never shown,
    // must not count.
    const Step steps[] = {
        {"minimised", [&] { window.showMinimized(); }, false},
        {"restored", [&] { window.showNormal(); }, true},
        {"the card hidden, the strip still shown", [&] { card->hide(); }, true},
        {"minimised again", [&] { window.showMinimized(); }, false},
        {"restored, the card still hidden", [&] { window.showNormal(); }, true},
        {"the strip hidden too", [&] { paneStrip->hide(); }, false},
        {"minimised with nothing shown", [&] { window.showMinimized(); }, false},
        {"restored, the card shown while minimised", [&] {
             // The strip is still hidden from an earlier step, so the card alone has to bring the
             // watching back.
             card->show();
             window.showNormal();
         }, true},
        {"the window hidden", [&] { window.hide(); }, false},
        {"shown again", [&] { window.show(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(stats->isWatched(), step.watched);
    }
}

} // namespace
} // namespace vantile
