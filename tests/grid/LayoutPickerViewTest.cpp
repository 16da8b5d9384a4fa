/*
 * Checks the layout picker that a pane shows in place of its terminal while its needsLayoutPicker
 * flag is set: how it looks, how it gives way in a low pane, and what its tiles and Cancel do to
 * the store. The tests that use a whole pane write the flag into a fresh AppState first and build
 * a PaneWindow afterwards, so the pane reads the flag as it is built. A click runs through the
 * picker into the layout store; settle then moves the test clock, and the pane is looked at again
 * for a terminal. registeredSession looks a session up without making one, which is how the tests
 * tell that a waiting pane has obtained none.
 */
#include "grid/LayoutPickerView.h"

#include "common/TestSupport.h"
#include "grid/PaneViewWindowFixture.h"
#include "grid/TerminalGridView.h"
#include "grid/TerminalPaneView.h"
#include "model/AppStateFixture.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/PlainText.h"
#include "sessions/PTYSessionManager.h"
#include "widgets/SymbolIcon.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace vantile {
namespace {

// The picker is laid out for a window a little taller than the default.
struct PaneWindow : test::PaneViewWindow {
    PaneWindow(std::shared_ptr<AppState> state, QUuid id)
        : test::PaneViewWindow(std::move(state), id, QSize(600, 460))
    {
    }
};

// Holds the state under test. relaunch can replace that state in the middle of a test, so ids and
// views taken from the old one must not be used after it.
class LayoutPickerViewTest : public AppStateTest {
protected:
    void SetUp() override
    {
        // The accessibility settings sit in a shared object that outlives a single test, so they
        // go back to their defaults before the state is made.
        AccessibilityEnvironment::shared().store({});
        relaunch();
    }
    void TearDown() override { state->sessionManager().releaseAll(); }
    void relaunch()
    {
        // On the first call, from SetUp, there is no state yet and nothing to release. Later the
        // old sessions are released before the assignment below drops their manager.
        if (state)
            state->sessionManager().releaseAll();
        state = launchWithoutShells();
        ASSERT_FALSE(state->layouts().paneList().empty());
        first = state->layouts().paneList().front().id;
    }
    // The store never raises the flag on its own yet; the tests write it.
    void needPicker(const QUuid& id)
    {
        // A copy of the list is edited and handed back whole through setPanes. An id that is not
        // in the list changes no pane.
        std::vector<PaneInfo> panes = state->layouts().paneList();
        for (PaneInfo& pane : panes)
            if (pane.id == id)
                pane.needsLayoutPicker = true;
        state->layouts().setPanes(std::move(panes));
    }
    void settle() { test::settle(m_clock, 1s); }
    bool listed(const QUuid& id) const
    {
        for (const PaneInfo& pane : state->layouts().paneList())
            if (pane.id == id)
                return true;
        return false;
    }
    static void click(QAbstractButton* button)
    {
        // A failed ASSERT leaves this helper, so the null check has to come before the lines that
        // use the pointer.
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    std::shared_ptr<AppState> state;
    // The front pane of the current state. It is read again after each relaunch, as ids belong to
    // the state that made them.
    QUuid first;
};

TEST_F(LayoutPickerViewTest, FiveTilesThreeOverTwoInTheLayoutsOrderWithTheirSymbolsAndHelp)
{
    needPicker(first);
    PaneWindow w(state, first);
    LayoutPickerView* picker = w.pane->layoutPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(w.pane->body(), picker->parentWidget()) << "the picker is the body";
    EXPECT_TRUE(picker->isVisible());

    // The order of the entries is the order that tiles() must have; row is 0 for the upper three
    // and 1 for the lower two.
    struct Expected {
        LayoutType layout;
        const char* caption;
        const char* help;
        const char* symbol;
        int row;
    };
    const std::vector<Expected> expected = {
        {LayoutType::twoColumns, "2 Columns", "2 Columns layout", "rectangle.split.2x1", 0},
        {LayoutType::twoRows, "2 Rows", "2 Rows layout", "rectangle.split.1x2", 0},
        {LayoutType::threeColumns, "3 Columns", "3 Columns layout", "rectangle.split.3x1", 0},
        {LayoutType::grid4, "Grid 4", "Grid 4 layout", "square.grid.2x2", 1},
        {LayoutType::custom, "Custom", "Custom layout", "rectangle.3.group", 1},
    };
    const std::vector<LayoutQuickButton*>& tiles = picker->tiles();
    ASSERT_EQ(tiles.size(), expected.size());
    // Positions are mapped into the picker's coordinates, so widgets with different parents can be
    // compared with each other.
    const auto at = [&](QWidget* widget) { return widget->mapTo(picker, QPoint(0, 0)); };
    const int firstRowY = at(tiles[0]).y();
    const int secondRowY = at(tiles[3]).y();
    // With tiles 56 high the second row has to start at firstRowY + 56 or lower, so the rows
    // cannot overlap.
    EXPECT_GT(secondRowY, firstRowY + LayoutQuickButton::kSize.height() - 1) << "a second row under the first";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.caption);
        LayoutQuickButton* tile = tiles[i];
        EXPECT_EQ(tile->layout(), e.layout);
        EXPECT_EQ(picker->tile(e.layout), tile);
        EXPECT_EQ(tile->text(), e.caption);
        EXPECT_EQ(tile->accessibleName(), e.caption);
        EXPECT_EQ(tile->toolTip(), plainToolTip(QString::fromLatin1(e.help)));
        EXPECT_STREQ(layoutSymbolName(e.layout), e.symbol);
        // The right name alone is not enough: a symbol has to be registered under it as well.
        EXPECT_TRUE(SymbolIcon::named(e.symbol).isRegistered());
        EXPECT_EQ(tile->size(), QSize(72, 56));
        EXPECT_TRUE(tile->isVisible());
        EXPECT_EQ(at(tile).y(), e.row == 0 ? firstRowY : secondRowY);
        // Only neighbours in one row are compared. At i = 3 the row changes from 0 to 1 and x goes
        // back to the left, so that pair is left out.
        if (i > 0 && expected[i - 1].row == e.row) {
            EXPECT_EQ(at(tile).x(), at(tiles[i - 1]).x() + 72 + 12) << "12 pt apart, left to right";
        }
    }
    // Each row is centred in the picker.
    const int centre = picker->width() / 2;
    // The middle of a row is half the sum of its left and right edges. With the first tile at x =
    // 100 the third is at 100 + 2 * 84 = 268, which gives (100 + 268 + 72) / 2 = 220. The
    // tolerance of 1 takes up the integer halves.
    EXPECT_NEAR((at(tiles[0]).x() + at(tiles[2]).x() + 72) / 2, centre, 1);
    EXPECT_NEAR((at(tiles[3]).x() + at(tiles[4]).x() + 72) / 2, centre, 1);

    // Above the tiles the icon, the title and the hint; "Cancel" below them.
    EXPECT_EQ(picker->titleLabel()->text(), "New Terminal");
    EXPECT_EQ(picker->hintLabel()->text(),
              "Choose a layout from the sidebar to arrange your terminals,\n"
              "or select one below to get started.");
    EXPECT_EQ(picker->titleLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(picker->cancelButton()->text(), "Cancel");
    EXPECT_LT(at(picker->icon()).y(), at(picker->titleLabel()).y());
    EXPECT_LT(at(picker->titleLabel()).y(), at(picker->hintLabel()).y());
    // The hint's height is added so that its lower edge, not only its top, lies above the tiles.
    EXPECT_LT(at(picker->hintLabel()).y() + picker->hintLabel()->height(), firstRowY);
    EXPECT_GT(at(picker->cancelButton()).y(), secondRowY + 56);
}

TEST_F(LayoutPickerViewTest, AShortPaneDropsTheIconThenTheHintThenTheTitleButNeverLaysPartsOverEachOther)
{
    int cancels = 0;
    // In a window, as in a pane: a window of its own could not be made
    // shorter than its layout's minimum.
    QWidget window;
    window.resize(420, 600);
    // The window is the parent and deletes the picker, so the reference is good for as long as the
    // window lives. The callback writes to cancels, which is declared earlier and therefore
    // outlives both.
    auto& picker = *new LayoutPickerView(
        state->layouts(), state->appearance(), [&] { ++cancels; }, &window);
    picker.setGeometry(0, 0, 420, 600);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(picker.icon()->isVisible() && picker.hintLabel()->isVisible() && picker.titleLabel()->isVisible());

    const auto box = [&](QWidget* widget) { return QRect(widget->mapTo(&picker, QPoint(0, 0)), widget->size()); };
    // Listed from top to bottom, as the loop below depends on that order. One tile stands for each
    // row: index 0 for the upper, index 3 for the lower.
    std::vector<QWidget*> stack = {picker.icon(),     picker.titleLabel(), picker.hintLabel(),
                                   picker.tiles()[0], picker.tiles()[3],   picker.cancelButton()};
    int dropped = 0;
    for (int height = 600; height >= 150; height -= 5) {
        SCOPED_TRACE(height);
        picker.setGeometry(0, 0, 420, height);
        // Layout work may only have been posted by the resize, so the events run before anything
        // is measured.
        QCoreApplication::processEvents();
        ASSERT_EQ(picker.height(), height);
        // Dropped in order: no hint without the title, no icon without the hint.
        const bool icon = picker.icon()->isVisible();
        const bool hint = picker.hintLabel()->isVisible();
        const bool title = picker.titleLabel()->isVisible();
        // Both lines are implications: a visible icon needs the hint, and a visible hint needs the
        // title. That allows all three, title and hint, the title alone, or none.
        EXPECT_TRUE(!icon || hint);
        EXPECT_TRUE(!hint || title);
        // Keeps the largest number of hidden parts seen at one height; 3 means that at some height
        // all of them were gone.
        dropped = std::max(dropped, int(!icon) + int(!hint) + int(!title));
        // What is shown sits top to bottom without touching, inside the picker.
        int bottom = 0;
        for (QWidget* widget : stack) {
            if (!widget->isVisible())
                continue;
            // bottom is the first free y under the last visible part. QRect::bottom() is top +
            // height - 1, hence the + 1 below: a part at 10 that is 20 high ends at 29, and the
            // next may start at 30.
            EXPECT_GE(box(widget).top(), bottom) << widget->metaObject()->className();
            bottom = box(widget).bottom() + 1;
        }
        EXPECT_LE(bottom, height);
        for (QWidget* widget : picker.tiles())
            EXPECT_TRUE(widget->isVisible());
        EXPECT_TRUE(picker.cancelButton()->isVisible());
    }
    EXPECT_EQ(dropped, 3) << "at 150 pt only the tiles and Cancel are left";

    // Hiding must not be final: with the height back, the three parts have to show again.
    picker.setGeometry(0, 0, 420, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(picker.icon()->isVisible() && picker.hintLabel()->isVisible() && picker.titleLabel()->isVisible());
    click(picker.cancelButton());
    EXPECT_EQ(cancels, 1);
}

TEST_F(LayoutPickerViewTest, TilesAndCancelShowThePointingHand)
{
    needPicker(first);
    PaneWindow w(state, first);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    LayoutPickerView* picker = w.pane->layoutPicker();
    ASSERT_NE(picker, nullptr);
    // Copied into a list of QWidget pointers so that Cancel can join the tiles.
    std::vector<QWidget*> clickable(picker->tiles().begin(), picker->tiles().end());
    clickable.push_back(picker->cancelButton());
    for (QWidget* widget : clickable) {
        SCOPED_TRACE(widget->accessibleName().toStdString() + widget->objectName().toStdString());
        // The move goes to the native window in window coordinates, so Qt itself finds the widget
        // beneath and delivers the enter event. underMouse confirms this before the cursor is
        // read.
        QTest::mouseMove(w.window.windowHandle(), widget->mapTo(&w.window, widget->rect().center()));
        ASSERT_TRUE(widget->underMouse());
        EXPECT_EQ(widget->cursor().shape(), Qt::PointingHandCursor);
    }
    // A point by the lower left corner lies off the tiles. The first tile must have the arrow
    // again, so the hand follows the hover and is not set once for good.
    QTest::mouseMove(w.window.windowHandle(), QPoint(2, w.window.height() - 2));
    EXPECT_EQ(picker->tiles().front()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(LayoutPickerViewTest, ATileSwitchesTheLayoutAndCustomKeepsTheGridSize)
{
    struct Case {
        LayoutType layout;
        // The panes the layout shows: rows times columns, so 2 * 3 = 6 for the custom grid set up
        // below.
        std::size_t panesAfter;
    };
    // The custom grid is 2 x 3 before each click; Custom with a reset would
    // have made it 1 x 1 and one pane.
    const std::vector<Case> cases = {
        {LayoutType::twoColumns, 2}, {LayoutType::twoRows, 2}, {LayoutType::threeColumns, 3},
        {LayoutType::grid4, 4},      {LayoutType::custom, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(toString(c.layout)));
        // Each case starts from a new state, so the layout chosen by the case before does not
        // carry over.
        relaunch();
        state->layouts().requestCustomGridSize(2, 3);
        // A new state is already on grid4, and a click on the layout in use would prove no switch.
        // This case therefore starts from two rows.
        if (c.layout == LayoutType::grid4)
            state->layouts().selectLayout(LayoutType::twoRows, false);
        ASSERT_NE(state->layouts().currentLayout(), c.layout);
        first = state->layouts().paneList().front().id;
        needPicker(first);
        PaneWindow w(state, first);
        ASSERT_NE(w.pane->layoutPicker(), nullptr);
        EXPECT_EQ(state->sessionManager().registeredSession(first), nullptr);

        click(w.pane->layoutPicker()->tile(c.layout));
        EXPECT_EQ(state->layouts().currentLayout(), c.layout);
        EXPECT_EQ(state->layouts().customGridRows(), 2);
        EXPECT_EQ(state->layouts().customGridColumns(), 3);
        EXPECT_EQ(state->layouts().paneList().size(), c.panesAfter);
        EXPECT_FALSE(state->layouts().showLayoutSwitchAlert());
        ASSERT_TRUE(listed(first)) << "the first pane survives every switch";
        // The switch has to clear the flag; while it is set the pane goes on waiting and gets no
        // terminal.
        EXPECT_FALSE(state->layouts().paneList().front().needsLayoutPicker);

        // The pane becomes a terminal: the picker goes, the session comes.
        settle();
        EXPECT_EQ(w.pane->layoutPicker(), nullptr);
        EXPECT_NE(w.pane->outputView(), nullptr);
        EXPECT_NE(state->sessionManager().registeredSession(first), nullptr);
    }
}

TEST_F(LayoutPickerViewTest, CancelClosesThePaneAtOnceWithoutTheCloseQuestion)
{
    // While scope lives, questions go to the scripted presenter, where they can be counted in
    // requests().
    ScriptedAlertPresenter alerts;
    ScopedAlertPresenter scope(alerts);
    // A stored wish to suppress the question would also leave requests() empty and make the checks
    // below worthless. The key is read again at the end to show that Cancel does not write it.
    ASSERT_FALSE(defaults().boolValue(TerminalPaneView::kSuppressCloseAlertKey).has_value());

    // Through the pane's close callback, which the grid may replace.
    {
        needPicker(first);
        PaneWindow w(state, first);
        int closes = 0;
        TerminalPaneView::Callbacks callbacks;
        // This callback only counts and closes nothing, so the pane stays in the store, still
        // flagged, for the second half.
        callbacks.onClose = [&] { ++closes; };
        w.pane->setCallbacks(callbacks);
        click(w.pane->layoutPicker()->cancelButton());
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(alerts.requests().empty());
    }

    // With the store's own close, and a shell that runs: the pane goes on
    // the click, its shell with it, and nothing is asked.
    if (::access("/bin/sh", X_OK) != 0)
        GTEST_SKIP() << "no /bin/sh";
    // The state was launched without shells; spawning is turned on only for this half.
    state->sessionManager().setSpawnsShells(true);
    state->sessionManager().setDefaultShell("/bin/sh");
    ASSERT_EQ(state->sessionManager().registeredSession(first), nullptr);
    // A shell started for the pane before it came to wait (the view never
    // starts one while it waits).
    const auto session = state->sessionManager().session(first, std::nullopt);
    // Without a running process the missing question would say nothing about a pane whose shell is
    // alive.
    ASSERT_TRUE(test::waitUntil([&] { return session->isRunning(); }));
    PaneWindow w(state, first);
    ASSERT_NE(w.pane->layoutPicker(), nullptr);
    const std::size_t before = state->layouts().paneList().size();
    click(w.pane->layoutPicker()->cancelButton());
    EXPECT_FALSE(listed(first));
    EXPECT_EQ(state->layouts().paneList().size(), before - 1);
    EXPECT_EQ(state->sessionManager().registeredSession(first), nullptr);
    EXPECT_TRUE(alerts.requests().empty()) << "no confirmation, though the shell ran";
    EXPECT_FALSE(defaults().boolValue(TerminalPaneView::kSuppressCloseAlertKey).has_value());
}

TEST_F(LayoutPickerViewTest, ACollapsedPaneThatNeedsThePickerIsOnlyItsHeader)
{
    needPicker(first);
    state->layouts().togglePaneCollapse(first);
    PaneWindow w(state, first);
    EXPECT_EQ(w.pane->layoutPicker(), nullptr);
    EXPECT_EQ(w.pane->body(), nullptr);
    // The window keeps its height, but the card shrinks to the header alone.
    EXPECT_EQ(w.pane->cardRect().height(), w.pane->header()->height());
    EXPECT_TRUE(w.pane->header()->isVisible());

    state->layouts().togglePaneCollapse(first);
    QCoreApplication::processEvents();
    ASSERT_NE(w.pane->layoutPicker(), nullptr);
    EXPECT_TRUE(w.pane->layoutPicker()->isVisible());
    EXPECT_EQ(w.pane->cardRect(), w.pane->rect());

    // The first collapse came before the pane was built; this one has to take down a picker that
    // is already on screen.
    state->layouts().togglePaneCollapse(first);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.pane->layoutPicker(), nullptr);
    EXPECT_EQ(state->sessionManager().registeredSession(first), nullptr);
}

TEST_F(LayoutPickerViewTest, NoSessionIsObtainedForAPaneThatWaits)
{
    needPicker(first);
    const QUuid second = state->layouts().paneList()[1].id;
    PaneWindow w(state, first);
    // Everything that would otherwise fetch the session: showing, sizing,
    // becoming active, a change of font, collapsing and expanding.
    state->layouts().setActivePaneID(second);
    state->layouts().setActivePaneID(first);
    w.window.resize(900, 700);
    settle();
    state->terminalSettings().setTerminalFontSize(state->terminalSettings().terminalFontSize() + 1);
    state->layouts().togglePaneCollapse(first);
    settle();
    state->layouts().togglePaneCollapse(first);
    settle();
    // Asks for the size directly as well, as a sync needs a session to send the size to.
    w.pane->forceTerminalSizeSync();
    settle();
    EXPECT_EQ(w.pane->session(), nullptr);
    EXPECT_EQ(state->sessionManager().registeredSession(first), nullptr);
    EXPECT_NE(w.pane->layoutPicker(), nullptr);

    // In the grid, every other pane gets its session and this one none.
    TerminalGridView grid(state);
    grid.resize(1000, 700);
    grid.show();
    QCoreApplication::processEvents();
    // Builds the pane views now instead of leaving it to a later turn of the event loop.
    grid.rebuildNow();
    settle();
    auto* shown = qobject_cast<TerminalPaneView*>(grid.paneView(first));
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown->layoutPicker(), nullptr);
    EXPECT_EQ(state->sessionManager().registeredSession(first), nullptr);
    // The control for the line above: the grid does fetch sessions, so the missing one is due to
    // the waiting pane.
    EXPECT_NE(state->sessionManager().registeredSession(second), nullptr);

    // Choosing a layout there gives the pane its terminal.
    click(shown->layoutPicker()->tile(LayoutType::grid4));
    settle();
    grid.rebuildNow();
    settle();
    // Looked up anew, because the rebuild may have replaced the view and left shown pointing to a
    // deleted widget.
    auto* now = qobject_cast<TerminalPaneView*>(grid.paneView(first));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->layoutPicker(), nullptr);
    EXPECT_NE(now->outputView(), nullptr);
    EXPECT_NE(state->sessionManager().registeredSession(first), nullptr);
}

} // namespace
} // namespace vantile
