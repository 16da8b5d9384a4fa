#include "KeyInputFixture.h"

#include "input/OptionAsMetaToggle.h"
#include "platform/qt/EventMonitors.h"
#include "platform/qt/KeyEventInput.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <optional>

namespace vantile::test {
namespace {

enum class Setup { plain, otherPaneActive, unconnected, composing, selection, applicationCursor };
enum class Meta { absent, on, off, storedNo, storedYes };

struct KeyRow {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The text the key types, as X11 reports it (Ctrl gives the control
    // character).
    const char* text;
    std::optional<std::string> bytes; // what the active pane's shell gets
    Setup setup = Setup::plain;
    Meta meta = Meta::absent;
    // The view does not take the key: it reaches the pane view's parent, or a
    // window shortcut takes it first.
    bool passedOn = false;
    std::optional<PaneFocusDirection> navigation = std::nullopt;
};

const Qt::KeyboardModifiers kNone;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kSuper = Qt::MetaModifier;
const Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

// In the order the key decision takes its steps.
const KeyRow kRows[] = {
    {"routed to the active pane", Qt::Key_A, kNone, "a", "a", Setup::otherPaneActive},
    {"an unconnected view passes keys on", Qt::Key_A, kNone, "a", std::nullopt, Setup::unconnected, Meta::absent, true},
    {"Super+Up moves up", Qt::Key_Up, kSuper, "", std::nullopt, Setup::plain, Meta::absent, false,
     PaneFocusDirection::up},
    {"Super+Down moves down, also composing", Qt::Key_Down, kSuper, "", std::nullopt, Setup::composing, Meta::absent,
     false, PaneFocusDirection::down},
    {"Super+Shift+Up is no move", Qt::Key_Up, kSuper | kShift, "", std::nullopt, Setup::plain, Meta::absent, true},
    {"Super+V is the view's (paste)", Qt::Key_V, kSuper, "v", std::nullopt},
    {"Super+T is the window's", Qt::Key_T, kSuper, "t", std::nullopt, Setup::plain, Meta::absent, true},
    {"Ctrl+Shift+V pastes as Super+V", Qt::Key_V, kCtrl | kShift, "\x16", std::nullopt},
    {"Ctrl+Shift+C is the view's copy", Qt::Key_C, kCtrl | kShift, "\x03", std::nullopt},
    {"Super+C is the view's (copy)", Qt::Key_C, kSuper, "c", std::nullopt},
    {"composition takes keys", Qt::Key_A, kNone, "a", std::nullopt, Setup::composing},
    {"Escape during a composition", Qt::Key_Escape, kNone, "\x1b", std::nullopt, Setup::composing},
    {"Escape with a selection", Qt::Key_Escape, kNone, "\x1b", "\x1b", Setup::selection},
    {"Return", Qt::Key_Return, kNone, "\r", "\r"},
    {"keypad Enter", Qt::Key_Enter, kKeypad, "\r", "\r"},
    {"Alt+Return", Qt::Key_Return, kAlt, "\r", "\x1b\r"},
    {"Tab", Qt::Key_Tab, kNone, "\t", "\t"},
    {"Shift+Tab", Qt::Key_Backtab, kShift, "", "\x1b[Z"},
    {"Backspace", Qt::Key_Backspace, kNone, "\b", "\x7f"},
    {"Ctrl+Backspace", Qt::Key_Backspace, kCtrl, "\x7f", "\b"},
    {"Alt+Backspace", Qt::Key_Backspace, kAlt, "\b", "\x1b\x7f"},
    {"Escape", Qt::Key_Escape, kNone, "\x1b", "\x1b"},
    {"keypad Clear", Qt::Key_Clear, kKeypad, "", std::nullopt},
    {"Up", Qt::Key_Up, kNone, "", "\x1b[A"},
    {"Up, application cursor keys", Qt::Key_Up, kNone, "", "\x1bOA", Setup::applicationCursor},
    {"Home, application cursor keys", Qt::Key_Home, kNone, "", "\x1bOH", Setup::applicationCursor},
    {"Ctrl+Up, application cursor keys", Qt::Key_Up, kCtrl, "", "\x1b[1;5A", Setup::applicationCursor},
    {"End", Qt::Key_End, kNone, "", "\x1b[F"},
    {"Alt+Left is a word left whatever the setting", Qt::Key_Left, kAlt, "",
     "\x1b"
     "b",
     Setup::plain, Meta::off},
    {"Shift+Right", Qt::Key_Right, kShift, "", "\x1b[1;2C"},
    {"F1", Qt::Key_F1, kNone, "", "\x1bOP"},
    {"Shift+F5", Qt::Key_F5, kShift, "", "\x1b[15;2~"},
    {"F20", Qt::Key_F20, kNone, "", "\x1b[34~"},
    {"Insert", Qt::Key_Insert, kNone, "", "\x1b[2~"},
    {"Delete", Qt::Key_Delete, kNone, "", "\x1b[3~"},
    {"Page Down", Qt::Key_PageDown, kNone, "", "\x1b[6~"},
    {"Ctrl-C", Qt::Key_C, kCtrl, "\x03", "\x03"},
    {"Ctrl-D", Qt::Key_D, kCtrl, "\x04", "\x04"},
    {"Ctrl-R", Qt::Key_R, kCtrl, "\x12", "\x12"},
    {"Ctrl-[", Qt::Key_BracketLeft, kCtrl, "\x1b", "\x1b"},
    {"Ctrl-Space", Qt::Key_Space, kCtrl, "", std::string(1, '\0')},
    {"Ctrl-/", Qt::Key_Slash, kCtrl, "\x1f", "\x1f"},
    {"Ctrl-Shift-A", Qt::Key_A, kCtrl | kShift, "\x01", "\x01"},
    {"Ctrl under a Cyrillic layout", Qt::Key(0x0441), kCtrl, "\x03", std::nullopt, Setup::plain, Meta::absent, true},
    {"Ctrl-1 has no control byte", Qt::Key_1, kCtrl, "1", std::nullopt, Setup::plain, Meta::absent, true},
    {"Ctrl+Alt-C, setting off", Qt::Key_C, kCtrl | kAlt, "\x03", "\x1b\x03", Setup::plain, Meta::off},
    {"Alt-B, setting absent", Qt::Key_B, kAlt, "b",
     "\x1b"
     "b"},
    {"Alt-., setting on", Qt::Key_Period, kAlt, ".", "\x1b.", Setup::plain, Meta::on},
    {"Alt-Shift-F, setting on", Qt::Key_F, kAlt | kShift, "F",
     "\x1b"
     "F",
     Setup::plain, Meta::on},
    {"Alt-B, stored \"YES\"", Qt::Key_B, kAlt, "b",
     "\x1b"
     "b",
     Setup::plain, Meta::storedYes},
    {"Alt-B, setting off", Qt::Key_B, kAlt, "b", "b", Setup::plain, Meta::off},
    {"Alt-B, stored \"no\"", Qt::Key_B, kAlt, "b", "b", Setup::plain, Meta::storedNo},
    {"Alt with a private-use character", Qt::Key_F35, kAlt, "\uF72D", std::nullopt, Setup::plain, Meta::on},
    {"a private-use character", Qt::Key_F35, kNone, "\uF72D", std::nullopt},
    {"a key that types nothing", Qt::Key_Menu, kNone, "", std::nullopt},
    {"plain text", Qt::Key_A, kNone, "a", "a"},
    {"Shift+a", Qt::Key_A, kShift, "A", "A"},
    {"text of a layout", Qt::Key(0x00E9), kNone, "é", "é"},
    {"keypad digit", Qt::Key_5, kKeypad, "5", "5"},
};

// Each row sent to the view, as tests and re-sent keys arrive, and through
// the window, as the platform delivers keys: the window acts on a key the
// view takes at its shortcut override, so both roads must decide alike.
TEST_F(KeyInputTest, KeyDecision)
{
    for (const bool throughWindow : {false, true})
        for (const KeyRow& row : kRows) {
            SCOPED_TRACE(row.what);
            SCOPED_TRACE(throughWindow ? "through the window" : "to the view");
            activate(row.setup == Setup::otherPaneActive ? 1 : 0);
            // The key lands on the first pane's view, active or not.
            view(0)->setFocus();
            QCoreApplication::processEvents();
            const int target = row.setup == Setup::otherPaneActive ? 1 : 0;
            switch (row.meta) {
            case Meta::absent: defaults->remove(TerminalInputWidget::kOptionAsMetaKey); break;
            case Meta::on: defaults->setValue(TerminalInputWidget::kOptionAsMetaKey, true); break;
            case Meta::off: defaults->setValue(TerminalInputWidget::kOptionAsMetaKey, false); break;
            case Meta::storedNo: defaults->setValue(TerminalInputWidget::kOptionAsMetaKey, "no"); break;
            case Meta::storedYes: defaults->setValue(TerminalInputWidget::kOptionAsMetaKey, "YES"); break;
            }
            feed(0, row.setup == Setup::applicationCursor ? "\x1b[?1h" : "\x1b[?1l");
            if (row.setup == Setup::composing)
                view(0)->setMarkedText(QStringLiteral("ni"), {2, 0});
            if (row.setup == Setup::selection)
                panes[0]->textView()->selectAll();
            if (row.setup == Setup::unconnected)
                view(0)->onInput = nullptr;
            clearWrites();

            int reachedParent = 0;
            // Modifier keys are pressed first and pass on: only the row's key counts.
            struct Watch : QObject {
                int* count;
                int key;
                Watch(int* c, int k)
                    : count(c)
                    , key(k)
                {
                }
                bool eventFilter(QObject*, QEvent* event) override
                {
                    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key)
                        ++*count;
                    return false;
                }
            } watch(&reachedParent, row.key);
            panes[0]->installEventFilter(&watch);
            const int shortcutsBefore = superShortcutFired;
            if (throughWindow)
                QTest::sendKeyEvent(QTest::Click, window->windowHandle(), row.key, QString::fromUtf8(row.text),
                                    row.modifiers);
            else
                QTest::sendKeyEvent(QTest::Click, view(0), row.key, QString::fromUtf8(row.text), row.modifiers);
            panes[0]->removeEventFilter(&watch);
            reachedParent += superShortcutFired - shortcutsBefore;

            EXPECT_EQ(written(target), row.bytes.value_or(""))
                << QByteArray::fromStdString(written(target)).toHex().data();
            EXPECT_EQ(written(1 - target), "");
            EXPECT_EQ(reachedParent > 0, row.passedOn);
            if (row.navigation)
                EXPECT_EQ(navigations, (std::vector<std::pair<int, PaneFocusDirection>>{{0, *row.navigation}}));
            else
                EXPECT_TRUE(navigations.empty());
            if (row.setup == Setup::selection) {
                EXPECT_EQ(tornDown[0], 1);
                EXPECT_FALSE(panes[0]->hasSelection());
            } else {
                EXPECT_EQ(tornDown[0], 0);
            }
            {
                std::lock_guard guard(lock);
                for (const Write& write : writes[target])
                    EXPECT_TRUE(write.typed);
            }

            // Each row starts afresh.
            bridges[0].updateWidget(*view(0));
            view(0)->clearMarkedText();
        }
}

// Through the window, a key the view takes is written at its shortcut
// override, ahead of its press, and once: the press reaches the view (and
// what watches it) with the bytes already sent.
TEST_F(KeyInputTest, AKeyThroughTheWindowIsWrittenAheadOfItsPressAndOnce)
{
    struct PressWatch : QObject {
        std::function<void()> onPress;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress)
                onPress();
            return false;
        }
    } watch;
    std::vector<std::string> writtenAtPress;
    watch.onPress = [&] { writtenAtPress.push_back(written(0)); };
    view(0)->installEventFilter(&watch);
    QTest::keyClick(window->windowHandle(), Qt::Key_L);
    QTest::keyClick(window->windowHandle(), Qt::Key_S);
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    view(0)->removeEventFilter(&watch);
    EXPECT_EQ(writtenAtPress, (std::vector<std::string>{"l", "ls", "ls\r"}));
    EXPECT_EQ(written(0), "ls\r");
}

// Whatever would get the press instead of the view gets the key: nothing is
// written ahead for it.
TEST_F(KeyInputTest, NothingIsWrittenAheadForAKeyThePressWouldNotBringToTheView)
{
    struct Row {
        const char* what;
        // Sets the case up; what it returns undoes it.
        std::function<std::function<void()>()> setUp;
    };
    QString fieldText;
    int tourKeys = 0;
    const Row rows[] = {
        {"a search field has the keyboard",
         [&] {
             auto* field = new QLineEdit(window.get());
             field->show();
             field->setFocus();
             QCoreApplication::processEvents();
             return std::function<void()>([&, field] {
                 fieldText = field->text();
                 delete field;
             });
         }},
        {"a menu is open",
         [&] {
             auto* menu = new QMenu(window.get());
             menu->addAction(QStringLiteral("Copy"));
             menu->popup(window->mapToGlobal(QPoint(10, 10)));
             EXPECT_TRUE(QTest::qWaitForWindowExposed(menu));
             return std::function<void()>([menu] { delete menu; });
         }},
        {"a key press handler that may take any key (a tour)",
         [&] {
             auto token = std::make_shared<EventMonitors::Token>(
                 EventMonitors::addKeyMonitor(EventMonitors::Kind::KeyPress, [&](QWindow&, QKeyEvent&) {
                     ++tourKeys;
                     return true;
                 }));
             return std::function<void()>([token] { token->reset(); });
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        activate(0);
        clearWrites();
        const std::function<void()> undo = row.setUp();
        QTest::keyClick(window->windowHandle(), Qt::Key_X);
        QCoreApplication::processEvents();
        undo();
        EXPECT_EQ(written(0), "");
        EXPECT_EQ(written(1), "");
    }
    EXPECT_EQ(fieldText, QStringLiteral("x"));
    EXPECT_EQ(tourKeys, 1);
    // And with all of that gone the view has the keys again.
    activate(0);
    QTest::keyClick(window->windowHandle(), Qt::Key_X);
    EXPECT_EQ(written(0), "x");
}

// A pane move hands the keyboard to the next pane's view as it is made: the
// press that follows must not reach that view as a second move.
TEST_F(KeyInputTest, APaneMoveThroughTheWindowMovesOnce)
{
    for (TerminalInputWidget* each : {view(0), view(1)})
        each->onPaneNavigation = [&, each](PaneFocusDirection direction) {
            navigations.push_back({each == view(0) ? 0 : 1, direction});
            activate(each == view(0) ? 1 : 0);
        };
    activate(0);
    QTest::keyClick(window->windowHandle(), Qt::Key_Down, Qt::MetaModifier);
    EXPECT_EQ(navigations, (std::vector<std::pair<int, PaneFocusDirection>>{{0, PaneFocusDirection::down}}));
    EXPECT_EQ(window->focusWidget(), view(1));
}

TEST_F(KeyInputTest, TheWindowShortcutsNeverTakeAShellKey)
{
    // Through the window, as the platform delivers keys: the override is
    // asked first.
    QTest::keyClick(window->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(windowShortcutFired, 0);
    EXPECT_EQ(written(0), "\x12");
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab, Qt::NoModifier);
    QTest::keyClick(window->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(written(0), "\x12\t\x1b[Z");
    EXPECT_EQ(window->focusWidget(), view(0)); // Tab never moved the focus

    // Super keys other than the view's own belong to the window.
    QTest::keyClick(window->windowHandle(), Qt::Key_T, Qt::MetaModifier);
    EXPECT_EQ(superShortcutFired, 1);
    // Keys typed into the pane that is not active reach the active one.
    activate(1);
    QTest::keyClick(window->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(written(1), "\x12");
    EXPECT_EQ(windowShortcutFired, 0);

    // With the keyboard elsewhere the window's shortcut works as usual.
    view(1)->clearFocus();
    window->setFocus();
    QTest::keyClick(window->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(windowShortcutFired, 1);

    // A view without a session leaves keys to the window.
    activate(0);
    view(0)->onInput = nullptr;
    QTest::keyClick(window->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(windowShortcutFired, 2);
}

TEST_F(KeyInputTest, KeysTypedIntoTheOtherPaneReachOnlyTheActiveSession)
{
    activate(1);
    view(0)->setFocus(); // the user's click landed there without activating it
    QCoreApplication::processEvents();
    QTest::keyClicks(view(0), QStringLiteral("ls"));
    QTest::sendKeyEvent(QTest::Click, view(0), Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
    view(0)->sendEditingCommand(EditingCommand::deleteWordBackward);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("é"));
    QCoreApplication::sendEvent(view(0), &commit);
    EXPECT_EQ(written(0), "");
    EXPECT_EQ(written(1), "ls\r\x1b\x7fé");
    std::lock_guard guard(lock);
    EXPECT_EQ(writes[1].front(), (Write{"l", true}));
}

TEST_F(KeyInputTest, InputMethodComposition)
{
    std::vector<QString> marked;
    view(0)->onMarkedTextChange = [&](const QString& text) { marked.push_back(text); };
    auto sendIM = [&](const QString& preedit, const QString& commit) {
        QInputMethodEvent event(preedit, {{QInputMethodEvent::Cursor, int(preedit.size()), 1, QVariant()}});
        event.setCommitString(commit);
        QCoreApplication::sendEvent(view(0), &event);
    };

    // Preedit, then commit: nothing reaches the shell until the commit.
    sendIM(QStringLiteral("n"), {});
    sendIM(QStringLiteral("ni"), {});
    EXPECT_TRUE(view(0)->hasMarkedText());
    EXPECT_EQ(view(0)->markedSelectedRange(), (TerminalInputWidget::MarkedRange{2, 0}));
    EXPECT_EQ(written(0), "");
    sendIM({}, QStringLiteral("你"));
    EXPECT_FALSE(view(0)->hasMarkedText());
    EXPECT_EQ(written(0), "你");
    EXPECT_EQ(marked, (std::vector<QString>{"n", "ni", ""}));

    // A commit through unmarkText; a cancelled composition commits nothing.
    sendIM(QStringLiteral("ha"), {});
    view(0)->unmarkText();
    EXPECT_EQ(written(0), "你ha");
    sendIM(QStringLiteral("x"), {});
    sendIM({}, {});
    EXPECT_FALSE(view(0)->hasMarkedText());
    EXPECT_EQ(written(0), "你ha");

    // Losing the keyboard ends the composition without a commit.
    sendIM(QStringLiteral("zh"), {});
    marked.clear();
    activate(1);
    EXPECT_FALSE(view(0)->hasMarkedText());
    EXPECT_EQ(marked, (std::vector<QString>{""}));
    EXPECT_EQ(written(0), "你ha");
    EXPECT_EQ(written(1), "");
}

TEST_F(KeyInputTest, CursorRectangleFollowsTheLiveLineAndTheGrid)
{
    const TerminalGridGeometry& geometry = panes[0]->geometryBox()->geometry;
    ASSERT_GT(geometry.cols, 20);
    auto query = [&] { return view(0)->inputMethodQuery(Qt::ImCursorRectangle).toRectF(); };

    feed(0, "$ hello");
    EXPECT_EQ(view(0)->cursorCell(), (GridCell{8, geometry.rows}));
    EXPECT_EQ(query(), geometry.rect(8, geometry.rows));

    // Wrapped at the grid's width; a wide character takes two columns.
    feed(0, "\r\n" + std::string(std::size_t(geometry.cols) + 3, 'x') + "中");
    EXPECT_EQ(view(0)->cursorCell(), (GridCell{6, geometry.rows}));

    // The alternate screen's own cursor.
    feed(0, "\r\n\x1b[?1049h\x1b[5;12Habc");
    ASSERT_TRUE(sessions[0]->isAlternateScreen());
    EXPECT_EQ(view(0)->cursorCell(), (GridCell{15, 5}));
    EXPECT_EQ(query(), geometry.rect(15, 5));

    // Without a session: the first column of the last row.
    TerminalInputView gone = bridges[0];
    gone.session.reset();
    gone.updateWidget(*view(0));
    EXPECT_EQ(view(0)->cursorCell(), (GridCell{1, geometry.rows}));
}

TEST_F(KeyInputTest, BridgeKeepsThePaneAndReappliesBindings)
{
    TerminalInputView changed = bridges[0];
    changed.paneID = QUuid::createUuid();
    changed.moveUpShortcut = {"\u2191", {ShortcutModifier::control, ShortcutModifier::option}};
    changed.updateWidget(*view(0));
    EXPECT_EQ(view(0)->paneID(), ids[0]);

    QTest::keyClick(view(0), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(navigations, (std::vector<std::pair<int, PaneFocusDirection>>{{0, PaneFocusDirection::up}}));
    QTest::keyClick(view(0), Qt::Key_Up, Qt::MetaModifier); // the old binding is gone
    EXPECT_EQ(navigations.size(), 1u);

    // A bound key other than an arrow is never a move here.
    changed.moveDownShortcut = {"j", {ShortcutModifier::control}};
    changed.updateWidget(*view(0));
    QTest::sendKeyEvent(QTest::Click, view(0), Qt::Key_J, QStringLiteral("\n"), Qt::ControlModifier);
    EXPECT_EQ(navigations.size(), 1u);
    EXPECT_EQ(written(0), "\n");

    // An update that wants the keyboard re-asserts the active pane's focus;
    // without an active pane it changes nothing.
    view(1)->setFocus();
    changed.isFocused = true;
    changed.updateWidget(*view(0));
    EXPECT_EQ(window->focusWidget(), view(0));
    TerminalFocusRouter::shared().setActivePaneID(std::nullopt);
    view(1)->setFocus();
    changed.updateWidget(*view(0));
    EXPECT_EQ(window->focusWidget(), view(1));
}

TEST_F(KeyInputTest, KeysQueuedForAPaneWithoutAViewArriveWhenItsOverlayIsMade)
{
    // The active pane's overlay does not exist yet (the grid is rebuilding).
    const QUuid later = QUuid::createUuid();
    TerminalFocusRouter::shared().setActivePaneID(later);
    TerminalFocusRouter::shared().focus(later);
    QTest::keyClicks(view(0), QStringLiteral("pwd"));
    QTest::sendKeyEvent(QTest::Click, view(0), Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
    EXPECT_EQ(written(0), "");

    PTYSession::Options options;
    options.autoSpawn = false;
    auto session = PTYSession::create(options);
    std::string got;
    session->shell().setWriteSink([&](std::string_view bytes, bool) { got += bytes; });
    TerminalInputView bridge;
    bridge.session = session;
    bridge.paneID = later;
    auto* pane = new StandInOutputView(bridge, window.get());
    pane->setGeometry(0, 0, 200, 200);
    pane->show();
    EXPECT_EQ(got, ""); // replayed on the next main-thread turn
    QCoreApplication::processEvents();
    EXPECT_EQ(got, "pwd\x03");
    EXPECT_EQ(window->focusWidget(), pane->inputView());
    EXPECT_EQ(written(0), "");
    delete pane;
}

TEST_F(KeyInputTest, OptionAsMetaToggle)
{
    OptionAsMetaToggle toggle(*defaults);
    EXPECT_EQ(toggle.checkBox()->text(), "Use Alt as Meta key");
    EXPECT_EQ(toggle.caption()->text(), "Sends Esc+key for Alt combinations instead of typing the plain key.");
    EXPECT_EQ(toggle.caption()->font().pixelSize(), 9);
    EXPECT_TRUE(toggle.checkBox()->isChecked()); // absent reads as on
    EXPECT_FALSE(defaults->contains(TerminalInputWidget::kOptionAsMetaKey));

    // The very next key press follows it.
    toggle.checkBox()->click();
    QTest::sendKeyEvent(QTest::Click, view(0), Qt::Key_B, QStringLiteral("b"), Qt::AltModifier);
    EXPECT_EQ(written(0), "b");
    toggle.checkBox()->click();
    QTest::sendKeyEvent(QTest::Click, view(0), Qt::Key_B, QStringLiteral("b"), Qt::AltModifier);
    EXPECT_EQ(written(0),
              "b\x1b"
              "b");

    // It survives a relaunch, through the file.
    toggle.checkBox()->click();
    ASSERT_TRUE(defaults->flush());
    DefaultsStore relaunched(defaults->filePath());
    OptionAsMetaToggle again(relaunched);
    EXPECT_FALSE(again.checkBox()->isChecked());
    EXPECT_FALSE(TerminalInputWidget::isOptionAsMeta(relaunched));

    // A value written elsewhere shows.
    defaults->setValue(TerminalInputWidget::kOptionAsMetaKey, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(toggle.checkBox()->isChecked());
}

TEST(KeyEventInputTest, PhysicalKeysAndCharacters)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        std::uint16_t code;
        const char* own;
        ModifierKeys keys;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, "a", 0, "a", {}},
        {Qt::Key_A, Qt::ShiftModifier, "A", 0, "A", {false, true, false, false}},
        {Qt::Key_C, Qt::ControlModifier, "\x03", 8, "c", {false, false, false, true}},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "\x03", 8, "C", {false, true, false, true}},
        {Qt::Key_Exclam, Qt::ShiftModifier, "!", 18, "!", {false, true, false, false}},
        {Qt::Key_V, Qt::MetaModifier, "v", 9, "v", {true, false, false, false}},
        {Qt::Key_Period, Qt::AltModifier, ".", 47, ".", {false, false, true, false}},
        {Qt::Key_Space, Qt::NoModifier, " ", 49, " ", {}},
        {Qt::Key_Backtab, Qt::NoModifier, "", 48, "", {false, true, false, false}},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", 76, "", {}},
        {Qt::Key_Enter, Qt::NoModifier, "\r", 36, "", {}},
        {Qt::Key_F13, Qt::NoModifier, "", 105, "", {}},
        {Qt::Key_5, Qt::KeypadModifier, "5", KeyEventInput::kNoKeyCode, "5", {}},
        {Qt::Key(0x0441), Qt::ControlModifier, "\x03", KeyEventInput::kNoKeyCode, "с", {false, false, false, true}},
        {Qt::Key_Menu, Qt::NoModifier, "", KeyEventInput::kNoKeyCode, "", {}},
    };
    for (const Case& c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, QString::fromUtf8(c.text));
        const KeyEventInput input = keyEventInput(event);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(input.keyCode, c.code) << c.key;
        EXPECT_EQ(input.characters, QString::fromUtf8(c.text));
        EXPECT_EQ(input.charactersIgnoringModifiers, QString::fromUtf8(c.own)) << c.key;
        EXPECT_EQ(input.modifiers, c.keys) << c.key;
    }
    // Under X11 and Wayland the physical key decides: the key of "c" on a
    // Cyrillic layout (evdev 46) is C's key.
    EXPECT_EQ(keyCodeForEvdevScanCode(46), 8);
    EXPECT_EQ(keyCodeForEvdevScanCode(26), 33); // [
    EXPECT_EQ(keyCodeForEvdevScanCode(999), KeyEventInput::kNoKeyCode);
}

} // namespace
} // namespace vantile::test
