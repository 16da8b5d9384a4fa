/*
 * Drives a real note card in a shown window with synthetic keys, clicks and focus changes, and
 * checks what reaches the note model, the defaults store and the labels. The card's save cycle
 * runs through Typing, Saving, Saved and Idle on a hand-moved clock, so its periods are tested to
 * the millisecond without waiting. Focus changes on real event loop turns instead, so tests wait
 * for it before they go on. Several tests remove the stored value first, so that finding it again
 * proves a fresh write. A separate test covers the wording of the note's time.
 */
#include "widgets/NotesWidget.h"

#include "model/ShortcutStore.h"
#include "model/WidgetDataStore.h"
#include "platform/qt/Clock.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/SystemBeep.h"
#include "widgets/BusySpinner.h"
#include "widgets/FormatToolbar.h"
#include "widgets/MarkdownPreviewView.h"
#include "widgets/ShrinkingLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

// Member order matters: the manual clock is installed before the stores and the card are built,
// the defaults file lives in the temporary directory declared above it, and the window comes after
// the stores. Destruction runs backwards, so the window takes the card down while the stores given
// to the card still exist.
class NotesWidgetTest : public ::testing::Test {
protected:
    NotesWidgetTest()
        : m_scope(m_clock)
    {
        // The default locale is process-wide and decides how times are written; the destructor
        // puts the C locale back for later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto* column = new QVBoxLayout(&m_window);
        // Adding the widgets to the layout makes the window their parent and owner, which is why
        // the fixture holds plain pointers.
        column->addWidget(m_card);
        column->addWidget(m_elsewhere);
        m_window.resize(320, 360);
        m_window.show();
        QApplication::setActiveWindow(&m_window);
    }
    ~NotesWidgetTest() override { QLocale::setDefault(QLocale::c()); }

    QString written() const { return m_defaults.value("noteContent").toString(); }
    // Asks whether the key exists, which an empty string from written() could not tell.
    bool wasWritten() const { return m_defaults.contains("noteContent"); }
    // A hidden indicator reads as an empty string, so one comparison checks both the words and
    // that they can be seen.
    QString status() const { return m_card->statusLabel()->isVisible() ? m_card->statusLabel()->text() : QString(); }
    // Returns once the card has taken note of the focus. The ASSERT leaves this helper alone:
    // after a timeout the calling test is marked failed but runs on.
    void focusEditor()
    {
        QApplication::setActiveWindow(&m_window);
        m_card->editor()->setFocused(true);
        // The editor reports its focus one turn after it gets it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_card->isEditorFocused(); }));
    }
    // The keys go straight to the text view wherever the focus is, so text typed this way does not
    // prove who has the keyboard.
    void type(const QString& keys) { QTest::keyClicks(m_card->editor()->textView(), keys); }

    ManualClock m_clock;
    ScopedClock m_scope;
    QTemporaryDir m_dir;
    DefaultsStore m_defaults{m_dir.path() + "/defaults.json"};
    WidgetDataStore m_data{m_defaults};
    ShortcutStore m_shortcuts{m_defaults};
    QWidget m_window;
    NotesWidget* m_card = new NotesWidget(m_data, &m_shortcuts, [] {});
    QLineEdit* m_elsewhere = new QLineEdit;
};

// Characters are counted as a reader sees them, so "\r\n" is one, while for lines its two code
// units are two breaks. "a\r\n\r\r\nb" is therefore a, CRLF, CR, CRLF, b = 5 characters, and its
// five breaks make 6 lines. An empty note has 0 lines; a final break opens one more, as "hello\n"
// shows.
TEST_F(NotesWidgetTest, CountsFollowTheNote)
{
    const struct {
        const char* note;
        const char* counts;
    } cases[] = {{"", "0 words · 0 chars · 0 lines"},
                 {"hello", "1 words · 5 chars · 1 lines"},
                 {"hello\n", "1 words · 6 chars · 2 lines"},
                 {"a\r\nb", "2 words · 3 chars · 3 lines"},
                 {"e\u0301\u00A0x\u2028", "2 words · 4 chars · 2 lines"},
                 {"a\r\n\r\r\nb", "2 words · 5 chars · 6 lines"},
                 // A family, a flag, a heart joined to a sign, a prepended letter.
                 {"\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1EB\U0001F1F7!", "2 words · 4 chars · 1 lines"},
                 {"\u2764\uFE0F\u200D\u00A9 \u0600a", "2 words · 3 chars · 1 lines"}};
    for (const auto& c : cases) {
        // No event loop turn comes before the check, so the label has to be updated within this
        // call.
        m_data.setNoteContent(c.note);
        EXPECT_EQ(m_card->countsLabel()->text(), QString::fromUtf8(c.counts)) << c.note;
    }
}

// The card as wide as the right sidebar makes it: the time and the indicator
// side by side, the counts below them, all inside the card and whole; a
// narrower card keeps the counts' first items.
TEST_F(NotesWidgetTest, TheStatusLineFitsTheSidebarsCardWidth)
{
    m_card->setFixedWidth(178);
    // These are 46 characters; the typed "!" makes 47 and joins the word beside it, so the count
    // stays at 10 words.
    m_data.setNoteContent("some words here and there, nine of them in all");
    focusEditor();
    type(QStringLiteral("!"));
    QApplication::processEvents();
    ASSERT_EQ(status(), QStringLiteral("Typing…"));
    const QRect inside = m_card->contentsRect().adjusted(12, 12, -12, -12);
    // Brings the positions into the card's coordinates, so that widgets with different parents can
    // be compared.
    const auto placed = [this](const QWidget* w) { return QRect(w->mapTo(m_card, QPoint()), w->size()); };
    const QRect time = placed(m_card->timeLabel()), counts = placed(m_card->countsLabel()),
                indicator = placed(m_card->statusLabel());
    for (const QRect& at : {time, counts, indicator})
        EXPECT_TRUE(inside.contains(at));
    EXPECT_LE(time.right(), indicator.left());
    EXPECT_GE(time.width(), QFontMetrics(m_card->timeLabel()->font()).horizontalAdvance(m_card->timeLabel()->text()));
    EXPECT_GT(counts.top(), std::max(time.bottom(), indicator.bottom()));
    // Returns the text the label draws, which may be shorter than the text() it holds, after
    // checking that it fits in the font chosen for it.
    const auto fitted = [this] {
        const FittedText shown = m_card->countsLabel()->shown();
        EXPECT_LE(QFontMetricsF(shown.font).horizontalAdvance(shown.text),
                  m_card->countsLabel()->contentsRect().width());
        return shown.text;
    };
    EXPECT_EQ(fitted(), QStringLiteral("10 words · 47 chars · 1 lines"));
    EXPECT_EQ(m_card->countsLabel()->text(), fitted());

    // Takes the width halfway between the full text and the text without its last item, both
    // measured at 0.7 of size 9. The full text cannot fit there at that size, the shortened one
    // can. fitted() has to be called before the card is narrowed, while it still yields the full
    // text.
    const QFontMetricsF smallest(Fonts::system(9 * 0.7));
    const qreal between = (smallest.horizontalAdvance(fitted()) + smallest.horizontalAdvance("10 words · 47 chars…"))
        / 2;
    // 24 is the padding of 12 on both sides; the rest is the width just worked out.
    m_card->setFixedWidth(24 + int(between));
    QApplication::processEvents();
    EXPECT_EQ(fitted(), QStringLiteral("10 words · 47 chars…"));
}

// The 1.8 s are 300 ms of quiet in Typing plus 1500 ms in Saving. Twenty keys 250 ms apart keep
// restarting the quiet period, so 5 s pass without a write. The last 250 ms plus 50 ms reach 300
// and Saving begins; 1499 ms plus 1 ms complete it. Saved then lasts 1199 + 1 = 1200 ms before
// Idle.
TEST_F(NotesWidgetTest, TypingWritesOnePointEightSecondsAfterTheLastKey)
{
    m_data.setNoteContent("");
    // Lets the model's own delayed write of the empty note pass, so that it cannot undo the
    // remove() that follows.
    m_clock.advance(1s);
    m_defaults.remove("noteContent");
    focusEditor();
    for (int i = 0; i < 20; ++i) {
        type(QStringLiteral("x"));
        EXPECT_EQ(status(), QStringLiteral("Typing…"));
        EXPECT_TRUE(m_card->spinner()->isVisible());
        m_clock.advance(250ms);
        EXPECT_FALSE(wasWritten()) << i;
    }
    EXPECT_EQ(status(), QStringLiteral("Typing…"));
    m_clock.advance(50ms);
    EXPECT_EQ(status(), QStringLiteral("Saving…"));
    // The spinner turns beside the words while the cycle runs.
    ASSERT_TRUE(m_card->spinner()->isVisible());
    const int phase = m_card->spinner()->phase();
    m_clock.advance(BusySpinner::kStep);
    EXPECT_EQ(m_card->spinner()->phase(), (phase + 1) % BusySpinner::kTicks);
    EXPECT_LE(m_card->spinner()->geometry().right(), m_card->statusLabel()->geometry().left());
    m_clock.advance(1499ms - BusySpinner::kStep); // the model's own write came at 0.5 s
    // Removes what the model wrote by itself, so that the value found a millisecond later must
    // come from the card's cycle.
    m_defaults.remove("noteContent");
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Saving);
    m_clock.advance(1ms);
    EXPECT_EQ(written(), QString(20, u'x'));
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Saved);
    EXPECT_EQ(m_card->timeLabel()->text(), QStringLiteral("Saved"));
    EXPECT_FALSE(m_card->spinner()->isVisible());
    EXPECT_FALSE(m_card->spinner()->isSpinning()) << "a hidden spinner runs no timer";
    m_clock.advance(1199ms);
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Saved);
    m_clock.advance(1ms);
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Idle);
    EXPECT_TRUE(m_card->isEditorFocused());
    EXPECT_TRUE(m_card->editor()->textView()->hasFocus());
    EXPECT_EQ(status(), QStringLiteral("Editing…"));
    EXPECT_TRUE(m_card->timeLabel()->text().startsWith(QStringLiteral("Today, ")));
}

// The second press comes 1 s after the first. At 2.1 s the state is still Saved, although the
// first press alone would have ended it at 1.2 s. At 2.2 s it is Idle with the toast still up, and
// by 2.8 s the toast is gone too, so the toast outlasts the Saved state.
TEST_F(NotesWidgetTest, SuperSWritesAtOnceWithTheToastAndAgainRestartsBothPeriods)
{
    focusEditor();
    type(QStringLiteral("hi"));
    QTest::keyClick(m_card->editor()->textView(), Qt::Key_S, Qt::MetaModifier);
    EXPECT_EQ(written(), QStringLiteral("hi"));
    EXPECT_TRUE(m_card->isToastShown());
    EXPECT_EQ(m_card->saveToast()->findChild<QLabel*>("saveToastHint")->text(), QStringLiteral("⌘S"));
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Saved);
    // A click on the toast reaches what it floats over (the header's buttons).
    for (const QPoint at : {m_card->saveToast()->geometry().center(), m_card->saveToast()->geometry().topLeft()}) {
        // childAt() passes over widgets that are transparent to the mouse, so it finds what a real
        // click would land on.
        const QWidget* hit = m_card->childAt(at);
        EXPECT_TRUE(hit != m_card->saveToast() && !m_card->saveToast()->isAncestorOf(hit)) << at.x() << "," << at.y();
    }
    m_clock.advance(1s);
    QTest::keyClick(m_card->editor()->textView(), Qt::Key_S, Qt::MetaModifier);
    m_clock.advance(1100ms);
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Saved);
    m_clock.advance(100ms);
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Idle);
    EXPECT_TRUE(m_card->isToastShown());
    m_clock.advance(600ms);
    EXPECT_FALSE(m_card->isToastShown());
    EXPECT_FALSE(m_card->saveToast()->isVisible());

    type(QStringLiteral("!"));
    // The Return binding writes just as promptly but raises no toast.
    QTest::keyClick(m_card->editor()->textView(), Qt::Key_Return, Qt::MetaModifier);
    EXPECT_EQ(written(), QStringLiteral("hi!"));
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Saved);
    EXPECT_FALSE(m_card->isToastShown());
}

TEST_F(NotesWidgetTest, RebindingFollowsTheStoreAndARefusedKeyChangesNothing)
{
    focusEditor();
    ASSERT_TRUE(m_shortcuts.updateShortcutConfig([](ShortcutConfig& config) {
        config.saveNoteCmdS = ShortcutBinding{"s", {ShortcutModifier::control}};
        config.saveNoteReturn = ShortcutBinding{"k", {ShortcutModifier::control, ShortcutModifier::shift}};
    }));
    // A refused update returns false and must leave the earlier Ctrl+S binding working, which the
    // keys below check.
    EXPECT_FALSE(m_shortcuts.updateShortcutConfig([](ShortcutConfig& config) {
        config.saveNoteCmdS = ShortcutBinding{"F5", {ShortcutModifier::control}};
    }));
    type(QStringLiteral("a"));
    QTest::keyClick(m_card->editor()->textView(), Qt::Key_S, Qt::ControlModifier);
    // The toast goes with the saveNoteCmdS binding, not with a particular key.
    EXPECT_TRUE(m_card->isToastShown());
    EXPECT_EQ(written(), QStringLiteral("a"));
    type(QStringLiteral("b"));
    QTest::keyClick(m_card->editor()->textView(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(written(), QStringLiteral("ab"));
}

TEST_F(NotesWidgetTest, LosingFocusWritesEvenWithoutAnEdit)
{
    m_data.setNoteContent("kept");
    focusEditor();
    // The model still holds the note but the store does not, so a write skipped for lack of an
    // edit would be noticed.
    m_defaults.remove("noteContent");
    m_elsewhere->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_card->isEditorFocused(); }));
    EXPECT_EQ(written(), QStringLiteral("kept"));
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Saved);
}

TEST_F(NotesWidgetTest, ThePreviewToggleShowsNoFrameUnderThePointerAfterAClick)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    QToolButton* toggle = m_card->previewToggle();
    const QImage untouched = toggle->grab().toImage();
    // Clicked twice with the real pointer, which stays on it: "Preview" again.
    const QPoint at = toggle->mapTo(&m_window, toggle->rect().center());
    // Sent to the native window rather than to the button, so that Qt works out the enter and
    // hover changes itself. Two clicks lead to the preview and back, which makes the two images
    // comparable.
    for (int click = 0; click < 2; ++click)
        QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseMove(m_window.windowHandle(), at);
    QApplication::processEvents();
    ASSERT_EQ(toggle->text(), QStringLiteral("Preview"));
    ASSERT_TRUE(toggle->underMouse());
    EXPECT_EQ(toggle->grab().toImage(), untouched);
}

// editor() is null while the preview is shown, and the focus trigger has to bring the editor back
// before it can focus it. The text view must therefore be fetched anew after a switch.
TEST_F(NotesWidgetTest, ThePreviewToggleWritesAndCancelsTheCycleAndTheFocusTriggerComesBack)
{
    focusEditor();
    type(QStringLiteral("# Title"));
    QTest::mouseClick(m_card->previewToggle(), Qt::LeftButton);
    EXPECT_EQ(written(), QStringLiteral("# Title"));
    ASSERT_NE(m_card->preview(), nullptr);
    EXPECT_EQ(m_card->editor(), nullptr);
    EXPECT_FALSE(m_card->toolbar()->isVisible());
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Saved);
    m_clock.advance(3s);
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Idle);
    EXPECT_EQ(m_card->previewToggle()->text(), QStringLiteral("Edit"));

    m_data.raiseNotesFocusTrigger();
    ASSERT_NE(m_card->editor(), nullptr);
    // The focus request runs on a later turn; a loaded machine may need more than one.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_card->editor()->textView()->hasFocus(); }));
    EXPECT_TRUE(m_card->isEditorFocused());
}

// The sidebar's scroll area takes the keyboard on a click that nothing
// below it takes; a toolbar click leaves it in the editor, and the next keys
// go on the note.
TEST_F(NotesWidgetTest, ToolbarEditsReachTheNoteAndTheEditorKeepsTheKeyboard)
{
    m_window.setFocusPolicy(Qt::StrongFocus);
    m_data.setNoteContent("abcd");
    focusEditor();
    QTextCursor cursor = m_card->editor()->textView()->textCursor();
    cursor.setPosition(2);
    m_card->editor()->textView()->setTextCursor(cursor);
    // With nothing selected, the action inserts a placeholder at the cursor: position 2 of "abcd"
    // gives "ab**bold text**cd".
    QTest::mouseClick(m_card->toolbar()->button(QStringLiteral("Bold")), Qt::LeftButton);
    EXPECT_EQ(m_data.noteContent(), "ab**bold text**cd");
    EXPECT_EQ(m_card->autoSaveState(), AutoSaveState::Typing);
    EXPECT_TRUE(m_card->editor()->textView()->hasFocus());
    // Sent to the window, so the key goes to whatever has the focus. The x lands right after the
    // opening asterisks, where the action left the cursor, and the placeholder stays because it is
    // not selected.
    QTest::keyClick(m_window.windowHandle(), Qt::Key_X);
    EXPECT_EQ(m_data.noteContent(), "ab**xbold text**cd");
}

TEST_F(NotesWidgetTest, AtItsCapTheNoteRefusesMoreTextAndSaysSoAndDeletingFreesIt)
{
    int beeps = 0;
    // The handler refers to a local variable, so it has to be taken out at the end of the test,
    // before that variable goes away.
    SystemBeep::setHandler([&beeps] { ++beeps; });
    // Lines as a note has them: one block of a mebibyte would make every
    // layout of the text view slow.
    std::string almostFull;
    // With a cap of 1 MiB, 1048576 bytes, the loop ends after 16383 lines of 64 bytes, at 1048512.
    // The resize adds 63 more, which leaves room for exactly one byte. Plain ASCII keeps bytes and
    // characters equal, as the rawText() check below needs.
    while (almostFull.size() + 64 < WidgetDataStore::kMaxNoteBytes)
        almostFull += std::string(63, 'x') + '\n';
    almostFull.resize(WidgetDataStore::kMaxNoteBytes - 1, 'x');
    m_data.setNoteContent(almostFull);
    focusEditor();
    NotesTextView* view = m_card->editor()->textView();
    view->moveCursor(QTextCursor::End);
    type(QStringLiteral("a"));
    EXPECT_EQ(m_data.noteContent(), almostFull + "a");
    EXPECT_FALSE(m_card->fullLabel()->isVisible());

    // Each way in is refused whole at the cap, with the message and a beep.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"a typed key", [&] { type(QStringLiteral("b")); }},
        {"a line break", [&] { QTest::keyClick(view, Qt::Key_Return); }},
        {"a paste",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("pasted"));
             view->paste();
         }},
        {"a format action",
         [&] { QTest::mouseClick(m_card->toolbar()->button(QStringLiteral("Bold")), Qt::LeftButton); }},
        {"an input method's text",
         [&] {
             QInputMethodEvent event;
             event.setCommitString(QStringLiteral("\u00e9"));
             QApplication::sendEvent(view, &event);
         }},
    };
    for (const auto& [what, act] : ways) {
        SCOPED_TRACE(what);
        // Hidden again before each attempt, so that a visible message must come from this one.
        m_card->fullLabel()->hide();
        const int beepsBefore = beeps;
        act();
        EXPECT_EQ(m_data.noteContent(), almostFull + "a");
        // The view has to agree with the model: refused text must not stay on the screen.
        EXPECT_EQ(view->rawText().size(), qsizetype(WidgetDataStore::kMaxNoteBytes));
        EXPECT_TRUE(m_card->fullLabel()->isVisible());
        EXPECT_EQ(beeps, beepsBefore + 1);
    }
    EXPECT_EQ(m_card->fullLabel()->text(),
              QStringLiteral("The note is full: it holds up to 1 MiB of text. Delete some to add more."));

    // A replacement no longer than what it replaces goes in.
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(0);
    // Typing y over the selected "xx" shortens the note by one byte and leaves "yxx" at its start;
    // the accepted edit also takes the message away.
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    type(QStringLiteral("y"));
    EXPECT_EQ(m_data.noteContent().substr(0, 3), "yxx");
    EXPECT_FALSE(m_card->fullLabel()->isVisible());
    view->moveCursor(QTextCursor::End);
    QTest::keyClick(view, Qt::Key_Backspace);
    type(QStringLiteral("z"));
    EXPECT_EQ(m_data.noteContent().back(), 'z');
    SystemBeep::setHandler({});
}

QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

TEST(NoteTime, TodayYesterdayAndEarlierByLocalCalendarDate)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now = at("2024-03-06T18:00:00").toLocalTime();
    const QDateTime now2 = QDateTime(QDate(2024, 3, 6), QTime(18, 0));
    EXPECT_EQ(formatNoteTime(QDateTime(QDate(2024, 3, 6), QTime(15, 5)), now2), QStringLiteral("Today, 3:05 PM"));
    EXPECT_EQ(formatNoteTime(QDateTime(QDate(2024, 3, 5), QTime(15, 5)), now2), QStringLiteral("Yesterday, 3:05 PM"));
    EXPECT_EQ(formatNoteTime(QDateTime(QDate(2024, 3, 4), QTime(15, 5)), now2), QStringLiteral("Mar 4, 3:05 PM"));
    // An invalid time, as of a note without one, gives an empty string.
    EXPECT_EQ(formatNoteTime(QDateTime(), now), QString());

    // The day the clocks go back lasts 25 hours: an edit at 00:30 that day,
    // read just after the next midnight, is from yesterday.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again; changing the variable alone may leave the old zone in
    // use.
    tzset();
    // In Berlin these are 00:30 on 27 October and 00:00:30 on the 28th. They lie 24 h 0 min 30 s
    // apart, more than a usual day, yet just one calendar date, and the date decides.
    const QDateTime edited = QDateTime::fromString("2024-10-26T22:30:00Z", Qt::ISODate); // 00:30 CEST
    const QDateTime read = QDateTime::fromString("2024-10-27T23:00:30Z", Qt::ISODate); // 00:00:30 CET
    EXPECT_EQ(formatNoteTime(edited, read), QStringLiteral("Yesterday, 12:30 AM"));
    // qgetenv() returns a null array for an unset variable, unlike one set to nothing, so an unset
    // TZ is unset again.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
    QLocale::setDefault(QLocale::c());
}

} // namespace
