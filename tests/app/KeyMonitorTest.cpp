/*
 * Sends key presses to a window and checks which of them the monitor takes to move between panes
 * and which go on to a menu shortcut or the focused widget. A table first checks the matching of a
 * binding against a key event alone. The fixture then sets up a four-pane state and a window with
 * an editor and a competing shortcut; each test makes its own KeyMonitor and, but for one, hands
 * it the state. A move takes effect on a later turn of the event loop, so events are processed
 * before the active pane is read.
 */
#include "app/KeyMonitor.h"
#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "model/PaneTestSupport.h"
#include "model/WidgetDataStore.h"
#include "widgets/NotesWidget.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantile;
using namespace vantile::test;

namespace {

ShortcutBinding binding(std::string key, std::vector<ShortcutModifier> modifiers)
{
    return ShortcutBinding{std::move(key), std::move(modifiers)};
}

TEST(MatchesPaneShortcutTest, ArrowKeysWithExactlyTheBindingsModifiers)
{
    using M = ShortcutModifier;
    // The command modifier of a binding corresponds to Qt's Meta here, and control to Qt's
    // Control.
    const Qt::KeyboardModifiers super = Qt::MetaModifier;
    // A row matches only if the key is the up or down arrow the binding names and the modifiers
    // are equal as sets, leaving the keypad flag aside. The arrow may be written as a glyph or as
    // its function character. Other keys give false even when binding and event agree, as with k.
    const struct {
        const char* what;
        ShortcutBinding binding;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool matches;
    } cases[] = {
        {"glyph up", binding("\u2191", {M::command}), Qt::Key_Up, super, true},
        {"glyph down", binding("\u2193", {M::command}), Qt::Key_Down, super, true},
        {"function character up", binding("\uF700", {M::command}), Qt::Key_Up, super, true},
        {"function character down", binding("\uF701", {M::command}), Qt::Key_Down, super, true},
        {"keypad flag is not a modifier", binding("\u2191", {M::command}), Qt::Key_Up, super | Qt::KeypadModifier,
         true},
        {"an extra shift", binding("\u2191", {M::command}), Qt::Key_Up, super | Qt::ShiftModifier, false},
        {"a missing modifier", binding("\u2191", {M::command, M::option}), Qt::Key_Up, super, false},
        {"all four", binding("\u2191", {M::control, M::option, M::shift, M::command}), Qt::Key_Up,
         super | Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, true},
        {"Ctrl is control, not command", binding("\u2191", {M::command}), Qt::Key_Up, Qt::ControlModifier, false},
        {"the other arrow", binding("\u2191", {M::command}), Qt::Key_Down, super, false},
        {"left arrow glyph is not ours", binding("\u2190", {M::command}), Qt::Key_Left, super, false},
        {"a letter binding is never handled", binding("k", {M::command}), Qt::Key_K, super, false},
        {"empty key", binding("", {M::command}), Qt::Key_Up, super, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers);
        EXPECT_EQ(matchesPaneShortcut(row.binding, event), row.matches);
    }
}

class KeyMonitorTest : public AppStateTest {
protected:
    void SetUp() override
    {
        m_state = launchWithoutShells(); // Grid 4
        // Given a size and shown, since the keys are sent to a real, exposed window.
        m_window.resize(400, 300);
        // The window owns the editor and the action below, so the fixture holds plain pointers and
        // deletes neither.
        m_edit = new QLineEdit(&m_window);
        m_window.setCentralWidget(m_edit);
        // A menu shortcut on the same key must not pre-empt the monitor.
        m_menuItem = new QAction(&m_window);
        m_menuItem->setShortcut(QKeySequence(QKeyCombination(Qt::MetaModifier, Qt::Key_Up)));
        m_window.addAction(m_menuItem);
        QObject::connect(m_menuItem, &QAction::triggered, [this] { ++m_menuRuns; });
        m_window.show();
        // windowHandle() and keyboard focus are of use only once the window is up. A failed
        // assertion here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_edit->setFocus();
        m_window.activateWindow();
        QCoreApplication::processEvents();
    }
    void press(int key, Qt::KeyboardModifiers modifiers)
    {
        // Sent to the QWindow and not to a widget, so the key takes the full way through shortcuts
        // and focus.
        QTest::keyClick(m_window.windowHandle(), Qt::Key(key), modifiers);
    }

    std::shared_ptr<AppState> m_state;
    QMainWindow m_window;
    QLineEdit* m_edit = nullptr;
    QAction* m_menuItem = nullptr;
    // Counts the runs of the competing shortcut: 0 means the monitor took the key first, 1 that it
    // let the key pass.
    int m_menuRuns = 0;
};

TEST_F(KeyMonitorTest, SuperUpIsSwallowedAndMovesFocusOnTheNextTurn)
{
    KeyMonitor monitor;
    monitor.setAppState(m_state);
    activate(*m_state, 2); // bottom left
    // Delivered to the window as the platform does, without a turn of the loop.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Up, Qt::MetaModifier);
    // A new event starts out accepted. It is cleared here so that the check below proves someone
    // accepted it.
    override.ignore();
    EXPECT_TRUE(QCoreApplication::sendEvent(m_window.windowHandle(), &override));
    EXPECT_TRUE(override.isAccepted()) << "no menu shortcut takes it";
    QKeyEvent keyPress(QEvent::KeyPress, Qt::Key_Up, Qt::MetaModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(m_window.windowHandle(), &keyPress));
    // sendEvent() has returned by now, so a move made directly in the key handler would already
    // show.
    EXPECT_EQ(activeIndex(*m_state), 2u) << "not yet: on the next turn";
    QCoreApplication::processEvents();
    // Index 0 lies above index 2 in the grid of four.
    EXPECT_EQ(activeIndex(*m_state), 0u);

    // The same move again through QTest, which sends the key by the usual route with its own
    // shortcut handling.
    activate(*m_state, 2);
    press(Qt::Key_Up, Qt::MetaModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(activeIndex(*m_state), 0u);
    EXPECT_EQ(m_menuRuns, 0);

    press(Qt::Key_Down, Qt::MetaModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(activeIndex(*m_state), 2u);

    // With shift the key passes on, once per press.
    m_edit->setText("abc");
    // The caret is at the end, so the x typed below gives "abcx".
    m_edit->setCursorPosition(3);
    press(Qt::Key_Up, Qt::MetaModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    // The shift makes it a different shortcut, so the active pane stays where the last move left
    // it.
    EXPECT_EQ(activeIndex(*m_state), 2u);
    // A plain key reaches the focused widget.
    press(Qt::Key_X, Qt::NoModifier);
    EXPECT_EQ(m_edit->text(), QStringLiteral("abcx"));
}

// The notes editor takes every other key, but the pane moves stay the
// window's: the editor's text and caret are untouched.
TEST_F(KeyMonitorTest, ThePaneMovesPassOverTheFocusedNotesEditor)
{
    KeyMonitor monitor;
    monitor.setAppState(m_state);
    auto* card = new NotesWidget(m_state->widgetData(), &m_state->shortcuts(), [] {});
    // The main window deletes its former central widget, so m_edit must not be used after this
    // line.
    m_window.setCentralWidget(card);
    m_state->widgetData().setNoteContent("one\ntwo\nthree");
    card->editor()->setFocused(true);
    QPlainTextEdit* view = card->editor()->textView();
    // Focus may arrive only after some turns of the loop. Without this wait the keys could go
    // elsewhere and the test would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }));
    QTextCursor caret = view->textCursor();
    // The first line and its newline take positions 0 to 3, so 5 lies between t and w, in column 1
    // of the second line.
    caret.setPosition(5); // inside "two"
    view->setTextCursor(caret);
    activate(*m_state, 2);
    press(Qt::Key_Up, Qt::MetaModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(activeIndex(*m_state), 0u);
    press(Qt::Key_Down, Qt::MetaModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(activeIndex(*m_state), 2u);
    // An arrow that leaked through to the editor could have moved the caret off 5.
    EXPECT_EQ(view->textCursor().position(), 5);
    EXPECT_TRUE(view->hasFocus());
    // A plain arrow is the editor's.
    press(Qt::Key_Up, Qt::NoModifier);
    // The plain up arrow takes the caret from column 1 of "two" to column 1 of "one", so the x
    // lands after the o: "oxne".
    press(Qt::Key_X, Qt::NoModifier);
    EXPECT_EQ(m_state->widgetData().noteContent(), "oxne\ntwo\nthree");
    EXPECT_EQ(activeIndex(*m_state), 2u);
}

TEST_F(KeyMonitorTest, UpWinsWhenBothMovesShareAKeyAndLettersAreNeverHandled)
{
    KeyMonitor monitor;
    monitor.setAppState(m_state);
    m_state->shortcuts().updateShortcutConfig([](ShortcutConfig& config) {
        // Both moves get the down arrow, so one key press matches two bindings.
        config.moveUp = ShortcutBinding{"\u2193", {ShortcutModifier::command}};
        config.moveDown = ShortcutBinding{"\u2193", {ShortcutModifier::command}};
    });
    // Starts in the bottom row, where only a move up can lead to index 0.
    activate(*m_state, 2);
    press(Qt::Key_Down, Qt::MetaModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(activeIndex(*m_state), 0u);

    m_state->shortcuts().updateShortcutConfig([](ShortcutConfig& config) {
        // The store accepts a letter here, yet the monitor leaves it alone, so the press below
        // moves nothing.
        config.moveUp = ShortcutBinding{"k", {ShortcutModifier::command}};
    });
    activate(*m_state, 2);
    press(Qt::Key_K, Qt::MetaModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(activeIndex(*m_state), 2u);
}

TEST_F(KeyMonitorTest, BeforeTheStoreIsHandedOverEveryKeyPasses)
{
    // setAppState() is left out on purpose: the monitor exists but has no state to act on.
    KeyMonitor monitor;
    activate(*m_state, 2);
    press(Qt::Key_Up, Qt::MetaModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(activeIndex(*m_state), 2u);
    EXPECT_EQ(m_menuRuns, 1) << "the key went on to the menu shortcut";
}

} // namespace
