/*
 * Drives the input views with mouse, wheel and focus events sent to the window, and checks which
 * pane asks for focus, who ends up with the keyboard and what reaches the output below. The views
 * watch presses through shared event monitors, so each of them learns of a press anywhere in the
 * window and has to decide whether it is its own. Part of the work runs later on a manual clock,
 * so tests settle before they look at the result. Further tests cover registration, text
 * composition and the mapping of mouse points to cells.
 */
#include "input/PaneWindowFixture.h"

#include "input/TerminalCellMetrics.h"
#include "platform/qt/EventMonitors.h"
#include "sessions/PTYSession.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QWheelEvent>

using namespace vantile;
using namespace std::chrono_literals;

namespace vantile::test {
namespace {

using InputViewTest = PaneWindowTest;

// One notch of a classic wheel, delivered to the window as the platform does.
void wheelNotch(QWindow* window, QPoint position, int angle)
{
    // Angles are in eighths of a degree, so 120 is the usual notch of 15 degrees. The pixel delta
    // stays empty and there is no scroll phase, unlike on a trackpad.
    QWheelEvent event(position, window->mapToGlobal(position), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

TEST_F(InputViewTest, ClickInAPaneMakesItActiveAndGivesItsViewTheKeyboard)
{
    for (int target : {2, 0, 1}) {
        // Counts from the previous round would otherwise show up for panes that were not clicked
        // now.
        focusRequests = {};
        QTest::mouseClick(handle(), Qt::LeftButton, {}, paneCentre(target));
        settle();
        // Each view's handler sees the press once: only the clicked pane asks, and once.
        for (int i = 0; i < kPanes; ++i)
            EXPECT_EQ(focusRequests[i], i == target ? 1 : 0) << target << " " << i;
        EXPECT_EQ(TerminalFocusRouter::shared().activePaneID(), ids[target]);
        EXPECT_EQ(focusWidget(), view(target));
        EXPECT_TRUE(view(target)->hasFocus());
        for (int i = 0; i < kPanes; ++i)
            EXPECT_FALSE(view(i)->isSelecting());
    }
}

TEST_F(InputViewTest, AHiddenPaneTakesNoClick)
{
    field->setFocus();
    panes[2]->hide();
    // The point is still inside the hidden pane's rectangle, so the view has to take visibility
    // into account and not just its geometry.
    QTest::mouseClick(handle(), Qt::LeftButton, {}, paneCentre(2));
    settle(50ms);
    EXPECT_EQ(focusRequests[2], 0);
    EXPECT_EQ(focusWidget(), field);
    // Hiding keeps the registration: the pane is still focused on request.
    EXPECT_EQ(TerminalFocusRouter::shared().view(ids[2]), view(2));
}

TEST_F(InputViewTest, ClickOnTheTextFieldOverAPaneKeepsTheKeyboardThere)
{
    QTest::mouseClick(handle(), Qt::LeftButton, {}, paneCentre(0));
    settle();
    ASSERT_EQ(focusWidget(), view(0));

    // The field lies inside pane 1's rectangle. The press is therefore over that pane by position,
    // yet it must count as the field's.
    QTest::mouseClick(handle(), Qt::LeftButton, {}, field->geometry().center());
    settle(50ms);
    EXPECT_EQ(focusWidget(), field);
    EXPECT_EQ(focusRequests[1], 0);
    // The store moving the active pane does not take the field's keyboard either.
    mirrorActivePaneToFocusSink(ids[2]);
    settle(50ms);
    EXPECT_EQ(focusWidget(), field);

    // A read-only field is no editable text: the click focuses the pane.
    QTest::mouseClick(handle(), Qt::LeftButton, {}, paneCentre(1));
    settle();
    EXPECT_EQ(focusWidget(), view(1));
    field->setReadOnly(true);
    QTest::mouseClick(handle(), Qt::LeftButton, {}, field->geometry().center());
    settle(50ms);
    // One request came from the click in the pane's centre and one from the click on the read-only
    // field.
    EXPECT_EQ(focusRequests[1], 2);
    EXPECT_EQ(focusWidget(), view(1));
}

TEST_F(InputViewTest, PressOutsideEveryPaneMarksASelectionInEveryViewUntilItsRelease)
{
    // This point is 30 points below the panes. No view can claim the press, but a selection may
    // still start there, so every view holds back its focus changes until the release.
    QTest::mousePress(handle(), Qt::LeftButton, {}, outsidePanes());
    for (int i = 0; i < kPanes; ++i)
        EXPECT_TRUE(view(i)->isSelecting()) << i;
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, outsidePanes());
    // Lets delayed work run as well, so that a focus request arriving late would be counted.
    settle(50ms);
    for (int i = 0; i < kPanes; ++i) {
        EXPECT_FALSE(view(i)->isSelecting()) << i;
        EXPECT_EQ(focusRequests[i], 0) << i;
    }
}

TEST_F(InputViewTest, DragSelectsInTheOutputBelowAndTheSelectionStaysOnceTheKeyboardIsBack)
{
    view(0)->selectToCopyEnabled = false;
    // Puts the keyboard in another pane first, so that finding it in pane 0 afterwards is the
    // doing of the drag.
    QTest::mouseClick(handle(), Qt::LeftButton, {}, paneCentre(2));
    settle(50ms);
    const QPoint start = paneRect(0).topLeft() + QPoint(30, 40);
    const QPoint end = paneRect(0).topLeft() + QPoint(200, 120);
    QTest::mousePress(handle(), Qt::LeftButton, {}, start);
    QTest::mouseMove(handle(), start + QPoint(40, 10));
    QTest::mouseMove(handle(), end);
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, end);
    // The presses, drags and release reached the output, which selected.
    EXPECT_TRUE(panes[0]->hasSelection());
    EXPECT_TRUE(panes[0]->selectedText().contains(QStringLiteral("pane 0 line")));
    // Checked before any settling: the view has the keyboard as soon as the button is up.
    EXPECT_EQ(focusWidget(), view(0));

    // Stops 1 ms short of 50 ms and then reaches it, so the selection is checked on both sides of
    // that moment.
    settle(49ms);
    EXPECT_TRUE(panes[0]->hasSelection());
    settle(1ms);
    EXPECT_TRUE(panes[0]->hasSelection());
    EXPECT_EQ(focusWidget(), view(0));
}

TEST_F(InputViewTest, ReclaimWaitsForASelectionInProgress)
{
    int tornDown = 0;
    view(0)->onSelectionTornDown = [&] { ++tornDown; };
    QTest::mouseClick(handle(), Qt::LeftButton, {}, paneCentre(0));
    settle(50ms);
    // The click above may have reported a torn down selection itself, so counting starts here.
    tornDown = 0;
    field->setFocus();

    view(0)->reclaimKeyboardFocus();
    // The clock has not moved since the reclaim was asked for, so the selection is already in
    // progress while the 50 ms pass.
    QTest::mousePress(handle(), Qt::LeftButton, {}, outsidePanes());
    settle(50ms);
    EXPECT_EQ(tornDown, 0);
    EXPECT_EQ(focusWidget(), field);
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, outsidePanes());

    // An editable field would keep the keyboard from any reclaim, so it is made read-only before
    // the second attempt.
    field->setReadOnly(true);
    view(0)->reclaimKeyboardFocus();
    settle(50ms);
    EXPECT_EQ(tornDown, 0); // a reclaim never drops the selection
    EXPECT_EQ(focusWidget(), view(0));
}

TEST_F(InputViewTest, ControlClickAndRightPressInAPaneFocusItAndGoNoFurther)
{
    // A left press with Control held is handled like a right press: it focuses the pane but starts
    // no selection.
    for (auto [button, modifiers] : {std::pair{Qt::LeftButton, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                     std::pair{Qt::RightButton, Qt::KeyboardModifiers()}}) {
        panes[1]->clearSelection();
        QTextCursor cursor = panes[1]->textView()->textCursor();
        // The cursor position serves as a probe, since a plain left press that reached the text
        // view would move it.
        const int before = cursor.position();
        focusRequests = {};
        QTest::mousePress(handle(), button, modifiers, paneCentre(1));
        QTest::mouseRelease(handle(), button, modifiers, paneCentre(1));
        settle(50ms);
        EXPECT_EQ(focusRequests[1], 1);
        EXPECT_EQ(focusWidget(), view(1));
        EXPECT_FALSE(view(1)->isSelecting());
        // The output never saw the press: its cursor did not move there.
        EXPECT_EQ(panes[1]->textView()->textCursor().position(), before);
    }
}

TEST_F(InputViewTest, WheelOverAPaneScrollsItsOutputOnly)
{
    // The monitor swallows the wheel and hands it on itself, once.
    EventCounter wheels(panes[1]->textView()->viewport(), QEvent::Wheel);
    QScrollBar* scrolled = panes[1]->textView()->verticalScrollBar();
    QScrollBar* other = panes[0]->textView()->verticalScrollBar();
    // Starts at the lower end, because a positive angle scrolls up and needs room to do so. The
    // name top below stands for this starting value.
    scrolled->setValue(scrolled->maximum());
    other->setValue(other->maximum());
    const int top = scrolled->value();
    wheelNotch(handle(), paneCentre(1), 120);
    QCoreApplication::processEvents();
    EXPECT_LT(scrolled->value(), top);
    EXPECT_EQ(other->value(), other->maximum());

    // The second event reuses the scroll view found for the first.
    const int afterOne = scrolled->value();
    wheelNotch(handle(), paneCentre(1), 120);
    QCoreApplication::processEvents();
    EXPECT_LT(scrolled->value(), afterOne);
    // One event per notch. If the monitor handed a wheel on and also let the original through, the
    // viewport would see more.
    EXPECT_EQ(wheels.count, 2);
}

TEST_F(InputViewTest, ScrollViewLookupPicksTheSmallerOfTwoNestedScrollAreas)
{
    // The stand-in is a scroll area holding a smaller one, its text view.
    EXPECT_EQ(view(0)->findScrollView(std::nullopt), panes[0]->textView());
    // With a point the lookup is not bound to the view's own pane: view 0 finds the text view of
    // pane 2.
    EXPECT_EQ(view(0)->findScrollView(QPointF(paneCentre(2))), panes[2]->textView());
    EXPECT_EQ(view(0)->findScrollView(QPointF(outsidePanes())), nullptr);
    // A point on the outer frame only lies in the outer area.
    EXPECT_EQ(view(0)->findScrollView(QPointF(paneRect(0).topLeft())), panes[0]);

    QWidget* document = view(0)->documentView();
    EXPECT_EQ(document, panes[0]->textView()->viewport());
    // Cached while it lives, whatever now lies under the view.
    panes[0]->textView()->hide();
    EXPECT_EQ(view(0)->documentView(), document);
}

TEST_F(InputViewTest, AfterAViewIsDestroyedNoneOfItsHandlersRuns)
{
    using EventMonitors::Kind;
    // Each view watches left, right and middle presses.
    constexpr std::size_t perView = 3;
    // Taken as a starting value, so handlers that belong to others do not matter and only the
    // differences are compared.
    const std::size_t presses = EventMonitors::handlerCount(Kind::MousePress);
    delete panes[1];
    // The window deletes the panes it still has at the end. The pointer is cleared so that nothing
    // in the test reaches the deleted one.
    panes[1] = nullptr;
    EXPECT_EQ(EventMonitors::handlerCount(Kind::MousePress), presses - perView);

    // A view destroyed by an earlier handler while the press is dispatched
    // is skipped for the rest of it.
    panes[0]->inputView()->onRequestFocus = [this] {
        ++focusRequests[0];
        // Pane 0 was built first, so its handler runs while the handlers of pane 2 are still to
        // come in the same dispatch. The dispatch must cope with entries vanishing under it.
        delete panes[2];
        panes[2] = nullptr;
    };
    QTest::mouseClick(handle(), Qt::LeftButton, {}, paneCentre(0));
    settle(50ms);
    EXPECT_EQ(focusRequests[0], 1);
    EXPECT_EQ(EventMonitors::handlerCount(Kind::MousePress), presses - 2 * perView);
    EXPECT_EQ(TerminalFocusRouter::shared().view(ids[2]), nullptr);
    // The replaced handler never sets an active pane, so the keyboard goes to the view in which
    // the click happened.
    EXPECT_EQ(focusWidget(), view(0));
}

TEST_F(InputViewTest, RegistrationFollowsTheWindow)
{
    auto& router = TerminalFocusRouter::shared();
    const QUuid id = QUuid::createUuid();
    auto* loose = new TerminalInputWidget;
    loose->setPaneID(id);
    loose->setParent(window.get());
    EXPECT_EQ(router.view(id), loose);
    // Hiding is not leaving the window, so the view stays registered, as for a hidden pane.
    loose->hide();
    EXPECT_EQ(router.view(id), loose);
    // Leaving the window ends the registration, and from here the test owns the view until it gets
    // a new parent.
    loose->setParent(nullptr);
    EXPECT_EQ(router.view(id), nullptr);

    // An ancestor moved into the window brings the view along.
    auto* holder = new QWidget;
    loose->setParent(holder);
    // A parentless holder is a window of its own, so the view counts as being in one.
    EXPECT_EQ(router.view(id), loose);
    // Removed by hand, so that the registration found below can come from nothing but the holder's
    // move, during which the view's own parent stays the same.
    router.unregisterView(loose, id);
    holder->setParent(window.get());
    holder->show();
    loose->show();
    EXPECT_EQ(router.view(id), loose);
    // The holder owns the view and deletes it too, and the view's destruction must take it out of
    // the router.
    delete holder;
    EXPECT_EQ(router.view(id), nullptr);

    // Without a pane id a view never registers.
    auto* anonymous = new TerminalInputWidget(window.get());
    // Leaves the window and enters it again, the two moments at which a view with an id would
    // change its registration.
    anonymous->setParent(nullptr);
    anonymous->setParent(window.get());
    EXPECT_EQ(router.view(QUuid()), nullptr);
    delete anonymous;
}

TEST_F(InputViewTest, ResigningDropsTheComposition)
{
    QTest::mouseClick(handle(), Qt::LeftButton, {}, paneCentre(0));
    settle(50ms);
    std::vector<QString> marked;
    std::vector<bool> focusChanges;
    view(0)->onMarkedTextChange = [&](const QString& text) { marked.push_back(text); };
    view(0)->onFocusChange = [&](bool focused) { focusChanges.push_back(focused); };
    view(0)->setMarkedText(QStringLiteral("かな"), {1, 1});
    // Moving the focus inside the window is a resignation. The composition is dropped and reported
    // as an empty text, after the one reported when it was set.
    field->setFocus();
    EXPECT_TRUE(view(0)->markedText().isEmpty());
    EXPECT_EQ(view(0)->markedSelectedRange(), TerminalInputWidget::MarkedRange());
    EXPECT_EQ(marked, (std::vector<QString>{QStringLiteral("かな"), QString()}));
    EXPECT_EQ(focusChanges, std::vector<bool>{false});

    // Losing the active window is no resignation.
    view(0)->setFocus();
    // Getting the focus back is reported as well and must not be taken for a reaction to the
    // window change.
    focusChanges.clear();
    auto other = std::make_unique<QWidget>();
    other->show();
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
    EXPECT_TRUE(focusChanges.empty());
    // This is the focus widget remembered by the window itself, which stays set while another
    // window is active.
    EXPECT_EQ(focusWidget(), view(0));
}

TEST_F(InputViewTest, MouseCellNeedsASessionAndAPointOnTheGrid)
{
    // A reference into the box shared with the view, so writing to it changes what mouseCell()
    // reads.
    TerminalGridGeometry& geometry = panes[0]->geometryBox()->geometry;
    const QPointF origin = paneRect(0).topLeft();
    // The point would be on the grid, but without a session there is no terminal to report a cell
    // to.
    EXPECT_EQ(view(0)->mouseCell(origin + QPointF(10, 10)), std::nullopt);

    PTYSession::Options options;
    options.autoSpawn = false;
    const auto session = PTYSession::create(options);
    view(0)->setSession(session);
    geometry = TerminalGridGeometry();
    EXPECT_EQ(view(0)->mouseCell(origin + QPointF(10, 10)), (GridCell{1, 1}));
    // 32 points past the inset are 4 columns across and 2 rows down, and cells count from 1, which
    // gives column 5 and row 3.
    EXPECT_EQ(view(0)->mouseCell(origin + QPointF(10 + 8 * 4, 10 + 16 * 2)), (GridCell{5, 3}));
    geometry.liveBottomY = 100;
    EXPECT_EQ(view(0)->mouseCell(origin + QPointF(10, 99)), (GridCell{1, 24}));
    // One point below the live bottom is beyond the half point that contains() allows, so there is
    // no cell instead of a clamped one.
    EXPECT_EQ(view(0)->mouseCell(origin + QPointF(10, 101)), std::nullopt);
}

TEST_F(InputViewTest, StandInWritesTheGeometryItsPaneAndOutputWould)
{
    const TerminalGridGeometry& geometry = panes[0]->geometryBox()->geometry;
    const QFont font = TerminalCellMetrics::font(QStringLiteral("SF Mono"), 12);
    EXPECT_EQ(geometry.cellWidth, TerminalCellMetrics::cellWidth(font));
    EXPECT_EQ(geometry.cellHeight, TerminalCellMetrics::lineHeight(font));
    // Computed from the full pane size, as gridSize() takes the padding off itself.
    const auto grid = TerminalCellMetrics::gridSize(QSizeF(kPaneWidth, kPaneHeight),
                                                    QSizeF(geometry.cellWidth, geometry.cellHeight), 10);
    EXPECT_EQ(geometry.cols, grid.cols);
    EXPECT_EQ(geometry.rows, grid.rows);
    EXPECT_EQ(geometry.contentInset, 10);
    EXPECT_FALSE(geometry.liveTopY);

    // The live bottom is the bottom of the last line as shown.
    panes[0]->setPlainText(QStringLiteral("one\ntwo"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(geometry.liveBottomY);
    // Copied, because geometry refers to the live values and changes with the next line.
    const double shortBottom = *geometry.liveBottomY;
    EXPECT_GT(shortBottom, 10);
    panes[0]->appendLine(QStringLiteral("three"));
    QCoreApplication::processEvents();
    // The text is shorter than the pane, so a third line moves the bottom down instead of
    // scrolling.
    EXPECT_GT(*geometry.liveBottomY, shortBottom);

    panes[0]->setAlternateScreen(true);
    // The alternate screen gets a live top at once, without a turn of the event loop, and from
    // then on it decides the rows in cell().
    ASSERT_TRUE(geometry.liveTopY);
    EXPECT_LT(*geometry.liveTopY, *geometry.liveBottomY);
}

} // namespace
} // namespace vantile::test
