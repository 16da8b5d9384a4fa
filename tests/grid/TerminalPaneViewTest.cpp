/*
 * Drives a TerminalPaneView the way an app window would: the tests change the layout store, the
 * theme, the settings or the session manager, click or resize real widgets, and read the result
 * back from the pane's accessors. Sessions start without a shell process, so output is fed in by
 * hand and time-based behaviour such as the glow, size debounce and delayed discard moves when a
 * test advances the fixture's clock. The tests of the close question and of the terminal grid turn
 * spawning on and then wait in real time for a shell process. The accessibility snapshot and the
 * light mode flag are process-wide, so tests that change them rely on being put back.
 */
#include "grid/TerminalPaneView.h"

#include "common/TestSupport.h"
#include "grid/PaneActionButton.h"
#include "grid/PaneViewWindowFixture.h"
#include "input/TerminalInputWidget.h"
#include "model/AppStateFixture.h"
#include "model/LayoutStore.h"
#include "output/TerminalOutputView.h"
#include "output/PaneStatusStrip.h"
#include "output/TerminalStatsChip.h"
#include "output/ViewColors.h"
#include "platform/qt/AppearanceNotifier.h"
#include "theme/AppTheme.h"
#include "widgets/FigureLabel.h"
#include "model/QtColor.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/SerialQueue.h"
#include "platform/qt/AlertPresenter.h"
#include "sessions/PTYSessionManager.h"
#include "sessions/ShellOutputRecorder.h"
#include "widgets/SymbolIcon.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <map>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace vantile {
namespace {

using test::PaneViewWindow;

// Each test gets its own app state, with at least one pane whose id is kept in first. Tests open
// views on that state themselves, so one state can serve several views of the same or of different
// panes.
class TerminalPaneViewTest : public AppStateTest {
protected:
    void SetUp() override
    {
        // The accessibility snapshot is shared by the whole process. Clearing it here and again in
        // TearDown stops a test that turns on reduced motion from freezing the glow in the tests
        // that follow.
        AccessibilityEnvironment::shared().store({});
        state = launchWithoutShells();
        // Calling front() on an empty list would be undefined. A fatal failure in SetUp also makes
        // gtest skip the test body, so no test runs with a null pane id.
        ASSERT_FALSE(state->layouts().paneList().empty());
        first = state->layouts().paneList().front().id;
    }
    void TearDown() override
    {
        AccessibilityEnvironment::shared().store({});
        // Sessions are let go before the state itself goes away with the fixture. TearDown runs
        // after a failed or skipped test too, so shells started by a test are covered as well.
        state->sessionManager().releaseAll();
    }
    // A second pane (the store makes it active).
    QUuid addPane()
    {
        // The id is read from the back of the list, which relies on the store appending new panes.
        // As the new pane becomes active, tests that need it inactive must activate first again
        // afterwards.
        state->layouts().newTab();
        return state->layouts().paneList().back().id;
    }
    // Time passes on the fixture's clock, not on the wall clock. The default second is for tests
    // that just need pending work done; tests of a deadline pass an exact time, such as 349 ms and
    // then 2 ms.
    void settle(Clock::Duration time = 1s) { test::settle(m_clock, time); }

    std::shared_ptr<AppState> state;
    QUuid first;
};

// Sets the close action and leaves the other members empty, so clicks on anything else would fall
// back to the store's own operations.
TerminalPaneView::Callbacks closing(std::function<void()> onClose)
{
    TerminalPaneView::Callbacks callbacks;
    callbacks.onClose = std::move(onClose);
    return callbacks;
}

// Output as the shell would have sent it, through the session's read road.
void feed(const std::shared_ptr<PTYSession>& session, const std::string& bytes)
{
    // The work runs on the session's read queue and sync() blocks until it is done, so capturing
    // the arguments by reference is sound. On return the bytes are ingested, but the rendered
    // lines need a settle() before they can be counted.
    session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
}

// The point is in the widget's own coordinates, which is what QTest::mouseClick expects when it is
// given a widget.
QPoint centreOf(QWidget* widget)
{
    return widget->rect().center();
}

TEST_F(TerminalPaneViewTest, TheHeaderShowsTheTitleTheDotAndFourButtonsThatRunOnlyTheirOwnAction)
{
    state->layouts().setActivePaneID(first);
    const QUuid second = addPane();
    // The new pane became active when it was added. Making first active again leaves second
    // inactive, so the header click further down has a visible change to make.
    state->layouts().setActivePaneID(first);
    PaneViewWindow w(state, second);
    TerminalPaneView& pane = *w.pane;

    const PaneInfo info = *pane.pane();
    EXPECT_EQ(pane.titleLabel()->text(), QString::fromStdString(info.title));
    EXPECT_EQ(pane.titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(pane.session()->paneTitle, info.title) << "the title is set on every fetch";
    EXPECT_EQ(pane.runningDotColor(), toQColor(AppTheme::ansiRed)) << "a session without a running shell";

    struct Expected {
        const char* symbol;
        const char* help;
    };
    // The table is in button index order, left to right. The click table below uses the same
    // indices: 0 duplicates, 1 closes, 2 renames, 3 collapses.
    const std::vector<Expected> expected = {{"plus.square", "New terminal"},
                                            {"trash", "Close pane"},
                                            {"pencil", "Rename tab"},
                                            {"chevron.down", "Collapse"}};
    // Fatal on purpose: the loop and the later clicks index into buttons(), so a shorter list must
    // stop the test here.
    ASSERT_EQ(pane.buttons().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].symbol);
        EXPECT_EQ(pane.buttons()[i]->accessibleName(), expected[i].symbol);
        EXPECT_EQ(pane.buttons()[i]->help(), expected[i].help);
        EXPECT_TRUE(SymbolIcon::registeredNames().contains(expected[i].symbol));
        if (i > 0) {
            EXPECT_LT(pane.buttons()[i - 1]->geometry().x(), pane.buttons()[i]->geometry().x()) << "in order";
        }
    }

    std::vector<std::string> calls;
    // The name is captured by value because the returned closure outlives the call to record;
    // calls is captured by reference and so must outlive the callbacks, which are replaced further
    // down.
    const auto record = [&](const char* name) { return [&calls, name] { calls.push_back(name); }; };
    // The callbacks are filled by position in the order close, rename, duplicate, collapse, focus,
    // which is not the order of the buttons. Reordering the members of Callbacks would silently
    // swap the recorded names.
    pane.setCallbacks({record("close"), record("rename"), record("duplicate"), record("collapse"), record("focus")});
    const std::vector<std::pair<std::size_t, std::string>> clicks = {
        {0, "duplicate"}, {1, "close"}, {2, "rename"}, {3, "collapse"}};
    for (const auto& [index, name] : clicks) {
        // Emptying the list before each click makes the comparison exact: one call with the right
        // name, and no extra focus call from the header that the button sits on.
        calls.clear();
        QTest::mouseClick(pane.buttons()[index], Qt::LeftButton, {}, centreOf(pane.buttons()[index]));
        EXPECT_EQ(calls, std::vector<std::string>{name}) << "button " << index;
    }
    calls.clear();
    // Half way along and 5 pixels down, the press lands on the header itself and not on one of its
    // buttons.
    QTest::mouseClick(pane.header(), Qt::LeftButton, {}, QPoint(pane.header()->width() / 2, 5));
    EXPECT_EQ(calls, std::vector<std::string>{"focus"});

    // The default callbacks are the store's own operations.
    pane.setCallbacks({});
    QTest::mouseClick(pane.header(), Qt::LeftButton, {}, QPoint(pane.header()->width() / 2, 5));
    EXPECT_EQ(state->layouts().activePaneID(), second);
    QTest::mouseClick(pane.buttons()[3], Qt::LeftButton, {}, centreOf(pane.buttons()[3]));
    EXPECT_TRUE(pane.pane()->isCollapsed);
    EXPECT_EQ(pane.buttons()[3]->accessibleName(), "chevron.up");
    EXPECT_EQ(pane.buttons()[3]->help(), "Expand");
    // The pane is still collapsed from the previous click, so this also shows that the header's
    // buttons keep working without a body.
    QTest::mouseClick(pane.buttons()[2], Qt::LeftButton, {}, centreOf(pane.buttons()[2]));
    EXPECT_EQ(state->layouts().renameTargetPaneID(), second);
    EXPECT_TRUE(state->layouts().showRenameAlert());

    // A title is plain text, whatever it holds.
    state->layouts().renamePane(second, "<b>build</b> & run");
    EXPECT_EQ(pane.titleLabel()->text(), "<b>build</b> & run");
}

TEST_F(TerminalPaneViewTest, TheLockMarkFollowsTheOutputViewsScrollLock)
{
    PaneViewWindow w(state, first);
    TerminalPaneView& pane = *w.pane;
    ASSERT_NE(pane.outputView(), nullptr);
    auto session = pane.session();
    std::string text;
    // Two hundred lines are meant to overflow the view, so that scroll position 0 is far from the
    // bottom. With text that fits, top and bottom would be the same place and the lock could not
    // be told apart from following the output.
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    feed(session, text);
    settle();
    ASSERT_GT(session->lines().size(), 100u);
    EXPECT_FALSE(pane.lockMark()->isVisible());

    // Leaving the bottom is what sets the lock; nothing sets it directly. The view, the pane and
    // the mark are then checked in turn, with no event processing in between, so the change has to
    // travel synchronously.
    pane.outputView()->setScrollY(0);
    EXPECT_TRUE(pane.outputView()->isScrollLocked());
    EXPECT_TRUE(pane.isScrollLocked());
    EXPECT_TRUE(pane.lockMark()->isVisible());
    EXPECT_EQ(pane.lockMark()->accessibleName(), "lock.fill");

    pane.outputView()->scrollToBottom();
    EXPECT_FALSE(pane.isScrollLocked());
    EXPECT_FALSE(pane.lockMark()->isVisible());
}

TEST_F(TerminalPaneViewTest, ClosingAsksOnlyWhileTheShellRunsAndRemembersTheCheckbox)
{
    // The presenter is declared before the windows and so outlives them. It answers from a queue
    // of button names and keeps every request, which lets the steps below count the questions
    // asked.
    ScriptedAlertPresenter alerts;
    ScopedAlertPresenter scope(alerts);

    // A shell that is not running closes at once.
    {
        PaneViewWindow w(state, first);
        int closes = 0;
        w.pane->setCallbacks(closing([&] { ++closes; }));
        w.pane->handleClose();
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(alerts.requests().empty());
    }

    if (::access("/bin/sh", X_OK) != 0)
        GTEST_SKIP() << "no /bin/sh";
    // The session made without a shell has to go first. Otherwise the next window would find it
    // registered under the same pane id and show it, and the wait for a running shell would fail.
    state->sessionManager().releaseAll();
    state->sessionManager().setSpawnsShells(true);
    state->sessionManager().setDefaultShell("/bin/sh");
    PaneViewWindow w(state, first);
    auto session = w.pane->session();
    ASSERT_TRUE(test::waitUntil([&] { return session->isRunning(); }));
    int closes = 0;
    w.pane->setCallbacks(closing([&] { ++closes; }));

    struct Step {
        const char* what;
        QString button;
        bool tick;
        int closesAfter;
        bool storedAfter;
        std::size_t alertsAfter;
    };
    // The counts are running totals. Cancel leaves 0 closes after 1 alert, Close makes it 1 after
    // 2, Cancel with the box ticked leaves 1 after 3 but stores the key, and the last step closes
    // at once: 2 closes, still 3 alerts.
    const std::vector<Step> steps = {
        {"Cancel keeps the pane", "Cancel", false, 0, false, 1},
        {"Close closes", "Close", false, 1, false, 2},
        {"the box ticked with Cancel keeps the pane and stores the key", "Cancel", true, 1, true, 3},
        {"then no question", "", false, 2, true, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // An empty button name means that no question is expected, so no answer is queued.
        if (!step.button.isEmpty())
            alerts.queueButton(step.button, step.tick);
        w.pane->handleClose();
        EXPECT_EQ(closes, step.closesAfter);
        // The key may be absent until the box is ticked, and an absent key counts as false.
        EXPECT_EQ(defaults().boolValue("suppressPaneCloseAlert").value_or(false), step.storedAfter);
        EXPECT_EQ(alerts.requests().size(), step.alertsAfter);
    }
    const AlertRequest& asked = alerts.requests().front();
    EXPECT_EQ(asked.title, "Close this terminal pane?");
    EXPECT_EQ(asked.message, "Closing this pane will terminate the running shell session.");
    ASSERT_EQ(asked.buttons.size(), 2u);
    EXPECT_EQ(asked.buttons[0].text, "Close");
    EXPECT_EQ(asked.buttons[1].text, "Cancel");
    // Index 1 is Cancel for both the default and the cancel button, so neither Return nor Escape
    // ends a running shell by accident.
    EXPECT_EQ(AlertPresenter::defaultIndex(asked), 1);
    EXPECT_EQ(AlertPresenter::cancelIndex(asked), 1);
    EXPECT_EQ(asked.suppressionText, "Do not ask again for this session");
    EXPECT_EQ(asked.style, AlertRequest::Style::Warning);
}

TEST_F(TerminalPaneViewTest, OnlyTheActivePaneGlowsAndReduceMotionHoldsTheRingsSteady)
{
    const QUuid second = addPane();
    state->layouts().setActivePaneID(first);
    PaneViewWindow a(state, first);
    PaneViewWindow b(state, second);
    TerminalPaneView& active = *a.pane;
    TerminalPaneView& inactive = *b.pane;

    EXPECT_EQ(active.borderWidth(), 2);
    EXPECT_EQ(inactive.borderWidth(), 1);
    EXPECT_EQ(active.borderColor(), ViewColors::accent());
    EXPECT_EQ(inactive.borderColor(), toQColor(AppTheme::border()));

    EXPECT_TRUE(active.isGlowPulsing());
    EXPECT_FALSE(inactive.isGlowPulsing());
    // The rings swing in opposite directions between two states: 0.2 with 0.35, then 0.45 with
    // 0.15, and back again on the next step.
    const std::vector<std::pair<double, double>> steps = {{0.2, 0.35}, {0.45, 0.15}, {0.2, 0.35}, {0.45, 0.15}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(active.glowOpacity(), steps[i].first);
        EXPECT_DOUBLE_EQ(active.secondaryGlowOpacity(), steps[i].second);
        // Stopping one millisecond short and then adding it pins the change to the exact step:
        // still the old value at 1499 ms, the new one at 1500 ms, which the next round checks.
        m_clock.advance(TerminalPaneView::kGlowStep - 1ms);
        EXPECT_DOUBLE_EQ(active.glowOpacity(), steps[i].first) << "not before 1.5 s";
        m_clock.advance(1ms);
    }
    EXPECT_DOUBLE_EQ(inactive.glowOpacity(), 0.2);

    // Deactivation stops and resets the rings; the other pane takes over.
    state->layouts().setActivePaneID(second);
    EXPECT_FALSE(active.isGlowPulsing());
    EXPECT_DOUBLE_EQ(active.glowOpacity(), 0.2);
    EXPECT_DOUBLE_EQ(active.secondaryGlowOpacity(), 0.15);
    EXPECT_TRUE(inactive.isGlowPulsing());
    // The second ring tells the states apart even when nothing pulses: 0.35 is where an active
    // pane starts, 0.15 is where a deactivated one is left.
    EXPECT_DOUBLE_EQ(inactive.secondaryGlowOpacity(), 0.35);

    // Reduce motion: steady rings; a pane once deactivated keeps its cyan
    // ring at 0.15 when active again.
    AccessibilityEnvironment::Snapshot reduced;
    // The snapshot is stored before first is activated again, so the pane meets reduced motion at
    // the moment it would otherwise start its pulse.
    reduced.reduceMotion = true;
    AccessibilityEnvironment::shared().store(reduced);
    state->layouts().setActivePaneID(first);
    EXPECT_FALSE(active.isGlowPulsing());
    m_clock.advance(10s);
    EXPECT_DOUBLE_EQ(active.glowOpacity(), 0.2);
    EXPECT_DOUBLE_EQ(active.secondaryGlowOpacity(), 0.15);

    // Same pane, same settings as the older view. The second ring differs (0.35 against 0.15)
    // because this view has not been through a deactivation.
    PaneViewWindow fresh(state, first);
    EXPECT_FALSE(fresh.pane->isGlowPulsing());
    EXPECT_DOUBLE_EQ(fresh.pane->glowOpacity(), 0.2);
    EXPECT_DOUBLE_EQ(fresh.pane->secondaryGlowOpacity(), 0.35) << "active from its first appearance";
}

TEST_F(TerminalPaneViewTest, TheFramesMaskKeepsEveryPixelOfItsBorderAndGlow)
{
    // The frame is masked to the band its strokes cover (so that what lies
    // under it repaints alone): the pane must look as it does unmasked.
    const QUuid second = addPane();
    state->layouts().setActivePaneID(first);
    PaneViewWindow a(state, first);
    PaneViewWindow b(state, second);
    struct Case {
        const char* look;
        PaneViewWindow* window;
        bool collapsed;
    };
    const Case cases[] = {
        {"active, glowing", &a, false},
        {"inactive", &b, false},
        {"active, collapsed", &a, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        TerminalPaneView& pane = *c.window->pane;
        // The toggle is undone at the end of the round because window a and its pane are shared
        // between cases.
        if (c.collapsed)
            state->layouts().togglePaneCollapse(pane.paneID());
        settle();
        // The search stops at direct children, so a widget of the same name deeper in the pane
        // could not be picked up by mistake.
        auto* frame = pane.findChild<QWidget*>(QStringLiteral("paneFrame"), Qt::FindDirectChildrenOnly);
        ASSERT_NE(frame, nullptr);
        // A copy is taken because clearMask() below drops the frame's own mask, and the copy is
        // what restores it afterwards.
        const QRegion mask = frame->mask();
        EXPECT_FALSE(mask.isEmpty());
        EXPECT_FALSE(mask.contains(pane.cardRect().center())) << "the middle of the pane is left out";
        // Both grabs are made without advancing the clock, so the glow is at the same opacity in
        // each and a differing pixel can only come from the mask.
        const QImage masked = pane.grab().toImage();
        frame->clearMask();
        const QImage whole = pane.grab().toImage();
        frame->setMask(mask);
        ASSERT_EQ(masked.size(), whole.size());
        QStringList differing;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (masked.pixel(x, y) != whole.pixel(x, y))
                    differing << QStringLiteral("(%1,%2)").arg(x).arg(y);
        // The full count is reported, but at most the first twelve positions, which keeps a badly
        // wrong mask from flooding the log.
        EXPECT_TRUE(differing.isEmpty()) << differing.size() << " pixels differ: " << differing.mid(0, 12).join(' ').toStdString();
        if (c.collapsed)
            state->layouts().togglePaneCollapse(pane.paneID());
    }
}

TEST_F(TerminalPaneViewTest, TheGlowHoldsStillWhileTheProgramIsInTheBackground)
{
    state->layouts().setActivePaneID(first);
    PaneViewWindow window(state, first);
    TerminalPaneView& pane = *window.pane;
    // One step takes the pane off its starting opacities, so that the return to 0.2 below is a
    // real reset and not a value that never changed.
    m_clock.advance(TerminalPaneView::kGlowStep);
    ASSERT_DOUBLE_EQ(pane.glowOpacity(), 0.45);

    // In the background: the rings go back to their first opacities and stay.
    pane.setApplicationActive(false);
    EXPECT_FALSE(pane.isGlowPulsing());
    EXPECT_DOUBLE_EQ(pane.glowOpacity(), 0.2);
    // The pane is still the active one, so its second ring goes back to 0.35 and not to the 0.15
    // of a deactivated pane.
    EXPECT_DOUBLE_EQ(pane.secondaryGlowOpacity(), 0.35);
    m_clock.advance(TerminalPaneView::kGlowStep * 4);
    EXPECT_DOUBLE_EQ(pane.glowOpacity(), 0.2);

    // Back in front, the pulse goes on, a step 1.5 s later.
    pane.setApplicationActive(true);
    EXPECT_TRUE(pane.isGlowPulsing());
    // The pulse starts over from its first state with a whole step to wait, so one step brings it
    // to 0.45 and 0.15 again.
    m_clock.advance(TerminalPaneView::kGlowStep);
    EXPECT_DOUBLE_EQ(pane.glowOpacity(), 0.45);
    EXPECT_DOUBLE_EQ(pane.secondaryGlowOpacity(), 0.15);

    // An inactive pane stays still whatever the program's state.
    state->layouts().setActivePaneID(addPane());
    pane.setApplicationActive(false);
    // Coming to the front must start the pulse for an active pane alone. Without that condition,
    // every open pane would begin to glow when the program returns.
    pane.setApplicationActive(true);
    EXPECT_FALSE(pane.isGlowPulsing());
    EXPECT_DOUBLE_EQ(pane.secondaryGlowOpacity(), 0.15);
}

TEST_F(TerminalPaneViewTest, TheGlowSettlesAfterItsBreathsAndBreathesAgainWhenTheProgramReturns)
{
    state->layouts().setActivePaneID(first);
    PaneViewWindow window(state, first);
    TerminalPaneView& pane = *window.pane;
    // One step before the limit the pulse still runs; the next step ends it and leaves the rings
    // in their starting state.
    m_clock.advance(TerminalPaneView::kGlowStep * (TerminalPaneView::kGlowPulseSteps - 1));
    EXPECT_TRUE(pane.isGlowPulsing());
    m_clock.advance(TerminalPaneView::kGlowStep);
    EXPECT_FALSE(pane.isGlowPulsing()) << "a pane at rest keeps no timer";
    EXPECT_DOUBLE_EQ(pane.glowOpacity(), 0.2);
    EXPECT_DOUBLE_EQ(pane.secondaryGlowOpacity(), 0.35);
    m_clock.advance(TerminalPaneView::kGlowStep * 10);
    EXPECT_DOUBLE_EQ(pane.glowOpacity(), 0.2);

    // Leaving and returning grants a full new run. The first step shows 0.45, and the remaining
    // kGlowPulseSteps - 1 steps use up the run, so the count starts again from zero.
    pane.setApplicationActive(false);
    pane.setApplicationActive(true);
    EXPECT_TRUE(pane.isGlowPulsing());
    m_clock.advance(TerminalPaneView::kGlowStep);
    EXPECT_DOUBLE_EQ(pane.glowOpacity(), 0.45);
    m_clock.advance(TerminalPaneView::kGlowStep * (TerminalPaneView::kGlowPulseSteps - 1));
    EXPECT_FALSE(pane.isGlowPulsing());
    EXPECT_DOUBLE_EQ(pane.glowOpacity(), 0.2);
}

TEST_F(TerminalPaneViewTest, ACollapsedPaneIsItsHeaderAndReportsNoSizesUntilExpanded)
{
    PaneViewWindow w(state, first);
    TerminalPaneView& pane = *w.pane;
    settle();
    ASSERT_NE(pane.outputView(), nullptr);
    const auto sent = pane.sizeSync().lastSentSize();
    // Without a value here, the later comparisons of sent with the last size could pass by
    // comparing two empty optionals.
    ASSERT_TRUE(sent.has_value());

    state->layouts().togglePaneCollapse(first);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.outputView(), nullptr);
    EXPECT_EQ(pane.body(), nullptr);
    // The widget keeps its full area while the card shrinks to the header. The alignment then
    // decides where in that area the card sits: at the top first, at the bottom after the call
    // below.
    EXPECT_EQ(pane.cardRect().height(), pane.header()->height());
    EXPECT_EQ(pane.cardRect().top(), 0);
    pane.setCollapseAlignment(Qt::AlignBottom);
    EXPECT_EQ(pane.cardRect().bottom(), pane.rect().bottom());

    // The window changes size while no output view exists to measure it. The new grid must stay
    // unsent until the pane is expanded, where the last size is expected to differ from sent.
    w.window.resize(900, 700);
    settle();
    EXPECT_EQ(pane.sizeSync().lastSentSize(), sent) << "no output view, no size";
    EXPECT_TRUE(pane.session()->isDisplayed()) << "a collapsed pane still shows its session";

    state->layouts().togglePaneCollapse(first);
    QCoreApplication::processEvents();
    ASSERT_NE(pane.outputView(), nullptr);
    settle();
    EXPECT_NE(pane.sizeSync().lastSentSize(), sent) << "expanded: the new area reaches the shell";
    EXPECT_EQ(pane.outputView()->session(), pane.session());
}

TEST_F(TerminalPaneViewTest, APaneWaitingForItsLayoutHasNoSessionAndAnEmptyBody)
{
    // The list is a copy, so the edit takes effect only when the whole list is handed back through
    // setPanes().
    auto panes = state->layouts().paneList();
    panes.front().needsLayoutPicker = true;
    state->layouts().setPanes(panes);
    PaneViewWindow w(state, first);
    settle();
    EXPECT_EQ(w.pane->session(), nullptr);
    // Showing the pane must not create a session as a side effect while the layout is still to be
    // chosen.
    EXPECT_EQ(state->sessionManager().registeredSession(first), nullptr);
    // Unlike a collapsed pane, which has no body at all, a waiting pane keeps an empty one.
    EXPECT_NE(w.pane->body(), nullptr);
    EXPECT_EQ(w.pane->outputView(), nullptr);
    EXPECT_EQ(w.pane->runningDotColor(), toQColor(AppTheme::ansiRed));

    panes.front().needsLayoutPicker = false;
    state->layouts().setPanes(panes);
    // No events are processed after setPanes(), so the session and the output view have to be
    // there as soon as the store has changed.
    ASSERT_NE(w.pane->outputView(), nullptr);
    EXPECT_NE(state->sessionManager().registeredSession(first), nullptr);
    EXPECT_TRUE(w.pane->session()->isDisplayed());
}

// The size stored for the layout on screen never reaches a shown pane's
// shell: the pane gives it back the grid it shows. The stored size is what
// a session created afterwards starts with, until its pane measures it.
TEST_F(TerminalPaneViewTest, TheLayoutsStoredSizeLeavesAShownPanesShellAtItsGrid)
{
    PaneViewWindow w(state, first);
    TerminalPaneView& pane = *w.pane;
    settle();
    const auto grid = pane.sizeSync().lastSentSize();
    ASSERT_TRUE(grid);
    const LayoutType current = state->layouts().currentLayout();
    // One column more than the grid catches a near miss, and 200 a size far from it. Both must
    // reach the manager's defaults and leave the session at the pane's grid.
    for (const int cols : {grid->cols + 1, 200}) {
        SCOPED_TRACE(cols);
        state->terminalSizes().setTerminalDimensions(cols, 40, current);
        settle();
        EXPECT_EQ(pane.session()->lastAppliedCols(), grid->cols);
        EXPECT_EQ(pane.session()->lastAppliedRows(), grid->rows);
        EXPECT_EQ(state->sessionManager().defaultCols(), cols);
        EXPECT_EQ(state->sessionManager().defaultRows(), 40);
    }
    state->terminalSizes().resetTerminalDimensions(current);
    settle();
    EXPECT_EQ(pane.session()->lastAppliedCols(), grid->cols);
    EXPECT_EQ(state->sessionManager().defaultCols(), TerminalSizeStore::kDefaultTerminalCols);
}

TEST_F(TerminalPaneViewTest, ANewSessionObjectIsShownAndGetsThePanesGrid)
{
    PaneViewWindow w(state, first);
    TerminalPaneView& pane = *w.pane;
    settle();
    const auto old = pane.session();
    const auto grid = pane.sizeSync().lastSentSize();
    ASSERT_TRUE(grid);
    ASSERT_EQ(old->lastAppliedCols(), grid->cols);

    struct Case {
        const char* what;
        std::function<void()> restart;
    };
    // A restart replaces the session object itself, whoever asks for it. The cases run one after
    // another on the same pane, so each also starts from the session the previous one made.
    const std::vector<Case> cases = {
        {"from the pane", [&] { pane.restartShell(); }},
        {"from elsewhere", [&] { state->sessionManager().restartSession(first); }},
        {"from the context menu", [&] { pane.inputBridge().contextMenuActions.restartShell(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Holding the old session keeps its memory in use, so the new object cannot get the same
        // address and the inequality below is meaningful.
        const auto before = pane.session();
        c.restart();
        QCoreApplication::processEvents();
        const auto now = pane.session();
        ASSERT_NE(now, before);
        ASSERT_NE(pane.outputView(), nullptr);
        EXPECT_EQ(pane.outputView()->session(), now);
        EXPECT_TRUE(now->isDisplayed());
        // Exactly one display is expected: a count of 2 would mean that the pane registered twice,
        // and the session would still count as shown after the pane is gone.
        EXPECT_EQ(now->displayCount(), 1);
        // The pane's grid has not changed, so a sync that skips repeated sizes would send nothing
        // and leave the new session at its starting size.
        EXPECT_EQ(now->lastAppliedCols(), grid->cols) << "the size is forced through";
        EXPECT_EQ(now->lastAppliedRows(), grid->rows);
        const std::string hello = "hello\r\n";
        feed(now, hello);
        settle(100ms);
        EXPECT_EQ(now->lines().size(), 1u) << "the new session renders";
    }
}

TEST_F(TerminalPaneViewTest, TwoViewsOfOnePaneKeepItsSessionShownUntilBothAreGone)
{
    // The windows are held by pointer so that each can be destroyed at a chosen moment, in the
    // order they were made.
    auto a = std::make_unique<PaneViewWindow>(state, first);
    auto session = a->pane->session();
    auto b = std::make_unique<PaneViewWindow>(state, first); // a grid rebuild: the new view first
    a.reset();
    EXPECT_TRUE(session->isDisplayed());
    const std::string text = "one\r\ntwo\r\n";
    feed(session, text);
    settle(100ms);
    EXPECT_EQ(session->lines().size(), 2u) << "output still renders";
    b.reset();
    EXPECT_FALSE(session->isDisplayed());
    // 349 ms after the last view is gone the lines are still there; 2 ms later, at 351 ms, they
    // are not. The raw lines survive, so the discard costs the rendered form and not the output.
    settle(349ms);
    EXPECT_EQ(session->lines().size(), 2u);
    settle(2ms);
    EXPECT_TRUE(session->lines().empty()) << "the rendered lines go after the deferred-discard delay";
    EXPECT_EQ(session->rawLines().size(), 2u);
}

TEST_F(TerminalPaneViewTest, WhatThePaneHandsItsOutputView)
{
    PaneViewWindow w(state, first);
    TerminalPaneView& pane = *w.pane;
    settle();
    TerminalOutputView* output = pane.outputView();
    ASSERT_NE(output, nullptr);

    // A torn-down selection raises the pane's epoch, which the view adds in.
    const std::int64_t before = output->epoch();
    pane.inputBridge().onSelectionTornDown();
    EXPECT_EQ(pane.outputRenderEpoch(), before + 1);
    EXPECT_EQ(output->epoch(), before + 1);

    // The composition text travels from the input view to the output view.
    QInputMethodEvent compose(QStringLiteral("にほ"), {});
    QCoreApplication::sendEvent(output->inputView(), &compose);
    EXPECT_EQ(pane.imeMarkedText(), QStringLiteral("にほ"));
    EXPECT_TRUE(output->composition().compositionOverlay);

    // The geometry box is the pane's, sized by the pane, not the view.
    EXPECT_EQ(output->geometryBox(), pane.geometryBox());
    EXPECT_EQ(pane.geometryBox()->geometry.cols, pane.sizeSync().lastSentSize()->cols);
    EXPECT_EQ(pane.geometryBox()->geometry.contentInset, 10);

    // Keyboard focus follows the active pane; navigation goes to the store.
    const TerminalInputView bridge = pane.inputBridge();
    EXPECT_EQ(bridge.isFocused, pane.isActive());
    EXPECT_EQ(bridge.paneID, first);
    EXPECT_EQ(bridge.session, pane.session());
    EXPECT_FALSE(bridge.contextMenuActions.isShellRunning());
    EXPECT_EQ(bridge.defaults, &defaults());
}

TEST_F(TerminalPaneViewTest, AStripsNewFigureRepaintsTheStripAloneAndLooksAsItDidOverThePane)
{
    PaneViewWindow w(state, first);
    TerminalPaneView& pane = *w.pane;
    settle();
    TerminalOutputView* output = pane.outputView();
    ASSERT_NE(output, nullptr);
    PaneStatusStrip* strip = output->statusStrip();
    ASSERT_NE(strip, nullptr);
    auto* figure = strip->statsChip()->cpuGroup()->findChild<FigureLabel*>();
    ASSERT_NE(figure, nullptr);
    // The mode is a static of the theme and would leak into later tests, so the value found here
    // is put back at the end, together with a notification.
    const bool wasLight = AppTheme::isLightMode();

    // What the window shows of the strip (its rounded ends left out: the
    // body's mask cuts them).
    const auto stripPixels = [&] {
        // The strip is cut out of a grab of the whole window, because a grab of the strip alone
        // would not show what lies beneath it. The corner radius comes off the left and right
        // ends.
        const QRect area = QRect(strip->mapTo(&w.window, QPoint()), strip->size())
                               .adjusted(int(TerminalPaneView::kCornerRadius), 0, -int(TerminalPaneView::kCornerRadius), 0);
        return w.window.grab().toImage().copy(area);
    };
    struct Case {
        const char* look;
        bool light;
        double terminalOpacity;
        bool opaque;
    };
    // The strip is opaque exactly when the terminal's opacity is 1.0. The last case repeats the
    // first to show that a strip that was see-through becomes opaque again.
    const Case cases[] = {
        {"dark", false, 1.0, true},
        {"light", true, 1.0, true},
        {"dark, the terminal translucent", false, 0.6, false},
        {"light, the terminal translucent", true, 0.6, false},
        {"dark again", false, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        AppTheme::setLightMode(c.light);
        // Setting the mode changes the theme's colours; the notification is what tells the widgets
        // to take them up.
        AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
        state->terminalSettings().setTerminalOpacity(c.terminalOpacity);
        QCoreApplication::processEvents();
        // With this attribute Qt takes the widget to fill its whole area and does not paint what
        // lies beneath it, so it may be set only while the backdrop is opaque.
        EXPECT_EQ(strip->testAttribute(Qt::WA_OpaquePaintEvent), c.opaque);
        if (c.opaque) {
            EXPECT_EQ(strip->backdrop(), toQColor(AppTheme::terminalBackground())) << "the pane's own colour";
        }

        // The same pixels as the see-through strip over the pane.
        const QImage shown = stripPixels();
        // An invalid colour removes the backdrop, so the pane shows through. The backdrop is put
        // back before the repaints are counted, since it decides which widgets repaint.
        strip->setBackdrop(QColor());
        const QImage seeThrough = stripPixels();
        strip->setBackdrop(c.opaque ? toQColor(AppTheme::terminalBackground()) : QColor());
        EXPECT_EQ(shown, seeThrough);

        // A new figure repaints the strip and what lies on it; only a
        // see-through strip repaints the pane and the output beneath it.
        std::map<QObject*, int> paints;
        struct Painted : QObject {
            std::map<QObject*, int>* paints = nullptr;
            // Events other than paints add 0, so the map also gets entries for widgets that were
            // touched but not painted. Returning false lets each event go on to its widget.
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                (*paints)[watched] += event->type() == QEvent::Paint;
                return false;
            }
        } painted;
        painted.paints = &paints;
        // Counts each widget's paints while the figure changes.
        const auto changeFigure = [&] {
            // The counts start from nothing for each change. The filters are removed again before
            // the lambda returns, because painted lives for one round of the loop only.
            paints.clear();
            for (QWidget* widget : w.window.findChildren<QWidget*>())
                widget->installEventFilter(&painted);
            // The figure alternates between two texts, so each call is a real change. A round
            // calls this twice, first setting 97% and then 98%, two texts of the same length.
            figure->setFigure(figure->text() == QStringLiteral("97%") ? QStringLiteral("98%")
                                                                       : QStringLiteral("97%"));
            QCoreApplication::processEvents();
            for (QWidget* widget : w.window.findChildren<QWidget*>())
                widget->removeEventFilter(&painted);
        };
        changeFigure();
        EXPECT_EQ(paints[figure], 1);
        // The three widgets beneath the strip must repaint exactly when the strip is see-through;
        // a repaint under an opaque one would be wasted work.
        for (QObject* beneath : {static_cast<QObject*>(output), static_cast<QObject*>(output->parentWidget()),
                                 static_cast<QObject*>(&pane)})
            EXPECT_EQ(paints[beneath] > 0, !c.opaque) << beneath->metaObject()->className();
        EXPECT_EQ(paints[output->viewport()], 0) << "the rows lie above the strips";

        // A figure of the same size on an opaque strip repaints itself and
        // nothing else, not even the pane's frame that lies over all of it.
        changeFigure();
        EXPECT_EQ(paints[figure], 1);
        if (c.opaque) {
            // The map holds the widgets that received some event. Apart from the figure, with its
            // single paint, each must still be at 0.
            for (const auto& [widget, count] : paints)
                EXPECT_EQ(count, widget == figure ? 1 : 0) << widget->metaObject()->className();
        }
    }
    AppTheme::setLightMode(wasLight);
    AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
}

TEST_F(TerminalPaneViewTest, PaneShortcutsExistOnlyOnTheActivePane)
{
    const QUuid second = addPane();
    state->layouts().setActivePaneID(first);
    PaneViewWindow a(state, first);
    PaneViewWindow b(state, second);
    int runsA = 0;
    int runsB = 0;
    // Both panes are given the same key on purpose. Qt treats a key bound to two enabled actions
    // in one window as ambiguous and triggers neither, so only the active pane may hold its
    // actions.
    a.pane->setPaneShortcuts({{"Clear", QKeySequence(Qt::CTRL | Qt::Key_K), [&] { ++runsA; }}});
    b.pane->setPaneShortcuts({{"Clear", QKeySequence(Qt::CTRL | Qt::Key_K), [&] { ++runsB; }}});
    ASSERT_EQ(a.pane->activeShortcutActions().size(), 1u);
    EXPECT_TRUE(b.pane->activeShortcutActions().empty());
    EXPECT_EQ(a.pane->activeShortcutActions().front()->shortcutContext(), Qt::WindowShortcut);
    // An action's shortcut works through the widget it was added to, so being listed by the pane
    // is not enough; the widget must own it as well.
    EXPECT_TRUE(a.pane->actions().contains(a.pane->activeShortcutActions().front()));

    state->layouts().setActivePaneID(second);
    EXPECT_TRUE(a.pane->activeShortcutActions().empty());
    EXPECT_TRUE(a.pane->actions().isEmpty());
    ASSERT_EQ(b.pane->activeShortcutActions().size(), 1u);
    b.pane->activeShortcutActions().front()->trigger();
    EXPECT_EQ(runsB, 1);
    EXPECT_EQ(runsA, 0);
}

TEST_F(TerminalPaneViewTest, AClickOnAnInactivePanesTerminalMakesItActive)
{
    const QUuid second = addPane();
    state->layouts().setActivePaneID(first);
    // Both panes share one window here, unlike in the other tests, so that a single click can move
    // the focus from one to the other. The panes are children of the window and go with it.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* left = new TerminalPaneView(state, first, &window);
    auto* right = new TerminalPaneView(state, second, &window);
    row->addWidget(left);
    row->addWidget(right);
    window.resize(900, 400);
    window.show();
    // The click below is sent to the native window handle, which needs a window that is really on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_NE(right->outputView(), nullptr);

    // Through the window, as the platform delivers it: the input view's own
    // focus request ends in the store, which changes both panes at once.
    const QPoint inRight = right->outputView()->mapTo(&window, right->outputView()->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inRight);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->layouts().activePaneID(), second);
    EXPECT_TRUE(right->isTerminalFocused());
    EXPECT_FALSE(left->isTerminalFocused());
    EXPECT_TRUE(right->isGlowPulsing());
    EXPECT_FALSE(left->isGlowPulsing());
}

// real shells

using test::ShellOutputRecorder;

TEST_F(TerminalPaneViewTest, ARealShellSeesThePanesGridAlsoAfterARestart)
{
    if (::access("/bin/bash", X_OK) != 0)
        GTEST_SKIP() << "no bash";
    const test::ScopedHome home;

    // Sessions are made at the layout's stored size, 100 by 30 here.
    state->terminalSizes().setTerminalDimensions(100, 30, state->layouts().currentLayout());
    state->sessionManager().setSpawnsShells(true);
    state->sessionManager().setDefaultShell("/bin/bash");
    PaneViewWindow w(state, first, QSize(700, 450));
    TerminalPaneView& pane = *w.pane;
    auto session = pane.session();
    ASSERT_TRUE(test::waitUntil([&] { return session->isRunning(); }));
    EXPECT_EQ(pane.runningDotColor(), ViewColors::accent());

    // Asks the shell itself for its size and compares it with the last grid the pane sent. It
    // settles nothing, so callers that expect a debounced resize must advance the clock first.
    const auto checkStty = [&](const std::shared_ptr<PTYSession>& s) {
        const auto grid = pane.sizeSync().lastSentSize();
        ASSERT_TRUE(grid);
        EXPECT_EQ(pane.geometryBox()->geometry.cols, grid->cols);
        // The recorder is set up before the command is written, so a quick answer cannot be
        // missed.
        ShellOutputRecorder output(s);
        s->writeInput("stty size\n", true);
        // stty prints rows before columns, the reverse of GridSize: a grid of 100 columns and 30
        // rows reads "30 100". The terminal turns the newline into "\r\n".
        const std::string expected = std::to_string(grid->rows) + " " + std::to_string(grid->cols) + "\r\n";
        EXPECT_TRUE(output.waitFor(expected)) << expected << " in " << output.text();
    };
    settle(TerminalSizeSync::kDebounce);
    // If the pane happened to measure 100 by 30, the shell would report the right size without
    // ever being resized, and the check below would prove nothing.
    ASSERT_NE(pane.sizeSync().lastSentSize(), (TerminalSizeSync::GridSize{100, 30}));
    checkStty(session);

    w.window.resize(520, 380);
    QCoreApplication::processEvents();
    settle(TerminalSizeSync::kDebounce);
    checkStty(session);

    // A new size for the shown layout reaches every session, and the pane
    // on screen answers with its own grid at once.
    state->terminalSizes().setTerminalDimensions(120, 40, state->layouts().currentLayout());
    EXPECT_NE(pane.sizeSync().lastSentSize(), (TerminalSizeSync::GridSize{120, 40}));
    checkStty(session);

    // A larger font fits fewer cells: the shell hears the new grid at once.
    const auto before = pane.sizeSync().lastSentSize();
    // No debounce is waited out after this, so the new grid must have been sent by the time the
    // setter returns. Both optionals are checked before they are read.
    state->terminalSettings().setTerminalFontSize(22);
    ASSERT_TRUE(before && pane.sizeSync().lastSentSize());
    EXPECT_LT(pane.sizeSync().lastSentSize()->cols, before->cols);
    checkStty(session);

    // The shell ends; the dot turns red; a restart gets the pane's grid.
    session->writeInput("exit\n", true);
    ASSERT_TRUE(test::waitUntil([&] { return !session->isRunning(); }));
    // The session may report its end before the pane has handled it, so pending events are run
    // before the dot is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.runningDotColor(), toQColor(AppTheme::ansiRed));
    pane.restartShell();
    auto fresh = pane.session();
    // The old session is still held by the local pointer, so a different pointer here really means
    // a new object.
    ASSERT_NE(fresh, session);
    ASSERT_TRUE(test::waitUntil([&] { return fresh->isRunning(); }));
    EXPECT_EQ(pane.runningDotColor(), ViewColors::accent());
    checkStty(fresh);
}

} // namespace
} // namespace vantile
