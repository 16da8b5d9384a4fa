/*
 * Exercises the shared router that decides which pane's view gets the keyboard and where keys go.
 * A focus request or a key for a pane without a view is kept until a view registers under that
 * pane's id; focus is then carried out at once and keys are replayed on a later turn of the main
 * thread. A selection in progress and an editable text field both hold focus requests back. The
 * router is one object for the whole process, so the fixture resets it around each test.
 */
#include "input/PaneWindowFixture.h"

using namespace vantile;
using namespace std::chrono_literals;

namespace vantile::test {
namespace {

using FocusRouterTest = PaneWindowTest;

TEST_F(FocusRouterTest, IsTheStoresFocusSink)
{
    auto& router = TerminalFocusRouter::shared();
    EXPECT_EQ(paneFocusSink(), &router);
    mirrorActivePaneToFocusSink(ids[2]);
    EXPECT_EQ(router.activePaneID(), ids[2]);
    EXPECT_EQ(focusWidget(), view(2));
    // Clearing the active pane changes the routing but leaves the keyboard where it was.
    mirrorActivePaneToFocusSink(std::nullopt);
    EXPECT_EQ(router.activePaneID(), std::nullopt);
    EXPECT_EQ(focusWidget(), view(2));
}

TEST_F(FocusRouterTest, FocusForAMissingViewIsCarriedOutAtRegistration)
{
    auto& router = TerminalFocusRouter::shared();
    const QUuid later = QUuid::createUuid();
    router.focus(later);
    EXPECT_EQ(router.pendingFocusPaneID(), later);

    // Building the view inside the window registers it, which carries out the pending request
    // without a turn of the event loop. The window owns the pane.
    auto* pane = new StandInOutputView(later, nullptr, window.get());
    pane->setGeometry(0, 0, 100, 100);
    EXPECT_EQ(router.pendingFocusPaneID(), std::nullopt);
    EXPECT_EQ(focusWidget(), pane->inputView());
}

TEST_F(FocusRouterTest, FocusForAViewOutsideAWindowIsCarriedOutWhenItEntersOne)
{
    auto& router = TerminalFocusRouter::shared();
    const QUuid id = QUuid::createUuid();
    auto* loose = new TerminalInputWidget;
    loose->setPaneID(id);
    // Registered by hand, so the router knows the view although it lies in no window. The request
    // then has a target but still has to wait.
    router.registerView(loose, id);
    router.setActivePaneID(id);
    router.focus(id);
    EXPECT_EQ(router.pendingFocusPaneID(), id);
    EXPECT_NE(focusWidget(), loose);

    loose->setParent(window.get());
    // Qt hides a widget when its parent changes, so it must be shown again.
    loose->show();
    EXPECT_EQ(router.pendingFocusPaneID(), std::nullopt);
    EXPECT_EQ(focusWidget(), loose);
}

TEST_F(FocusRouterTest, FocusDuringASelectionChangesNothing)
{
    auto& router = TerminalFocusRouter::shared();
    const QUuid missing = QUuid::createUuid();
    mirrorActivePaneToFocusSink(ids[0]);
    router.focus(missing);
    QTest::mousePress(handle(), Qt::LeftButton, {}, outsidePanes());
    // Refused while the button is down: it neither moves the keyboard nor replaces the older
    // pending request.
    router.focus(ids[1]);
    EXPECT_EQ(router.pendingFocusPaneID(), missing);
    EXPECT_EQ(focusWidget(), view(0));

    QTest::mouseRelease(handle(), Qt::LeftButton, {}, outsidePanes());
    // The same call now succeeds and also discards the older request, so a late view for that pane
    // would not steal the keyboard.
    router.focus(ids[1]);
    EXPECT_EQ(router.pendingFocusPaneID(), std::nullopt);
    EXPECT_EQ(focusWidget(), view(1));
}

TEST_F(FocusRouterTest, EditableTextKeepsTheKeyboard)
{
    auto& router = TerminalFocusRouter::shared();
    field->setFocus();
    router.focus(QUuid::createUuid());
    router.focus(ids[0]);
    EXPECT_EQ(focusWidget(), field);
    // A request refused for the sake of the text field is not left pending, or it would take the
    // keyboard later.
    EXPECT_EQ(router.pendingFocusPaneID(), std::nullopt);
    router.focusActivePane(view(1));
    EXPECT_EQ(focusWidget(), field);

    // Without an active pane a settled selection gives the keyboard to the
    // view it happened in.
    field->setReadOnly(true);
    router.focusActivePane(view(1));
    EXPECT_EQ(focusWidget(), view(1));
}

TEST_F(FocusRouterTest, UnregisteringAnOldViewKeepsTheNewOne)
{
    auto& router = TerminalFocusRouter::shared();
    TerminalInputWidget* old = view(0);
    auto* newer = new TerminalInputWidget(window.get());
    newer->setPaneID(ids[0]);
    router.registerView(newer, ids[0]);
    // The old view may go away after its successor has registered, so removal has to match the
    // view as well as the id.
    router.unregisterView(old, ids[0]);
    EXPECT_EQ(router.view(ids[0]), newer);
    router.unregisterView(newer, ids[0]);
    EXPECT_EQ(router.view(ids[0]), nullptr);
}

TEST_F(FocusRouterTest, KeysRouteToTheActivePanesView)
{
    auto& router = TerminalFocusRouter::shared();
    std::vector<std::pair<int, QString>> handled;
    auto typing = [&](QString text) {
        // The text is copied into the action because a queued action can run after this call has
        // returned.
        return [&handled, this, text](TerminalInputWidget& target) {
            for (int i = 0; i < kPanes; ++i) {
                if (&target == view(i))
                    handled.emplace_back(i, text);
            }
        };
    };

    // Without an active pane every view handles its own keys.
    EXPECT_FALSE(router.route(view(1), typing("a")));
    mirrorActivePaneToFocusSink(ids[0]);
    // False means that the view handles the key itself and the action does not run, which is why
    // "a" and "b" are missing from the list below.
    EXPECT_FALSE(router.route(view(0), typing("b")));
    EXPECT_TRUE(router.route(view(1), typing("c")));
    EXPECT_TRUE(router.route(nullptr, typing("d")));
    EXPECT_EQ(handled, (std::vector<std::pair<int, QString>>{{0, "c"}, {0, "d"}}));

    // A view registered under the active pane but serving another queues.
    handled.clear();
    view(1)->setPaneID(ids[1]);
    router.registerView(view(1), ids[0]);
    EXPECT_TRUE(router.route(view(1), typing("e")));
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(router.queuedActionCount(ids[0]), 1u);
}

TEST_F(FocusRouterTest, QueuedActionsReplayInOrderUpToTheLimit)
{
    auto& router = TerminalFocusRouter::shared();
    const QUuid later = QUuid::createUuid();
    mirrorActivePaneToFocusSink(later);
    std::vector<int> replayed;
    TerminalInputWidget* replayedOn = nullptr;
    // Two more than the limit. The newest, 128 and 129, are dropped, yet route still returns true
    // for them, so the view does not handle them itself.
    for (int i = 0; i < 130; ++i) {
        EXPECT_TRUE(router.route(view(0), [&, i](TerminalInputWidget& target) {
            replayed.push_back(i);
            replayedOn = &target;
        }));
    }
    EXPECT_EQ(router.queuedActionCount(later), 128u);

    auto* pane = new StandInOutputView(later, nullptr, window.get());
    EXPECT_EQ(router.queuedActionCount(later), 0u);
    // Replayed on a later turn of the main thread, not inside the registration.
    EXPECT_TRUE(replayed.empty());
    settle();
    ASSERT_EQ(replayed.size(), 128u);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(replayed[std::size_t(i)], i);
    EXPECT_EQ(replayedOn, pane->inputView());
    EXPECT_EQ(focusWidget(), pane->inputView());
}

TEST_F(FocusRouterTest, ActionsQueuedForAViewDestroyedBeforeTheReplayAreDropped)
{
    auto& router = TerminalFocusRouter::shared();
    const QUuid later = QUuid::createUuid();
    mirrorActivePaneToFocusSink(later);
    int replayed = 0;
    router.route(view(0), [&](TerminalInputWidget&) { ++replayed; });
    // Registration empties the queue and schedules the replay, but the view is gone before that
    // turn comes. The replay must notice this and not call the actions with a dead view.
    delete new StandInOutputView(later, nullptr, window.get());
    settle();
    EXPECT_EQ(replayed, 0);
    EXPECT_EQ(router.queuedActionCount(later), 0u);
}

} // namespace
} // namespace vantile::test
