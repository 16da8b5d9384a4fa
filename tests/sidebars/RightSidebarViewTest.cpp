/*
 * Exercises the sidebar's column of widget cards as a real, shown window over the stores of a
 * launched AppState. Tests differ in the settings they launch with; they then act through mouse
 * events or store setters and compare three things: the order in the store, the cards the view
 * shows, and their geometry. Drags and dismissals go from the view into the store, while changed
 * flags and newly recorded commands go from the store back into the view. Animations follow the
 * fixture's clock, so a test advances it by hand, and layout or modal dialogs need the event loop
 * to turn.
 */
#include "sidebars/RightSidebarView.h"
#include "model/AppStateFixture.h"
#include "platform/qt/Haptics.h"
#include "platform/qt/PlainText.h"
#include "sidebars/SidebarWidgetFactory.h"
#include "sidebars/WidgetDragCard.h"
#include "widgets/CalendarWidget.h"
#include "widgets/DayCellView.h"
#include "widgets/PictureTransition.h"
#include "widgets/RecentCommandRow.h"
#include "widgets/RecentCommandsWidget.h"
#include "widgets/SystemStatsWidget.h"
#include "widgets/TileSymbolButton.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <optional>

namespace vantile {
namespace {

// Builds the stored form of a widget order, a JSON array of name strings, for the "widgetOrder"
// setting handed to launch(). Duplicates and gaps pass through untouched, which the test of a
// repaired order relies on.
QJsonArray names(std::initializer_list<const char*> list)
{
    QJsonArray array;
    for (const char* name : list)
        array.append(QString::fromLatin1(name));
    return array;
}

// Gives a braced list the vector type that shownOrder() returns, so an expected list can be
// compared with it directly.
std::vector<WidgetType> types(std::initializer_list<WidgetType> list)
{
    return std::vector<WidgetType>(list);
}

// Adds to the app state fixture what the column tests share: building a shown view, dragging a
// card from press to release, and reading back both the writes and the order on screen.
class RightSidebarViewTest : public AppStateTest {
protected:
    // A column over a store holding `stored`, shown so cards get geometry.
    std::unique_ptr<RightSidebarView> makeView(const std::shared_ptr<AppState>& state)
    {
        // The view works on the stores of `state`, so the tests declare `state` before the view;
        // locals are destroyed in reverse order, and the view goes first.
        auto view = std::make_unique<RightSidebarView>(
            SidebarWidgetSources{state->widgetData(), state->shortcuts(), {}});
        // The width is the one the title tests calculate with; the height is fixed, so card
        // positions don't depend on a window size chosen by the platform.
        view->resize(RightSidebarView::kWidth, 1400);
        view->show();
        // Geometry read before the window is exposed may not be laid out yet. A timeout is
        // recorded as a failure here, but the view is still returned and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // Drags the card with real mouse events: press at its middle, move in
    // steps to `dy` below, release there.
    static void drag(WidgetDragCard* card, double dy)
    {
        const QPoint start = card->rect().center();
        // Taken once, before the press: the card moves with the pointer, so the same local point
        // would map to another global one during the drag.
        const QPoint startGlobal = card->mapToGlobal(start);
        auto send = [card](QEvent::Type type, QPointF global, Qt::MouseButton button, Qt::MouseButtons buttons) {
            // Worked out anew for each event, because the card may have moved since the last one;
            // the global position is what stays meaningful across the drag.
            const QPointF local = card->mapFromGlobal(global);
            QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
            QApplication::sendEvent(card, &event);
        };
        // The press names the left button both as the cause and as held. A move has no causing
        // button but still holds the left one, and the release no longer holds it, as Qt reports
        // real input.
        send(QEvent::MouseButtonPress, startGlobal, Qt::LeftButton, Qt::LeftButton);
        // Four equal steps: a `dy` of 400 gives moves at 100, 200, 300 and 400. The one point
        // sideways stays constant and has no part in the order.
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, QPointF(startGlobal) + QPointF(1, dy * step / 4), Qt::NoButton, Qt::LeftButton);
        // Released exactly where the last move ended, so the release adds no travel of its own.
        send(QEvent::MouseButtonRelease, QPointF(startGlobal) + QPointF(1, dy), Qt::LeftButton, Qt::NoButton);
    }

    // Counts the change signals whose first argument is the key "widgetOrder". Changes to other
    // settings are skipped, so a test can demand exactly one write of the order. The comparison is
    // a bool and adds 0 or 1.
    int orderWrites(const QSignalSpy& spy) const
    {
        int writes = 0;
        for (const auto& arguments : spy)
            writes += arguments.at(0).toString() == QStringLiteral("widgetOrder");
        return writes;
    }

    // Reads the order from the cards on screen. It leaves out hidden widgets, whereas
    // widgetOrder() in the store keeps their places.
    static std::vector<WidgetType> shownOrder(const RightSidebarView& view)
    {
        std::vector<WidgetType> shown;
        for (auto* card : view.visibleCards())
            shown.push_back(card->widget());
        return shown;
    }
};

// Aims drags from the cards' measured geometry instead of fixed distances, so the cases hold
// whatever the card heights are. Each case checks the stored order, the order on screen, and that
// feedback and a write happen once for a real move and not at all otherwise.
TEST_F(RightSidebarViewTest, DragsMovePastTheCardsWhoseMiddleTheLeadingEdgeReachedAndWriteOnlyRealMoves)
{
    using W = WidgetType;
    struct Case {
        const char* name;
        W dragged;
        // The card whose middle the dragged card's leading edge is aimed at,
        // and how far past it (negative: short of it); without one, `offset`
        // is the whole drag.
        std::optional<W> reached;
        // Counted along the direction of the drag, so -1 means one point short whether the card
        // goes up or down.
        double offset;
        std::vector<W> expected;
    };
    // The order a launch without settings gives. The cases pick their neighbours from it, so a
    // changed default order needs new cases too.
    const std::vector<W> start = {W::systemStats, W::shortcuts, W::notes, W::calendar, W::recentCommands};
    const std::vector<Case> cases = {
        {"a point short of the middle below moves nothing", W::shortcuts, W::notes, -1, start},
        {"the middle below moves one",
         W::shortcuts,
         W::notes,
         0,
         {W::systemStats, W::notes, W::shortcuts, W::calendar, W::recentCommands}},
        {"a point short of the second middle below moves one",
         W::shortcuts,
         W::calendar,
         -1,
         {W::systemStats, W::notes, W::shortcuts, W::calendar, W::recentCommands}},
        {"the second middle below moves two",
         W::shortcuts,
         W::calendar,
         0,
         {W::systemStats, W::notes, W::calendar, W::shortcuts, W::recentCommands}},
        {"up to the second middle above moves two",
         W::calendar,
         W::shortcuts,
         0,
         {W::systemStats, W::calendar, W::shortcuts, W::notes, W::recentCommands}},
        {"a point short of the middle above moves nothing", W::calendar, W::notes, -1, start},
        {"the first upward changes nothing", W::systemStats, std::nullopt, -450, start},
        {"far down ends last",
         W::systemStats,
         std::nullopt,
         2000,
         {W::shortcuts, W::notes, W::calendar, W::recentCommands, W::systemStats}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A launch for each case, so the order written by one drag is not the start of the next;
        // the assertion two lines down confirms it.
        auto state = launch();
        auto view = makeView(state);
        ASSERT_EQ(state->widgetData().widgetOrder(), start);
        double dy = c.offset;
        if (c.reached) {
            // Both rectangles are copied before the drag, which rearranges the cards.
            const QRect from = view->card(c.dragged)->geometry();
            const QRect to = view->card(*c.reached)->geometry();
            const double middle = to.y() + to.height() / 2.0;
            // The leading edge is the bottom going down and the top going up. Rounding goes away
            // from the start, so offset 0 reaches the middle and -1 misses it. Down: an edge at
            // 180 and a middle at 240.5 give 61, or 60 with -1, ending at 240. Up: a top at 300
            // and a middle at 150.5 give -150, or -149 with -1, ending at 151.
            dy = to.y() > from.y() ? std::ceil(middle - (from.y() + from.height())) + c.offset
                                   : std::floor(middle - from.y()) - c.offset;
        }
        // The spy and the reset count start after launch and layout, so what they count comes from
        // the drag alone.
        QSignalSpy writes(&defaults(), &DefaultsStore::changed);
        Haptics::resetCount();
        drag(view->card(c.dragged), dy);
        EXPECT_EQ(state->widgetData().widgetOrder(), c.expected);
        // A drag that ends in the old order must be silent: no haptic feedback and no write of an
        // unchanged order.
        const bool moved = c.expected != start;
        EXPECT_EQ(Haptics::performedCount(), moved ? 1 : 0);
        EXPECT_EQ(orderWrites(writes), moved ? 1 : 0);
        EXPECT_FALSE(view->draggedWidget().has_value());
        EXPECT_EQ(shownOrder(*view), c.expected);
    }
}

// Drops a card so that its leading edge lies on the matching edge of another card, then checks
// that it settles in exactly that place. The two cases cover both directions between cards of
// unequal height.
TEST_F(RightSidebarViewTest, ACardDroppedOnAnotherCardsPlaceLandsThereWhateverTheHeights)
{
    using W = WidgetType;
    struct Case {
        const char* name;
        W dragged;
        W onto;
        std::vector<W> expected;
    };
    // The cards differ in height by up to 170 points, so a fixed slot
    // estimate overshoots: these drops landed one place too far.
    for (const Case& c : {
             Case{"short card up onto a tall one's place",
                  W::recentCommands,
                  W::notes,
                  {W::systemStats, W::shortcuts, W::recentCommands, W::notes, W::calendar}},
             Case{"card down to end where a lower one ended",
                  W::systemStats,
                  W::calendar,
                  {W::shortcuts, W::notes, W::calendar, W::systemStats, W::recentCommands}},
         }) {
        SCOPED_TRACE(c.name);
        auto state = launch();
        auto view = makeView(state);
        WidgetDragCard* card = view->card(c.dragged);
        const QRect from = card->geometry();
        const QRect onto = view->card(c.onto)->geometry();
        // With equal heights a fixed slot size would also give the right answer, and the case
        // would prove nothing.
        ASSERT_NE(from.height(), onto.height());
        const bool down = onto.y() > from.y();
        // Dropped with its leading edge on the other card's edge.
        drag(card, down ? onto.bottom() - from.bottom() : onto.top() - from.top());
        EXPECT_EQ(state->widgetData().widgetOrder(), c.expected);
        // After a move down the bottoms match, not the tops, because the same cards and gaps fill
        // the same span. With heights 100 and 200 and a gap of 10, the lower card ended at 310;
        // after the swap it fills 0 to 200 and the dragged one 210 to 310.
        if (down) {
            EXPECT_EQ(card->geometry().bottom(), onto.bottom());
        } else {
            EXPECT_EQ(card->geometry().top(), onto.top());
        }
    }
}

// Drags across a hidden widget. One step on screen is two places in the stored order here, because
// the hidden Shortcuts lies between the two cards. Both cases end with the same cards on screen,
// and just the stored order tells them apart.
TEST_F(RightSidebarViewTest, AHiddenWidgetKeepsItsPlaceAmongTheOthers)
{
    using W = WidgetType;
    struct Case {
        const char* name;
        W dragged;
        double dy;
        std::vector<W> expected;
        std::vector<W> shown;
    };
    // Shortcuts, hidden, stays after System Stats and before Notes.
    for (const Case& c : {
             Case{"Notes up past System Stats",
                  W::notes,
                  -200,
                  {W::notes, W::systemStats, W::shortcuts, W::calendar, W::recentCommands},
                  types({W::notes, W::systemStats, W::calendar, W::recentCommands})},
             Case{"System Stats down past Notes",
                  W::systemStats,
                  400,
                  {W::shortcuts, W::notes, W::systemStats, W::calendar, W::recentCommands},
                  types({W::notes, W::systemStats, W::calendar, W::recentCommands})},
         }) {
        SCOPED_TRACE(c.name);
        // The order is stored explicitly with Shortcuts in second place while its flag is off, so
        // it has a place but no card.
        auto state = launch({{"widgetOrder", names({"systemStats", "shortcuts", "notes", "calendar", "recentCommands"})},
                             {"widgetShortcuts", false}});
        auto view = makeView(state);
        EXPECT_EQ(view->card(W::shortcuts), nullptr);
        drag(view->card(c.dragged), c.dy);
        EXPECT_EQ(state->widgetData().widgetOrder(), c.expected);
        EXPECT_EQ(shownOrder(*view), c.shown);
    }
}

// Looks at the card in the middle of a drag, which the drag() helper can't do because it runs
// through to the release. The events are therefore sent one by one here.
TEST_F(RightSidebarViewTest, DraggedCardFollowsThePointerRaisedAndFaded)
{
    auto state = launch();
    auto view = makeView(state);
    WidgetDragCard* card = view->card(WidgetType::shortcuts);
    WidgetDragCard* below = view->card(WidgetType::notes);
    const QPoint home = card->pos();
    const QPoint belowHome = below->pos();
    const QPoint startGlobal = card->mapToGlobal(card->rect().center());
    auto send = [card](QEvent::Type type, QPointF global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF local = card->mapFromGlobal(global);
        QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(card, &event);
    };
    send(QEvent::MouseButtonPress, startGlobal, Qt::LeftButton, Qt::LeftButton);
    // Three points of travel must not start a drag, so that a slightly shaky click leaves the card
    // alone.
    send(QEvent::MouseMove, QPointF(startGlobal) + QPointF(0, 3), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(view->draggedWidget()) << "under the 5-point threshold";
    send(QEvent::MouseMove, QPointF(startGlobal) + QPointF(7, 60), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(view->draggedWidget(), WidgetType::shortcuts);
    // The card is offset by the whole travel since the press, including the part below the
    // threshold: 60 down, not 57. Otherwise it would lag behind the pointer.
    EXPECT_EQ(card->pos(), home + QPoint(7, 60));
    // The other cards keep their places during the drag; the order changes on release.
    EXPECT_EQ(below->pos(), belowHome);
    EXPECT_TRUE(card->isDragging());
    EXPECT_DOUBLE_EQ(card->cardOpacity(), 0.85);
    // Raised: the last child of the column is drawn on top.
    EXPECT_EQ(view->column()->children().last(), card);
    // The drop falls short of the middle of Notes, so the card returns home, and its sideways
    // offset of 7 goes as well.
    send(QEvent::MouseButtonRelease, QPointF(startGlobal) + QPointF(7, 60), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(card->isDragging());
    EXPECT_EQ(card->pos(), home);
    EXPECT_DOUBLE_EQ(card->cardOpacity(), 1.0);
}

// Checks the grip's tool tip for each widget, then its hover state on one of them.
TEST_F(RightSidebarViewTest, GripShowsOpenHandAndNamesTheWidget)
{
    auto state = launch();
    auto view = makeView(state);
    for (WidgetType type : kAllWidgetTypes) {
        WidgetDragGrip* grip = view->card(type)->dragHandle();
        EXPECT_EQ(grip->toolTip(), plainToolTip(QStringLiteral("Drag to reorder ") + widgetDisplayName(type)));
    }
    // Spelled out once in full, since the loop above builds its expected text from
    // widgetDisplayName() and would accept a wrong name.
    WidgetDragGrip* grip = view->card(WidgetType::calendar)->dragHandle();
    EXPECT_EQ(grip->toolTip(), plainToolTip(QStringLiteral("Drag to reorder Calendar")));
    EXPECT_DOUBLE_EQ(grip->gripOpacity(), 0.0);
    // Enter and leave are sent straight to the grip, so the real pointer's position doesn't
    // matter. The opacity is checked without advancing the clock: it must change at once.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), grip->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(grip, &enter);
    EXPECT_DOUBLE_EQ(grip->gripOpacity(), 0.7);
    EXPECT_EQ(grip->cursor().shape(), Qt::OpenHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(grip, &leave);
    EXPECT_DOUBLE_EQ(grip->gripOpacity(), 0.0);
    EXPECT_EQ(grip->cursor().shape(), Qt::ArrowCursor);
}

// Dismissing a card by its cross clears the widget's flag in the store and on disk but leaves its
// entry in the order, which is what lets the card return to its old place later.
TEST_F(RightSidebarViewTest, DismissingSwitchesOffAndKeepsTheOrder)
{
    auto state = launch();
    auto view = makeView(state);
    const auto order = state->widgetData().widgetOrder();
    QTest::mouseClick(view->widgetCard(WidgetType::notes)->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(state->widgetData().showNotes());
    // The fallback is true, so a key that was not written fails the check instead of passing as
    // false.
    EXPECT_EQ(onDisk().value("widgetNotes").toBool(true), false);
    EXPECT_EQ(state->widgetData().widgetOrder(), order);
    EXPECT_EQ(view->card(WidgetType::notes), nullptr);
    EXPECT_EQ(view->visibleCards().size(), 4u);
    // Set through the store and not the view: the column has to follow the change by itself.
    state->widgetData().setShowNotes(true);
    EXPECT_EQ(shownOrder(*view), order) << "back at its old place";
}

// Follows a dismissal through its animation: a picture of the card fades in its place while the
// cards below slide up. The fixture's clock drives it, so the positions between start and end can
// be checked without waiting.
TEST_F(RightSidebarViewTest, ACardsDismissalFadesItAndMovesTheCardsBelowUpInAQuarterSecond)
{
    using namespace std::chrono_literals;
    auto state = launch();
    auto view = makeView(state);
    const auto order = view->visibleCards();
    ASSERT_GE(order.size(), 3u);
    // The second card leaves, so there is one above it that stays and one below that has to move.
    // The pointer is used again after the dismissal, so the card must outlive it.
    WidgetDragCard* leaving = order[1];
    WidgetDragCard* below = order[2];
    const int from = below->y();
    const int to = leaving->y();
    QTest::mouseClick(view->widgetCard(leaving->widget())->dismissButton(), Qt::LeftButton);
    EXPECT_EQ(view->visibleCards().size(), order.size() - 1) << "the flag is off at once";
    EXPECT_FALSE(leaving->isVisible());
    auto* ghost = view->column()->findChild<PictureTransition*>();
    ASSERT_NE(ghost, nullptr);
    // The picture covers the place the card had, fully opaque, and the card below has not moved
    // yet: nothing may jump before time passes.
    EXPECT_EQ(ghost->geometry(), leaving->geometry());
    EXPECT_DOUBLE_EQ(ghost->opacity(), 1.0);
    EXPECT_EQ(below->y(), from);
    // 100 of the 250 milliseconds: both the slide and the fade must be strictly between their
    // ends.
    m_clock.advance(100ms);
    EXPECT_LT(below->y(), from);
    EXPECT_GT(below->y(), to);
    EXPECT_GT(ghost->opacity(), 0.0);
    EXPECT_LT(ghost->opacity(), 1.0);
    // 300 milliseconds in total, past the end of the animation.
    m_clock.advance(200ms);
    // Carries out pending deleteLater() calls, as no event loop returns here to do it. An object
    // still waiting for deletion would be found by findChild() below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(below->y(), to);
    EXPECT_EQ(view->column()->findChild<PictureTransition*>(), nullptr);
    // A flag turned off elsewhere (the settings, an import) moves at once.
    const int last = order.back()->y();
    state->widgetData().setShowShortcuts(false);
    state->widgetData().setShowSystemStats(false);
    // The clock has not advanced since the flags changed, so this move can't be part of an
    // animation.
    EXPECT_LT(order.back()->y(), last);
    EXPECT_EQ(view->column()->findChild<PictureTransition*>(), nullptr);
}

TEST_F(RightSidebarViewTest, AllFlagsOffLeavesAnEmptyColumnOfFullWidth)
{
    auto state = launch({{"widgetSystemStats", false},
                         {"widgetShortcuts", false},
                         {"widgetNotes", false},
                         {"widgetCalendar", false},
                         {"widgetRecentCommands", false}});
    auto view = makeView(state);
    EXPECT_TRUE(view->visibleCards().empty());
    // The number is written out, so a change of the width constant shows up here. The minimum
    // width matters too: an empty column has no card to hold it open.
    EXPECT_EQ(view->width(), 210);
    EXPECT_EQ(view->minimumWidth(), 210);
}

TEST_F(RightSidebarViewTest, RepairedStoredOrderShowsEveryWidgetOnce)
{
    // Notes is stored twice and Calendar is missing. Five names for five widgets, so a check of
    // the length alone would not notice the damage.
    auto state = launch({{"widgetOrder", names({"notes", "systemStats", "notes", "shortcuts", "recentCommands"})}});
    auto view = makeView(state);
    const auto shown = shownOrder(*view);
    EXPECT_EQ(shown.size(), 5u);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), WidgetType::notes), 1);
    EXPECT_NE(view->card(WidgetType::calendar), nullptr);
}

// A reset rebuilds a card's content, so a recorded command must not disturb the other four cards.
// The test compares reset counts before and after recording new and repeated commands.
TEST_F(RightSidebarViewTest, NewRecordedCommandResetsOnlyRecentCommands)
{
    auto state = launch();
    auto view = makeView(state);
    // Takes a snapshot of the count for each widget type. It is called again for a later state,
    // because an earlier map does not follow the cards.
    auto resets = [&] {
        std::map<WidgetType, int> counts;
        for (WidgetType type : kAllWidgetTypes)
            counts[type] = view->widgetCard(type)->resetCount();
        return counts;
    };
    state->addRecentCommand("make build", "Terminal 1");
    auto after = resets();
    EXPECT_EQ(after[WidgetType::recentCommands], 1);
    for (WidgetType type : {WidgetType::systemStats, WidgetType::shortcuts, WidgetType::notes, WidgetType::calendar})
        EXPECT_EQ(after[type], 0);
    // The same command again only moves to the top: the count stays.
    state->addRecentCommand("git status", "Terminal 1");
    state->addRecentCommand("make build", "Terminal 1");
    // One reset for "make build" and one for "git status"; repeating "make build" adds none, so
    // the count is 2 and not 3.
    EXPECT_EQ(resets()[WidgetType::recentCommands], 2);
}

// Records a command from inside the menu's own event loop. The card must close its open menu
// before it resets, and the card object itself must survive, since exec() returns into code that
// still uses it.
TEST_F(RightSidebarViewTest, ResetWhileTheCardsMenuRunsClosesItFirst)
{
    auto state = launch();
    auto view = makeView(state);
    SidebarWidgetCard* recent = view->widgetCard(WidgetType::recentCommands);
    // A QPointer turns null if the menu is deleted along with its parent card, where a plain
    // pointer would dangle.
    QPointer<QMenu> menu = new QMenu(recent);
    menu->addAction(QStringLiteral("Clear All"));
    bool recorded = false;
    // Queued before exec(), which blocks until the menu closes, so it runs while the menu is open.
    // Capturing locals by reference holds because exec() returns before they go out of scope.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(menu->isVisible());
        state->addRecentCommand("cargo test", "Terminal 1");
        recorded = true;
    });
    menu->exec(recent->mapToGlobal(QPoint(10, 10)));
    // An ASSERT inside the lambda leaves the lambda and not the test, so this flag shows that the
    // command really was recorded.
    EXPECT_TRUE(recorded);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(recent->resetCount(), 1);
    EXPECT_EQ(view->widgetCard(WidgetType::recentCommands), recent) << "the card lives on";
}

// The same situation with the question that the trash button opens. The test gives no answer; the
// new command has to close the box, and closing must not count as consent to clear.
TEST_F(RightSidebarViewTest, ANewCommandWhileTheRealClearQuestionIsOpenClosesItUnanswered)
{
    auto state = launch();
    // Recorded before the view exists, so the list has something to clear and the reset count of 1
    // below belongs to the second command.
    state->addRecentCommand("make build", "Terminal 1");
    auto view = makeView(state);
    auto* recent = qobject_cast<RecentCommandsWidget*>(view->widgetCard(WidgetType::recentCommands));
    ASSERT_NE(recent, nullptr);
    bool asked = false;
    // Must be queued before the click, which does not return until the question is closed.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Clear all recent commands?"));
        asked = true;
        state->addRecentCommand("cargo test", "Terminal 2");
    });
    // The real message box: its own event loop runs inside the click.
    QTest::mouseClick(recent->clearAllButton(), Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(recent->isConfirmingClear());
    EXPECT_EQ(recent->resetCount(), 1);
    ASSERT_EQ(state->widgetData().recentCommands().size(), 2u) << "closing it cleared nothing";
    ASSERT_EQ(recent->commandRows().size(), 2u);
    // The newest command comes first, so the rows were rebuilt after the box had closed.
    EXPECT_EQ(recent->commandRows().front()->commandText(), QStringLiteral("cargo test"));
}

TEST_F(RightSidebarViewTest, EveryCardsTitleFitsInTheColumnWhole)
{
    auto state = launch();
    state->addRecentCommand("make build", "Terminal 1"); // with the trash beside its title
    auto view = makeView(state);
    for (WidgetType type : kAllWidgetTypes) {
        SidebarWidgetCard* card = view->widgetCard(type);
        SCOPED_TRACE(card->titleLabel()->text().toStdString());
        EXPECT_EQ(view->card(type)->width(), RightSidebarView::kWidth - 2 * RightSidebarView::kHorizontalPadding);
        EXPECT_EQ(card->width(), view->card(type)->width()) << "the grip takes no width";
        // A label at least as wide as its size hint has room for its whole text.
        EXPECT_GE(card->titleLabel()->width(), card->titleLabel()->sizeHint().width());
    }
}

// Pages through a year in three locales and checks that the month title, its buttons and the
// card's padding don't overlap, whatever form of the name is shown.
TEST_F(RightSidebarViewTest, TheCalendarsMonthTitleNeverRunsIntoItsButtons)
{
    // A default-constructed QLocale holds the current default, which is shared by the whole
    // process and is put back at the end.
    const QLocale before;
    auto state = launch();
    struct Case {
        const char* locale;
        bool whole; // every month shows whole in one of its forms
    };
    // Long month names: German "SEPTEMBER", Russian genitive forms, whose
    // short forms ("СЕНТ.") are cut beside "Today".
    for (const Case& c : {Case{"en_US", true}, Case{"de_DE", true}, Case{"ru_RU", false}}) {
        SCOPED_TRACE(c.locale);
        // Set before the view is built, so the calendar is created under this locale.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        auto view = makeView(state);
        auto* calendar = dynamic_cast<CalendarWidget*>(view->widgetCard(WidgetType::calendar));
        ASSERT_NE(calendar, nullptr);
        // Maps a widget's rectangle into the calendar's coordinates, so widgets with different
        // parents can be compared.
        const auto inCard = [calendar](const QWidget* widget) {
            return QRect(widget->mapTo(calendar, QPoint(0, 0)), widget->size());
        };
        // A year of months from this one, all but the first with "Today"
        // beside them; the paging buttons stay where they were.
        const QRect next = inCard(calendar->nextButton());
        // Thirteen rounds show the starting month twice, first alone and then beside "Today",
        // which leaves less room; the other eleven come once.
        for (int month = 0; month < 13; ++month) {
            // Lets the layout settle after the click that ended the previous round.
            QApplication::processEvents();
            const MonthTitleLabel* title = calendar->monthTitle();
            SCOPED_TRACE(title->text().toStdString());
            const QRect box = inCard(title);
            std::vector<QWidget*> buttons = {calendar->previousButton(), calendar->nextButton(),
                                             calendar->dismissButton()};
            if (month > 0)
                buttons.push_back(calendar->todayButton());
            for (const QWidget* button : buttons) {
                ASSERT_TRUE(button->isVisible());
                EXPECT_FALSE(box.intersects(inCard(button))) << button->toolTip().toStdString();
                EXPECT_LE(inCard(button).right(), calendar->width() - SidebarWidgetCard::kPadding);
            }
            EXPECT_EQ(inCard(calendar->nextButton()), next);
            const QString shown = title->shownText();
            EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), box.width());
            EXPECT_FALSE(shown.isEmpty());
            // U+2026 is the ellipsis that marks a cut title. Russian is exempt from this check but
            // not from the ones on overlap and width.
            if (c.whole) {
                EXPECT_FALSE(shown.endsWith(QChar(0x2026))) << "cut to " << shown.toStdString();
            }
            // Shortening is allowed just when room is short: a label as wide as its hint must show
            // the full text.
            if (title->width() >= title->sizeHint().width()) {
                EXPECT_EQ(shown, title->text());
            }
            calendar->nextButton()->click();
        }
    }
    QLocale::setDefault(before);
}

TEST_F(RightSidebarViewTest, TheCalendarsCardGrowsAndShrinksWithTheWeeksOfItsMonth)
{
    // February 2026 has five weeks, March six, April five.
    m_clock.setWallTime(Clock::WallTimePoint(std::chrono::milliseconds(
        QDateTime(QDate(2026, 2, 15), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch())));
    // Calendar is stored first, so there is a card below it whose position shows the change in
    // height.
    auto state = launch({{"widgetOrder", names({"calendar", "systemStats", "shortcuts", "notes", "recentCommands"})}});
    auto view = makeView(state);
    auto* calendar = dynamic_cast<CalendarWidget*>(view->widgetCard(WidgetType::calendar));
    ASSERT_NE(calendar, nullptr);
    WidgetDragCard* card = view->card(WidgetType::calendar);
    WidgetDragCard* below = view->card(WidgetType::systemStats);
    for (const int weeks : {5, 6, 5}) {
        SCOPED_TRACE(calendar->monthTitle()->text().toStdString());
        // The counts are for weeks starting on Monday. 1 February 2026 is a Sunday and takes a row
        // alone, and 2 to 28 take four more, making five. 1 March is a Sunday too, but 2 to 31
        // need five more, making six. April starts on a Wednesday and fills five.
        ASSERT_EQ(calendar->gridRowCount(), weeks);
        // Each level of the layouts passes its new height up on a turn of
        // the loop of its own: grid, card, column.
        for (int turn = 0; turn < 4; ++turn)
            QApplication::processEvents();
        EXPECT_EQ(card->height(), card->sizeHint().height());
        // QRect::bottom() is the last row inside the rectangle, so a card at 0 with height 300 has
        // bottom 299; the 1 gives the true edge before the spacing is added.
        EXPECT_EQ(below->y(), card->geometry().bottom() + 1 + RightSidebarView::kSpacing);
        // Every day keeps its full height, its dot included.
        for (DayCellView* day : calendar->dayCells())
            ASSERT_GE(day->height(), day->sizeHint().height()) << day->objectName().toStdString();
        // The last day cell lies in the last week, the row that would be cut off first if the card
        // failed to grow.
        const QRect lastWeek(calendar->dayCells().back()->mapTo(calendar, QPoint(0, 0)),
                             calendar->dayCells().back()->size());
        EXPECT_LE(lastWeek.bottom(), calendar->height() - SidebarWidgetCard::kPadding);
        // Pages on for the next round, from five weeks to six and back to five, so both growing
        // and shrinking are covered.
        QTest::mouseClick(calendar->nextButton(), Qt::LeftButton);
    }
}

TEST_F(RightSidebarViewTest, TheSystemStatsCardIsTheRealWidgetAndItsCrossHidesIt)
{
    auto state = launch();
    auto view = makeView(state);
    // The cast yields null for any other card type, so it proves that the factory put the real
    // widget in the column.
    auto* stats = dynamic_cast<SystemStatsWidget*>(view->widgetCard(WidgetType::systemStats));
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->titleLabel()->text(), QStringLiteral("SYSTEM"));
    // The whole card fits its place in the column.
    WidgetDragCard* card = view->card(WidgetType::systemStats);
    EXPECT_EQ(card->height(), card->sizeHint().height());
    // Checks the widget inside as well as its card: a card of the right height could still squeeze
    // its content.
    EXPECT_GE(stats->height(), stats->minimumSizeHint().height());
    QTest::mouseClick(stats->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(state->widgetData().showSystemStats());
    EXPECT_EQ(view->card(WidgetType::systemStats), nullptr);
}

} // namespace
} // namespace vantile
