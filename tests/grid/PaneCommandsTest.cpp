/*
 * Exercises the commands of a terminal pane as they come from the keyboard and the context menu:
 * find, prompt jumps, rebound shortcuts, copying output, adding to notes and clearing. Tests
 * without a shell push bytes through feed, which hands them to the session on its read queue and
 * moves the test clock until they are committed; the pane and its output view are then read. Tests
 * with a real shell or program call startShell, which sets up spawning before the pane is built,
 * and wait with waitShell, which moves the clock while the process works. Delays are checked by
 * stepping the clock to just before the deadline and then onto it.
 */
#include "grid/TerminalPaneView.h"

#include "common/TestSupport.h"
#include "grid/PaneViewWindowFixture.h"
#include "input/TerminalInputWidget.h"
#include "model/AppStateFixture.h"
#include "output/CopiedToastView.h"
#include "output/OutputRowPainter.h"
#include "output/TerminalOutputView.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/BackgroundQueue.h"
#include "platform/SerialQueue.h"
#include "platform/qt/Clipboard.h"
#include "sessions/PTYSessionManager.h"
#include "sessions/ShellOutputRecorder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace vantile {
namespace {

// Active and with the keyboard, so the pane's window shortcuts fire.
struct PaneWindow : test::PaneViewWindow {
    PaneWindow(std::shared_ptr<AppState> state, QUuid id, QSize size = QSize(640, 420))
        : test::PaneViewWindow(std::move(state), id, size, Activate::Yes)
    {
    }
};

using test::ShellOutputRecorder;

// Counts matches that do not overlap, since each search resumes behind the last match: "aa" is
// found twice in "aaaa". The needle must not be empty, or the position would never advance.
std::size_t count(const std::string& text, const std::string& needle)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

// Keeps the order in which the pane lists its actions; the tests depend on Clear coming first.
QStringList shortcutNames(const TerminalPaneView& pane)
{
    QStringList names;
    for (QAction* action : pane.activeShortcutActions())
        names << action->text();
    return names;
}

// Gives an empty key sequence when the pane has no such action, so a missing shortcut fails the
// comparison in the caller.
QKeySequence shortcutNamed(const TerminalPaneView& pane, const QString& name)
{
    for (QAction* action : pane.activeShortcutActions())
        if (action->text() == name)
            return action->shortcut();
    return {};
}

// Looks only at the menu's own entries, not into submenus, and gives null when the title is
// missing. Callers assert on the result before triggering it.
QAction* menuItem(QMenu* menu, const QString& title)
{
    for (QAction* action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

// Fixture for both kinds of test. Those without a shell make a PaneWindow of their own on the
// stack and leave m_window and m_home null; those with one get both from startShell.
class PaneCommandsTest : public AppStateTest {
protected:
    void SetUp() override
    {
        AccessibilityEnvironment::shared().store({});
        state = launchWithoutShells();
        ASSERT_FALSE(state->layouts().paneList().empty());
        first = state->layouts().paneList().front().id;
        // Only the active pane has the shortcuts, so the pane under test is made active before its
        // window exists.
        state->layouts().setActivePaneID(first);
        // A known text on the clipboard shows later whether a command wrote to it or left it
        // alone.
        Clipboard::setText(QStringLiteral("before"));
    }
    void TearDown() override
    {
        // The order matters: the window goes first because its widgets use the session, then the
        // sessions, then the events they have posted. The private home goes last, when no session
        // is left that was started in it.
        m_window.reset();
        state->sessionManager().releaseAll();
        QCoreApplication::processEvents();
        m_home.reset();
    }

    // Output as the shell would have sent it, committed and shown, with the
    // clock moved only as far as the flush needs.
    void feed(const std::shared_ptr<PTYSession>& session, const std::string& bytes)
    {
        // sync returns only when the block has run, so the bytes are all taken in before the
        // flush, and capturing them by reference is sound.
        session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
        flush(session);
    }
    void flush(const std::shared_ptr<PTYSession>& session) { test::settleSession(m_clock, *session, 5ms, 20); }
    void advance(Clock::Duration time) { test::settle(m_clock, time); }
    // Waits on a real shell, moving the clock so its output is committed.
    bool waitShell(const std::function<bool()>& condition, int limitMs = 10000)
    {
        return test::waitMovingClock(m_clock, condition, limitMs);
    }
    // A real shell in the pane, idle at its prompt (its live line), in a
    // private home.
    std::shared_ptr<PTYSession> startShell(PaneWindow*& window, const std::string& shell, bool waitForPrompt = true)
    {
        // The home, the spawning switch and the shell path have to be in place before the window
        // is made, because the pane obtains its session from them.
        m_home = std::make_unique<test::ScopedHome>();
        state->sessionManager().setSpawnsShells(true);
        state->sessionManager().setDefaultShell(shell);
        m_window = std::make_unique<PaneWindow>(state, first);
        // The caller gets a plain pointer; the fixture keeps the ownership, and the pointer is
        // good until TearDown.
        window = m_window.get();
        auto session = window->pane->session();
        // EXPECT is used since ASSERT cannot stand in a function that returns a value. With
        // waitForPrompt false a running process is enough, for programs that leave nothing on the
        // live line.
        EXPECT_TRUE(waitShell(
            [&] { return session->isRunning() && (!waitForPrompt || !session->currentLine().text().empty()); }));
        return session;
    }

    std::shared_ptr<AppState> state;
    QUuid first;
    // Set only by startShell, and reset after the sessions are released.
    std::unique_ptr<test::ScopedHome> m_home;
    std::unique_ptr<PaneWindow> m_window;
};

// search

TEST_F(PaneCommandsTest, SearchRunsOnceAfterThePauseAndFollowsNewOutput)
{
    PaneWindow w(state, first);
    TerminalPaneView& pane = *w.pane;
    auto session = pane.session();
    feed(session, "alpha\r\n\x1b[32mab\x1b[0mc def\r\nab\r\nxyz\r\n");
    ASSERT_EQ(session->rawLines().size(), 4u);
    TerminalOutputView* output = pane.outputView();
    ASSERT_NE(output, nullptr);

    // Super+F opens the bar; the field takes the keyboard on the next turn.
    EXPECT_TRUE(output->isTerminalFocused());
    w.type(Qt::Key_F, Qt::MetaModifier);
    EXPECT_TRUE(pane.showSearch());
    EXPECT_FALSE(pane.isTerminalFocused());
    EXPECT_FALSE(output->isTerminalFocused()) << "the cursor is drawn unfocused while the field has the keyboard";
    EXPECT_TRUE(output->composition().findBar);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane.isSearchFieldFocused());
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    // The field was found through the keyboard focus; this shows that it belongs to the find bar
    // inside the output view.
    EXPECT_TRUE(output->isAncestorOf(field));

    // Three characters within 100 ms: one search, for the three of them.
    QTest::keyClick(field, 'a');
    advance(40ms);
    // The capital letter makes the query differ in case from the text, so a match also shows that
    // case is ignored.
    QTest::keyClick(field, 'B');
    advance(40ms);
    QTest::keyClick(field, 'c');
    EXPECT_EQ(pane.searchQuery(), QStringLiteral("aBc"));
    // Each key starts the pause of 100 ms again. The keys come at 0, 40 and 80 ms, so the search
    // is due at 180: these 99 ms stop at 179, and the single one after them reaches it. A search
    // for "a" alone would have run at 100.
    advance(99ms);
    EXPECT_TRUE(pane.searchMatchIndices().empty()) << "no search ran for a shorter query";
    advance(1ms);
    EXPECT_EQ(pane.searchMatchIndices(), (std::unordered_set<int>{1})) << "the line coloured in pieces";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(output->outputRow(i).isHighlighted, i == 1) << "line " << i << " fades unless it matches";

    // New output re-runs the open search after the pause.
    feed(session, "ABC again\r\n");
    advance(TerminalPaneView::kSearchDebounce);
    // The new line has index 4 and matches without a key being typed.
    EXPECT_EQ(pane.searchMatchIndices(), (std::unordered_set<int>{1, 4}));

    // An emptied query clears the matches at once, and nothing fades.
    field->clear();
    EXPECT_TRUE(pane.searchMatchIndices().empty());
    EXPECT_TRUE(output->outputRow(0).isHighlighted);

    // Super+F again while open brings the keyboard back to the field.
    output->inputView()->setFocus();
    w.type(Qt::Key_F, Qt::MetaModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), field);

    // Closing empties the query and gives the terminal the keyboard back.
    QTest::keyClicks(field, QStringLiteral("alpha"));
    EXPECT_EQ(pane.searchQuery(), QStringLiteral("alpha"));
    ASSERT_TRUE(output->callbacks().onCloseSearch);
    // Calls what the bar's close control is wired to. "alpha" was typed without moving the clock,
    // so its pause has not run out when the bar closes.
    output->callbacks().onCloseSearch();
    EXPECT_FALSE(pane.showSearch());
    EXPECT_TRUE(pane.searchQuery().isEmpty());
    EXPECT_TRUE(pane.isTerminalFocused());
    EXPECT_TRUE(output->isTerminalFocused());
    EXPECT_FALSE(output->composition().findBar);
    // Lets the rest of that pause pass, to see that nothing still waiting takes the keyboard back
    // from the terminal.
    advance(TerminalPaneView::kSearchDebounce);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), output->inputView());

    // Reopened, the bar starts empty.
    w.type(Qt::Key_F, Qt::MetaModifier);
    EXPECT_TRUE(pane.showSearch());
    EXPECT_TRUE(pane.searchQuery().isEmpty());
}

// A screen a program redraws in place (top without the alternate screen) has
// not scrolled into the committed lines; the find searches its rows as they
// show, fades those without the query, and follows each new frame.
TEST_F(PaneCommandsTest, SearchFindsTheRowsOfAScreenRedrawnInPlace)
{
    PaneWindow w(state, first);
    TerminalPaneView& pane = *w.pane;
    auto session = pane.session();
    // Homes the cursor, clears the screen and draws six rows: 0 the title, 1 blank, 2 the column
    // heads, 3 init, 4 sshd, 5 bash. The last row ends without a line feed and the cursor goes
    // home again, so nothing scrolls.
    const std::string frame = "\x1b[H\x1b[2Jtop - 10:00:01 up 1 day\r\n\r\n  PID USER     COMMAND\r\n"
                              "    1 root     init\r\n  812 root     sshd\r\n 1204 user     bash\x1b[H";
    feed(session, "before\r\n" + frame);
    ASSERT_GE(session->inlineRegion().inlineRegionLines().size(), 6u);
    TerminalOutputView* output = pane.outputView();
    ASSERT_NE(output, nullptr);
    w.type(Qt::Key_F, Qt::MetaModifier);
    QCoreApplication::processEvents();
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, QStringLiteral("SSHD"));
    advance(TerminalPaneView::kSearchDebounce);
    // Matches in the redrawn screen are kept apart from those in committed lines and count from
    // the first row of the region: sshd is row 4, although "before" was committed above it.
    EXPECT_EQ(pane.searchRegionMatchIndices(), (std::unordered_set<int>{4}));

    // What the rows show: the matching row at full strength, the others
    // faded, read off the pixels of each row's text.
    const auto contrast = [&](int row) {
        // Gives the strongest difference from the background found in one row, as the sum over
        // red, green and blue. A pixel of 200, 200, 200 on 20, 20, 20 gives 3 * 180 = 540. Faded
        // text lies nearer to the background and gives less.
        const QImage image = output->renderViewport().convertToFormat(QImage::Format_RGB32);
        // liveTopY is where the first row of the live area is drawn; row n starts n row heights
        // below it.
        const double top = output->geometryBox()->geometry.liveTopY.value_or(0) + row * output->rowHeight();
        const QColor blank = toQColor(AppTheme::terminalBackground());
        int most = 0;
        // The outermost pixel lines are left out, as glyphs of a neighbouring row may reach into
        // them. Twenty cells across are enough to meet text in the rows compared.
        for (int y = int(top) + 1; y < int(top + output->rowHeight()) - 1; ++y)
            for (int x = int(TerminalOutputView::kContentInset); x < int(TerminalOutputView::kContentInset + 20 * output->cellWidth()); ++x) {
                const QColor c = image.pixelColor(x, y);
                most = std::max(most, std::abs(c.red() - blank.red()) + std::abs(c.green() - blank.green())
                                          + std::abs(c.blue() - blank.blue()));
            }
        return most;
    };
    const int match = contrast(4);
    // Rows are compared with each other and not with a fixed strength, which would depend on font
    // and theme. The margin of 60 keeps small differences between glyphs from counting as a fade.
    EXPECT_GT(match, contrast(3) + 60) << "the row without the query fades";
    EXPECT_GT(match, contrast(5) + 60);
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(output->inlineRegionRow(row)->isHighlighted, row == 4) << "row " << row;

    // The next frame moves the process: the search follows it.
    feed(session, "\x1b[5;1H 1204 user     bash\x1b[K\x1b[6;1H  812 root     sshd\x1b[K\x1b[H");
    // Cursor rows count from 1, so the frame just fed writes bash to row index 4 and sshd to row
    // index 5: the two have changed places and the match must go from 4 to 5.
    advance(TerminalPaneView::kSearchDebounce);
    EXPECT_EQ(pane.searchRegionMatchIndices(), (std::unordered_set<int>{5}));
    EXPECT_GT(contrast(5), contrast(4) + 60);

    // Closed, nothing fades.
    output->callbacks().onCloseSearch();
    advance(TerminalPaneView::kSearchDebounce);
    EXPECT_TRUE(output->inlineRegionRow(4)->isHighlighted);
    // Unfaded rows still differ a little in their glyphs, so they only have to be close.
    EXPECT_NEAR(contrast(4), contrast(5), 30);
}

// prompt jumps

TEST_F(PaneCommandsTest, PromptJumpsThroughTheirShortcutsOnceTheMovesAreRebound)
{
    // A low window, so that the forty lines do not fit and a jump has something to scroll.
    PaneWindow w(state, first, QSize(640, 300));
    TerminalPaneView& pane = *w.pane;
    auto session = pane.session();
    // Each prompt as our shell integration marks it: its start, then the
    // command's start once the line is entered.
    std::string bytes;
    // Every pass commits exactly one line, so i is also the line's index. The marks that follow
    // the line feed after "ls" add no line of their own, which is why the prompts are expected at
    // 5 and 20.
    for (int i = 0; i < 40; ++i)
        bytes += (i == 5 || i == 20) ? "\x1b]133;A\x07prompt$ ls\r\n\x1b]133;B\x07\x1b]133;C\x07"
                                     : "line " + std::to_string(i) + "\r\n";
    feed(session, bytes);
    ASSERT_EQ(session->outputRoad().promptMarkers(), (std::vector<int>{5, 20}));
    TerminalOutputView* output = pane.outputView();

    // With the default bindings Super+Up and Super+Down move between panes
    // first (the pane is the top-left one of four): no prompt jump.
    ASSERT_EQ(state->layouts().currentLayout(), LayoutType::grid4);
    w.type(Qt::Key_Up, Qt::MetaModifier);
    EXPECT_EQ(state->layouts().activePaneID(), first) << "nothing above";
    w.type(Qt::Key_Down, Qt::MetaModifier);
    EXPECT_NE(state->layouts().activePaneID(), first) << "moved to the pane below";
    EXPECT_EQ(pane.promptNavRequest(), 0);
    // The move made another pane active, and with that this one lost its shortcuts; it has to be
    // active again for the steps below.
    state->layouts().setActivePaneID(first);
    QCoreApplication::processEvents();

    // Moving between panes goes to Super+Alt with the arrows, which leaves plain Super+Up and
    // Super+Down to the prompt jumps.
    state->shortcuts().updateShortcutConfig([](ShortcutConfig& config) {
        config.moveUp = ShortcutBinding{"\u2191", {ShortcutModifier::command, ShortcutModifier::option}};
        config.moveDown = ShortcutBinding{"\u2193", {ShortcutModifier::command, ShortcutModifier::option}};
    });
    QCoreApplication::processEvents();

    // target is the line the view should jump to; nullopt means that it has left the prompts and
    // follows the end of the output again.
    struct Step {
        Qt::Key key;
        std::optional<long long> target;
    };
    // From the end, up goes to 20 and then to 5. A third up stays at 5, as there is no earlier
    // prompt. Down goes back to 20, and down from the last prompt leaves no target.
    const std::vector<Step> steps = {
        {Qt::Key_Up, 20}, {Qt::Key_Up, 5}, {Qt::Key_Up, 5}, {Qt::Key_Down, 20}, {Qt::Key_Down, std::nullopt}};
    int requests = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key == Qt::Key_Up ? "up" : "down");
        w.type(step.key, Qt::MetaModifier);
        // Each key press counts as a request, even the third, which does not change the target.
        EXPECT_EQ(pane.promptNavRequest(), ++requests);
        EXPECT_EQ(output->promptNavTarget(), step.target);
        // The view holds its place only while it has a target; without one, new output may scroll
        // it again.
        EXPECT_EQ(output->isScrollLocked(), step.target.has_value());
    }
}

// shortcuts

TEST_F(PaneCommandsTest, TheClearShortcutFollowsItsBindingWhileFindAndPromptsStay)
{
    PaneWindow w(state, first);
    TerminalPaneView& pane = *w.pane;
    // The three that must survive every change of the clear binding, in the order the pane lists
    // them.
    const QStringList always = {QStringLiteral("Find"), QStringLiteral("Previous Prompt"),
                                QStringLiteral("Next Prompt")};
    EXPECT_EQ(shortcutNames(pane), QStringList{QStringLiteral("Clear")} + always);
    EXPECT_EQ(shortcutNamed(pane, QStringLiteral("Clear")), QKeySequence(Qt::META | Qt::Key_K));
    EXPECT_EQ(shortcutNamed(pane, QStringLiteral("Find")), QKeySequence(Qt::META | Qt::Key_F));
    EXPECT_EQ(shortcutNamed(pane, QStringLiteral("Previous Prompt")), QKeySequence(Qt::META | Qt::Key_Up));
    EXPECT_EQ(shortcutNamed(pane, QStringLiteral("Next Prompt")), QKeySequence(Qt::META | Qt::Key_Down));
    // With the window as context the keys also work while another widget in the pane's window,
    // such as the find field, has the keyboard.
    for (QAction* action : pane.activeShortcutActions())
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);

    struct Case {
        const char* what;
        ShortcutBinding binding;
        QKeySequence expected;
    };
    using M = ShortcutModifier;
    const QKeySequence superK(Qt::META | Qt::Key_K);
    // The cases share one state and run in order. The two refused bindings come first, while
    // Super+K is still in force, so that is the key they expect to find afterwards.
    const std::vector<Case> cases = {
        // Refused by the store: the clear shortcut keeps its key.
        {"two characters", {"kk", {M::command}}, superK},
        {"empty", {"", {M::command}}, superK},
        {"an arrow glyph is the arrow key",
         {"\u2190", {M::command, M::shift}},
         QKeySequence(Qt::META | Qt::SHIFT | Qt::Key_Left)},
        {"option and control", {"l", {M::option, M::control}}, QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_L)},
        {"one non-ASCII character", {"é", {M::command}}, QKeySequence(Qt::META | Qt::Key(QChar(u'É').unicode()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state->shortcuts().updateShortcutConfig([&](ShortcutConfig& config) { config.clearTerminal = c.binding; });
        EXPECT_EQ(shortcutNamed(pane, QStringLiteral("Clear")), c.expected);
        // mid(1) leaves out Clear, whose presence the line above has checked.
        EXPECT_EQ(shortcutNames(pane).mid(1), always);
    }

    // With the clear key elsewhere the find and prompt shortcuts still work.
    state->shortcuts().updateShortcutConfig([&](ShortcutConfig& config) {
        config.clearTerminal = ShortcutBinding{"l", {M::option, M::control}};
        // Super+Up is taken by the move between panes until moveUp has another key; only then does
        // it reach the prompt jump.
        config.moveUp = ShortcutBinding{"\u2191", {M::command, M::control}};
    });
    auto session = pane.session();
    feed(session, "\x1b]133;A\x07$ one\r\n\x1b]133;B\x07\x1b]133;C\x07out\r\n");
    w.type(Qt::Key_K, Qt::MetaModifier);
    // "$ one" and "out" are the two committed lines, and both must still be there.
    EXPECT_EQ(session->rawLines().size(), 2u) << "Super+K clears nothing now";
    w.type(Qt::Key_Up, Qt::MetaModifier);
    EXPECT_EQ(pane.promptNavRequest(), 1);
    EXPECT_EQ(pane.outputView()->promptNavTarget(), 0);
    w.type(Qt::Key_F, Qt::MetaModifier);
    EXPECT_TRUE(pane.showSearch());

    // Only the active pane has them.
    state->layouts().newTab();
    // The new tab has a pane of its own, which becomes the active one.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane.activeShortcutActions().empty());
}

// copy all output, the toast, notes

TEST_F(PaneCommandsTest, CopyAllOutputPutsTheShownTextOnTheClipboardWithoutEscapes)
{
    PaneWindow w(state, first);
    TerminalPaneView& pane = *w.pane;
    auto session = pane.session();
    TerminalInputWidget* input = pane.outputView()->inputView();
    // Makes the menu anew for each copy, so its entries fit the pane's content at that moment. The
    // ASSERT leaves only the lambda, and a missing entry is never triggered.
    const auto copyFromMenu = [&] {
        QMenu* menu = input->makeContextMenu();
        QAction* item = menuItem(menu, QStringLiteral("Copy All Output"));
        ASSERT_NE(item, nullptr);
        item->trigger();
        QCoreApplication::processEvents();
    };

    // An empty pane leaves the clipboard as it was.
    const long countBefore = Clipboard::changeCount();
    copyFromMenu();
    EXPECT_EQ(Clipboard::text(), QStringLiteral("before"));
    // The text alone could not tell an untouched clipboard from one written again with the same
    // words; the change count can.
    EXPECT_EQ(Clipboard::changeCount(), countBefore);

    // Coloured lines and a coloured live prompt: the characters only.
    feed(session, "\x1b[31mred\x1b[0m line\r\n\x1b[1;32muser@host\x1b[0m:\x1b[34m~\x1b[0m$ ");
    // Makes sure that there are escapes to remove, or the comparison below would prove nothing.
    EXPECT_NE(session->rawCurrentLine().find('\x1b'), std::string::npos) << "the live line's raw text is coloured";
    // Committed lines and the live line are joined with line feeds. The prompt's trailing space
    // stays, and no line feed is added at the end.
    EXPECT_EQ(pane.terminalOutputText(), QStringLiteral("red line\nuser@host:~$ "));
    copyFromMenu();
    EXPECT_EQ(Clipboard::text(), QStringLiteral("red line\nuser@host:~$ "));
    EXPECT_FALSE(pane.showCopiedToast()) << "no toast for Copy All Output";

    // On the alternate screen only the visible rows.
    feed(session, "\x1b[?1049h\x1b[H\x1b[2J\x1b[7mtop row\x1b[0m\r\nsecond");
    ASSERT_TRUE(pane.outputView()->composition().alternateScreen);
    copyFromMenu();
    const QString copied = Clipboard::text().value_or(QString());
    const QStringList rows = copied.split(QLatin1Char('\n'));
    // One line is copied for each row of the screen, blank rows included, although the program
    // wrote only two.
    ASSERT_EQ(rows.size(), qsizetype(session->altScreen().screenBufferLines().size()));
    // Only the start is compared, as a row may go on with blanks behind its text.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("top row"))) << copied.toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("second")));
    EXPECT_FALSE(copied.contains(QStringLiteral("red line")));
    EXPECT_FALSE(copied.contains(QChar(0x1b)));
}

TEST_F(PaneCommandsTest, TheCopiedToastStaysUntilAPauseAfterTheLastMouseCopy)
{
    if (::access("/bin/bash", X_OK) != 0)
        GTEST_SKIP() << "no bash";
    PaneWindow* w = nullptr;
    auto session = startShell(w, "/bin/bash");
    ASSERT_TRUE(session);
    TerminalPaneView& pane = *w->pane;
    session->writeInput("echo some words to select\n", true);
    int line = -1;
    ASSERT_TRUE(waitShell([&] {
        const auto& lines = session->lines();
        // The whole line has to be equal, so the echoed command, which also contains these words,
        // is not taken for the output.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text() == "some words to select")
                line = int(i);
        // Waits for the next prompt as well, so that no late output moves the line while the mouse
        // is on it.
        return line >= 0 && !session->currentLine().text().empty();
    }));
    TerminalOutputView* output = pane.outputView();
    EXPECT_EQ(output->copiedToast(), nullptr);

    // A mouse selection copies itself on release.
    const double y = TerminalOutputView::kContentInset + (line + 0.5) * output->rowHeight() - output->scrollY();
    // The press lands a quarter of a cell into the first column, at half the line's height and
    // less what is scrolled away. Ten cells further on is column 10, just behind "some words", and
    // the check asks only for "some word" so that rounding at the edge does not matter.
    const QPoint from = output->viewport()->mapTo(
        &w->window, QPoint(int(TerminalOutputView::kContentInset + output->cellWidth() / 4), int(y)));
    const QPoint to = from + QPoint(int(output->cellWidth() * 10), 0);
    QWindow* handle = w->window.windowHandle();
    // The events go to the native window, so they take Qt's usual way to the viewport. The move
    // half way turns the press into a drag before the end point is reached.
    QTest::mousePress(handle, Qt::LeftButton, {}, from);
    QTest::mouseMove(handle, from + QPoint(int(output->cellWidth() * 4), 0));
    QTest::mouseMove(handle, to);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Clipboard::text().value_or(QString()).startsWith(QStringLiteral("some word")));
    EXPECT_TRUE(pane.showCopiedToast());
    ASSERT_NE(output->copiedToast(), nullptr);
    EXPECT_TRUE(output->copiedToast()->isVisible());
    EXPECT_EQ(output->copiedToast()->geometry(), output->viewport()->geometry()) << "over the rows";

    // A second copy a second later restarts the period.
    advance(1000ms);
    // Reports a copy straight through the bridge, without a second drag.
    pane.inputBridge().onAutoCopy();
    // The toast stays for 1500 ms after the last copy. Copies at 0 and 1000 ms keep it up at 2499,
    // long after the first period would have ended, and it goes at 2500.
    advance(1499ms);
    EXPECT_TRUE(output->copiedToast()->isVisible());
    advance(1ms);
    EXPECT_FALSE(pane.showCopiedToast());
    EXPECT_FALSE(output->copiedToast()->isVisible());
}

TEST_F(PaneCommandsTest, AddToNotesAppendsTheTrimmedOutputAsAQuote)
{
    PaneWindow w(state, first);
    TerminalPaneView& pane = *w.pane;
    auto session = pane.session();
    state->widgetData().setNoteContent("note");
    state->widgetData().setShowNotes(false);
    // Kept for comparison, as each note added is expected to raise this counter by one and an
    // empty pane must leave it as it is.
    const int trigger = state->widgetData().notesFocusTrigger();
    TerminalInputWidget* input = pane.outputView()->inputView();
    const auto addFromMenu = [&] {
        QMenu* menu = input->makeContextMenu();
        QAction* item = menuItem(menu, QStringLiteral("Add to Notes"));
        ASSERT_NE(item, nullptr);
        item->trigger();
    };

    // Nothing to add: nothing changes.
    addFromMenu();
    EXPECT_EQ(state->widgetData().noteContent(), "note");
    EXPECT_FALSE(state->widgetData().showNotes());
    EXPECT_EQ(state->widgetData().notesFocusTrigger(), trigger);

    feed(session, "  \x1b[33mfirst\x1b[0m\r\nsecond  \r\n\x1b[32m$\x1b[0m ");
    addFromMenu();
    // The output is trimmed as a whole and not line by line: the spaces before "first" and after
    // "$" go, while those after "second" stay. The result is put behind a line feed and "> ", so
    // only its first line carries the mark, and a line feed closes it.
    EXPECT_EQ(state->widgetData().noteContent(), "note\n> first\nsecond  \n$\n");
    EXPECT_TRUE(state->widgetData().showNotes());
    EXPECT_EQ(state->widgetData().notesFocusTrigger(), trigger + 1);

    // Output of blank lines only.
    session->outputRoad().clearAllScrollback();
    feed(session, "   \r\n\r\n\t\r\n");
    state->widgetData().setNoteContent("");
    addFromMenu();
    // Blank lines are still output, unlike the empty pane above, so a quote is added although
    // nothing is left of the text after trimming.
    EXPECT_EQ(state->widgetData().noteContent(), "\n> \n");
    EXPECT_EQ(state->widgetData().notesFocusTrigger(), trigger + 2);
}

// clear, with real shells

TEST_F(PaneCommandsTest, ClearAtAnIdlePromptSendsOneFormFeedAndTheShellRedrawsItsPrompt)
{
    if (::access("/bin/bash", X_OK) != 0)
        GTEST_SKIP() << "no bash";
    PaneWindow* w = nullptr;
    auto session = startShell(w, "/bin/bash");
    ASSERT_TRUE(session);
    TerminalPaneView& pane = *w->pane;
    // A prompt of our own, known in full whatever the system's PS1 shows.
    const std::string prompt = "prompt> ";
    // The prompt is written as two quoted halves, which the shell joins. The echo of this command
    // therefore does not contain "prompt> " and cannot pass for the prompt itself.
    session->writeInput("PS1='pro''mpt> '; echo one; echo two\n", true);
    // Three lines are the command's echo, "one" and "two". The live line must equal the new
    // prompt, so the old one does not end the wait.
    ASSERT_TRUE(waitShell([&] { return session->rawLines().size() >= 3 && session->currentLine().text() == prompt; }))
        << session->currentLine().text();
    // Sets a jump target, so that the checks below can show that clearing drops it.
    pane.navigateToPrompt(-1);
    ASSERT_TRUE(pane.outputView()->promptNavTarget().has_value());

    // Attached only now, so what bash printed while it was being set up is not counted below.
    ShellOutputRecorder output(session);
    w->type(Qt::Key_K, Qt::MetaModifier);
    // The committed lines go at once, before the shell has had time to answer.
    EXPECT_TRUE(session->rawLines().empty());
    EXPECT_FALSE(pane.outputView()->promptNavTarget().has_value());
    EXPECT_EQ(pane.outputView()->composition().placeholder, OutputShellPlaceholder::None);
    // Bash answers the form feed by clearing the screen and drawing its
    // prompt. It may draw the prompt once more before that, when the pane's
    // size reaches it late, so the wait is for the prompt after the clear.
    ASSERT_TRUE(waitShell([&] { return session->currentLine().text() == prompt; }));
    ASSERT_TRUE(waitShell([&] {
        const std::string text = output.text();
        const std::size_t clear = text.find("\x1b[2J");
        return clear != std::string::npos && text.find(prompt, clear) != std::string::npos;
    })) << output.text();
    // Bash clears the screen once for each form feed, so one clear sequence means that one was
    // sent.
    EXPECT_EQ(count(output.text(), "\x1b[2J"), 1u) << output.text();
    EXPECT_EQ(pane.outputView()->composition().placeholder, OutputShellPlaceholder::None);
}

TEST_F(PaneCommandsTest, ClearSendsExactlyOneFormFeedToAShellAtItsPrompt)
{
    // A "shell" that prints every byte it reads, in hex, one per line.
    QTemporaryDir dir;
    const QString path = dir.path() + "/echo-shell";
    QFile script(path);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Raw mode without echo passes each byte on at once and unchanged. "ready" is printed only
    // after stty, so its arrival means that the mode is set; raw mode also turns off output
    // processing, hence the \r by hand. exec keeps the same process in the foreground while od
    // prints the bytes.
    script.write("#!/bin/sh\nstty raw -echo\nprintf 'ready\\r\\n'\nexec od -An -tx1 -v -w1\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    PaneWindow* w = nullptr;
    // This program leaves no prompt on the live line, so the helper must not wait for one.
    auto session = startShell(w, path.toStdString(), false);
    // The form feed is sent only while the shell itself holds the foreground, so both conditions
    // must be met before the clear.
    ASSERT_TRUE(waitShell([&] { return !session->rawLines().empty() && session->shell().shellIsForegroundProcess(); }));
    ShellOutputRecorder output(session);
    w->pane->clearTerminal();
    // A marker sent after the clear. Bytes arrive in order, so once 78, the code of "x", is
    // printed, whatever the clear sent has been printed before it.
    session->writeInput("x", true);
    ASSERT_TRUE(waitShell([&] { return output.text().find("78") != std::string::npos; }));
    EXPECT_EQ(output.text(), " 0c\n 78\n");
}

TEST_F(PaneCommandsTest, ClearSendsNothingWhileACommandRunsOrAFullScreenProgramIsUp)
{
    if (::access("/bin/bash", X_OK) != 0)
        GTEST_SKIP() << "no bash";
    PaneWindow* w = nullptr;
    auto session = startShell(w, "/bin/bash");
    ASSERT_TRUE(session);
    TerminalPaneView& pane = *w->pane;

    // A command holding the foreground: the terminal would echo a form feed
    // typed now as ^L before the next command's output.
    ShellOutputRecorder output(session);
    // sleep runs as a child in the foreground for a second, which leaves time to press the key
    // while the shell waits.
    session->writeInput("sleep 1; echo after-sleep\n", true);
    ASSERT_TRUE(waitShell([&] { return !session->shell().shellIsForegroundProcess(); }));
    w->type(Qt::Key_K, Qt::MetaModifier);
    // The pane's own lines are cleared all the same; only the byte to the shell is held back.
    EXPECT_TRUE(session->rawLines().empty());
    EXPECT_EQ(pane.outputView()->composition().placeholder, OutputShellPlaceholder::None);
    ASSERT_TRUE(waitShell([&] { return output.text().find("after-sleep\r\n") != std::string::npos; }));
    ASSERT_TRUE(waitShell([&] { return session->shell().shellIsForegroundProcess(); }));
    // Both forms are looked for: ^L is how the terminal would echo the key, and the next line
    // looks for the byte itself.
    EXPECT_EQ(output.text().find("^L"), std::string::npos) << output.text();
    EXPECT_EQ(output.text().find('\f'), std::string::npos);

    // A full-screen editor on the alternate screen: a form feed typed in
    // insert mode would land in the file.
    if (::access("/usr/bin/vim", X_OK) != 0)
        GTEST_SKIP() << "no vim";
    QTemporaryDir dir;
    const std::string file = (dir.path() + "/typed.txt").toStdString();
    // The options keep the user's settings and history out of the run and avoid a swap file, so
    // the outcome depends only on the keys sent here.
    session->writeInput("vim -u NONE -i NONE -N -n " + file + "\n", true);
    ASSERT_TRUE(
        waitShell([&] { return session->isAlternateScreen() && !session->altScreen().screenBufferLines().empty(); }));
    session->writeInput("ihello", true);
    // With "hello" on the screen vim is known to be in insert mode, where a form feed would become
    // part of the text.
    ASSERT_TRUE(waitShell([&] {
        for (const StyledText& line : session->altScreen().screenBufferLines())
            if (line.text().find("hello") != std::string::npos)
                return true;
        return false;
    }));
    w->type(Qt::Key_K, Qt::MetaModifier);
    EXPECT_TRUE(session->isAlternateScreen());
    // Types on in insert mode, then leaves it, saves and quits. A byte sent by the clear would sit
    // between "hello" and " world", so the comparison of the whole file would show it.
    session->writeInput(" world\x1b:wq\r", true);
    ASSERT_TRUE(waitShell([&] { return !session->isAlternateScreen(); }));
    QFile saved(QString::fromStdString(file));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("hello world\n"));
    EXPECT_EQ(pane.outputView()->composition().placeholder, OutputShellPlaceholder::None);
}

} // namespace
} // namespace vantile
