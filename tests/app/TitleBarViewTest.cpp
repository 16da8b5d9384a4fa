/*
 * Puts a title bar into a shown window, drives it with mouse and hover events, and checks that its
 * controls follow the application state and write their changes back to it. The fixture builds
 * state, window and bar anew for each test, which then either sets the state and reads the
 * controls or clicks a control and reads the state. Pressed looks, the folding slider and the drag
 * hold run on a clock that the tests advance by hand, so their delays can be checked to the
 * millisecond. The system move hook and the accessibility snapshot are shared beyond one test and
 * are put back at the end.
 */
#include "app/TitleBarView.h"

#include "app/TitleBarControls.h"
#include "model/AppStateFixture.h"
#include "platform/qt/AppearanceNotifier.h"
#include "widgets/VisualEffectView.h"

#include "platform/qt/PlainText.h"
#include <QApplication>
#include <QLabel>
#include <QSlider>

#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

class TitleBarViewTest : public AppStateTest {
protected:
    void SetUp() override
    {
        m_state = launchWithoutShells();
        m_window.resize(1100, 200);
        auto* column = new QVBoxLayout(&m_window);
        column->setContentsMargins(0, 0, 0, 0);
        // The settings callback keeps this plain pointer, so the state has to outlive the bar; the
        // order of the members below sees to that.
        AppState* store = m_state.get();
        m_bar = new TitleBarView(
            store->sidebars(), store->appearance(), store->terminalSettings(),
            [store] { store->setShowSettings(true); }, &m_window);
        column->addWidget(m_bar);
        // The stretch takes the height left under the bar, which thus keeps its own 38 instead of
        // filling the 200 of the window.
        column->addStretch(1);
        m_window.show();
        // A failure here keeps the test body from running, so no test sends events to a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }
    void TearDown() override
    {
        // The hook set by the window move test captures that test's locals by reference, so it
        // must be gone before another test presses the bar.
        TitleBarView::setSystemMoveForTesting({});
        AppearanceNotifier::shared().storeAccessibility(m_accessibility);
    }

    // Sends the enter or leave event straight to the slider, so the result does not depend on
    // where the real pointer is.
    void hoverSlider(bool inside)
    {
        QSlider* slider = m_bar->transparencyControl()->slider();
        if (inside) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(slider, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(slider, &leave);
        }
    }
    // A widget counts as visible only while its parents are shown too, which is why SetUp shows
    // the window.
    bool sliderShown() const { return m_bar->transparencyControl()->slider()->isVisible(); }
    bool percentShown() const { return m_bar->transparencyControl()->percentageLabel()->isVisible(); }
    QString percentText() const { return m_bar->transparencyControl()->percentageLabel()->text(); }

    // Declared before the window and so destroyed after it: the bar, a child of the window, works
    // on parts of this state until it is deleted.
    std::shared_ptr<AppState> m_state;
    QWidget m_window;
    TitleBarView* m_bar = nullptr;
    // Taken while the fixture is constructed, before a test can change it, so TearDown restores
    // the values found at the start.
    AccessibilityEnvironment::Snapshot m_accessibility = AccessibilityEnvironment::shared().snapshot();
};

TEST_F(TitleBarViewTest, SidebarTogglesShowTheirSymbolLabelAndTooltipByTheFlagsAndFlipThem)
{
    struct Case {
        bool left, right;
        const char *leftSymbol, *leftLabel, *rightSymbol, *rightLabel;
    };
    const Case cases[] = {
        {true, true, "sidebar.left", "Hide left sidebar", "sidebar.right", "Hide right sidebar"},
        {false, true, "sidebar.leading", "Show left sidebar", "sidebar.right", "Hide right sidebar"},
        {true, false, "sidebar.left", "Hide left sidebar", "sidebar.trailing", "Show right sidebar"},
        {false, false, "sidebar.leading", "Show left sidebar", "sidebar.trailing", "Show right sidebar"},
    };
    for (const auto& c : cases) {
        m_state->sidebars().setShowLeftSidebar(c.left);
        m_state->sidebars().setShowRightSidebar(c.right);
        TitleBarIconButton* left = m_bar->leftSidebarToggle();
        TitleBarIconButton* right = m_bar->rightSidebarToggle();
        EXPECT_EQ(left->systemName(), QLatin1String(c.leftSymbol));
        EXPECT_EQ(left->toolTip(), plainToolTip(QLatin1String(c.leftLabel)));
        EXPECT_EQ(left->accessibleName(), QLatin1String(c.leftLabel));
        EXPECT_EQ(right->systemName(), QLatin1String(c.rightSymbol));
        EXPECT_EQ(right->toolTip(), plainToolTip(QLatin1String(c.rightLabel)));
        EXPECT_EQ(right->accessibleName(), QLatin1String(c.rightLabel));
    }
    // The table ends with both sidebars hidden, so the left one is shown again for the click to
    // hide.
    m_state->sidebars().setShowLeftSidebar(true);
    QTest::mouseClick(m_bar->leftSidebarToggle(), Qt::LeftButton);
    EXPECT_FALSE(m_state->sidebars().showLeftSidebar());
    EXPECT_EQ(m_bar->leftSidebarToggle()->systemName(), QStringLiteral("sidebar.leading"));
    EXPECT_EQ(m_bar->leftSidebarToggle()->toolTip(), plainToolTip(QStringLiteral("Show left sidebar")));
    // The click shows in the accent for a tenth of a second.
    EXPECT_TRUE(m_bar->leftSidebarToggle()->isPressedLook());
    m_clock.advance(100ms);
    EXPECT_FALSE(m_bar->leftSidebarToggle()->isPressedLook());

    // The last row left the right sidebar hidden: the click shows it.
    QTest::mouseClick(m_bar->rightSidebarToggle(), Qt::LeftButton);
    EXPECT_TRUE(m_state->sidebars().showRightSidebar());
    EXPECT_EQ(m_bar->rightSidebarToggle()->systemName(), QStringLiteral("sidebar.right"));
    // This click reaches the state only through the callback that SetUp handed to the bar.
    QTest::mouseClick(m_bar->settingsButton(), Qt::LeftButton);
    EXPECT_TRUE(m_state->showSettings());
    EXPECT_EQ(m_bar->settingsButton()->toolTip(), plainToolTip(QStringLiteral("Settings")));
    EXPECT_EQ(m_bar->fullScreenButton()->accessibleName(), QStringLiteral("Fullscreen"));
}

TEST_F(TitleBarViewTest, IconButtonsWithoutALabelAreNamedByTheirSymbol)
{
    // Declared before the button, whose callback counts into it by reference.
    int clicks = 0;
    TitleBarIconButton button(
        QStringLiteral("gearshape"), [&] { ++clicks; }, QString());
    EXPECT_EQ(button.accessibleName(), QStringLiteral("gearshape"));
    button.setLabel(QStringLiteral("Settings"));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Settings"));
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TitleBarViewTest, AccentButtonShowsThePresetAndTheNextOneAndCyclesOnAClick)
{
    m_state->appearance().setAccentPreset(ThemePreset::indigo);
    AccentThemeButton* button = m_bar->accentButton();
    EXPECT_EQ(button->iconName().toStdString(), std::string(iconName(ThemePreset::indigo)));
    // The swatch shows where a click will lead rather than the current preset: from indigo that is
    // green, and the click below lands there.
    const Color green = accent(ThemePreset::green);
    EXPECT_EQ(button->swatchColor(), QColor::fromRgbF(green.red, green.green, green.blue, green.alpha));
    EXPECT_EQ(button->toolTip(), plainToolTip(QStringLiteral("Theme: Indigo — Click to cycle")));

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(m_state->appearance().accentPreset(), ThemePreset::green);
    EXPECT_EQ(button->toolTip(), plainToolTip(QStringLiteral("Theme: Green — Click to cycle")));
    EXPECT_EQ(button->iconName().toStdString(), std::string(iconName(ThemePreset::green)));

    // The swatch always previews the next preset, the last wrapping round.
    for (std::size_t i = 0; i < kAllThemePresets.size(); ++i)
        EXPECT_EQ(AccentThemeButton::nextPreset(kAllThemePresets[i]),
                  kAllThemePresets[(i + 1) % kAllThemePresets.size()]);
}

TEST_F(TitleBarViewTest, TransparencyControlOpensAtThreeQuartersAndFoldsAFterFullOpacityUnlessHovered)
{
    TerminalTransparencySlider* control = m_bar->transparencyControl();
    auto* toggle = control->toggleButton();
    m_state->terminalSettings().setTerminalOpacity(1.0);
    // A change of opacity can start the control's 300 ms delays. A full second lets them run out,
    // so the checks start from the folded control.
    m_clock.advance(1s);
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("circle.fill"));
    EXPECT_EQ(toggle->toolTip(), plainToolTip(QStringLiteral("Click to reduce terminal opacity")));
    EXPECT_FALSE(sliderShown());
    EXPECT_FALSE(percentShown());

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(m_state->terminalSettings().terminalOpacity(), 0.75);
    EXPECT_EQ(percentText(), QStringLiteral("75%"));
    EXPECT_TRUE(sliderShown());
    EXPECT_TRUE(percentShown());
    EXPECT_EQ(control->toolTip(), plainToolTip(QStringLiteral("Terminal transparency: 75%")));
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("circle.lefthalf.filled"));
    EXPECT_EQ(toggle->toolTip(), plainToolTip(QStringLiteral("Click to reset to full opacity")));
    // More than three times the folding delay, so the slider is open because of the opacity and
    // not because a timer is still pending.
    m_clock.advance(1s);
    EXPECT_TRUE(sliderShown()) << "stays open while below full opacity";

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(m_state->terminalSettings().terminalOpacity(), 1.0);
    EXPECT_TRUE(sliderShown());
    // Pins the delay from both sides: still open after 299 ms, folded at 300 ms.
    m_clock.advance(299ms);
    EXPECT_TRUE(sliderShown());
    m_clock.advance(1ms);
    EXPECT_FALSE(sliderShown());
    EXPECT_FALSE(percentShown());

    // Once more, with the pointer over the slider when the time runs out.
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The first click opened the control at 75%; this one returns to full opacity and starts the
    // folding delay again.
    QTest::mouseClick(toggle, Qt::LeftButton);
    hoverSlider(true);
    m_clock.advance(1s);
    EXPECT_TRUE(sliderShown());
    EXPECT_EQ(percentText(), QStringLiteral("100%"));
    // The delay ran out while the slider was hovered, so leaving it folds the control at once,
    // without the clock moving on.
    hoverSlider(false);
    EXPECT_FALSE(sliderShown());
}

TEST_F(TitleBarViewTest, DraggingHoldFallsBackAfterEachChangeWithoutLaterChangesCancellingIt)
{
    TerminalTransparencySlider* control = m_bar->transparencyControl();
    // The hold comes from the change of the stored opacity alone; no pointer touches the slider in
    // this test.
    m_state->terminalSettings().setTerminalOpacity(0.5);
    EXPECT_TRUE(control->isDragging());
    m_clock.advance(200ms);
    m_state->terminalSettings().setTerminalOpacity(0.55);
    // The clock now stands 300 ms after the first change but only 100 ms after the second. The
    // hold ends all the same, as the first change's reset is not put off by the second.
    m_clock.advance(100ms);
    EXPECT_FALSE(control->isDragging()) << "the first change's reset still runs";
    m_state->terminalSettings().setTerminalOpacity(0.6);
    EXPECT_TRUE(control->isDragging());
    // This brings the clock to 600 ms after the first change, when the resets of the changes at
    // 200 and 300 ms are both due.
    m_clock.advance(300ms);
    EXPECT_FALSE(control->isDragging());
}

TEST_F(TitleBarViewTest, SliderStoresWholeStepsOverTwentyAndThePercentageIsTruncated)
{
    TerminalTransparencySlider* control = m_bar->transparencyControl();
    QSlider* slider = control->slider();
    // Starting at 0.5, which is step 10, makes the first step below a real move: a QSlider reports
    // no change when it is set to the value it already has.
    m_state->terminalSettings().setTerminalOpacity(0.5);
    EXPECT_EQ(slider->minimum(), 4);
    EXPECT_EQ(slider->maximum(), 20);
    for (int step = 4; step <= 20; ++step) {
        // Keyboard steps of the slider itself, as a user would move it.
        slider->setValue(step);
        // Compared exactly, not within a tolerance: step 11 has to store the very double that 11 /
        // 20.0 gives, with no rounding error gathered from step to step.
        EXPECT_EQ(m_state->terminalSettings().terminalOpacity(), double(step) / 20.0) << step;
        if (step < 20) {
            EXPECT_EQ(percentText(), QString::number(step * 5) + QLatin1Char('%')) << step;
        }
    }
    struct Case {
        double opacity;
        long long percent;
    };
    // Nominally 0.45, but the sum of these doubles ends just below it, so cutting off the fraction
    // gives 44 where rounding would give 45.
    const double accumulated = 0.2 + 0.05 + 0.05 + 0.05 + 0.05 + 0.05;
    // Values out of range are clamped, 7.5 to 100 and -1.0 to 0. NaN counts as full opacity; it
    // needs a case of its own because C++ leaves its conversion to an integer undefined.
    const Case cases[] = {
        {0.999, 99}, {0.75, 75}, {accumulated, 44},
        {0.2, 20},   {1.0, 100}, {std::numeric_limits<double>::quiet_NaN(), 100},
        {7.5, 100},  {-1.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalTransparencySlider::percentage(c.opacity), c.percent) << c.opacity;
    // 0.999 counts as full and shows 99 while revealed.
    m_state->terminalSettings().setTerminalOpacity(0.999);
    // The symbol treats 0.999 as full while the text cuts 99.9 down to 99, so the two differ here
    // on purpose.
    EXPECT_EQ(control->toggleButton()->accessibleName(), QStringLiteral("circle.fill"));
    EXPECT_EQ(percentText(), QStringLiteral("99%"));
    EXPECT_EQ(control->toolTip(), plainToolTip(QStringLiteral("Terminal transparency: 99%")));
}

TEST_F(TitleBarViewTest, EmptyStripMovesTheWindowAndADoubleClickMaximisesAndRestores)
{
    int moves = 0;
    // Stands in for the window system's move, so a press can be counted without the window being
    // dragged.
    TitleBarView::setSystemMoveForTesting([&](QWindow* window) {
        EXPECT_EQ(window, m_window.windowHandle());
        ++moves;
        return true;
    });
    // Empty space left of the title, and the title itself, both drag.
    QTest::mousePress(m_bar, Qt::LeftButton, {}, QPoint(40, 19));
    QTest::mouseRelease(m_bar, Qt::LeftButton, {}, QPoint(40, 19));
    EXPECT_EQ(moves, 1);
    // A press on the title reaches the bar only if no child takes it there: either none is found
    // at that point, or the one found lets mouse events through.
    QWidget* under = m_bar->childAt(m_bar->titleLabel()->geometry().center());
    EXPECT_TRUE(under == nullptr || under->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A button takes its own press.
    QTest::mouseClick(m_bar->rightSidebarToggle(), Qt::LeftButton);
    EXPECT_EQ(moves, 1);

    EXPECT_FALSE(m_window.isMaximized());
    // A simulated double click contains ordinary presses too, so `moves` may rise from here on and
    // is not compared again.
    QTest::mouseDClick(m_bar, Qt::LeftButton, {}, QPoint(40, 19));
    EXPECT_TRUE(m_window.isMaximized());
    QTest::mouseDClick(m_bar, Qt::LeftButton, {}, QPoint(40, 19));
    EXPECT_FALSE(m_window.isMaximized());

    QTest::mouseClick(m_bar->fullScreenButton(), Qt::LeftButton);
    EXPECT_TRUE(m_window.isFullScreen());
    QTest::mouseClick(m_bar->fullScreenButton(), Qt::LeftButton);
    EXPECT_FALSE(m_window.isFullScreen());
}

TEST_F(TitleBarViewTest, StripBackgroundIsTheWindowColourUnderReduceTransparency)
{
    // Starts from the current snapshot and changes one flag, so the other accessibility settings
    // stay as they are.
    auto snapshot = AccessibilityEnvironment::shared().snapshot();
    snapshot.reduceTransparency = true;
    AppearanceNotifier::shared().storeAccessibility(snapshot);
    EXPECT_EQ(m_bar->backgroundColor(), windowBackgroundColor());
    snapshot.reduceTransparency = false;
    AppearanceNotifier::shared().storeAccessibility(snapshot);
    EXPECT_EQ(m_bar->backgroundColor(),
              VisualEffectView::tint(Material::Sidebar, AppearanceNotifier::shared().isLight()));
    EXPECT_EQ(m_bar->height(), 38);
}

} // namespace
