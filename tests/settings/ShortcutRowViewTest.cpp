/*
 * Checks how a key press becomes a shortcut binding, first as a plain function on a QKeyEvent and
 * then through a row of the Shortcuts tab. The row tests start a recording, send presses to the
 * window and read back the row, the config, the menu texts and the number of installed key
 * handlers. A recording adds one handler, so the count taken beforehand is the baseline it must
 * return to however the recording ends. Time is the harness's m_clock: timeouts and the pulse move
 * when a test advances it, not by waiting.
 */
#include "settings/ShortcutRowView.h"

#include "app/KeyMonitor.h"
#include "settings/ShortcutsTabHarness.h"

#include <QKeyEvent>

namespace vantile {
namespace {

using namespace std::chrono_literals;
using namespace vantile::test;
using M = ShortcutModifier;
using Action = RecordedKey::Action;

TEST(RecordedKeyTest, APressGivesItsKeyAndModifiersInOrder)
{
    // Super arrives from Qt as MetaModifier and is stored as command; Alt is stored as option and
    // Ctrl as control.
    const Qt::KeyboardModifiers super = Qt::MetaModifier;
    const struct {
        const char* press;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        Action action;
        // The stored key is normalised, not the event's text: "K" becomes "k", Return and Enter
        // both become "\r", Backtab becomes "\t" and an arrow key, which carries no text, becomes
        // its arrow character.
        std::string bindingKey;
        // Stored order is command, shift, option, control, while the pill draws ⇧⌃⌘⌥ and then the
        // key. All four with Down are therefore stored in the first order and shown as "⇧⌃⌘⌥↓".
        std::vector<M> bindingModifiers;
        const char* pill;
    } cases[] = {
        {"Super+Shift+K",
         Qt::Key_K,
         super | Qt::ShiftModifier,
         "K",
         Action::Record,
         "k",
         {M::command, M::shift},
         "⇧⌘K"},
        {"Super+Escape", Qt::Key_Escape, super, "\x1b", Action::Record, "\x1b", {M::command}, "⌘Esc"},
        {"Super+Return", Qt::Key_Return, super, "\r", Action::Record, "\r", {M::command}, "⌘↩"},
        {"Super+Enter", Qt::Key_Enter, super, "\r", Action::Record, "\r", {M::command}, "⌘↩"},
        // Ctrl turns the text into a control character; the key is still "a".
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, "\x01", Action::Record, "a", {M::control}, "⌃A"},
        {"Ctrl+Shift+Tab (Backtab)",
         Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier,
         "",
         Action::Record,
         "\t",
         {M::shift, M::control},
         "⇧⌃⇥"},
        {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier, "", Action::Record, "↑", {M::shift}, "⇧↑"},
        // Shift alone with a key that types: the pane would get "A", not the command.
        {"Shift+A", Qt::Key_A, Qt::ShiftModifier, "A", Action::Pass, "", {}, ""},
        {"Shift+1", Qt::Key_Exclam, Qt::ShiftModifier, "!", Action::Pass, "", {}, ""},
        {"Shift+Tab (Backtab)", Qt::Key_Backtab, Qt::ShiftModifier, "", Action::Pass, "", {}, ""},
        {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier, "\r", Action::Pass, "", {}, ""},
        {"Shift+Escape", Qt::Key_Escape, Qt::ShiftModifier, "\x1b", Action::Pass, "", {}, ""},
        {"Alt+Super+Left",
         Qt::Key_Left,
         super | Qt::AltModifier,
         "",
         Action::Record,
         "←",
         {M::command, M::option},
         "⌘⌥←"},
        {"all four with Down",
         Qt::Key_Down,
         super | Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier,
         "",
         Action::Record,
         "↓",
         {M::command, M::shift, M::option, M::control},
         "⇧⌃⌘⌥↓"},
        {"Super+Shift+1",
         Qt::Key_Exclam,
         super | Qt::ShiftModifier,
         "!",
         Action::Record,
         "!",
         {M::command, M::shift},
         "⇧⌘!"},
        {"Super alone", Qt::Key_Meta, super, "", Action::Pass, "", {}, ""},
        {"Super_L alone", Qt::Key_Super_L, super, "", Action::Pass, "", {}, ""},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, "", Action::Pass, "", {}, ""},
        {"a letter alone", Qt::Key_A, Qt::NoModifier, "a", Action::Pass, "", {}, ""},
        {"Return alone", Qt::Key_Return, Qt::NoModifier, "\r", Action::Pass, "", {}, ""},
        {"Escape alone cancels", Qt::Key_Escape, Qt::NoModifier, "\x1b", Action::Cancel, "", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
        const RecordedKey recorded = recordedKey(event);
        EXPECT_EQ(recorded.action, c.action);
        // Pass and Cancel rows leave the binding columns blank, so what the binding holds for them
        // is not compared.
        if (c.action != Action::Record)
            continue;
        EXPECT_EQ(recorded.binding.key, c.bindingKey);
        EXPECT_EQ(recorded.binding.modifiers, c.bindingModifiers);
        EXPECT_EQ(recorded.binding.displayString(), c.pill);
    }
}

using ShortcutRowViewTest = ShortcutsTabTest;

TEST_F(ShortcutRowViewTest, KeysWithoutAModifierPassWhileRecordingAndTheFirstCombinationIsTheBinding)
{
    int returns = 0;
    QObject::connect(m_edit, &QLineEdit::returnPressed, [&] { ++returns; });
    // Baseline for the handler count: one more while recording, and back to this number once the
    // combination is taken.
    const std::size_t handlers = keyHandlers();
    startRecording("clearTerminal");
    // Keys that the recorder passes on need a focused control to land in; without focus the text
    // check below would prove nothing.
    m_edit->setFocus();
    ASSERT_TRUE(row("clearTerminal")->isRecording());
    EXPECT_EQ(row("clearTerminal")->pill()->accessibleName(), QStringLiteral("Recording…"));
    EXPECT_EQ(keyHandlers(), handlers + 1);

    // Both bare keys go through to the line edit, one as text and one as returnPressed, and
    // neither ends the recording.
    press(Qt::Key_A);
    press(Qt::Key_Return);
    EXPECT_EQ(m_edit->text(), QStringLiteral("a"));
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(row("clearTerminal")->isRecording());

    // Delivered to the window as the platform does, without a turn of the loop.
    const Qt::KeyboardModifiers superShift = Qt::MetaModifier | Qt::ShiftModifier;
    // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the
    // key arrive as an ordinary KeyPress instead of triggering a menu action.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_K, superShift, QStringLiteral("K"));
    // A new event starts out accepted, so it is cleared first; otherwise the isAccepted() check
    // would pass even if no handler had touched it.
    override.ignore();
    EXPECT_TRUE(QCoreApplication::sendEvent(m_window.windowHandle(), &override));
    EXPECT_TRUE(override.isAccepted()) << "no menu shortcut takes it";
    QKeyEvent keyPress(QEvent::KeyPress, Qt::Key_K, superShift, QStringLiteral("K"));
    EXPECT_TRUE(QCoreApplication::sendEvent(m_window.windowHandle(), &keyPress));
    EXPECT_EQ(keyHandlers(), handlers) << "removed at once, inside the press";
    EXPECT_EQ(config().clearTerminal, ShortcutBinding::defaultClearTerminal) << "written on the next turn";
    // The write is queued for the event loop, so this one turn separates the old binding above
    // from the new one below.
    QCoreApplication::processEvents();
    EXPECT_EQ(config().clearTerminal, (ShortcutBinding{"k", {M::command, M::shift}}));
    EXPECT_FALSE(row("clearTerminal")->isRecording());
    EXPECT_EQ(row("clearTerminal")->pill()->text(), QStringLiteral("⇧⌘K"));
    EXPECT_EQ(row("clearTerminal")->pill()->accessibleName(), QStringLiteral("⇧⌘K"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("a")) << "the press reached no control";
    // The binding must also reach the settings file, not just the config in memory.
    EXPECT_EQ(onDisk().value("customShortcuts").toObject().value("clearTerminal").toObject().value("key"),
              QJsonValue("k"));
}

TEST_F(ShortcutRowViewTest, ShiftWithALetterIsNoBindingAndGoesOnToTypeWhileRecordingGoesOn)
{
    startRecording("renameTab");
    m_edit->setFocus();
    ASSERT_TRUE(row("renameTab")->isRecording());

    // With the text a Shift+A press carries.
    QTest::keyClick(m_window.windowHandle(), 'A', Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_edit->text(), QStringLiteral("A")) << "delivered as usual";
    EXPECT_TRUE(row("renameTab")->isRecording());
    EXPECT_EQ(config().renameTab, ShortcutBinding::defaultRenameTab);
    EXPECT_EQ(row("renameTab")->pill()->accessibleName(), QStringLiteral("Recording…"));

    // The same key and Shift with Super added is a binding: it is stored as "a" with command and
    // shift, and the edit still holds just the earlier "A".
    press(Qt::Key_A, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_FALSE(row("renameTab")->isRecording());
    EXPECT_EQ(config().renameTab, (ShortcutBinding{"a", {M::command, M::shift}}));
    EXPECT_EQ(menuItem("Rename Tab"), QStringLiteral("Rename Tab (⇧⌘A)"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("A"));

    // Shift alone stands with an arrow, which types nothing.
    startRecording("moveDown");
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(config().moveDown, (ShortcutBinding{"↓", {M::shift}}));
}

TEST_F(ShortcutRowViewTest, TheRecordedPressRunsNothingItWasBoundToAndTheNewBindingRunsAfterwards)
{
    // New panes are the visible effect of New Tab, so the count shows whether a press ran the
    // command or was merely recorded.
    const std::size_t panes = m_state->layouts().paneList().size();
    // Super+T is New Tab's; recorded for Focus Notes it opens no pane.
    startRecording("focusNotes");
    press(Qt::Key_T, Qt::MetaModifier);
    EXPECT_EQ(m_state->layouts().paneList().size(), panes);
    EXPECT_EQ(config().focusNotes, (ShortcutBinding{"t", {M::command}}));
    EXPECT_EQ(menuItem("Focus Notes"), QStringLiteral("Focus Notes (⌘T)")) << "the menu follows at once";

    // Recorded for New Tab, Super+Y opens a pane from then on.
    startRecording("newTab");
    press(Qt::Key_Y, Qt::MetaModifier);
    EXPECT_EQ(m_state->layouts().paneList().size(), panes);
    EXPECT_EQ(menuItem("New Tab"), QStringLiteral("New Tab (⌘Y)"));
    // The second Super+Y finds no recording in progress and so runs the command it was just bound
    // to.
    press(Qt::Key_Y, Qt::MetaModifier);
    EXPECT_EQ(m_state->layouts().paneList().size(), panes + 1);
}

TEST_F(ShortcutRowViewTest, APaneMoveCombinationIsRecordedAheadOfTheWindowsKeyMonitor)
{
    // The monitor is attached before the recording starts, and the recorder must still get the
    // press first.
    KeyMonitor monitor;
    monitor.setAppState(m_state);
    activate(*m_state, 0); // top left of Grid 4
    startRecording("renameTab");
    press(Qt::Key_Down, Qt::MetaModifier);
    EXPECT_EQ(activeIndex(*m_state), 0u) << "no focus moved";
    EXPECT_EQ(config().renameTab, (ShortcutBinding{"↓", {M::command}}));
    // Not recording, the same combination moves focus again.
    press(Qt::Key_Down, Qt::MetaModifier);
    // Moving down from pane 0 lands on pane 2, since the grid's four panes are counted row by row:
    // 0 and 1 on top, 2 and 3 below.
    EXPECT_EQ(activeIndex(*m_state), 2u);
}

TEST_F(ShortcutRowViewTest, ABareEscapeCancelsAndIsSwallowedWhileEscapeWithAModifierIsRecorded)
{
    int escapes = 0;
    // Stands in for anything else in the window that reacts to Escape; its counter shows whether
    // the key got past the recorder.
    auto* escape = new QAction(&m_window);
    escape->setShortcut(Qt::Key_Escape);
    m_window.addAction(escape);
    QObject::connect(escape, &QAction::triggered, [&] { ++escapes; });

    startRecording("newTab");
    press(Qt::Key_Escape);
    EXPECT_FALSE(row("newTab")->isRecording());
    EXPECT_EQ(config().newTab, ShortcutBinding::defaultNewTab);
    EXPECT_EQ(escapes, 0) << "whatever Escape closes stays";
    press(Qt::Key_Escape);
    EXPECT_EQ(escapes, 1) << "not recording: Escape goes on as usual";

    startRecording("newTab");
    // With Super held, Escape is an ordinary key to record, stored as "\x1b" and shown as "Esc".
    press(Qt::Key_Escape, Qt::MetaModifier);
    EXPECT_EQ(config().newTab, (ShortcutBinding{"\x1b", {M::command}}));
    EXPECT_EQ(row("newTab")->pill()->text(), QStringLiteral("⌘Esc"));
}

TEST_F(ShortcutRowViewTest, ARecordingEndsFiveSecondsAfterItsOwnStart)
{
    const std::size_t handlers = keyHandlers();
    startRecording("closeTab");
    // 4.9 s is just short of the limit and the next 100 ms reach exactly 5 s, which already ends
    // the recording.
    m_clock.advance(4900ms);
    EXPECT_TRUE(row("closeTab")->isRecording());
    m_clock.advance(100ms);
    EXPECT_FALSE(row("closeTab")->isRecording());
    EXPECT_EQ(keyHandlers(), handlers);
    EXPECT_EQ(config().closeTab, ShortcutBinding::defaultCloseTab);
    EXPECT_EQ(row("closeTab")->pill()->text(), QStringLiteral("⌘W"));

    // Cancelled at 3 s and started again at 4 s: the first start's check
    // does not end the second recording.
    startRecording("closeTab");
    // Counted from the first start, Escape comes at 3 s and the second start at 4 s. The first
    // start's check falls due at 5 s, inside the 4.9 s advance that ends at 8.9 s, and the second
    // recording runs out at 9 s.
    m_clock.advance(3s);
    press(Qt::Key_Escape);
    m_clock.advance(1s);
    startRecording("closeTab");
    m_clock.advance(4900ms);
    EXPECT_TRUE(row("closeTab")->isRecording());
    m_clock.advance(100ms);
    EXPECT_FALSE(row("closeTab")->isRecording());
}

TEST_F(ShortcutRowViewTest, ClickingARecordingPillChangesNothingAndOneRowRecordsAtATime)
{
    const std::size_t handlers = keyHandlers();
    startRecording("moveUp");
    m_clock.advance(2s);
    // A second click at 2 s. With the 3 s that follow, the recording reaches 5 s from the first
    // click and ends; a restart would have kept it going until 7 s.
    startRecording("moveUp");
    EXPECT_TRUE(row("moveUp")->isRecording());
    EXPECT_EQ(keyHandlers(), handlers + 1);
    m_clock.advance(3s);
    EXPECT_FALSE(row("moveUp")->isRecording()) << "the click did not start it afresh";

    startRecording("moveUp");
    // Starting another row stops the first one, so its handler goes as the new one comes and the
    // count stays one above the baseline.
    startRecording("moveDown");
    EXPECT_FALSE(row("moveUp")->isRecording());
    EXPECT_TRUE(row("moveDown")->isRecording());
    EXPECT_EQ(keyHandlers(), handlers + 1);
    press(Qt::Key_J, Qt::MetaModifier);
    EXPECT_EQ(config().moveUp, ShortcutBinding::defaultMoveUp);
    EXPECT_EQ(config().moveDown, (ShortcutBinding{"j", {M::command}}));
}

TEST_F(ShortcutRowViewTest, TheDotBreathesOnTheClockAndARowThatGoesTakesItsHandlerWithIt)
{
    const std::size_t handlers = keyHandlers();
    startRecording("switchLeft");
    ShortcutRowView* recording = row("switchLeft");
    // The pulse starts at its dimmest, 0.3, and swings between that and 1.0.
    EXPECT_DOUBLE_EQ(recording->pulseOpacity(), 0.3);
    // 0.6 s each way, give or take a frame.
    m_clock.advance(610ms);
    EXPECT_NEAR(recording->pulseOpacity(), 1.0, 0.01);
    m_clock.advance(600ms);
    EXPECT_NEAR(recording->pulseOpacity(), 0.3, 0.01);
    // Half of the next 0.6 s rise, so the value is near the middle, (0.3 + 1.0) / 2 = 0.65, with a
    // looser tolerance than at the turning points.
    m_clock.advance(300ms);
    EXPECT_NEAR(recording->pulseOpacity(), 0.65, 0.1);

    delete m_tab;
    // Cleared so that the fixture is not left holding a pointer to the deleted tab.
    m_tab = nullptr;
    EXPECT_EQ(keyHandlers(), handlers);
    m_clock.advance(5s); // the timeout went with the row
    // A handler that had outlived its row would be called here on a destroyed object, or would
    // record Super+L for Switch Left.
    press(Qt::Key_L, Qt::MetaModifier);
    EXPECT_EQ(config().switchLeft, ShortcutBinding::defaultSwitchLeft);
}

} // namespace
} // namespace vantile
