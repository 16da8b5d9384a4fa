// Mouse reports, the wheel, copy, paste and the context menu of a pane's
// input view, driven through the window as the platform delivers them.
#include "KeyInputFixture.h"
#include "common/TestSupport.h"
#include "input/MouseDebugLog.h"
#include "input/TerminalInputWidget.h"
#include "platform/qt/Clipboard.h"

#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <chrono>
#include <cmath>

namespace vantile::test {
namespace {

using namespace std::chrono_literals;

// Space before the first cell on both axes: row 1 covers y from 10 up to 26.
constexpr double kInset = 10;
constexpr double kCellHeight = 16;

// Gives the base fixture a grid of known size and the helpers to aim at its cells. Events go in at
// the window handle, and what a session was sent is read back with takeWrites.
class MouseInputTest : public KeyInputTest {
protected:
    // The base has to run first, because pin needs pane 0. The clipboard is shared by the whole
    // process, so text from an earlier test is cleared too.
    void SetUp() override
    {
        KeyInputTest::SetUp();
        pin(8, 40, 17);
        QGuiApplication::clipboard()->clear();
        clearWrites();
    }

    // Also records the width in cw, from which at() works out its points. A test that changes the
    // cell width has to come through here, or at() would aim at the wrong columns.
    void pin(double cellWidth, int cols, int rows)
    {
        cw = cellWidth;
        TerminalGridGeometry geometry;
        geometry.cellWidth = cellWidth;
        geometry.cellHeight = kCellHeight;
        geometry.cols = cols;
        geometry.rows = rows;
        geometry.contentInset = kInset;
        panes[0]->pinGeometry(geometry);
    }

    QWindow* handle() const { return window->windowHandle(); }
    // The centre of a cell of pane 0, in window coordinates.
    QPoint at(int col, int row) const
    {
        // Cell (5,3) with 8 pixel columns gives x = 10 + 4.5 * 8 = 46 and y = 10 + 2.5 * 16 = 50.
        // Columns and rows count from 1.
        return QPoint(int(std::floor(kInset + (col - 0.5) * cw)), int(std::floor(kInset + (row - 0.5) * kCellHeight)));
    }

    // Switches all four tracking modes off before setting the listed ones, so nothing remains from
    // an earlier call. An empty list therefore means no tracking at all. Mode 1006 chooses the
    // encoding separately.
    void modes(std::initializer_list<int> list, bool sgr)
    {
        for (int mode : {9, 1000, 1002, 1003})
            sessions[0]->applyMouseMode(mode, false);
        for (int mode : list)
            sessions[0]->applyMouseMode(mode, true);
        sessions[0]->applyMouseMode(1006, sgr);
    }

    // Handles pending events first, so that writes still waiting on the event loop are included.
    // The swap under the lock empties the store, and the next call returns just what came later.
    std::vector<Write> takeWrites(int i = 0)
    {
        QCoreApplication::processEvents();
        std::lock_guard guard(lock);
        std::vector<Write> taken;
        taken.swap(writes[i]);
        return taken;
    }

    // An angle of 120 is one notch of a wheel. Trackpad gestures leave the angle empty and pass
    // pixels with a phase instead.
    void wheel(QPoint position, QPoint angle, QPoint pixels = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase,
               Qt::KeyboardModifiers mods = {})
    {
        QWheelEvent event(position, handle()->mapToGlobal(position), pixels, angle, Qt::NoButton, mods, phase, false);
        QCoreApplication::sendEvent(handle(), &event);
    }

    void settle(std::chrono::milliseconds advance = 0ms) { test::settle(clock, advance); }

    // The text must be in place before the cursor is set, as from and to are character positions
    // in it. KeepAnchor is what turns the second move into a selection.
    void selectOutput(int i, const QString& text, int from, int to)
    {
        panes[i]->setPlainText(text);
        QTextCursor cursor(panes[i]->textView()->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        panes[i]->textView()->setTextCursor(cursor);
    }

    // Lets a test show that a copy offers plain text and no richer format beside it. The clipboard
    // may have no data object, which counts as an empty list.
    static QStringList clipboardFormats()
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data ? data->formats() : QStringList();
    }

    double cw = 8;
};

std::string esc(std::string_view rest)
{
    std::string out(1, '\x1b');
    out += rest;
    return out;
}

// Each value travels as one byte, 32 higher: x10(0, 5, 3) ends in a space, '%' (37) and '#' (35).
// There is no clamp here, so values must not exceed 223, which already gives 255.
std::string x10(int code, int col, int row)
{
    return esc("[M") + char(code + 32) + char(col + 32) + char(row + 32);
}

// One table: mode × encoding × event, with the exact bytes.
struct ReportRow {
    const char* what;
    std::vector<int> modes;
    bool sgr;
    // Names the step whose writes are compared; the other steps of the same gesture are carried
    // out but their writes are dropped.
    enum Event { press, drag, release, hover, optionRightClick } event;
    // One entry per write, in order. An empty list demands that the step sends nothing.
    std::vector<std::string> bytes;
};

// The button code is 0 for left and 2 for right. A move adds 32, so a left drag is 32 and a hover,
// with 3 for no button, is 35. An SGR release keeps its button and ends in 'm', while the normal
// form replaces the button with 3. Mode 9 reports presses alone.
const ReportRow kReportRows[] = {
    {"9 press", {9}, false, ReportRow::press, {x10(0, 5, 3)}},
    {"9 drag", {9}, false, ReportRow::drag, {}},
    {"9 release", {9}, false, ReportRow::release, {}},
    {"9 hover", {9}, true, ReportRow::hover, {}},
    {"9 Option-right", {9}, true, ReportRow::optionRightClick, {esc("[<2;5;3M")}},
    {"1000 press sgr", {1000}, true, ReportRow::press, {esc("[<0;5;3M")}},
    {"1000 press", {1000}, false, ReportRow::press, {esc("[M %#")}},
    {"1000 drag", {1000}, true, ReportRow::drag, {}},
    {"1000 release sgr", {1000}, true, ReportRow::release, {esc("[<0;6;3m")}},
    {"1000 release", {1000}, false, ReportRow::release, {esc("[M#&#")}},
    {"1000 hover", {1000}, true, ReportRow::hover, {}},
    {"1000 Option-right sgr", {1000}, true, ReportRow::optionRightClick, {esc("[<2;5;3M"), esc("[<2;5;3m")}},
    {"1000 Option-right", {1000}, false, ReportRow::optionRightClick, {x10(2, 5, 3), x10(3, 5, 3)}},
    {"1002 drag sgr", {1002}, true, ReportRow::drag, {esc("[<32;6;3M"), esc("[<32;6;3M")}},
    {"1002 drag", {1002}, false, ReportRow::drag, {x10(32, 6, 3), x10(32, 6, 3)}},
    {"1002 release", {1002}, true, ReportRow::release, {esc("[<0;6;3m")}},
    {"1002 hover", {1002}, true, ReportRow::hover, {}},
    {"1003 hover sgr", {1003}, true, ReportRow::hover, {esc("[<35;7;4M")}},
    {"1003 hover", {1003}, false, ReportRow::hover, {x10(35, 7, 4)}},
    {"1003 drag", {1003}, true, ReportRow::drag, {esc("[<32;6;3M"), esc("[<32;6;3M")}},
    {"1003 press", {1003}, false, ReportRow::press, {x10(0, 5, 3)}},
};

TEST_F(MouseInputTest, ReportsByModeEncodingAndEvent)
{
    for (const ReportRow& row : kReportRows) {
        SCOPED_TRACE(row.what);
        std::vector<int> list = row.modes;
        // Sets each mode on or off explicitly, so a row can't inherit tracking from the row
        // before.
        for (int mode : {9, 1000, 1002, 1003})
            sessions[0]->applyMouseMode(mode, std::find(list.begin(), list.end(), mode) != list.end());
        sessions[0]->applyMouseMode(1006, row.sgr);
        // Start over the press cell, so that the press brings no move.
        clock.advance(1s);
        // Hover rows start far from (7,4), so that their move enters a new cell.
        QTest::mouseMove(handle(), row.event == ReportRow::hover ? at(20, 10) : at(5, 3));
        // In mode 1003 the move above is itself a hover report. The wait keeps the rate limit from
        // holding back the next one, and takeWrites drops the report already made.
        clock.advance(1s);
        takeWrites();
        std::vector<std::string> sent;
        auto collect = [&] {
            for (const Write& write : takeWrites()) {
                // Reports come from the mouse, so they must not be marked as typed input.
                EXPECT_FALSE(write.typed);
                sent.push_back(write.bytes);
            }
        };
        switch (row.event) {
        case ReportRow::press:
            QTest::mousePress(handle(), Qt::LeftButton, {}, at(5, 3));
            collect();
            QTest::mouseRelease(handle(), Qt::LeftButton, {}, at(5, 3));
            takeWrites();
            break;
        case ReportRow::drag:
            QTest::mousePress(handle(), Qt::LeftButton, {}, at(5, 3));
            takeWrites();
            // Two drag events in one cell: one report each.
            QTest::mouseMove(handle(), at(6, 3));
            QTest::mouseMove(handle(), at(6, 3) + QPoint(2, 0));
            collect();
            // Lets go of the button outside the comparison, as a button still held would turn the
            // next row's first move into a drag.
            QTest::mouseRelease(handle(), Qt::LeftButton, {}, at(6, 3));
            takeWrites();
            break;
        case ReportRow::release:
            QTest::mousePress(handle(), Qt::LeftButton, {}, at(5, 3));
            QTest::mouseMove(handle(), at(6, 3));
            takeWrites();
            QTest::mouseRelease(handle(), Qt::LeftButton, {}, at(6, 3));
            collect();
            break;
        case ReportRow::hover:
            QTest::mouseMove(handle(), at(7, 4));
            collect();
            break;
        case ReportRow::optionRightClick:
            // The press alone brings the whole click: in mode 1000 its press and release reports
            // are both there before the button is let go. Mode 9 gets the press only.
            QTest::mousePress(handle(), Qt::RightButton, Qt::AltModifier, at(5, 3));
            collect();
            QTest::mouseRelease(handle(), Qt::RightButton, Qt::AltModifier, at(5, 3));
            EXPECT_EQ(view(0)->contextMenu(), nullptr);
            break;
        }
        EXPECT_EQ(sent, row.bytes);
        // Holds after every row, including those that report nothing: no gesture may leave a
        // button behind as pressed.
        EXPECT_FALSE(view(0)->trackingPressedButton());
    }
}

// The normal form has one raw byte per value, held to 223: never UTF-8.
TEST_F(MouseInputTest, NormalFormColumnsAreRawBytesClampedAt223)
{
    // One pixel per column puts column 300 at x = 309; at 8 pixels it would be at 2406.
    pin(1, 380, 17);
    modes({1000}, false);
    const struct {
        int col;
        // The column plus 32. Column 96 gives 128, the first value that UTF-8 would spread over
        // two bytes. Column 300 is held at 223 and so gives 255, like column 223 itself.
        unsigned char byte;
    } cases[] = {{95, 127}, {96, 128}, {100, 132}, {223, 255}, {300, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.col);
        QTest::mousePress(handle(), Qt::LeftButton, {}, at(c.col, 3));
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, at(c.col, 3));
        const std::vector<Write> sent = takeWrites();
        ASSERT_EQ(sent.size(), 2u);
        // The space is code 0 for the left press and the last '#' is row 3. In the release below,
        // the first '#' is code 3.
        EXPECT_EQ(sent[0].bytes, esc("[M ") + char(c.byte) + '#');
        EXPECT_EQ(sent[1].bytes, esc("[M#") + char(c.byte) + '#');
    }
}

TEST_F(MouseInputTest, OptionSelectsNativelyAndOffGridDragsAndReleases)
{
    modes({1002}, true);
    // Option: no report, the output selects.
    QTest::mousePress(handle(), Qt::LeftButton, Qt::AltModifier, at(2, 1));
    // Option wins over the program's tracking, here mode 1002, and the selection lasts only as
    // long as the button is down.
    EXPECT_TRUE(view(0)->isSelecting());
    QTest::mouseRelease(handle(), Qt::LeftButton, Qt::AltModifier, at(2, 1));
    EXPECT_TRUE(takeWrites().empty());
    EXPECT_FALSE(view(0)->isSelecting());

    // Off the grid (the live bottom edge lies above the point): a drag
    // sends nothing, the release reports at the press cell.
    TerminalGridGeometry geometry = panes[0]->geometryBox()->geometry;
    // The edge comes to 10 + 17 * 16 = 282, while row 18 is aimed at y = 290, eight pixels below
    // it.
    geometry.liveBottomY = kInset + geometry.rows * kCellHeight;
    panes[0]->pinGeometry(geometry);
    QTest::mousePress(handle(), Qt::LeftButton, {}, at(5, 3));
    QTest::mouseMove(handle(), at(5, 18));
    // The program has seen the press, so it must also see a release, even though the pointer has
    // no cell of its own here.
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, at(5, 18));
    std::vector<std::string> sent;
    for (const Write& write : takeWrites())
        sent.push_back(write.bytes);
    EXPECT_EQ(sent, (std::vector<std::string>{esc("[<0;5;3M"), esc("[<0;5;3m")}));
}

TEST_F(MouseInputTest, HoverOncePerNewCellAtMostSixtyTimesASecond)
{
    modes({1003}, true);
    clock.advance(1s);
    QTest::mouseMove(handle(), at(7, 4));
    QTest::mouseMove(handle(), at(7, 4) + QPoint(1, 1)); // same cell
    // Sixty a second means one report per 16.7 ms: 10 ms after the first is too early, 17 ms is
    // enough.
    clock.advance(10ms);
    QTest::mouseMove(handle(), at(8, 4)); // too soon
    clock.advance(7ms);
    // A move that was held back must not count its cell as reported. Otherwise this one would look
    // like a repeat, and (8,4) would not be sent until the pointer left and came back.
    QTest::mouseMove(handle(), at(8, 4) + QPoint(1, 0)); // still the new cell, now due
    std::vector<std::string> sent;
    for (const Write& write : takeWrites())
        sent.push_back(write.bytes);
    EXPECT_EQ(sent, (std::vector<std::string>{esc("[<35;7;4M"), esc("[<35;8;4M")}));
    EXPECT_EQ(view(0)->hoverCell(), (GridCell{8, 4}));
}

TEST_F(MouseInputTest, RightClickWithoutOptionOpensTheMenuAndSendsNothing)
{
    // The program asks for presses here, yet a right click without Option still belongs to the
    // menu.
    modes({1000}, true);
    QTest::mousePress(handle(), Qt::RightButton, {}, at(5, 3));
    QTest::mouseRelease(handle(), Qt::RightButton, {}, at(5, 3));
    EXPECT_TRUE(takeWrites().empty());
    ASSERT_NE(view(0)->contextMenu(), nullptr);
    EXPECT_EQ(view(0)->contextMenu()->title(), QStringLiteral("Terminal"));
    view(0)->contextMenu()->close();
}

// The menu's items and their enabled state, as they stand at each opening.
TEST_F(MouseInputTest, ContextMenuItemsAndEnabling)
{
    // Opens the menu by Control-click, or by right click when called with no modifiers, and
    // returns its items as one string. Separators become "-", disabled items get "(off)", and the
    // shortcut after the tab is cut away.
    auto open = [&](Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        if (view(0)->contextMenu())
            view(0)->contextMenu()->close();
        settle();
        QTest::mousePress(handle(), mods == Qt::ControlModifier ? Qt::LeftButton : Qt::RightButton, mods, at(3, 2));
        QTest::mouseRelease(handle(), mods == Qt::ControlModifier ? Qt::LeftButton : Qt::RightButton, mods, at(3, 2));
        QMenu* menu = view(0)->contextMenu();
        EXPECT_NE(menu, nullptr);
        QStringList items;
        if (menu)
            for (QAction* action : menu->actions())
                items << (action->isSeparator() ? QStringLiteral("-")
                                                : action->text().section(QLatin1Char('\t'), 0, 0)
                                  + (action->isEnabled() ? "" : " (off)"));
        if (menu)
            menu->close();
        settle();
        return items.join(QLatin1Char('|')).toStdString();
    };
    QGuiApplication::clipboard()->clear();
    // Nothing is set up yet: no selection, no handler for copying all output and an empty
    // clipboard, so Select All is the one item enabled.
    EXPECT_EQ(open(), "Copy (off)|Copy All Output (off)|-|Paste (off)|Paste with Escaping (off)|-|Select All");

    bool running = true;
    view(0)->onCopyAllOutput = [] {};
    // While the function reports a running shell there is no Restart Shell item, and without
    // addToNotes there is no item for the notes.
    view(0)->contextMenuActions = {[] {}, [&] { return running; }, {}};
    Clipboard::setText(QStringLiteral("x"));
    selectOutput(0, QStringLiteral("hello world"), 0, 5);
    EXPECT_EQ(open(Qt::NoModifier), "Copy|Copy All Output|-|Paste|Paste with Escaping|-|Select All");

    // The function holds running by reference, so the next opening sees the change without being
    // given a new function.
    running = false;
    view(0)->contextMenuActions.addToNotes = [] {};
    panes[0]->clearSelection();
    EXPECT_EQ(open(),
              "Copy (off)|Copy All Output|-|Paste|Paste with Escaping|-|Select All|-|Restart Shell|-|Add to "
              "Notes");
    // Without a running-state function there is no restart.
    view(0)->contextMenuActions.isShellRunning = nullptr;
    EXPECT_EQ(open(), "Copy (off)|Copy All Output|-|Paste|Paste with Escaping|-|Select All|-|Add to Notes");
    // The caller owns a menu made this way, hence the delete below. Its text is read directly
    // because open() cuts off the shortcut.
    QMenu* menu = view(0)->makeContextMenu();
    EXPECT_EQ(menu->title(), QStringLiteral("Terminal"));
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Copy\t\u2318C"));
    delete menu;
}

TEST_F(MouseInputTest, CopyLeavesPlainTextWithoutRowPadding)
{
    // Through the selection interface.
    selectOutput(0, QStringLiteral("ab  \ncd   "), 0, 10);
    view(0)->copySelection();
    // All 10 characters were selected; the spaces before the line break and those at the very end
    // are both gone.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ab\ncd"));
    EXPECT_EQ(clipboardFormats(), QStringList{QStringLiteral("text/plain")});

    // The fallback: the text captured when the menu opened, the selection
    // gone since.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(handle(), Qt::LeftButton, Qt::ControlModifier, at(3, 2));
    ASSERT_NE(view(0)->contextMenu(), nullptr);
    view(0)->contextMenu()->close();
    // With the clipboard emptied and the selection gone, the text kept from the menu's opening is
    // the only source left.
    panes[0]->clearSelection();
    view(0)->copySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ab\ncd"));
    EXPECT_EQ(clipboardFormats(), QStringList{QStringLiteral("text/plain")});

    // Only spaces at the end of a row go, and a tab stops the trimming: "a \t " keeps its tab and
    // the space before it. Leading spaces and empty rows stay.
    EXPECT_EQ(TerminalInputWidget::trimmingRowPadding(QStringLiteral("a \t \n\n b  \n")),
              QStringLiteral("a \t\n\n b\n"));
}

TEST_F(MouseInputTest, CtrlShiftCCopiesAndNeverReachesTheShell)
{
    selectOutput(0, QStringLiteral("ls  "), 0, 4);
    QTest::keyClick(handle(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ls"));
    // Control with C normally sends an interrupt to the shell, so the copy shortcut has to be
    // taken before the key is encoded.
    EXPECT_TRUE(takeWrites().empty());
}

TEST_F(MouseInputTest, PasteBytesWithAndWithoutBracketing)
{
    const struct {
        const char* what;
        QString clip;
        bool escaped;
        bool bracketed;
        // The line feed at the end of the text is dropped, so pasting a command doesn't run it.
        // ESC is taken out of the text as well, which leaves "[201~" as ordinary characters and
        // the final marker as the only one that ends the paste. Escaping puts a backslash before
        // the space, '[' and '~'.
        std::string bytes;
    } cases[] = {
        {"plain", QStringLiteral("echo hi\n"), false, false, "echo hi"},
        {"bracketed", QStringLiteral("echo hi\n"), false, true, "\x1b[200~echo hi\x1b[201~"},
        {"escaped", QStringLiteral("/tmp/a b"), true, false, "/tmp/a\\ b"},
        {"escaped bracketed", QStringLiteral("/tmp/a b"), true, true, "\x1b[200~/tmp/a\\ b\x1b[201~"},
        {"a pasted end marker", QStringLiteral("x\x1b[201~rm"), false, true, "\x1b[200~x[201~rm\x1b[201~"},
        {"escaped end marker", QStringLiteral("x\x1b[201~"), true, false, "x\\[201\\~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Bracketing is asked for through the output, as a program would do it, and is switched
        // off again for cases without it.
        feed(0, c.bracketed ? "\x1b[?2004h" : "\x1b[?2004l");
        takeWrites();
        Clipboard::setText(c.clip);
        if (c.escaped)
            view(0)->pasteEscaped();
        else
            view(0)->paste();
        const std::vector<Write> sent = takeWrites();
        // The markers and the text arrive as a single write, so nothing else can come between
        // them.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, c.bytes);
    }
    // Nothing textual: nothing is sent.
    QGuiApplication::clipboard()->clear();
    view(0)->paste();
    EXPECT_TRUE(takeWrites().empty());
}

TEST_F(MouseInputTest, FocusReturnsAfterPasteAndCopyButNotDuringADrag)
{
    // Not editable text, which would keep the keyboard.
    auto* field = new QPushButton(window.get());
    field->setFocusPolicy(Qt::StrongFocus);
    field->setGeometry(500, 310, 100, 10);
    field->show();

    field->setFocus();
    Clipboard::setText(QStringLiteral("x"));
    view(1)->paste(); // pane 0 is active
    settle();
    // The keyboard goes to the active pane, not to the one that was pasted into.
    EXPECT_EQ(QApplication::focusWidget(), view(0));

    field->setFocus();
    int torn = 0;
    view(0)->onSelectionTornDown = [&] { ++torn; };
    selectOutput(0, QStringLiteral("abc"), 0, 3);
    view(0)->copySelection();
    settle();
    settle(49ms);
    // After a copy the focus comes back with a delay of 50 ms: at 49 it is still on the button,
    // one more brings it back.
    EXPECT_EQ(QApplication::focusWidget(), field);
    settle(1ms);
    EXPECT_EQ(QApplication::focusWidget(), view(0));
    // The keyboard came back; the copied selection stays for the user.
    EXPECT_EQ(torn, 0);

    // A new selection being dragged keeps the focus where it is.
    field->setFocus();
    view(0)->copySelection();
    QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(700, 310));
    // Puts the focus on the button once more, whatever the press did to it. The button is still
    // down when the 50 ms run out, so the return has to be skipped.
    field->setFocus();
    settle(50ms);
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(700, 310));
}

TEST_F(MouseInputTest, CopyOnReleaseAfterNativeSelection)
{
    int autoCopies = 0;
    view(0)->onAutoCopy = [&] { ++autoCopies; };
    panes[0]->setPlainText(QStringLiteral("first line   \nsecond line"));
    QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(12, 14));
    QTest::mouseMove(handle(), QPoint(60, 14));
    QTest::mouseMove(handle(), QPoint(200, 40));
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(200, 40));
    settle();
    // Two moves and one release give one copy: it belongs to the end of the drag, not to each
    // change of the selection.
    EXPECT_EQ(autoCopies, 1);
    EXPECT_FALSE(QGuiApplication::clipboard()->text().contains(QStringLiteral("   \n")));
    EXPECT_EQ(clipboardFormats(), QStringList{QStringLiteral("text/plain")});

    // A click that selects nothing copies nothing.
    settle(50ms);
    QTest::mouseClick(handle(), Qt::LeftButton, {}, QPoint(12, 14));
    settle();
    EXPECT_EQ(autoCopies, 1);
}

TEST_F(MouseInputTest, AMouseSelectionAlsoBecomesThePrimarySelection)
{
    for (const bool selectToCopy : {true, false}) {
        SCOPED_TRACE(selectToCopy ? "select to copy" : "no select to copy");
        // Decides about the clipboard only; the primary selection is set in both passes.
        view(0)->selectToCopyEnabled = selectToCopy;
        Clipboard::setText(QStringLiteral("clipboard"));
        Clipboard::setSelectionText(QStringLiteral("before"));
        panes[0]->setPlainText(QStringLiteral("first line   \nsecond line"));
        // A plain click selects nothing and leaves the last selection.
        QTest::mouseClick(handle(), Qt::LeftButton, {}, QPoint(12, 14));
        settle(50ms);
        EXPECT_EQ(Clipboard::selectionText(), QStringLiteral("before"));

        QTest::mousePress(handle(), Qt::LeftButton, {}, QPoint(12, 14));
        QTest::mouseMove(handle(), QPoint(200, 40));
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, QPoint(200, 40));
        settle(50ms);
        // Without the padding at the end of the row, as a copy has it.
        const QString selected = panes[0]->selectedText();
        // Makes sure that the selection really contains padding, without which the next comparison
        // could not show that it was trimmed.
        ASSERT_TRUE(selected.startsWith(QStringLiteral("first line   \nsec"))) << selected.toStdString();
        EXPECT_EQ(Clipboard::selectionText(), TerminalInputWidget::trimmingRowPadding(selected));
        // Compares two truths: the old clipboard text survives exactly when select to copy is off.
        EXPECT_EQ(Clipboard::text() == QStringLiteral("clipboard"), !selectToCopy);
    }
}

TEST_F(MouseInputTest, MiddleClickPastesThePrimarySelectionUnlessTheProgramTakesTheMouse)
{
    const struct {
        const char* what;
        std::vector<int> modes;
        bool sgr;
        bool bracketed;
        Qt::KeyboardModifiers mods;
        // A paste is one write for the press and release together. Reports use button 1, whose
        // release in the normal form is code 3, and mode 9 has no release.
        std::vector<std::string> bytes;
    } cases[] = {
        {"paste", {}, false, false, {}, {"echo hi"}},
        {"bracketed paste", {}, false, true, {}, {"\x1b[200~echo hi\x1b[201~"}},
        {"reported sgr", {1000}, true, true, {}, {esc("[<1;5;3M"), esc("[<1;5;3m")}},
        {"reported", {1000}, false, false, {}, {x10(1, 5, 3), x10(3, 5, 3)}},
        {"reported press only", {9}, false, false, {}, {x10(1, 5, 3)}},
        {"Alt pastes over a program's mouse", {1000}, true, true, Qt::AltModifier, {"\x1b[200~echo hi\x1b[201~"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // modes() takes a braced list and can't be given the case's vector, so it only clears here
        // and the loop below sets the rest.
        modes({}, false);
        for (int mode : c.modes)
            sessions[0]->applyMouseMode(mode, true);
        sessions[0]->applyMouseMode(1006, c.sgr);
        feed(0, c.bracketed ? "\x1b[?2004h" : "\x1b[?2004l");
        // The clipboard is not what a middle click pastes.
        Clipboard::setText(QStringLiteral("clipboard"));
        Clipboard::setSelectionText(QStringLiteral("echo hi\n"));
        takeWrites();
        QTest::mousePress(handle(), Qt::MiddleButton, c.mods, at(5, 3));
        QTest::mouseRelease(handle(), Qt::MiddleButton, c.mods, at(5, 3));
        std::vector<std::string> sent;
        for (const Write& write : takeWrites())
            sent.push_back(write.bytes);
        EXPECT_EQ(sent, c.bytes);
        // The middle button must not start or leave a selection in the output, whether it pastes
        // or reports.
        EXPECT_FALSE(panes[0]->hasSelection());
    }

    // Into the pane under the pointer, which asks to become the active one.
    modes({}, false);
    int requests = 0;
    view(1)->onRequestFocus = [&] {
        ++requests;
        activate(1);
    };
    takeWrites(1);
    // The primary selection is still "echo hi" from the last case. Bracketing was switched on in
    // pane 0 alone, so pane 1 gets the bare text.
    QTest::mouseClick(handle(), Qt::MiddleButton, {}, panes[1]->geometry().center());
    settle();
    const std::vector<Write> other = takeWrites(1);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].bytes, "echo hi");
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(QApplication::focusWidget(), view(1));
    EXPECT_TRUE(takeWrites(0).empty());
}

// Wheel.
TEST_F(MouseInputTest, WheelNativeScrollingReachesTheOutput)
{
    int wheels = 0;
    struct Counter : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Wheel)
                ++*n;
            // Lets the event go on, so counting doesn't change how the output scrolls.
            return false;
        }
    } counter;
    counter.n = &wheels;
    panes[0]->textView()->viewport()->installEventFilter(&counter);
    wheel(at(3, 3), {0, 120});
    wheel(at(3, 3), {0, 120});
    EXPECT_EQ(wheels, 2);
    // Option: native also in mouse mode and on the alternate screen.
    modes({1000}, true);
    feed(0, "\x1b[?1049h");
    takeWrites();
    // Without Option this event would become a report or arrow keys; with it the count rises and
    // nothing is written.
    wheel(at(3, 3), {0, 120}, {}, Qt::NoScrollPhase, Qt::AltModifier);
    EXPECT_EQ(wheels, 3);
    EXPECT_TRUE(takeWrites().empty());
}

TEST_F(MouseInputTest, WheelOnTheAlternateScreenSendsArrowsInOneWrite)
{
    feed(0, "\x1b[?1049h");
    for (const bool application : {false, true}) {
        // Application cursor keys change the arrows from ESC [ to ESC O, and the wheel has to
        // follow the mode in force.
        feed(0, application ? "\x1b[?1h" : "\x1b[?1l");
        takeWrites();
        wheel(at(3, 3), {0, 3 * 120});
        wheel(at(3, 3), {0, -120});
        const std::vector<Write> sent = takeWrites();
        ASSERT_EQ(sent.size(), 2u);
        const std::string up = application ? esc("OA") : esc("[A");
        // Three notches are three lines, joined into one write rather than sent as three.
        EXPECT_EQ(sent[0].bytes, up + up + up);
        EXPECT_EQ(sent[1].bytes, application ? esc("OB") : esc("[B"));
        EXPECT_FALSE(sent[0].typed);
    }
}

TEST_F(MouseInputTest, WheelButtonsInMouseMode)
{
    modes({1000}, true);
    const struct {
        int angle;
        Qt::KeyboardModifiers mods;
        // 64 is up and 65 is down. Shift selects the codes 66 and 67 instead of adding its
        // modifier bit to the vertical ones.
        std::string bytes;
    } cases[] = {
        {120, {}, esc("[<64;10;5M")},
        {-120, {}, esc("[<65;10;5M")},
        {120, Qt::ShiftModifier, esc("[<66;10;5M")},
        {-120, Qt::ShiftModifier, esc("[<67;10;5M")},
    };
    for (const auto& c : cases) {
        wheel(at(10, 5), {0, c.angle}, {}, Qt::NoScrollPhase, c.mods);
        const std::vector<Write> sent = takeWrites();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, c.bytes);
    }
    // Shift turned into a sideways delta: its x stands in.
    wheel(at(10, 5), {120, 0}, {}, Qt::NoScrollPhase, Qt::ShiftModifier);
    EXPECT_EQ(takeWrites().at(0).bytes, esc("[<66;10;5M"));
    // The normal form's codes are 96 to 99.
    modes({1000}, false);
    // Down is 65, so the code byte is 65 + 32 = 97, followed by 42 for column 10 and 37 for row 5.
    wheel(at(10, 5), {0, -120});
    EXPECT_EQ(takeWrites().at(0).bytes, x10(65, 10, 5));
    // 25 lines give 10 reports, each its own write.
    modes({1000}, true);
    wheel(at(10, 5), {0, 25 * 120});
    EXPECT_EQ(takeWrites().size(), 10u);
    // Off the grid: nothing is sent and nothing scrolls.
    TerminalGridGeometry geometry = panes[0]->geometryBox()->geometry;
    geometry.liveBottomY = kInset + geometry.rows * kCellHeight;
    panes[0]->pinGeometry(geometry);
    wheel(at(10, 18), {0, 120});
    EXPECT_TRUE(takeWrites().empty());
}

TEST_F(MouseInputTest, TrackpadFractionsAndTheStepAtTheEndOfAGesture)
{
    modes({1000}, true);
    // 8 pixels over a cell height of 16 are half a row. The second half below completes one row
    // and brings one report.
    wheel(at(2, 2), {}, {0, 8}, Qt::ScrollBegin);
    EXPECT_TRUE(takeWrites().empty()); // half a row, carried
    wheel(at(2, 2), {}, {0, 8}, Qt::ScrollUpdate);
    EXPECT_EQ(takeWrites().size(), 1u);
    wheel(at(2, 2), {}, {0, 0}, Qt::ScrollEnd);
    EXPECT_TRUE(takeWrites().empty()); // a step was already sent

    // 0.4 rows down, then the end: one step down.
    wheel(at(2, 2), {}, {0, -4}, Qt::ScrollBegin);
    wheel(at(2, 2), {}, {0, -2}, Qt::ScrollUpdate);
    EXPECT_TRUE(takeWrites().empty());
    // The gesture adds up to 7 of 16 pixels, less than a row. Since it has sent nothing so far,
    // its end rounds it up to a single step in its direction.
    wheel(at(2, 2), {}, {0, -1}, Qt::ScrollEnd);
    const std::vector<Write> sent = takeWrites();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes, esc("[<65;2;2M"));
    // The fraction must be gone after the end, or it would count towards the next gesture.
    EXPECT_EQ(view(0)->wheelAccumulator(), WheelScrollAccumulator());
}

// With the log on, the press, release and wheel of a pane leave their lines.
TEST_F(MouseInputTest, TheLogTracesReportsWhenOn)
{
    QTemporaryDir state;
    // A null array means the variable was not set, so the restore below can unset it rather than
    // leave it empty.
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    qputenv(MouseDebugLog::kEnvironmentVariable, "1");
    MouseDebugLog::resetForTesting();
    modes({1000}, false);
    QTest::mousePress(handle(), Qt::LeftButton, {}, at(5, 3));
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, at(5, 3));
    wheel(at(5, 3), {0, 120});
    MouseDebugLog::flush();
    QFile file(MouseDebugLog::logPath());
    // Only remembered here and asserted later, because a failed ASSERT returns at once and would
    // skip restoring the environment.
    const bool opened = file.open(QIODevice::ReadOnly);
    const QList<QByteArray> lines = file.readAll().split('\n');

    qunsetenv(MouseDebugLog::kEnvironmentVariable);
    if (oldState.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", oldState);
    MouseDebugLog::resetForTesting();

    ASSERT_TRUE(opened);
    // Four lines and the empty piece after the last line feed: the press leaves an EVENT line and
    // its report, the release and the wheel one line each.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].contains(" EVENT press-monitor tracking=true sgr=false pointer=(46.0,50.0) yFromTop=50.0 "
                                  "cell=(5,3) cellSize=(8.0x16.0) grid=40x17 inset=10.0 liveTop=nil liveBottom=nil"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(" down-monitor btn=0 down pointer=(46.0,50.0) cell=(5,3) "))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" bytes=<ESC>[M %#")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(" up-monitor btn=0 up pointer=")) << lines[2].toStdString();
    // Code 3 in the bytes beside btn=0 in the line above: the log keeps the button that the normal
    // form leaves out.
    EXPECT_TRUE(lines[2].endsWith(" bytes=<ESC>[M#%#")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].contains(" wheel-v btn=64 down pointer=")) << lines[3].toStdString();
}

} // namespace
} // namespace vantile::test
