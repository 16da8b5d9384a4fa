/*
 * Checks the system stats card: three rings for CPU, RAM and disk, their labels and tooltips, and
 * the way a ring's arc moves. Figures come from fixture files that a sampler reads, or from a disk
 * call the test supplies; the widget turns them into text and ring progress. Animation runs on a
 * clock the tests move by hand, a frame at a time where single paints matter. Later tests drive a
 * ring directly and inspect its paint events and pixels. Colours, opacity and light mode are
 * program-wide settings, so they are put back afterwards.
 */
#include "widgets/SystemStatsWidget.h"

#include "common/SystemStatsFixture.h"
#include "common/TestSupport.h"
#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Clock.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/SystemStats.h"
#include "theme/AppTheme.h"
#include "widgets/StatRing.h"
#include "widgets/SymbolIcon.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

// The fixture's memory figures are in KiB; 1 GiB is 1048576 of them.
constexpr double kKiBPerGiB = 1024.0 * 1024.0;

class SystemStatsWidgetTest : public ::testing::Test {
protected:
    SystemStatsWidgetTest()
        : m_scope(m_clock)
    {
        // The first counts of busy and idle ticks. A share needs the difference from a later
        // reading, so these alone give 0 %.
        m_root.cpu(1000, 1000);
        // 37 % of 16 GiB in use.
        m_root.memory(16 * kKiBPerGiB, 16 * kKiBPerGiB * 0.63);
        m_root.write("sys/devices/virtual/dmi/id/product_name", "ThinkPad X1 Carbon Gen 11\n");
    }
    ~SystemStatsWidgetTest() override
    {
        // The overrides are program-wide; clearing them here also covers a test that stops early
        // on a failed ASSERT.
        AppTheme::setUserCPUColorOverride(std::nullopt);
        AppTheme::setUserRAMColorOverride(std::nullopt);
        AppTheme::setUserRingOpacityOverride(std::nullopt);
    }
    // A sampler over the fixture files; `interval` short when a test waits
    // for its second reading.
    std::shared_ptr<SharedSystemStats> sampler(std::chrono::milliseconds interval = std::chrono::hours(1),
                                               std::string diskPath = {})
    {
        // With the default of an hour no second reading arrives during a test, so nothing but the
        // test moves its rings.
        return SharedSystemStats::create({m_root.path(), interval, std::move(diskPath)});
    }

    // The colour painted at `degrees` clockwise from the top on the ring's
    // circle, over a transparent background (the card's colour under it
    // taken away for the while).
    static QColor ringPixel(StatRing& ring, double degrees)
    {
        const QColor backdrop = ring.backdrop();
        ring.setBackdrop(QColor());
        QImage image(ring.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        ring.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        ring.setBackdrop(backdrop);
        const QRectF circle = ring.circleRect();
        const double radians = degrees * std::numbers::pi / 180;
        // Screen y grows downwards, hence the minus: 0 degrees gives (0, -1), the top, and 90
        // gives (1, 0), the right. Half the circle's width is the radius, so the point lies on the
        // middle of the stroke.
        const QPointF at = circle.center() + QPointF(std::sin(radians), -std::cos(radians)) * (circle.width() / 2);
        return image.pixelColor(at.toPoint());
    }

    // Moves the ring to `to` with its ease, a frame at a time, `watch`
    // filtering its events while it moves; `eachFrame` runs after every frame.
    void easeRing(StatRing& ring, double to, QObject& watch, const std::function<void()>& eachFrame = {})
    {
        // The filter is on only for the move itself, so paints made while a test sets up the next
        // one are not recorded.
        ring.installEventFilter(&watch);
        ring.setProgress(to);
        EXPECT_TRUE(ring.isAnimating());
        while (ring.isAnimating()) {
            m_clock.advance(Motion::kFrameInterval);
            // Delivers the repaint the clock step asked for; without it the paints of several
            // frames could merge into one.
            QCoreApplication::processEvents();
            if (eachFrame)
                eachFrame();
        }
        ring.removeEventFilter(&watch);
    }

    ManualClock m_clock;
    ScopedClock m_scope;
    test::FixtureRoot m_root;
};

TEST_F(SystemStatsWidgetTest, RingsShowTheSampledSharesRoundedHalfAwayFromZero)
{
    const auto stats = sampler(20ms);
    SystemStatsWidget widget(*stats, [] {});
    widget.resize(170, widget.sizeHint().height());
    widget.show();
    StatRing* ram = widget.ring(StatRingKind::ram);
    EXPECT_EQ(ram->value(), QStringLiteral("37%"));
    EXPECT_NEAR(ram->shownProgress(), 0.37, 1e-6);
    // The arc ends just after 37 % of the turn (133°, plus its round cap).
    EXPECT_EQ(ringPixel(*ram, 120).rgb(), QColor(0xFF, 0xB7, 0x4D).rgb());
    // At 150 degrees only the faint track is left: 6 % of 255 is an alpha of about 15.
    EXPECT_LT(ringPixel(*ram, 150).alpha(), 40);

    // A new figure eases out from the arc on screen, its first step shown
    // with the figure.
    m_root.memory(16 * kKiBPerGiB, 16 * kKiBPerGiB * 0.605);
    // The share is now 1 - 0.605 = 0.395: the text rounds it to 40 %, while the ring keeps the
    // unrounded figure.
    ASSERT_TRUE(test::waitUntil([&] { return ram->value() == QStringLiteral("40%"); }));
    EXPECT_NEAR(ram->progress(), 0.395, 1e-6);
    const double firstStep = ram->shownProgress();
    EXPECT_GT(firstStep, 0.37);
    EXPECT_LT(firstStep, 0.395);
    // Halfway through the 0.8 s ease the arc must still be short of its goal.
    m_clock.advance(400ms);
    EXPECT_GT(ram->shownProgress(), 0.37);
    EXPECT_LT(ram->shownProgress(), 0.395);
    // There within a frame after the ease's 0.8 s.
    m_clock.advance(600ms);
    EXPECT_DOUBLE_EQ(ram->shownProgress(), ram->progress());
    EXPECT_FALSE(ram->isAnimating()) << "a settled ring runs no timer";
    // A move shorter than a frame's step of the arc takes its place without
    // frames: 1 % of the turn is 1.3 points.
    ram->setProgress(0.405);
    EXPECT_FALSE(ram->isAnimating());
    EXPECT_DOUBLE_EQ(ram->shownProgress(), 0.405);
    ram->setProgress(0.425);
    EXPECT_TRUE(ram->isAnimating()) << "2 % of the turn is worth frames";
    // 0.375 is exact in binary, so this is a true half, and it rounds up.
    EXPECT_EQ(SystemStatsWidget::percentText(0.375), QStringLiteral("38%"));
    EXPECT_EQ(SystemStatsWidget::percentText(0.37), QStringLiteral("37%"));
}

TEST_F(SystemStatsWidgetTest, TheCpuRingWaitsForTheSecondReadingAndTheTooltipsNameTheFigures)
{
    const auto stats = sampler(20ms);
    SystemStatsWidget widget(*stats, [] {});
    StatRing* cpu = widget.ring(StatRingKind::cpu);
    // One reading has been taken, so there is no difference to work out a share from.
    EXPECT_EQ(cpu->value(), QStringLiteral("0%"));
    EXPECT_EQ(cpu->toolTip(), plainToolTip(QStringLiteral("CPU: 0%")));
    // Against the first counts that is 70 busy and 930 idle ticks, and 70 / 1000 = 0.07.
    m_root.cpu(1070, 1930); // 70 busy ticks of 1000
    ASSERT_TRUE(test::waitUntil([&] { return cpu->value() == QStringLiteral("7%"); }));
    EXPECT_DOUBLE_EQ(cpu->progress(), 0.07);
    EXPECT_EQ(cpu->toolTip(), plainToolTip(QStringLiteral("CPU: 7%")));

    const QString ramLabel = QString::fromStdString(stats->ramLabel());
    // 37 % of 16 GiB is 5.92, shown with one decimal.
    EXPECT_EQ(ramLabel, QStringLiteral("5.9 / 16 GB"));
    EXPECT_EQ(widget.ring(StatRingKind::ram)->toolTip(), plainToolTip(QStringLiteral("RAM: ") + ramLabel));
    EXPECT_EQ(widget.ramSizeLabel()->text(), ramLabel);
    EXPECT_EQ(widget.ramSizeLabel()->toolTip(), widget.ring(StatRingKind::ram)->toolTip());
    // This test sets no disk figures, so the expected text comes from the sampler itself.
    const QString diskLabel = QString::fromStdString(stats->diskLabel());
    EXPECT_EQ(widget.ring(StatRingKind::disk)->toolTip(), plainToolTip(QStringLiteral("Disk: ") + diskLabel));
    EXPECT_EQ(widget.diskSizeLabel()->text(), diskLabel);
}

TEST_F(SystemStatsWidgetTest, AnUnreadableDiskShowsDashesAndHalf)
{
    const auto stats = sampler(std::chrono::hours(1), m_root.path() + "/no-such-volume");
    SystemStatsWidget widget(*stats, [] {});
    // When the disk cannot be read the ring rests at half, and only the dashes in the label and
    // tooltip tell that the figure is unknown.
    EXPECT_EQ(widget.ring(StatRingKind::disk)->value(), QStringLiteral("50%"));
    EXPECT_DOUBLE_EQ(widget.ring(StatRingKind::disk)->shownProgress(), 0.5);
    EXPECT_EQ(widget.diskSizeLabel()->text(), QStringLiteral("\u2014 / \u2014 GB"));
    EXPECT_EQ(widget.diskSizeLabel()->toolTip(), plainToolTip(QStringLiteral("Disk: \u2014 / \u2014 GB")));
}

TEST_F(SystemStatsWidgetTest, TheDiskRingAndItsLabelSayWhatDfSays)
{
    // 252 GiB, 26 GiB written, 5 % kept for root: df / shows 26G of 252G, 11 %.
    constexpr fsblkcnt_t kPerGiB = 1024 * 1024 / 4;
    // A 4096-byte block makes 262144 blocks to the GiB; the reserve is 252 / 20 = 12.6 GiB.
    const fsblkcnt_t blocks = 252 * kPerGiB, used = 26 * kPerGiB, reserved = blocks / 20;
    SharedSystemStats::Options options{m_root.path(), std::chrono::hours(1)};
    // Replaces the file system query, so the figures do not depend on the machine's disk.
    options.statFileSystem = [=](const char*, struct statvfs* result) {
        *result = {};
        result->f_frsize = result->f_bsize = 4096;
        result->f_blocks = blocks;
        // Free blocks include the root reserve, 226 GiB, while the blocks available to users leave
        // it out, 213.4 GiB.
        result->f_bfree = blocks - used;
        result->f_bavail = blocks - used - reserved;
        return 0;
    };
    const auto stats = SharedSystemStats::create(options);
    SystemStatsWidget widget(*stats, [] {});
    EXPECT_EQ(widget.ring(StatRingKind::disk)->value(), QStringLiteral("11%"));
    // The share is used over used plus available, 26 / 239.4 = 0.1086, not 26 / 252 = 0.103, which
    // would show as 10 %; the label still names the full 252.
    EXPECT_NEAR(widget.ring(StatRingKind::disk)->progress(), 26.0 / (252 - 12.6), 0.001);
    EXPECT_EQ(widget.diskSizeLabel()->text(), QStringLiteral("26 / 252 GB"));
    EXPECT_EQ(widget.ring(StatRingKind::disk)->toolTip(), plainToolTip(QStringLiteral("Disk: 26 / 252 GB")));
}

TEST_F(SystemStatsWidgetTest, TheMachineRowNamesTheSystemAndTheMachine)
{
    const auto stats = sampler();
    SystemStatsWidget widget(*stats, [] {});
    widget.resize(170, widget.sizeHint().height());
    widget.show();
    // The closing anchor makes a suffix after the three numbers fail the match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Linux \\d+\\.\\d+\\.\\d+$"))
                    .match(widget.osVersionLabel()->text())
                    .hasMatch())
        << widget.osVersionLabel()->text().toStdString();
    EXPECT_EQ(widget.machineLabel()->accessibleName(), QStringLiteral("ThinkPad X1 Carbon Gen 11"));
    EXPECT_EQ(widget.machineSymbol()->toolTip(), plainToolTip(QStringLiteral("ThinkPad X1 Carbon Gen 11")));
    EXPECT_EQ(widget.titleLabel()->text(), QStringLiteral("SYSTEM"));

    // The rings lie side by side inside the card's padding.
    for (StatRingKind kind : {StatRingKind::cpu, StatRingKind::ram, StatRingKind::disk}) {
        // Positions are taken in the card's coordinates; at a width of 170 the rings must stay
        // between 12 and 158.
        const QRect ring(widget.ring(kind)->mapTo(&widget, QPoint()), widget.ring(kind)->size());
        EXPECT_TRUE(QRect(12, 0, widget.width() - 24, widget.height()).contains(ring)) << int(kind);
    }
    EXPECT_LT(widget.ring(StatRingKind::cpu)->geometry().right(), widget.ring(StatRingKind::ram)->geometry().left());
}

TEST_F(SystemStatsWidgetTest, RingColoursAreTheUsersOrTheBuiltInOnesAndTheOpacityFadesOnlyTheArcs)
{
    const auto stats = sampler();
    SystemStatsWidget widget(*stats, [] {});
    widget.show();
    const std::array<std::pair<StatRingKind, QRgb>, 3> builtIn{{
        {StatRingKind::cpu, 0xFF4FC3F7},
        {StatRingKind::ram, 0xFFFFB74D},
        {StatRingKind::disk, 0xFFA29BFE},
    }};
    for (const auto& [kind, rgb] : builtIn)
        EXPECT_EQ(widget.ring(kind)->arcColor().rgba(), rgb) << int(kind);
    AppTheme::setUserRAMColorOverride(Color::fromHex("#39FF14"));
    // The notice tells the widget on screen to take up the stored colour.
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::RingColors);
    EXPECT_EQ(widget.ring(StatRingKind::ram)->arcColor().rgba(), 0xFF39FF14);
    EXPECT_EQ(widget.ring(StatRingKind::cpu)->arcColor().rgba(), 0xFF4FC3F7);

    StatRing* ram = widget.ring(StatRingKind::ram);
    // The arc reaches 133 degrees, so 60 lies on it and 300 on bare track.
    const QColor arc = ringPixel(*ram, 60);
    const QColor track = ringPixel(*ram, 300);
    EXPECT_EQ(arc.alpha(), 255);
    // The arc lies over the track's 6 %.
    const auto over = [](double arcAlpha) { return int(std::lround(255 * (arcAlpha + 0.06 * (1 - arcAlpha)))); };
    AppTheme::setUserRingOpacityOverride(0.5);
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::RingColors);
    // over(0.5) is 255 * (0.5 + 0.06 * 0.5), about 135.
    EXPECT_NEAR(ringPixel(*ram, 60).alpha(), over(0.5), 2) << "the arc at half";
    EXPECT_EQ(ringPixel(*ram, 300), track) << "the track as before";

    // A stored opacity past the slider's range paints as the settings show it.
    for (const auto& [stored, alpha] : std::vector<std::pair<double, double>>{{5, 1}, {-1, 0.2}, {NAN, 1}}) {
        // No notice is sent here, so the limits must hold at paint time. The stored 5 paints as 1,
        // -1 as 0.2 and a NaN as 1.
        AppTheme::setUserRingOpacityOverride(stored);
        EXPECT_NEAR(ringPixel(*ram, 60).alpha(), over(alpha), 2) << stored;
    }
}

TEST_F(SystemStatsWidgetTest, TheDismissButtonSaysWhatItHides)
{
    const auto stats = sampler();
    int dismissed = 0;
    SystemStatsWidget widget(*stats, [&] { ++dismissed; });
    widget.show();
    EXPECT_EQ(widget.dismissButton()->toolTip(), plainToolTip(QStringLiteral("Hide system stats")));
    EXPECT_EQ(widget.dismissButton()->accessibleName(), QStringLiteral("Dismiss system stats"));
    EXPECT_EQ(widget.dismissButton()->look(), CardDismissButton::Look::HoverSquare);
    QTest::mouseClick(widget.dismissButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
}

} // namespace

TEST_F(SystemStatsWidgetTest, ARingNobodyWatchesJumpsAndAnUnchangedArcRepaintsNothing)
{
    const auto stats = sampler();
    SystemStatsWidget widget(*stats, [] {});
    widget.resize(170, widget.sizeHint().height());
    widget.show();
    StatRing* cpu = widget.ring(StatRingKind::cpu);

    // In front and shown: the arc moves.
    cpu->setProgress(0.5);
    // Starting the ease is enough here; the clock is not moved in this test, so a ring that stops
    // animating did so by jumping.
    EXPECT_TRUE(cpu->isAnimating());
    // The program goes to the background mid-flight: the arc lands at once.
    cpu->setApplicationActive(false);
    EXPECT_FALSE(cpu->isAnimating());
    EXPECT_DOUBLE_EQ(cpu->shownProgress(), 0.5);
    cpu->setProgress(0.2);
    EXPECT_FALSE(cpu->isAnimating()) << "in the background every figure jumps";
    EXPECT_DOUBLE_EQ(cpu->shownProgress(), 0.2);
    cpu->setApplicationActive(true);
    cpu->setProgress(0.6);
    // Asserted, because hiding proves nothing unless a move is under way.
    ASSERT_TRUE(cpu->isAnimating());
    widget.hide();
    EXPECT_FALSE(cpu->isAnimating()) << "hidden, it lands";
    EXPECT_DOUBLE_EQ(cpu->shownProgress(), 0.6);
    cpu->setProgress(0.1);
    EXPECT_FALSE(cpu->isAnimating());
    widget.show();

    // A move the drawn arc cannot show repaints nothing; one it can, once.
    const int updates = cpu->arcUpdateCount();
    // Arcs are measured in sixteenths of a degree, 5760 to a turn. This is a fifth of one such
    // unit: 576 becomes 576.2, which draws the same arc.
    cpu->setProgress(0.1 + 0.2 / (360 * 16));
    EXPECT_EQ(cpu->arcUpdateCount(), updates);
    // The false asks for no ease, so the whole move is one update.
    cpu->setProgress(0.2, false);
    EXPECT_EQ(cpu->arcUpdateCount(), updates + 1);
    // Setting the text already shown must not count as an update either.
    cpu->setValue(cpu->value());
    EXPECT_EQ(cpu->arcUpdateCount(), updates + 1);
}

TEST_F(SystemStatsWidgetTest, TheTrackFollowsTheAppearance)
{
    const auto stats = sampler();
    SystemStatsWidget widget(*stats, [] {});
    widget.resize(170, widget.sizeHint().height());
    widget.show();
    StatRing* disk = widget.ring(StatRingKind::disk);
    // An arc of 36 degrees keeps clear of the 270 read below.
    disk->setProgress(0.1, false);
    const bool wasLight = AppTheme::isLightMode();
    // The last turn checks the way back from light to dark.
    for (const bool light : {false, true, false}) {
        SCOPED_TRACE(light);
        AppTheme::setLightMode(light);
        AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
        EXPECT_EQ(disk->backdrop(), SidebarWidgetCard::backgroundColor()) << "the card's colour of the appearance";
        const QColor track = ringPixel(*disk, 270);
        const QColor expected = disk->trackColor();
        // Loose, because at an alpha of about 15 one step of a premultiplied channel is worth 255
        // / 15 = 17 in the colour read back.
        EXPECT_NEAR(track.red(), expected.red(), 20);
        EXPECT_NEAR(track.alpha(), expected.alpha(), 2);
    }
    AppTheme::setLightMode(wasLight);
}

TEST_F(SystemStatsWidgetTest, AnEasedArcIsDrawnInStepsOfAtLeastAFramesWorthAndLandsOnItsValue)
{
    const auto stats = sampler();
    SystemStatsWidget widget(*stats, [] {});
    widget.resize(170, widget.sizeHint().height());
    widget.show();
    // Paint events reach only a window that is exposed, and the test lives on them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    StatRing* cpu = widget.ring(StatRingKind::cpu);
    // The length of the stroke's middle line, which turns a share of the turn into points.
    constexpr double circumference = std::numbers::pi * (StatRing::kDiameter - StatRing::kLineWidth);

    // The progress each paint of the ring shows.
    struct Painted : QObject {
        StatRing* ring = nullptr;
        std::vector<double> shown;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Read as the paint arrives, so it is the progress about to be drawn.
            if (event->type() == QEvent::Paint)
                shown.push_back(ring->shownProgress());
            // False lets the ring handle the event, so it still paints.
            return false;
        }
    } painted;
    painted.ring = cpu;
    for (const auto& [from, to] : std::vector<std::pair<double, double>>{{0.1, 0.3}, {0.3, 0.25}, {0.25, 0.9}}) {
        SCOPED_TRACE(testing::Message() << from << " to " << to);
        cpu->setProgress(from, false);
        // Gets the starting paint out of the way before the filter is installed.
        QCoreApplication::processEvents();
        painted.shown = {from};
        easeRing(*cpu, to, painted);
        ASSERT_GE(painted.shown.size(), 3u) << "the arc moves on the way";
        EXPECT_DOUBLE_EQ(painted.shown.back(), to);
        const double points = std::abs(to - from) * circumference;
        // The starting value is not a paint, hence the minus one; the extra one allows a shorter
        // last step.
        EXPECT_LE(painted.shown.size() - 1, std::size_t(points / StatRing::kArcStep) + 1);
        // Leaves out the last paint, which lands on the goal and may be a shorter step.
        for (std::size_t i = 1; i + 1 < painted.shown.size(); ++i)
            EXPECT_GE(std::abs(painted.shown[i] - painted.shown[i - 1]) * circumference, StatRing::kArcStep - 0.25)
                << "frame " << i;
    }
}

TEST_F(SystemStatsWidgetTest, AMoveTakesAFewFramesEachRepaintingOnlyTheStretchTheArcMovedOver)
{
    const auto stats = sampler();
    SystemStatsWidget widget(*stats, [] {});
    widget.resize(170, widget.sizeHint().height());
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    StatRing* cpu = widget.ring(StatRingKind::cpu);
    // The ring's drawing is centred across the widget at its top; what lies below the square is
    // the label.
    const QRect square(QPoint((cpu->width() - int(StatRing::kDiameter)) / 2, 0),
                       QSize(int(StatRing::kDiameter), int(StatRing::kDiameter)));

    // The rectangles the ring repaints on the window.
    struct Painted : QObject {
        std::vector<QRect> rects;
        // Set while the test grabs the ring, because grab() sends it paint events of its own.
        bool grabbing = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !grabbing)
                rects.push_back(static_cast<QPaintEvent*>(event)->rect());
            return false;
        }
    } painted;
    // What the window shows of the ring (the offscreen screen reads the
    // window's backing store), against the ring drawn whole as it is now:
    // a stretch the arc left or reached and no frame repainted would differ.
    const auto expectShownWhole = [&](const char* when) {
        const QImage shown = widget.screen()
                                 ->grabWindow(widget.winId(), cpu->mapTo(&widget, QPoint()).x(),
                                              cpu->mapTo(&widget, QPoint()).y(), cpu->width(), cpu->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        painted.grabbing = true;
        const QImage whole = cpu->grab().toImage().convertToFormat(QImage::Format_RGB32);
        painted.grabbing = false;
        // Inside a lambda a failed ASSERT leaves only the lambda, and the test goes on.
        ASSERT_EQ(shown.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differing, 0) << when;
    };

    struct Move {
        double from;
        double to;
    };
    // Forward and backward moves, short and long, and both ends of the range.
    for (const Move move :
         {Move{0.1, 0.3}, Move{0.3, 0.27}, Move{0.25, 0.9}, Move{0.9, 0.05}, Move{0.0, 1.0}, Move{1.0, 0.97}}) {
        SCOPED_TRACE(testing::Message() << move.from << " to " << move.to);
        cpu->setProgress(move.from, false);
        QCoreApplication::processEvents();
        expectShownWhole("before");
        painted.rects.clear();
        easeRing(*cpu, move.to, painted, [&] { expectShownWhole("on the way"); });
        EXPECT_DOUBLE_EQ(cpu->shownProgress(), move.to);
        ASSERT_GE(painted.rects.size(), 2u) << "the arc moves on the way";
        EXPECT_LE(painted.rects.size(), std::size_t(StatRing::kMostFrames)) << "a long move takes longer steps";
        // From 0.3 to 0.27, for instance, is about 4 points of the 130 around.
        const double points = std::abs(move.to - move.from) * std::numbers::pi
            * (StatRing::kDiameter - StatRing::kLineWidth);
        for (const QRect& rect : painted.rects) {
            EXPECT_TRUE(square.contains(rect)) << "the label below stays";
            // A short step repaints a corner of the ring.
            if (points / double(painted.rects.size()) < 2 * StatRing::kArcStep) {
                EXPECT_LE(rect.width() * rect.height(), square.width() * square.height() / 4);
            }
        }
    }
}

TEST_F(SystemStatsWidgetTest, TheArcIsTheRoundCappedStrokeOfItsSpan)
{
    const auto stats = sampler();
    SystemStatsWidget widget(*stats, [] {});
    widget.resize(170, widget.sizeHint().height());
    widget.show();
    StatRing* cpu = widget.ring(StatRingKind::cpu);
    cpu->setProgress(0, false);
    // The baseline with the track and label but no arc; each progress strokes its arc on a fresh
    // copy.
    const QImage empty = cpu->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Against the painter's own arc stroke over the ring without an arc: the
    // two flatten the circle differently, which moves an edge pixel's
    // coverage by at most a quarter; a wrong cap, width, direction or fill
    // shows as a pixel of the arc's colour against the card's.
    for (const double progress : {0.03, 0.37, 0.81, 0.995, 1.0}) {
        SCOPED_TRACE(progress);
        cpu->setProgress(progress, false);
        const QImage shown = cpu->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage stroked = empty;
        {
            // The block ends the painter before the pixels are read.
            QPainter painter(&stroked);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(cpu->arcColor(), StatRing::kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
            // Qt counts angles in sixteenths of a degree from three o'clock, anticlockwise: 90 *
            // 16 starts at the top, and a negative span runs clockwise.
            painter.drawArc(cpu->circleRect(), 90 * 16, -StatRing::arcSpan(progress));
        }
        // The largest gap in one colour channel over the whole picture; the 64 allowed is a
        // quarter of the range.
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor a = shown.pixelColor(x, y);
                const QColor b = stroked.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        EXPECT_LE(worst, 64);
    }
}
