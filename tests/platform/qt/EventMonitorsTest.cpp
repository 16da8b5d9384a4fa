/*
 * Sends synthetic mouse, wheel and key events into real Qt windows and checks which monitor
 * handlers run, in what order, and what still reaches the widgets behind them. A handler is
 * registered for one kind of event and stays registered through the token it returns; returning
 * true swallows the event. Input goes to the QWindow rather than the widget, because that is where
 * the monitors look, so a test first waits for its window to be exposed. The mouse and wheel tests
 * share a fixture that logs handler names, while the key tests build their own window and log.
 */
#include "platform/qt/EventMonitors.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace vantile;
using EventMonitors::Kind;

namespace {

// A window whose one child fills it and records the presses, releases and
// wheel events it gets.
class Target : public QWidget {
public:
    std::vector<QEvent::Type> received;

protected:
    // None of these overrides calls the base class, so the event stays accepted and does not
    // travel on to the parent widget.
    void mousePressEvent(QMouseEvent*) override { received.push_back(QEvent::MouseButtonPress); }
    void mouseDoubleClickEvent(QMouseEvent*) override { received.push_back(QEvent::MouseButtonDblClick); }
    void mouseReleaseEvent(QMouseEvent*) override { received.push_back(QEvent::MouseButtonRelease); }
    void wheelEvent(QWheelEvent*) override { received.push_back(QEvent::Wheel); }
};

class EventMonitorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(200, 200);
        target = new Target;
        // From here the window owns the target, which is why the fixture keeps only a raw pointer.
        // Parenting comes before show() because a child added to a visible window stays hidden
        // until it is shown itself.
        target->setParent(window.get());
        target->setGeometry(0, 0, 200, 200);
        target->setMouseTracking(true);
        window->show();
        // A fatal failure here keeps the test body from running, so handle() is not used on a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QWindow* handle() const { return window->windowHandle(); }

    // Registers a handler that logs its name and returns the given answer, so a test reads the
    // dispatch order from seen. The handler captures the fixture, so the token must not outlive
    // it; the tests keep theirs as locals.
    EventMonitors::Token record(Kind kind, std::string name, bool swallow)
    {
        return EventMonitors::addMouseMonitor(kind, [this, name, swallow](QWindow& eventWindow, QMouseEvent&) {
            EXPECT_EQ(&eventWindow, handle());
            seen.push_back(name);
            return swallow;
        });
    }

    std::unique_ptr<QWidget> window;
    Target* target = nullptr;
    std::vector<std::string> seen;
};

TEST_F(EventMonitorsTest, HandlersRunInOrderUntilOneSwallows)
{
    auto first = record(Kind::MousePress, "first", false);
    auto second = record(Kind::MousePress, "second", true);
    auto third = record(Kind::MousePress, "third", false);
    auto release = record(Kind::MouseRelease, "release", false);

    // The press runs first (false), then second (true), which ends the dispatch before third. The
    // release is a separate kind with its own handler, so it is still logged.
    QTest::mouseClick(handle(), Qt::LeftButton, {}, QPoint(50, 50));
    // Seen once, on the window, never again on the widget it goes to.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "release"}));
    // Without its press the widget takes no release either.
    EXPECT_TRUE(target->received.empty());

    seen.clear();
    target->received.clear();
    // With the swallowing handler gone, the press gets as far as third and then the widget.
    second.reset();
    QTest::mouseClick(handle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "third", "release"}));
    EXPECT_EQ(target->received, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
}

TEST_F(EventMonitorsTest, EachKindSeesOnlyItsEvents)
{
    auto press = record(Kind::MousePress, "press", false);
    auto move = record(Kind::MouseMove, "move", false);
    auto release = record(Kind::MouseRelease, "release", false);
    int wheels = 0;
    // The comma expression counts the event and then yields true, so this handler swallows each
    // wheel event it gets.
    auto wheel = EventMonitors::addWheelMonitor([&](QWindow&, QWheelEvent&) { return ++wheels, true; });

    // Puts the pointer at a known place before the measured part; what this move logs is cleared
    // so that the log starts with the press.
    QTest::mouseMove(handle(), QPoint(10, 10));
    seen.clear();
    QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(handle(), QPoint(20, 20));
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(20, 20));
    QWheelEvent notch(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(handle(), &notch);
    // Events sent straight to a widget skip the window, and so the monitors.
    QMouseEvent direct(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &direct);

    // A second "press" here would mean that the event sent directly to the widget had been seen
    // too.
    EXPECT_EQ(seen, (std::vector<std::string>{"press", "move", "release"}));
    EXPECT_EQ(wheels, 1);
    EXPECT_EQ(std::count(target->received.begin(), target->received.end(), QEvent::Wheel), 0);
    // A mouse handler cannot be registered for the wheel kind: the call is refused with a token
    // that is not set.
    EXPECT_EQ(EventMonitors::addMouseMonitor(Kind::Wheel, [](QWindow&, QMouseEvent&) { return false; }).isSet(), false);
}

TEST_F(EventMonitorsTest, HandlersRemovedOrAddedDuringDispatch)
{
    // Both tokens are declared before first, whose handler refers to them, so they are destroyed
    // after it.
    EventMonitors::Token later;
    EventMonitors::Token added;
    auto first = EventMonitors::addMouseMonitor(Kind::MousePress, [&](QWindow&, QMouseEvent&) {
        seen.push_back("first");
        later.reset();
        // Without this check each further press would replace the token, and with it the handler
        // that the next press is meant to reach.
        if (!added.isSet())
            added = record(Kind::MousePress, "added", false);
        return false;
    });
    later = record(Kind::MousePress, "later", false);
    const std::size_t before = EventMonitors::handlerCount(Kind::MousePress);

    QTest::mouseClick(handle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
    // One handler was removed and one added during the click, so the count is back where it was.
    // Comparing with the earlier count keeps the check independent of other registrations.
    EXPECT_EQ(EventMonitors::handlerCount(Kind::MousePress), before);

    seen.clear();
    QTest::mouseClick(handle(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "added"}));

    // A token moved away keeps its handler; the moved-from one holds nothing.
    EventMonitors::Token moved = std::move(added);
    EXPECT_FALSE(added.isSet());
    added.reset();
    seen.clear();
    // The token added is empty again, so first registers another "added" handler during this
    // press. That one has to wait, so the single "added" in the log comes from the handler held by
    // moved.
    QTest::mouseClick(handle(), Qt::LeftButton, {}, QPoint(70, 70));
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "added"}));
}

TEST_F(EventMonitorsTest, ADoubleClickGoesWhereItsPressWent)
{
    for (bool swallow : {true, false}) {
        target->received.clear();
        // The token lives for one pass of the loop. Were the swallowing handler still there in the
        // second pass, the expected double click would not arrive.
        auto press = record(Kind::MousePress, "press", swallow);
        QTest::mouseDClick(handle(), Qt::LeftButton, {}, QPoint(50, 50));
        const auto doubleClicks = std::count(target->received.begin(), target->received.end(),
                                             QEvent::MouseButtonDblClick);
        EXPECT_EQ(doubleClicks, swallow ? 0 : 1) << swallow;
    }
}

} // namespace

namespace {

// A window whose line edit has the focus and a Super+K shortcut of its own.
TEST(EventMonitorsKeyTest, KeysAreSeenOnceAtTheWindowAndASwallowedOneReachesNoShortcut)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    int shortcutRuns = 0;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(QKeyCombination(Qt::MetaModifier, Qt::Key_K)));
    // A shortcut is only active once its action has been added to a widget.
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++shortcutRuns; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();

    std::vector<std::string> seen;
    bool swallow = false;
    auto overrides = EventMonitors::addKeyMonitor(Kind::ShortcutOverride, [&](QWindow&, QKeyEvent& event) {
        if (event.key() != Qt::Key_Meta) // the modifier's own press
            seen.push_back("override " + QKeySequence(event.keyCombination()).toString().toStdString());
        return swallow && event.key() == Qt::Key_K;
    });
    auto presses = EventMonitors::addKeyMonitor(Kind::KeyPress, [&](QWindow&, QKeyEvent& event) {
        if (event.key() != Qt::Key_Meta) // the modifier's own press
            seen.push_back("press " + QKeySequence(event.keyCombination()).toString().toStdString());
        return swallow && event.key() == Qt::Key_K;
    });
    // Nobody swallows the override, so the shortcut matches and uses up the key; no "press Meta+K"
    // follows.
    QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::MetaModifier);
    EXPECT_EQ(shortcutRuns, 1);
    EXPECT_EQ(seen, std::vector<std::string>{"override Meta+K"}) << "the shortcut took the key";

    seen.clear();
    // Both handlers hold this flag by reference, so they swallow K from now on without being
    // registered again.
    swallow = true;
    QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::MetaModifier);
    QTest::keyClick(window.windowHandle(), Qt::Key_A);
    // Still 1 from the first key: the swallowed Meta+K did not trigger the action. The A passes
    // both handlers and is the only text in the edit.
    EXPECT_EQ(shortcutRuns, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"override Meta+K", "press Meta+K", "override A", "press A"}));
    EXPECT_EQ(edit->text(), QStringLiteral("a"));

    // Key and mouse registrations each refuse a kind that belongs to the other and return an unset
    // token.
    EXPECT_FALSE(EventMonitors::addKeyMonitor(Kind::MousePress, [](QWindow&, QKeyEvent&) { return false; }).isSet());
    EXPECT_FALSE(EventMonitors::addMouseMonitor(Kind::KeyPress, [](QWindow&, QMouseEvent&) { return false; }).isSet());
}

// A handler placed first runs ahead of the ones already there; one added
// while a key is dispatched, first or last, waits for the next key.
TEST(EventMonitorsKeyTest, AHandlerPlacedFirstRunsAheadAndOneAddedMidDispatchWaits)
{
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<std::string> order;
    EventMonitors::Token added;
    auto window1 = EventMonitors::addKeyMonitor(Kind::KeyPress, [&](QWindow&, QKeyEvent&) {
        order.push_back("window");
        if (!added.isSet())
            added = EventMonitors::addKeyMonitor(
                Kind::KeyPress,
                [&](QWindow&, QKeyEvent&) {
                    order.push_back("added");
                    return false;
                },
                EventMonitors::Placement::First);
        return false;
    });
    // Registered second but placed first, so it runs before the "window" handler.
    auto recorder = EventMonitors::addKeyMonitor(
        Kind::KeyPress,
        [&](QWindow&, QKeyEvent&) {
            order.push_back("recorder");
            return false;
        },
        EventMonitors::Placement::First);
    // This is an absolute count, so it also relies on earlier tests having released their key
    // press handlers.
    EXPECT_EQ(EventMonitors::handlerCount(Kind::KeyPress), 2u);
    QTest::keyClick(window.windowHandle(), Qt::Key_A);
    EXPECT_EQ(order, (std::vector<std::string>{"recorder", "window"}));
    // The new handler is registered already, though the key that caused it did not reach it.
    EXPECT_EQ(EventMonitors::handlerCount(Kind::KeyPress), 3u);
    order.clear();
    QTest::keyClick(window.windowHandle(), Qt::Key_A);
    // The latest handler placed first goes ahead of the earlier one, hence "added" before
    // "recorder".
    EXPECT_EQ(order, (std::vector<std::string>{"added", "recorder", "window"}));
    added.reset();
    recorder.reset();
    EXPECT_EQ(EventMonitors::handlerCount(Kind::KeyPress), 1u);
}

} // namespace

namespace {

// A widget that takes the keyboard and records the keys pressed on it.
class KeyTarget : public QWidget {
public:
    KeyTarget() { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> pressed;

protected:
    void keyPressEvent(QKeyEvent* event) override { pressed.push_back(event->key()); }
};

// The key-ahead handler runs after the override handlers, for an override
// none took, while every press handler is paired; taking the key accepts the
// override (no shortcut) and the press still reaches the focus widget. The
// newest one set runs, the one before it again once the newest is reset.
TEST(EventMonitorsKeyTest, TheKeyAheadHandlerGetsTheOverridesNoneTookWhilePressHandlersArePaired)
{
    QWidget window;
    auto* target = new KeyTarget;
    target->setParent(&window);
    int shortcutRuns = 0;
    auto* action = new QAction(&window);
    // The shortcut is a plain A, so the same key can either run the action or reach the target,
    // and each case shows which.
    action->setShortcut(QKeySequence(Qt::Key_A));
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++shortcutRuns; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    target->setFocus();

    std::vector<std::string> seen;
    const auto name = [](const QKeyEvent& event) { return QKeySequence(event.key()).toString().toStdString(); };
    // Takes B alone, so A and C remain for the key-ahead handler.
    auto overrides = EventMonitors::addKeyMonitor(Kind::ShortcutOverride, [&](QWindow&, QKeyEvent& event) {
        seen.push_back("override " + name(event));
        return event.key() == Qt::Key_B;
    });
    // Declared as paired with the override stage, and it swallows the same key, B, that the
    // override handler takes. This lets the key-ahead handler run while a press handler is
    // registered.
    auto paired = EventMonitors::addKeyMonitor(
        Kind::KeyPress,
        [&](QWindow&, QKeyEvent& event) {
            seen.push_back("press " + name(event));
            return event.key() == Qt::Key_B;
        },
        EventMonitors::Placement::Last, EventMonitors::Pairing::WithOverride);
    // Builds a handler that logs under the given name and takes only A. The name is copied into
    // it, while seen and name are references that must outlive the tokens.
    const auto aheadTaking = [&](std::string who) {
        return [&seen, &name, who](QWindow&, QKeyEvent& event) {
            seen.push_back(who + " " + name(event));
            return event.key() == Qt::Key_A;
        };
    };
    auto older = EventMonitors::setKeyAheadHandler(aheadTaking("older"));
    auto ahead = EventMonitors::setKeyAheadHandler(aheadTaking("ahead"));

    // The cases depend on their order: tokens changed by before stay changed, and shortcutRuns is
    // a running total (0, 0, 0, 1, 1, 2). The seen and pressed lists cover one key only.
    struct Case {
        const char* what;
        std::function<void()> before;
        Qt::Key key;
        std::vector<std::string> seen;
        int shortcutRuns;
        std::vector<int> pressed;
    };
    // Kept outside the table so that the handler added in one case lasts until the next case
    // resets it.
    EventMonitors::Token unpaired;
    const Case cases[] = {
        {"taken ahead: no shortcut, the press still comes",
         [] {},
         Qt::Key_A,
         {"override A", "ahead A", "press A"},
         0,
         {Qt::Key_A}},
        {"an override a handler took is not offered", [] {}, Qt::Key_B, {"override B", "press B"}, 0, {}},
        {"not taken: the key goes on", [] {}, Qt::Key_C, {"override C", "ahead C", "press C"}, 0, {Qt::Key_C}},
        {"a press handler that may take any press holds it back",
         [&] { unpaired = EventMonitors::addKeyMonitor(Kind::KeyPress, [](QWindow&, QKeyEvent&) { return false; }); },
         Qt::Key_A,
         {"override A"},
         1,
         {}},
        {"the newest gone, the older runs",
         [&] {
             // The unpaired handler has to go as well, or the older key-ahead handler would be
             // held back just as the newest was.
             unpaired.reset();
             ahead.reset();
         },
         Qt::Key_A,
         {"override A", "older A", "press A"},
         1,
         {Qt::Key_A}},
        {"none left", [&] { older.reset(); }, Qt::Key_A, {"override A"}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs before the logs are cleared, so they hold only what the key itself causes.
        c.before();
        seen.clear();
        target->pressed.clear();
        QTest::keyClick(window.windowHandle(), c.key);
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(shortcutRuns, c.shortcutRuns);
        EXPECT_EQ(target->pressed, c.pressed);
    }
}

} // namespace
