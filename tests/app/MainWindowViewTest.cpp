/*
 * Drives the main window of a terminal application through a launched state object and checks what
 * a user would see, hear from the stores, or type. A test changes a store or sends a mouse or key
 * event, turns the event loop where work is posted, then compares widgets with stores. The
 * fixtures build on one another: the plain window, a variant that reads colours from painted
 * panes, one that records the bytes sent to the shells, and one with the menu bar. Theme,
 * accessibility values and focus router are process-wide, so the fixtures reset them. Animations
 * run on the fixture's clock, and objects awaiting deletion are flushed explicitly before a test
 * expects them gone.
 */
#include "app/MainWindowView.h"
#include "app/AppCommands.h"
#include "app/AppMenus.h"
#include "app/KeyMonitor.h"
#include "app/MainWindow.h"
#include "app/RenameDialog.h"
#include "app/WindowChrome.h"
#include "common/KeyEventCounter.h"
#include "common/TestSupport.h"
#include "grid/TerminalGridView.h"
#include "grid/TerminalPaneView.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputWidget.h"
#include "model/AppStateFixture.h"
#include "model/QtColor.h"
#include "model/TerminalSettingsStore.h"
#include "onboarding/WelcomeView.h"
#include "output/TerminalOutputView.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/SerialQueue.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/AppearanceNotifier.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsTabSwitch.h"
#include "sidebars/LayoutRowView.h"
#include "sidebars/LeftSidebarView.h"
#include "sidebars/RightSidebarView.h"
#include "widgets/NotesEditor.h"
#include "widgets/NotesWidget.h"
#include "widgets/PictureTransition.h"
#include "widgets/ShortcutsWidget.h"
#include "widgets/SymbolButton.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>

namespace vantile {
namespace {

// Base of the other fixtures here. A test keeps the state and the view as locals, so both are gone
// before the destructor below puts the process-wide values back.
class MainWindowViewTest : public AppStateTest {
protected:
    // The reset stands in the destructor so that it also runs when a failed ASSERT leaves a test
    // early; otherwise a light theme or a reduced transparency would carry over into whichever
    // test runs next.
    ~MainWindowViewTest() override
    {
        qunsetenv("VANTILE_REDUCE_TRANSPARENCY");
        // Clearing the variable does not change values already read from it, so the stored copy is
        // replaced with a default one as well.
        AccessibilityEnvironment::shared().store({});
        AppTheme::setLightMode(false);
    }
    // Gives the window a fixed size before it is first shown, so the width comparisons start from
    // the same layout. The caller owns the view and must keep it alive while it uses pointers to
    // its children.
    std::unique_ptr<MainWindowView> show(const std::shared_ptr<AppState>& state)
    {
        auto view = std::make_unique<MainWindowView>(state);
        view->resize(1280, 800);
        view->show();
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    // Needs at least one pane: front() on an empty list is undefined.
    QUuid firstPane(const AppState& state) { return state.layouts().paneList().front().id; }
};

// Counts the paint events a widget receives.
TEST_F(MainWindowViewTest, HidingTheLeftSidebarTakesTheHandleAndWidensTheGrid)
{
    auto state = launch();
    auto view = show(state);
    ASSERT_TRUE(view->resizeHandle()->isVisible());
    // Taken while both sidebars are open, as the width the grid area has to exceed once the left
    // one is hidden.
    const int gridWidth = view->gridArea()->width();
    state->sidebars().setShowLeftSidebar(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->leftSidebar()->isVisible());
    EXPECT_FALSE(view->resizeHandle()->isVisible());
    EXPECT_GT(view->gridArea()->width(), gridWidth);
    // The left sidebar is still hidden here, so with the right one gone too the grid area has to
    // span the whole view.
    state->sidebars().setShowRightSidebar(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->rightSidebar()->isVisible());
    EXPECT_EQ(view->gridArea()->width(), view->width());
    // The grid keeps a margin of 10 pixels on each side of its area: an area 1280 wide leaves a
    // grid 1260 wide.
    EXPECT_EQ(view->grid()->geometry(), view->gridArea()->rect().adjusted(10, 10, -10, -10));
}

TEST_F(MainWindowViewTest, OpacityDecidesTranslucencyAndTheAreaBackgrounds)
{
    using Area = MainWindowView::Area;
    auto state = launch();
    auto view = show(state);
    const QColor theme = QColor::fromRgb(17, 18, 20);
    struct Case {
        double opacity;
        bool transparent;
    };
    // The two middle cases pin the threshold: 0.99 still counts as opaque, 0.98 is already
    // transparent. The opacity is changed on a window that is already shown, so the view has to
    // follow the store without being rebuilt.
    for (const Case& c : {Case{1.0, false}, Case{0.99, false}, Case{0.98, true}, Case{0.5, true}}) {
        state->terminalSettings().setTerminalOpacity(c.opacity);
        EXPECT_EQ(view->isTransparent(), c.transparent) << c.opacity;
        EXPECT_EQ(view->hasBackdrop(), c.transparent);
        // The grid and the main column paint a background of their own only while the window is
        // opaque. The title bar, sidebars and status bar do the reverse: they get the theme colour
        // when it is transparent and nothing otherwise.
        EXPECT_EQ(view->areaBackground(Area::Grid).has_value(), !c.transparent);
        EXPECT_EQ(view->areaBackground(Area::MainColumn).has_value(), !c.transparent);
        for (Area chrome : {Area::TitleBar, Area::LeftSidebar, Area::RightSidebar, Area::StatusBar})
            EXPECT_EQ(view->areaBackground(chrome), c.transparent ? std::optional<QColor>(theme) : std::nullopt);
        // The chrome is asked for translucency; without a compositor (offscreen)
        // the window still paints itself opaque.
        const WindowChromeState chrome = windowChromeState(view->window());
        // Two separate facts are compared: what the view asked for, which follows the opacity, and
        // what the window really is, which stays opaque in each of the four cases.
        EXPECT_EQ(chrome.isTransparent, c.transparent);
        EXPECT_TRUE(chrome.isOpaque);
    }
}

TEST_F(MainWindowViewTest, ReducedTransparencyGivesTheDarkColumnInTheLightAppearanceToo)
{
    AppTheme::setLightMode(true);
    // Set before the view is shown, since showing is when the view reads the variable into the
    // shared accessibility values.
    qputenv("VANTILE_REDUCE_TRANSPARENCY", "1");
    auto state = launch();
    state->terminalSettings().setTerminalOpacity(0.5);
    auto view = show(state);
    EXPECT_TRUE(AccessibilityEnvironment::shared().reduceTransparency()) << "written when shown";
    // An opacity of 0.5 alone would make the window transparent, as the 0.98 case above shows, so
    // this proves that the reduced setting wins over the stored opacity.
    EXPECT_FALSE(view->isTransparent());
    // The two areas differ on purpose in the light appearance: the column keeps the dark 17, 18,
    // 20 while the grid on it takes the light 242, 242, 247.
    EXPECT_EQ(view->areaBackground(MainWindowView::Area::MainColumn), QColor::fromRgb(17, 18, 20));
    EXPECT_EQ(view->areaBackground(MainWindowView::Area::Grid), QColor::fromRgb(242, 242, 247));
    qunsetenv("VANTILE_REDUCE_TRANSPARENCY");
    // The variable is read again only on this call. The window then turns transparent with no
    // change to the opacity, which shows that the stored 0.5 was overridden and not overwritten.
    view->refreshAccessibility();
    EXPECT_TRUE(view->isTransparent());
}

TEST_F(MainWindowViewTest, AccentChangeRepaintsTheWholeWindow)
{
    auto state = launch();
    auto view = show(state);
    // Uses up the paints still due from the first showing. The counters are attached afterwards,
    // so a late initial paint is not taken for the repaint that the accent change causes.
    QCoreApplication::processEvents();
    test::EventCounter titlePaints(view->titleBar(), QEvent::Paint);
    test::EventCounter gridPaints(view->grid(), QEvent::Paint);
    // Picks a preset that differs from the current one whatever the default is: green becomes
    // blue, anything else becomes green. Setting the same preset again might repaint nothing.
    state->appearance().setAccentPreset(state->appearance().accentPreset() == ThemePreset::green ? ThemePreset::blue
                                                                                                 : ThemePreset::green);
    // The repaint is posted: it lands on a later turn of the event loop.
    EXPECT_TRUE(test::waitUntil([&] { return titlePaints.count > 0 && gridPaints.count > 0; }))
        << "title bar " << titlePaints.count << ", grid " << gridPaints.count;
}

TEST_F(MainWindowViewTest, RenameDialogPrefillsAndAppliesExactlyWhatWasTyped)
{
    // A case types text and then presses Rename or Cancel. The expected title counts only when
    // rename is true; after Cancel the title from before is compared instead.
    struct Case {
        const char* name;
        QString typed;
        bool rename;
        std::string expected;
    };
    // The markup and the ampersand have to be stored as typed, with no interpretation or escaping,
    // and an empty name is accepted as a title rather than refused.
    for (const Case& c : {Case{"rename", QStringLiteral("<b>build</b> & run"), true, "<b>build</b> & run"},
                          Case{"empty", QString(), true, ""}, Case{"cancel", QStringLiteral("other"), false, ""}}) {
        SCOPED_TRACE(c.name);
        auto state = launchWithoutShells();
        auto view = show(state);
        const QUuid id = firstPane(*state);
        const std::string before = state->layouts().paneList().front().title;
        // The target goes in before the flag, because raising the flag opens the dialog at once
        // and the field is filled from the target pane at that moment.
        state->layouts().setRenameTargetPaneID(id);
        state->layouts().setShowRenameAlert(true);
        RenameDialog* dialog = view->renameDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->titleText(), QStringLiteral("Rename Tab"));
        EXPECT_EQ(dialog->messageText(), QStringLiteral("Enter a new name for this tab."));
        EXPECT_EQ(dialog->field()->placeholderText(), QStringLiteral("Tab name"));
        EXPECT_EQ(dialog->field()->text(), QString::fromStdString(before));
        // The prefilled title is removed explicitly because the empty case types nothing at all;
        // without the Backspace it would press Rename on the old title.
        dialog->field()->selectAll();
        QTest::keyClick(dialog->field(), Qt::Key_Backspace);
        QTest::keyClicks(dialog->field(), c.typed);
        QTest::mouseClick(c.rename ? dialog->renameButton() : dialog->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(state->layouts().paneList().front().title, c.rename ? c.expected : before);
        // Both parts of the request are cleared whichever button was pressed, so the next request
        // starts from no target and a lowered flag.
        EXPECT_FALSE(state->layouts().renameTargetPaneID().has_value());
        EXPECT_FALSE(state->layouts().showRenameAlert());
    }
}

TEST_F(MainWindowViewTest, RenameForAnUnknownPaneKeepsThePreviousText)
{
    auto state = launchWithoutShells();
    auto view = show(state);
    state->layouts().setRenameTargetPaneID(firstPane(*state));
    state->layouts().setShowRenameAlert(true);
    QTest::mouseClick(view->renameDialog()->cancelButton(), Qt::LeftButton);
    // The first showing filled the text from a real pane, and Cancel leaves it in the view. That
    // leftover is what the second showing has to offer.
    const QString previous = view->renameText();
    // A fresh random id matches no pane, as if the pane had been closed between the request and
    // the dialog.
    state->layouts().setRenameTargetPaneID(QUuid::createUuid());
    state->layouts().setShowRenameAlert(true);
    EXPECT_EQ(view->renameDialog()->field()->text(), previous);
    // A copy, not a reference: the list is compared with its own earlier contents after the button
    // is pressed.
    const auto titles = state->layouts().paneList();
    QTest::mouseClick(view->renameDialog()->renameButton(), Qt::LeftButton);
    // Pressing Rename with an id that matches no pane has to leave the titles and the order of the
    // panes as they were.
    EXPECT_EQ(state->layouts().paneList(), titles);
}

TEST_F(MainWindowViewTest, LayoutSwitchMessageCountsTerminals)
{
    struct Case {
        int count;
        const char* phrase;
    };
    // Only a count of 1 takes the singular; 0 takes the plural like 2 and 3. The phrase runs on to
    // the next word, so "1 terminals you've" would not match "1 terminal you've".
    for (const Case& c : {Case{0, " will close 0 terminals you've"}, Case{1, " will close 1 terminal you've"},
                          Case{2, " will close 2 terminals you've"}, Case{3, " will close 3 terminals you've"}}) {
        // The message is built by a static function from the pending switch alone, so no window or
        // state is needed. With twoRows the text has to name the layout as "2 Rows".
        const QString message = MainWindowView::layoutSwitchWarningMessage(
            PendingLayoutSwitch{LayoutType::twoRows, false, c.count, {}});
        EXPECT_TRUE(message.startsWith(QStringLiteral("Switching to 2 Rows will close"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.phrase))) << message.toStdString();
        EXPECT_TRUE(
            message.endsWith(QStringLiteral("Terminals where you haven't typed anything close without asking.")));
    }
}

TEST_F(MainWindowViewTest, EveryWayOfClosingTheConfirmationClearsTheSwitch)
{
    struct Case {
        const char* name;
        AlertAnswer answer;
        bool switched;
    };
    // The first number of an answer is the index of the button: 0 is Switch Anyway, 1 is Cancel,
    // and -1 stands for closing the alert without a button. The last two have to come out the
    // same.
    for (const Case& c : {Case{"switch anyway", {0, false}, true}, Case{"cancel", {1, false}, false},
                          Case{"closed", {-1, false}, false}}) {
        SCOPED_TRACE(c.name);
        auto state = launchWithoutShells();
        auto view = show(state);
        // The scripted presenter has to be in place, with its answer queued, before the flag is
        // raised: the alert is answered during the event loop turn below, with no one there to
        // press a button.
        ScriptedAlertPresenter presenter;
        ScopedAlertPresenter scope(presenter);
        presenter.queueAnswer(c.answer);
        const LayoutType before = state->layouts().currentLayout();
        // The target has to differ from the current layout, or a refused switch and an accepted
        // one would look alike. From twoRows it is threeColumns, from any other layout twoRows.
        const LayoutType target = before == LayoutType::twoRows ? LayoutType::threeColumns : LayoutType::twoRows;
        state->layouts().setPendingLayoutSwitch(PendingLayoutSwitch{target, false, 1, {}});
        state->layouts().setShowLayoutSwitchAlert(true);
        // The alert is put up on a later turn of the event loop, not while the flag is being set.
        // This turn shows it, takes the queued answer and acts on it.
        QCoreApplication::processEvents();
        ASSERT_EQ(presenter.requests().size(), 1u);
        const AlertRequest& request = presenter.requests().front();
        EXPECT_EQ(request.title, QStringLiteral("Switch to ") + QString::fromUtf8(toString(target)) + "?");
        EXPECT_TRUE(request.message.contains(QStringLiteral("1 terminal you've")));
        ASSERT_EQ(request.buttons.size(), 2u);
        EXPECT_EQ(request.buttons[0].text, QStringLiteral("Switch Anyway"));
        EXPECT_EQ(request.buttons[1].text, QStringLiteral("Cancel"));
        EXPECT_EQ(AlertPresenter::defaultIndex(request), 1) << "a Space typed for the shell closes nothing";
        EXPECT_EQ(AlertPresenter::cancelIndex(request), 1);
        // The pending switch and the flag are cleared after each of the three answers; the layout
        // alone tells them apart, and it changes only for button 0.
        EXPECT_FALSE(state->layouts().pendingLayoutSwitch().has_value());
        EXPECT_FALSE(state->layouts().showLayoutSwitchAlert());
        EXPECT_EQ(state->layouts().currentLayout(), c.switched ? target : before);
    }
}

TEST_F(MainWindowViewTest, FlagLoweredElsewhereDropsThePendingSwitchAndAFlagWithoutSwitchShowsNothing)
{
    auto state = launchWithoutShells();
    auto view = show(state);
    ScriptedAlertPresenter presenter;
    ScopedAlertPresenter scope(presenter);
    state->layouts().setPendingLayoutSwitch(PendingLayoutSwitch{LayoutType::twoRows, false, 2, {}});
    state->layouts().setShowLayoutSwitchAlert(true);
    // Raised and lowered again within one turn, before the posted showing could run. The pending
    // switch has to go at once, and the showing that runs later has to find that there is nothing
    // left to ask.
    state->layouts().setShowLayoutSwitchAlert(false);
    EXPECT_FALSE(state->layouts().pendingLayoutSwitch().has_value());
    QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.requests().empty());
    // Now the flag comes without a pending switch. The window asks nothing and lowers the flag
    // itself; were it left up, raising it again would be no change for the window to react to.
    state->layouts().setShowLayoutSwitchAlert(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.requests().empty());
    EXPECT_FALSE(state->layouts().showLayoutSwitchAlert()) << "ready to be raised again";
}

TEST_F(MainWindowViewTest, WelcomeLiesOverEverythingAndItsDismissalIsRemembered)
{
    auto state = launch();
    // Set before the window is built, so that the layer belongs to the first showing.
    state->setShowWelcome(true);
    auto view = show(state);
    WelcomeView* welcome = view->welcomeView();
    ASSERT_TRUE(welcome->isVisible());
    EXPECT_EQ(welcome->geometry(), view->rect());
    // Qt stacks sibling widgets in the order of the parent's child list, so the last child is the
    // one drawn on top and the first to get mouse clicks.
    EXPECT_EQ(view->children().last(), welcome);
    view->resize(1400, 900);
    // No event loop turn in between: the layer has to take the new size within the view's own
    // resize, or it would leave part of the window uncovered.
    EXPECT_EQ(welcome->geometry(), view->rect());
    QTest::mouseClick(welcome->skipButton(), Qt::LeftButton);
    EXPECT_FALSE(state->showWelcome());
    EXPECT_FALSE(welcome->isVisible());
    // Read back from the saved settings rather than from the state in memory, since a later launch
    // can only see what was written.
    EXPECT_EQ(onDisk().value("hasLaunchedBefore").toBool(), true);
}

TEST_F(MainWindowViewTest, EveryShowingOfTheWelcomeIsAFreshLayerThatComesAndGoesWithMotion)
{
    using namespace std::chrono_literals;
    auto state = launch();
    state->setShowWelcome(true);
    auto view = show(state);
    // A QPointer turns null when its object is destroyed, which lets the test see below that the
    // first layer was really deleted and not merely hidden.
    QPointer<WelcomeView> first = view->welcomeView();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(view->findChild<PictureTransition*>(), nullptr) << "the window opens with the layer in place";

    state->setShowWelcome(false);
    // The view gives up the layer at once, while a picture of it is still moving. Code that asks
    // for the layer must therefore expect null although something is still seen on the screen.
    EXPECT_EQ(view->welcomeView(), nullptr) << "gone at once for the keyboard";
    auto* leaving = view->findChild<PictureTransition*>();
    ASSERT_NE(leaving, nullptr);
    // The fixture's clock has not moved yet, so the picture still stands at its starting opacity.
    EXPECT_DOUBLE_EQ(leaving->opacity(), 1.0);
    // Partway through the motion the scale has to lie below 1 yet not past the end scale; 0.005 is
    // the slack allowed for overshoot or rounding near the end.
    m_clock.advance(100ms);
    EXPECT_LT(leaving->scale(), 1.0);
    EXPECT_GT(leaving->scale(), MainWindowView::kWelcomeOutScale - 0.005);
    // Takes the clock well past the end of the motion. The picture is then released through
    // deferred deletion, which needs the explicit flush: a plain processEvents call does not carry
    // it out here.
    m_clock.advance(2s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->findChild<PictureTransition*>(), nullptr);
    EXPECT_TRUE(first.isNull());

    state->setShowWelcome(true);
    WelcomeView* second = view->welcomeView();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    auto* coming = view->findChild<PictureTransition*>();
    ASSERT_NE(coming, nullptr);
    // The way in starts at its own scale and fully see-through. The clock stands still between
    // raising the flag and this check, so the values can be compared exactly.
    EXPECT_DOUBLE_EQ(coming->scale(), MainWindowView::kWelcomeInScale);
    EXPECT_DOUBLE_EQ(coming->opacity(), 0.0);
    // While the picture is moving the live layer carries a graphics effect. It has to be taken off
    // at the end, or the layer would go on being drawn through it for as long as the tour is open.
    EXPECT_NE(second->graphicsEffect(), nullptr);
    m_clock.advance(2s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(second->graphicsEffect(), nullptr);
    EXPECT_EQ(view->findChild<PictureTransition*>(), nullptr);

    qputenv("VANTILE_REDUCE_MOTION", "1");
    // The variable is read on this call, so setting it alone would not affect the next showing.
    view->refreshAccessibility();
    state->setShowWelcome(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With reduced motion no picture is made in either direction, and the new layer stands without
    // an effect from the start, since no motion would come to an end and remove it.
    EXPECT_EQ(view->findChild<PictureTransition*>(), nullptr) << "no motion under reduce motion";
    state->setShowWelcome(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->findChild<PictureTransition*>(), nullptr);
    EXPECT_EQ(view->welcomeView()->graphicsEffect(), nullptr);
    qunsetenv("VANTILE_REDUCE_MOTION");
}

TEST_F(MainWindowViewTest, TheTourReopenedFromHelpStartsOnItsFirstPage)
{
    auto state = launch();
    auto view = show(state);
    // Two steps take the tour from page 0 to page 2. Leaving it there is the point: a reused layer
    // would open on page 2 again.
    view->welcomeView()->advance();
    view->welcomeView()->advance();
    ASSERT_EQ(view->welcomeView()->page(), 2);
    view->welcomeView()->skip();
    EXPECT_FALSE(state->showWelcome());
    // What Help › "Show Welcome" does.
    state->setShowWelcome(true);
    ASSERT_NE(view->welcomeView(), nullptr);
    EXPECT_EQ(view->welcomeView()->page(), 0);
    // Showing the tour again must not undo the record that it was once dismissed, or the next
    // launch would open with it.
    EXPECT_EQ(onDisk().value("hasLaunchedBefore").toBool(), true);
}

TEST_F(MainWindowViewTest, SettingsSheetFollowsTheFlagAndItsDismissalWritesFalse)
{
    auto state = launch();
    auto view = show(state);
    state->setShowSettings(true);
    QDialog* sheet = view->settingsSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // Window modal blocks the window the sheet belongs to while leaving other top-level windows
    // usable.
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // Here the change starts at the sheet and has to reach the flag; the second half of the test
    // goes the other way, from the flag to the sheet.
    sheet->reject();
    EXPECT_FALSE(state->showSettings());
    state->setShowSettings(true);
    ASSERT_NE(view->settingsSheet(), nullptr);
    state->setShowSettings(false);
    QCoreApplication::processEvents();
    // Either result is accepted, because a closed sheet may still exist, hidden, until its
    // deferred deletion has run. This test does not flush that; the next one does.
    EXPECT_TRUE(view->settingsSheet() == nullptr || !view->settingsSheet()->isVisible());
}

TEST_F(MainWindowViewTest, EveryWayOfClosingTheSettingsSheetClearsTheFlag)
{
    auto state = launch();
    auto view = show(state);
    // Each way runs through a different part of the dialog: its own button, the key handling, and
    // the close event. They share a single outcome, so a way that skips the common path shows up
    // by its name in the trace.
    const struct {
        const char* way;
        std::function<void(SettingsDialog&)> close;
    } ways[] = {
        {"close button",
         [](SettingsDialog& sheet) {
             QWidget* button = sheet.view()->closeButton();
             QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
         }},
        {"Escape", [](SettingsDialog& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }},
        {"the window's close", [](SettingsDialog& sheet) { sheet.close(); }},
    };
    for (const auto& c : ways) {
        SCOPED_TRACE(c.way);
        state->setShowSettings(true);
        auto* sheet = qobject_cast<SettingsDialog*>(view->settingsSheet());
        ASSERT_NE(sheet, nullptr);
        // From the second round on this shows that the sheet was built anew: the round before left
        // it on About, and a reused sheet would still be there.
        EXPECT_EQ(sheet->view()->selectedTab(), SettingsView::Tab::General);
        sheet->view()->setSelectedTab(SettingsView::Tab::About);
        c.close(*sheet);
        EXPECT_FALSE(state->showSettings());
        // Carries out the deletion the closing asked for, so that the view holds no sheet when the
        // next round raises the flag.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view->settingsSheet(), nullptr);
    }
}

// "Settings…" opens one window, a transient child of the main window (so a
// click there leaves it in front); asked again, or the gear pressed while
// it is open, that window comes forward, never a second one. While the gear's
// sheet is up, "Settings…" brings the sheet forward.
TEST_F(MainWindowViewTest, TheSettingsWindowIsOneAndStaysInFrontOfTheMainWindow)
{
    auto state = launch();
    auto view = show(state);
    // Counts the settings dialogs in sight across the whole application, whichever way they were
    // opened. Hidden ones are left out, since a closed dialog can stay among the top-level widgets
    // until it is deleted.
    const auto shownSettings = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += qobject_cast<SettingsDialog*>(widget) && widget->isVisible() ? 1 : 0;
        return count;
    };
    view->openSettingsWindow();
    QPointer<QDialog> settings = view->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->windowModality(), Qt::NonModal);
    EXPECT_EQ(settings->parentWidget(), view->window());
    // The transient parent belongs to the native window, which exists only once the dialog has
    // been shown, so the handle is checked before it is used.
    ASSERT_NE(settings->windowHandle(), nullptr);
    EXPECT_EQ(settings->windowHandle()->transientParent(), view->window()->windowHandle());

    view->openSettingsWindow();
    // The same object has to come back; a count of one would also be met by closing the first
    // window and opening another.
    EXPECT_EQ(view->settingsWindow(), settings.data());
    state->setShowSettings(true); // the gear
    EXPECT_EQ(view->settingsSheet(), nullptr);
    // The request for the sheet is turned down by lowering the flag again, so that the state does
    // not claim a sheet which is not there.
    EXPECT_FALSE(state->showSettings());
    EXPECT_EQ(shownSettings(), 1);

    settings->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->settingsWindow(), nullptr);
    state->setShowSettings(true);
    ASSERT_NE(view->settingsSheet(), nullptr);
    // The reverse case: the sheet is already up, so no separate window may be made and the count
    // stays at one.
    view->openSettingsWindow();
    EXPECT_EQ(view->settingsWindow(), nullptr);
    EXPECT_EQ(shownSettings(), 1);
}

// After a background or text colour change every line of every pane is
// drawn in the new colours, read back from the painted pane: the committed
// lines, the live prompt and the rows a program redraws in place.
class PaneColoursTest : public MainWindowViewTest {
protected:
    // Sum of the differences in red, green and blue, from 0 for equal colours to 765 between black
    // and white; alpha is ignored. Navy (0, 0, 128) against red (255, 0, 0) gives 255 + 0 + 128 =
    // 383.
    static int distance(QColor a, QColor b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }
    // Per band of a row's height down the painted view: the background (the
    // colour most of it has) and, where it holds text, the ink (the pixel
    // farthest from that background).
    struct Band {
        // The y of the band's first pixel row in the rendered picture, named in the trace when a
        // check fails.
        int top;
        QColor background;
        std::optional<QColor> ink;
    };
    // Cuts the picture into bands one text row high and finds two colours in each by counting
    // pixels. Needs a row height of at least 1 and a picture wider than both insets: a height of 0
    // would never end the loop, and an empty count has no largest entry.
    static std::vector<Band> bands(TerminalOutputView& output)
    {
        // A format without alpha makes equal colours equal numbers, so they fall under one key in
        // the count.
        const QImage image = output.renderViewport().convertToFormat(QImage::Format_RGB32);
        const int inset = int(TerminalOutputView::kContentInset);
        const int height = int(output.rowHeight());
        std::vector<Band> result;
        // A part of a row at the bottom is left out. With an inset of 10, rows of 20 and a picture
        // 100 high, the bands start at 10, 30, 50 and 70; the last one ends at 90, just within the
        // inset.
        for (int top = inset; top + height <= image.height() - inset; top += height) {
            std::map<QRgb, int> counts;
            for (int y = top; y < top + height; ++y)
                for (int x = inset; x < image.width() - inset; ++x)
                    ++counts[image.pixel(x, y)];
            const auto most = std::max_element(counts.begin(), counts.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
            Band band{top, QColor::fromRgb(most->first), std::nullopt};
            // Pixels at a distance of 60 or less are taken for the background with its slight
            // variations, so a blank band ends up with no ink. Smoothed glyph edges lie between
            // the two colours, which is why the farthest pixel is the best sample of the text
            // colour.
            int farthest = 60;
            for (const auto& [rgb, count] : counts)
                if (const int d = distance(QColor::fromRgb(rgb), band.background); d > farthest) {
                    farthest = d;
                    band.ink = QColor::fromRgb(rgb);
                }
            result.push_back(band);
        }
        return result;
    }
    // Every band of the pane is on the terminal background, and every band
    // with text has ink of the default text colour: at least `lines` of them.
    static void expectPaintedIn(TerminalOutputView& output, const std::string& textHex, int lines)
    {
        const QColor background = toQColor(AppTheme::terminalBackground());
        const QColor ink = toQColor(AppTheme::terminalTextColor(textHex));
        // Thin smoothed strokes may not reach the full text colour, so the room grows with the
        // contrast: a distance of 383 allows 127. At 150 a third would be 50, and the lower limit
        // of 60 applies.
        const int room = std::max(60, distance(ink, background) / 3);
        int inked = 0;
        for (const Band& band : bands(output)) {
            SCOPED_TRACE(testing::Message() << "band at " << band.top);
            // The background is flat, so it is held to a much tighter limit than the ink.
            EXPECT_LE(distance(band.background, background), 12)
                << band.background.name().toStdString() << " want " << background.name().toStdString();
            // A band without ink is a blank row; its background has been checked, and it does not
            // count towards the number of lines.
            if (!band.ink)
                continue;
            ++inked;
            EXPECT_LE(distance(*band.ink, ink), room)
                << "ink " << band.ink->name().toStdString() << " want " << ink.name().toStdString();
        }
        // Without this count a pane that painted no text at all would pass, as the loop would have
        // found no ink to object to.
        EXPECT_GE(inked, lines);
    }
};

TEST_F(PaneColoursTest, AColourChangeRestylesEveryLineOfEveryPane)
{
    AppTheme::setLightMode(true);
    auto state = launchWithoutShells();
    auto view = show(state);
    // A reference to the store's own list. Two panes are needed because the two kinds of content
    // are fed into the first and the second.
    const auto& panes = state->layouts().paneList();
    ASSERT_GE(panes.size(), 2u);
    // What is fed to one pane, and how many rows with text have to be found in its picture. The
    // output view belongs to the window and is looked up through the session after the bytes are
    // in.
    struct Pane {
        const char* kind;
        std::string bytes;
        int lines;
        std::shared_ptr<PTYSession> session;
        TerminalOutputView* output = nullptr;
    };
    // The cursor hidden, so only text has ink.
    std::vector<Pane> shown{
        {"committed lines and the live prompt", "first line\r\nsecond line\r\nuser@host:~$ \x1b[?25l", 3, {}},
        {"rows redrawn in place", "earlier\r\n$ \x1b[?1004h\r\n> menu\r\n  ONE\r\n  TWO\x1b[?25l", 4, {}},
    };
    // The two byte strings go to panes 0 and 1. In them ESC [ ? 25 l hides the cursor, and ESC [ ?
    // 1004 h in the second turns on focus reporting, as a full program at the prompt does before
    // it draws its own rows.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        Pane& pane = shown[i];
        pane.session = state->sessionManager().registeredSession(panes[i].id);
        ASSERT_NE(pane.session, nullptr);
        // Output is handed over on the session's read queue, where it would arrive from a shell.
        // The call waits for the block to finish, so capturing the loop's locals by reference is
        // sound.
        pane.session->shell().readQueue().sync(
            [&] { pane.session->outputRoad().ingestOutput(pane.bytes.data(), pane.bytes.size()); });
        // Lets the session work through the bytes on the test's clock before its contents and its
        // view are looked at.
        test::settleSession(m_clock, *pane.session);
        for (auto* output : view->findChildren<TerminalOutputView*>())
            if (output->session() == pane.session)
                pane.output = output;
        ASSERT_NE(pane.output, nullptr);
    }
    // Confirms that the bytes gave the two kinds of content this test is about: a live line in the
    // first pane and a region redrawn in place in the second. Otherwise the colour checks would
    // pass without covering them.
    ASSERT_FALSE(shown[0].session->currentLine().empty());
    ASSERT_FALSE(shown[1].session->inlineRegion().inlineRegionLines().empty());

    struct Step {
        const char* name;
        std::function<void(TerminalSettingsStore&)> change;
    };
    // The steps build on one another, since the settings are not reset between them: "navy under
    // red text" keeps the red of the step before, and "default text" still stands on navy. The
    // first step changes nothing and gives the baseline.
    for (const Step& step : std::vector<Step>{
             {"as launched", [](TerminalSettingsStore&) {}},
             {"navy background", [](TerminalSettingsStore& s) { s.setTerminalBgColorHex("#000080"); }},
             {"background reset", [](TerminalSettingsStore& s) { s.setTerminalBgColorHex(""); }},
             {"red text", [](TerminalSettingsStore& s) { s.setTerminalTextColorHex("#FF0000"); }},
             {"navy under red text", [](TerminalSettingsStore& s) { s.setTerminalBgColorHex("#000080"); }},
             {"default text", [](TerminalSettingsStore& s) { s.setTerminalTextColorHex("#FFFFFF"); }},
         }) {
        step.change(state->terminalSettings());
        for (Pane& pane : shown) {
            SCOPED_TRACE(testing::Message() << step.name << ": " << pane.kind);
            test::settleSession(m_clock, *pane.session);
            // The text colour is read from the store at this step, so the expectation moves with
            // the settings; the background comes from the theme in the same way.
            expectPaintedIn(*pane.output, state->terminalSettings().terminalTextColorHex(), pane.lines);
        }
    }
}

TEST_F(MainWindowViewTest, TheSettingsSheetFollowsTheAppearance)
{
    auto state = launch();
    auto view = show(state);
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        // Set before the sheet is opened, so the sheet is built in that appearance rather than
        // changed while in sight.
        AppTheme::setLightMode(light);
        state->setShowSettings(true);
        auto* sheet = qobject_cast<SettingsDialog*>(view->settingsSheet());
        ASSERT_NE(sheet, nullptr);
        QCoreApplication::processEvents();
        const QImage image = sheet->grab().toImage();
        const QColor card = toQColor(light ? AppTheme::lightCardBackground : AppTheme::darkCardBackground);
        // A pixel close to the corner, away from the controls, stands for the sheet's own
        // background.
        EXPECT_EQ(image.pixelColor(2, 2).rgb(), card.rgb());
        // The selected tab's title reads on it.
        QWidget* tab = sheet->view()->tabSwitch()->button(0);
        const QImage tabImage = tab->grab().toImage();
        // Starts with the extremes the wrong way round, so the first pixel replaces both.
        // Lightness runs from 0 to 1.
        double darkest = 1;
        double lightest = 0;
        for (int y = 0; y < tabImage.height(); ++y)
            for (int x = 0; x < tabImage.width(); ++x) {
                const double lightness = tabImage.pixelColor(x, y).lightnessF();
                darkest = std::min(darkest, lightness);
                lightest = std::max(lightest, lightness);
            }
        // The spread between the lightest and the darkest pixel tells whether the title stands out
        // in either appearance; text close to its background, such as 0.9 on 1.0, gives only 0.1.
        EXPECT_GT(lightest - darkest, 0.5);
        sheet->reject();
        // Removes this sheet completely, so the next round gets one built in the other appearance.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace vantile

namespace vantile {
namespace {

// The window with every pane's session writing to a record instead of a
// shell, and the keyboard driven through the window as the platform does it.
class MainWindowKeyboardTest : public MainWindowViewTest {
protected:
    // The router is one object for the whole process. It is emptied before and after each test, so
    // that a lookup by pane id cannot find a view from a window that is already gone.
    void SetUp() override { TerminalFocusRouter::shared().resetForTesting(); }
    void TearDown() override { TerminalFocusRouter::shared().resetForTesting(); }

    // The window has to be active, not just exposed: QApplication::focusWidget() gives null while
    // no window of the application has the focus.
    std::unique_ptr<MainWindowView> showActive(const std::shared_ptr<AppState>& state)
    {
        auto view = show(state);
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }
    // Keys the pane's shell would have read, by pane.
    std::map<QUuid, std::string> m_typed;
    // Covers the sessions that exist at the time of the call, so it has to be called again after
    // panes were added or the layout was switched. The bytes are appended to what the pane has
    // already recorded; a test clears the record itself.
    void recordSessions(AppState& state)
    {
        // The pane id is copied into the sink, since the loop variable is gone by the time a key
        // is typed; the record itself is reached through the fixture, which outlives the test's
        // state.
        for (const auto& entry : state.sessionManager().sessions())
            entry.session->shell().setWriteSink(
                [this, id = entry.paneID](std::string_view bytes, bool) { m_typed[id] += std::string(bytes); });
    }
    // Sends the keys to the native window and not to a chosen widget, so Qt's focus decides who
    // gets them. That is what these tests are about. Text has to stay within Latin-1: toLatin1()
    // turns other characters into 0.
    void type(QWidget& view, const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(view.windowHandle(), c.toLatin1());
        QCoreApplication::processEvents();
    }
    // Clicks the middle of the target through its top-level window. A layer lying over the target
    // would therefore get the click, and the focus moves as it would for a real one, neither of
    // which a click sent straight to the widget would show.
    static void click(QWidget& target)
    {
        QWidget* top = target.window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target.mapTo(top, target.rect().center()));
        // The turn the click's own queued work runs in; no waiting.
        QCoreApplication::processEvents();
    }
    // Null when nothing in the application has the focus, which then fails the comparisons with a
    // pane's view.
    static QWidget* keyboardHolder() { return QApplication::focusWidget(); }
};

TEST_F(MainWindowKeyboardTest, ClicksOutsideThePanesLeaveTheKeyboardInTheActivePane)
{
    auto state = launchWithoutShells();
    ASSERT_TRUE(state->showWelcome());
    auto view = showActive(state);
    auto* sidebar = qobject_cast<LeftSidebarView*>(view->leftSidebar());
    ASSERT_NE(sidebar, nullptr);
    // Finds the row by its layout rather than its position, and gives null for a layout the
    // sidebar does not list.
    const auto row = [&](LayoutType layout) -> QWidget* {
        for (LayoutRowView* candidate : sidebar->layoutRows())
            if (candidate->layout() == layout)
                return candidate;
        return nullptr;
    };
    // Looks up the active pane afresh and records the sessions anew on each call, because a switch
    // of layout in between can leave other panes and sessions than before.
    const auto expectKeyboardInActivePane = [&](const char* after) {
        SCOPED_TRACE(after);
        const QUuid active = *state->layouts().activePaneID();
        ASSERT_NE(TerminalFocusRouter::shared().view(active), nullptr);
        EXPECT_EQ(keyboardHolder(), TerminalFocusRouter::shared().view(active));
        recordSessions(*state);
        m_typed.clear();
        type(*view, QStringLiteral("echo"));
        EXPECT_EQ(m_typed[active], "echo") << "every key, the first one too";
    };

    click(*view->welcomeView()->skipButton());
    EXPECT_FALSE(state->showWelcome());
    expectKeyboardInActivePane("Skip");

    click(*row(LayoutType::twoColumns));
    ASSERT_EQ(state->layouts().currentLayout(), LayoutType::twoColumns);
    expectKeyboardInActivePane("another layout in the sidebar");

    // A command half typed and a divider dragged; the current layout again.
    const std::vector<PaneInfo> panes = state->layouts().paneList();
    // Uneven shares that a rebuilt layout would not have by itself: 1.6 and 0.4 where equal panes
    // would have 1 each.
    state->proportions().setPaneProportions({{panes[0].id, 1.6}, {panes[1].id, 0.4}});
    recordSessions(*state);
    m_typed.clear();
    type(*view, QStringLiteral("ls -"));
    EXPECT_EQ(m_typed[*state->layouts().activePaneID()], "ls -");
    // Choosing the layout that is already in use has to be no switch at all: same panes, same
    // dragged shares, and the keyboard back in the pane.
    click(*row(LayoutType::twoColumns));
    EXPECT_EQ(state->layouts().paneList(), panes);
    EXPECT_EQ(state->proportions().paneProportions(),
              (ProportionsStore::Proportions{{panes[0].id, 1.6}, {panes[1].id, 0.4}}));
    expectKeyboardInActivePane("the current layout");

    state->layouts().setRenameTargetPaneID(state->layouts().activePaneID());
    state->layouts().setShowRenameAlert(true);
    ASSERT_NE(view->renameDialog(), nullptr);
    // The dialog's window has to be on the screen before a click is sent through its native
    // handle.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->renameDialog()));
    click(*view->renameDialog()->cancelButton());
    // What the window manager does once the dialog has gone.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    EXPECT_FALSE(state->layouts().showRenameAlert());
    expectKeyboardInActivePane("a dialog's button");
}

TEST_F(MainWindowKeyboardTest, TheTourHoldsTheKeyboardWhilePaneMovesStillActAndGivesItBack)
{
    auto state = launchWithoutShells();
    ASSERT_TRUE(state->showWelcome());
    // Declared before the view, so it is destroyed after it and takes part in key handling for the
    // view's whole life.
    KeyMonitor monitor;
    monitor.setAppState(state);
    auto view = showActive(state);
    QCoreApplication::processEvents();
    WelcomeView* tour = view->welcomeView();
    ASSERT_NE(tour, nullptr);
    EXPECT_EQ(keyboardHolder(), tour);
    // Passes when a pane has recorded nothing or only empty text. The page is checked too, since
    // letters swallowed by the tour must not turn its pages either.
    const auto expectNothingTyped = [&](const char* after) {
        SCOPED_TRACE(after);
        recordSessions(*state);
        m_typed.clear();
        type(*view, QStringLiteral("ls"));
        for (const auto& [pane, typed] : m_typed)
            EXPECT_EQ(typed, "");
        EXPECT_EQ(tour->page(), 0);
    };
    expectNothingTyped("the tour's first showing");

    const QUuid before = *state->layouts().activePaneID();
    // Meta with Down moves to another pane. It goes through the window like typed text, yet it has
    // to act while the tour holds back the plain letters.
    QTest::keyClick(view->windowHandle(), Qt::Key_Down, Qt::MetaModifier);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_NE(*state->layouts().activePaneID(), before) << "the pane move still acts";
    // Changing the active pane normally brings the keyboard along; while the tour is open it has
    // to stay with the tour.
    EXPECT_EQ(keyboardHolder(), tour);
    expectNothingTyped("a pane move");

    QTest::keyClick(view->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->showWelcome());
    // Read again after the move, so this asks for the keyboard in the pane that became active
    // under the tour and not in the one that was active when it opened.
    const QUuid active = *state->layouts().activePaneID();
    EXPECT_EQ(keyboardHolder(), TerminalFocusRouter::shared().view(active));
    recordSessions(*state);
    m_typed.clear();
    type(*view, QStringLiteral("echo"));
    EXPECT_EQ(m_typed[active], "echo");
}

// The window with its menu bar, as the program builds it, for the commands
// that arrive as key presses.
class MainWindowCommandsTest : public MainWindowKeyboardTest {
protected:
    std::unique_ptr<MainWindow> showWithMenus(const std::shared_ptr<AppState>& state)
    {
        // Closes the tour before the window exists; it would otherwise hold the keyboard and the
        // key presses would not reach the panes.
        state->dismissWelcome();
        // Built as the program builds it: the menus arrive after the window.
        auto window = std::make_unique<MainWindow>(state);
        // Kept in the fixture because the menus are built on it, while the caller owns the window.
        // In a test that loops, the old commands are replaced here after the old window has been
        // destroyed.
        m_commands = std::make_unique<AppCommands>(state);
        new AppMenus(*m_commands, *window->menuBar());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settleWindow();
        return window;
    }
    // Work done in one turn can post more for the next, such as a new pane, then its layout, then
    // its focus. A fixed four turns let such a chain run out without waiting for time to pass.
    void settleWindow()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    void press(QWidget& view, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(view.windowHandle(), key, modifiers);
        settleWindow();
    }
    // Compares the beginning of the text because the shortcut follows the name in brackets, as in
    // "Switch Left (⌘T)". The first match in the menus wins, and null means that there is none.
    static QAction* menuItem(QWidget& view, const QString& prefix)
    {
        for (QMenu* menu : view.findChildren<QMenu*>())
            for (QAction* action : menu->actions())
                if (action->text().startsWith(prefix))
                    return action;
        return nullptr;
    }
    // The active pane's terminal: in sight in the grid, holding the keyboard
    // and getting what is typed.
    void expectActiveTerminalInSightWithTheKeyboard(MainWindow& window, AppState& state)
    {
        MainWindowView& view = *window.view();
        const QUuid active = *state.layouts().activePaneID();
        QWidget* terminal = TerminalFocusRouter::shared().view(active);
        ASSERT_NE(terminal, nullptr);
        // The terminal's rectangle in the grid's coordinates. A pane scrolled out of sight still
        // counts as visible to Qt, so its place is compared with the grid's own rectangle.
        const QRect shown(terminal->mapTo(view.grid(), QPoint(0, 0)), terminal->size());
        EXPECT_TRUE(view.grid()->rect().contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " in "
            << view.grid()->width() << "x" << view.grid()->height();
        EXPECT_EQ(keyboardHolder(), terminal);
        // Recorded here and not earlier, since the active pane may have been added a moment ago
        // together with its session.
        recordSessions(state);
        m_typed.clear();
        type(window, QStringLiteral("ls"));
        EXPECT_EQ(m_typed[active], "ls");
    }

    std::unique_ptr<AppCommands> m_commands;
};

TEST_F(MainWindowCommandsTest, ANewPaneIsInSightWithTheKeyboardWhicheverWayItCame)
{
    // A way to add a pane, with the words that name it in the trace. Each gets the window and the
    // state and uses whichever it needs.
    struct Way {
        const char* what;
        std::function<void(MainWindow&, AppState&)> add;
    };
    const Way ways[] = {
        {"Super+T", [this](MainWindow& window, AppState&) { press(window, Qt::Key_T, Qt::MetaModifier); }},
        {"File › New Tab",
         [](MainWindow& window, AppState&) {
             // A failed ASSERT in this lambda leaves only the lambda; the test then stops at the
             // check of the pane count after it.
             QAction* item = menuItem(window, QStringLiteral("New Tab"));
             ASSERT_NE(item, nullptr);
             item->trigger();
         }},
        {"the cheat sheet's row",
         [](MainWindow& window, AppState&) {
             auto* sheet = qobject_cast<ShortcutsWidget*>(
                 qobject_cast<RightSidebarView*>(window.view()->rightSidebar())->widgetCard(WidgetType::shortcuts));
             ASSERT_NE(sheet, nullptr);
             click(*sheet->row(0));
         }},
        {"the store's own operation", [](MainWindow&, AppState& state) { state.layouts().newTab(); }},
    };
    // Three layouts and four ways make twelve rounds, each with its own state and window, so a
    // pane added in one round cannot push another out of sight in the next.
    for (const LayoutType layout : {LayoutType::grid4, LayoutType::threeColumns, LayoutType::twoRows}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(toString(layout)) + ", " + way.what);
            auto state = launchWithoutShells();
            state->layouts().selectLayout(layout, false);
            ASSERT_EQ(state->layouts().currentLayout(), layout);
            auto window = showWithMenus(state);
            const std::size_t before = state->layouts().paneList().size();
            way.add(*window, *state);
            settleWindow();
            ASSERT_EQ(state->layouts().paneList().size(), before + 1);
            // A new pane goes to the end of the list and becomes the active one, whichever layout
            // it was added to.
            EXPECT_EQ(state->layouts().activePaneID(), state->layouts().paneList().back().id);
            expectActiveTerminalInSightWithTheKeyboard(*window, *state);
            // And back to the first pane, now out of sight.
            state->layouts().setActivePaneID(state->layouts().paneList().front().id);
            settleWindow();
            expectActiveTerminalInSightWithTheKeyboard(*window, *state);
        }
    }
}

TEST_F(MainWindowCommandsTest, SuperShiftCClearsTheActivePanesHistoryAndNothingElse)
{
    auto state = launchWithoutShells();
    auto window = showWithMenus(state);
    const auto& panes = state->layouts().paneList();
    const QUuid active = *state->layouts().activePaneID();
    const QUuid other = panes.back().id;
    ASSERT_NE(active, other);
    std::string output;
    for (int i = 0; i < 200; ++i)
        output += "line " + std::to_string(i) + "\r\n";
    output += "$ ";
    // Both panes get the same output, so that the one left alone can be seen to keep its 200
    // lines.
    for (const QUuid& id : {active, other}) {
        auto session = state->sessionManager().registeredSession(id);
        ASSERT_NE(session, nullptr);
        session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(output.data(), output.size()); });
        test::settleSession(m_clock, *session, std::chrono::milliseconds(5), 20);
        ASSERT_EQ(session->rawLines().size(), 200u);
    }
    auto session = state->sessionManager().registeredSession(active);
    const std::size_t rows = session->currentTermRows();
    // The checks below use rows - 1 in unsigned arithmetic and need a screen that holds some
    // history above the live line.
    ASSERT_GT(rows, 2u);
    recordSessions(*state);
    m_typed.clear();

    press(*window, Qt::Key_C, Qt::MetaModifier | Qt::ShiftModifier);
    // What the terminal shows stays: a screenful, the live line its last row.
    ASSERT_EQ(session->rawLines().size(), rows - 1);
    EXPECT_EQ(session->rawLines().back(), "line 199");
    EXPECT_EQ(session->rawLines().front(), "line " + std::to_string(200 - (rows - 1)));
    EXPECT_EQ(session->currentLine().text(), "$ ");
    EXPECT_EQ(state->sessionManager().registeredSession(other)->rawLines().size(), 200u) << "only the active pane";
    EXPECT_EQ(m_typed[active], "") << "the shell gets no key";
    // Once more, from the Terminal menu: nothing left above the screen.
    QAction* item = menuItem(*window, QStringLiteral("Clear History"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Clear History (⇧⌘C)"));
    // A second clearing finds nothing beyond the screenful, so the count has to stay the same. It
    // is also run through the action this time, with no key press.
    item->trigger();
    EXPECT_EQ(session->rawLines().size(), rows - 1);
    EXPECT_EQ(keyboardHolder(), TerminalFocusRouter::shared().view(active));
    type(*window, QStringLiteral("x"));
    EXPECT_EQ(m_typed[active], "x") << "the keyboard stayed in the pane";
}

// Qt runs none of two shortcuts on one combination; the window gives it to
// the first command in the menus' order and the others keep their action
// without the key while the clash lasts.
TEST_F(MainWindowCommandsTest, ASharedCombinationRunsTheFirstCommandInTheMenusOrder)
{
    using M = ShortcutModifier;
    auto state = launchWithoutShells();
    auto window = showWithMenus(state);
    const std::size_t panes = state->layouts().paneList().size();
    // Changes the configuration and lets the menus take the new keys before the next key is
    // pressed.
    const auto rebind = [&](const std::function<void(ShortcutConfig&)>& change) {
        state->shortcuts().updateShortcutConfig(change);
        settleWindow();
    };

    // Switch Left on New Tab's Super+T: New Tab runs, the pane stays put.
    rebind([](ShortcutConfig& c) { c.switchLeft = ShortcutBinding{"t", {M::command}}; });
    press(*window, Qt::Key_T, Qt::MetaModifier);
    EXPECT_EQ(state->layouts().paneList().size(), panes + 1);
    EXPECT_EQ(state->layouts().activePaneID(), state->layouts().paneList().back().id);
    QAction* switchLeft = menuItem(*window, QStringLiteral("Switch Left"));
    ASSERT_NE(switchLeft, nullptr);
    // The text and the key are separate parts of the action: the text still tells which
    // combination is bound, while the key itself is withheld during the clash.
    EXPECT_EQ(switchLeft->text(), QStringLiteral("Switch Left (⌘T)")) << "the binding, which the settings flag";
    EXPECT_TRUE(switchLeft->shortcut().isEmpty()) << "but not the key, which Qt would then run for neither";
    switchLeft->trigger();
    settleWindow();
    // New Tab left the added pane active, at index panes. One step to the left is panes - 1: with
    // four panes at the start, from index 4 to 3.
    EXPECT_EQ(state->layouts().activePaneID(), state->layouts().paneList()[panes - 1].id) << "still runs";

    // The pane's clear on Close Tab's Super+W: the pane closes, nothing is
    // left dead.
    rebind([](ShortcutConfig& c) {
        // Restored in the same change that sets up the next clash, so that one clash exists at a
        // time.
        c.switchLeft = ShortcutBinding::defaultSwitchLeft;
        c.clearTerminal = ShortcutBinding::defaultCloseTab;
    });
    press(*window, Qt::Key_W, Qt::MetaModifier);
    // One pane was added above and one is closed here, which brings the count back to where it
    // started.
    EXPECT_EQ(state->layouts().paneList().size(), panes);

    // Move Down on Rename Tab's Super+R: Move Down comes first in the menu.
    state->layouts().setActivePaneID(state->layouts().paneList().front().id);
    rebind([](ShortcutConfig& c) {
        c.clearTerminal = ShortcutBinding::defaultClearTerminal;
        c.moveDown = ShortcutBinding{"r", {M::command}};
    });
    press(*window, Qt::Key_R, Qt::MetaModifier);
    EXPECT_FALSE(state->layouts().showRenameAlert());
    // The panes are listed row by row, two to a row, so the one below index 0 is index 2.
    EXPECT_EQ(state->layouts().activePaneID(), state->layouts().paneList()[2].id);

    // Once the clash is gone both have their keys again.
    rebind([](ShortcutConfig& c) { c.moveDown = ShortcutBinding::defaultMoveDown; });
    EXPECT_EQ(menuItem(*window, QStringLiteral("Rename Tab"))->shortcut(), QKeySequence(Qt::META | Qt::Key_R));
    // The pointer was taken during the first clash. It can still be used here because rebinding
    // changes the actions in place; menus rebuilt on each change would leave it dangling.
    EXPECT_EQ(switchLeft->shortcut(), QKeySequence(Qt::META | Qt::Key_BracketLeft));
}

// Add to Notes gives the keyboard to the note, as the menu item says: the
// caret after the added text, the terminal's cursor drawn unfocused, the next
// keys in the note; a click in the terminal takes the keyboard back.
TEST_F(MainWindowCommandsTest, AddToNotesLeavesTheKeyboardInTheNoteAfterTheAddedText)
{
    auto state = launchWithoutShells();
    // A note that already holds text shows whether the addition is appended on a line of its own
    // or replaces what was there.
    state->widgetData().setNoteContent("todo");
    // Hidden first, so that Add to Notes has to open the sidebar itself before the note can take
    // the keyboard.
    state->sidebars().setShowRightSidebar(false);
    auto window = showWithMenus(state);
    MainWindowView* view = window->view();
    const QUuid active = *state->layouts().activePaneID();
    auto session = state->sessionManager().registeredSession(active);
    ASSERT_NE(session, nullptr);
    const std::string output = "first line\r\nsecond line\r\n$ ";
    session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(output.data(), output.size()); });
    test::settleSession(m_clock, *session, std::chrono::milliseconds(5), 20);
    settleWindow();
    auto* pane = qobject_cast<TerminalPaneView*>(qobject_cast<TerminalGridView*>(view->grid())->paneView(active));
    ASSERT_NE(pane, nullptr);
    TerminalInputWidget* terminal = pane->outputView()->inputView();
    ASSERT_EQ(keyboardHolder(), terminal);

    // Builds the menu as a right click would, but never opens it, since an open menu would wait
    // for input. The caller owns the menu and deletes it.
    const auto addToNotes = [&] {
        QMenu* menu = terminal->makeContextMenu();
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Add to Notes"))
                action->trigger();
        delete menu;
        settleWindow();
    };
    // Without a selection: the whole output.
    addToNotes();
    // The addition starts on a new line behind "> " and ends with a line end. The space after the
    // prompt's "$" is trimmed from the end of the output.
    EXPECT_EQ(state->widgetData().noteContent(), "todo\n> first line\nsecond line\n$\n");
    EXPECT_TRUE(state->sidebars().showRightSidebar()) << "the note is in sight";
    auto* notes = qobject_cast<NotesWidget*>(
        qobject_cast<RightSidebarView*>(view->rightSidebar())->widgetCard(WidgetType::notes));
    ASSERT_NE(notes, nullptr);
    QPlainTextEdit* note = notes->editor()->textView();
    EXPECT_EQ(keyboardHolder(), note);
    // A text document counts its closing paragraph mark as a character, so the last caret position
    // is one less: "ab" counts 3 characters and ends at position 2.
    EXPECT_EQ(note->textCursor().position(), note->document()->characterCount() - 1) << "after the added text";
    EXPECT_FALSE(pane->outputView()->isTerminalFocused()) << "the cursor is drawn unfocused";
    EXPECT_FALSE(pane->looksFocused()) << "no accent border, glow or tinted header";
    EXPECT_EQ(pane->borderColor(), toQColor(AppTheme::border()));
    // The active pane and the holder of the keyboard are separate things: here the note has the
    // keyboard while the commands still act on the terminal.
    EXPECT_EQ(state->layouts().activePaneID(), active) << "still the pane the commands act on";
    recordSessions(*state);
    m_typed.clear();
    type(*window, QStringLiteral("ok"));
    EXPECT_EQ(m_typed[active], "");
    // The two letters land after the final line end of the addition, which shows where the caret
    // stood better than its position alone.
    EXPECT_EQ(state->widgetData().noteContent(), "todo\n> first line\nsecond line\n$\nok");

    // A click in the terminal takes the keyboard back.
    click(*terminal);
    EXPECT_EQ(keyboardHolder(), terminal);
    EXPECT_TRUE(pane->outputView()->isTerminalFocused());
    EXPECT_TRUE(pane->looksFocused());
    // The record is not cleared before this. It was empty after the note took "ok", so "ls" alone
    // means that nothing else slipped through to the shell.
    type(*window, QStringLiteral("ls"));
    EXPECT_EQ(m_typed[active], "ls");

    // With a selection, dragged with the mouse along the first row: only that.
    const TerminalGridGeometry& geometry = pane->geometryBox()->geometry;
    // Half a cell below the top inset, the middle of the first row, so that rounding cannot move
    // the drag into another row.
    const int y = int(geometry.contentInset + geometry.cellHeight / 2);
    QWidget* top = terminal->window();
    const QPoint from = terminal->mapTo(top, QPoint(int(geometry.contentInset) + 1, y));
    // Ends in the middle of the fifth cell. With an inset of 8 and cells 8 wide, the drag runs
    // from x = 9 to x = 44.
    const QPoint to = terminal->mapTo(top, QPoint(int(geometry.contentInset + 4.5 * geometry.cellWidth), y));
    // A press, a move and a release as separate events, since a selection comes from dragging; a
    // click alone would only move the keyboard to the terminal.
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(top->windowHandle(), to);
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, to);
    settleWindow();
    const std::optional<QString> selection = terminal->selectionForCopy();
    ASSERT_TRUE(selection.has_value());
    // Checks for a part of the row shorter than its 10 characters, without fixing the exact end,
    // because that depends on how the font's cell width rounds.
    ASSERT_TRUE(QStringLiteral("first line").startsWith(*selection) && selection->size() < 10)
        << selection->toStdString();
    // Emptied so that the note holds nothing but the addition. The result still begins with a line
    // end, as the new line is started even in an empty note.
    state->widgetData().setNoteContent("");
    addToNotes();
    EXPECT_EQ(state->widgetData().noteContent(), "\n> " + selection->trimmed().toStdString() + "\n");
    EXPECT_EQ(keyboardHolder(), note);
}

// The sidebar's cheat sheet runs what the menus run: the rebound New Tab
// shows on its row and a click adds one pane without any key press.
TEST_F(MainWindowViewTest, TheCheatSheetRunsTheMenuActionsWithoutAKeyEvent)
{
    auto state = launchWithoutShells();
    auto view = show(state);
    auto* sheet = qobject_cast<ShortcutsWidget*>(view->rightSidebar()->widgetCard(WidgetType::shortcuts));
    ASSERT_NE(sheet, nullptr);
    // Works on a copy of the current configuration, so the other bindings stay as they are; the
    // store can refuse a configuration, hence the check of its result.
    ShortcutConfig rebound = state->shortcuts().shortcutConfig();
    rebound.newTab = ShortcutBinding{"y", {ShortcutModifier::command, ShortcutModifier::shift}};
    ASSERT_TRUE(state->shortcuts().setShortcutConfig(rebound));
    // Row 0 belongs to New Tab. Its text has to follow the change at once, with no turn of the
    // event loop.
    EXPECT_EQ(sheet->keyText(0), QStringLiteral("⇧⌘Y"));

    // Created after the setup, right before the click, so that it counts only what the click
    // causes. A row that worked by sending its own shortcut would show up here.
    test::KeyEventCounter keys;
    const std::size_t before = state->layouts().paneList().size();
    QTest::mouseClick(sheet->row(0), Qt::LeftButton);
    EXPECT_EQ(state->layouts().paneList().size(), before + 1);
    EXPECT_EQ(keys.count(), 0);
}

TEST_F(MainWindowViewTest, TheCheatSheetsMoveRowsFollowTheLayoutsRules)
{
    auto state = launchWithoutShells();
    auto view = show(state);
    auto* sheet = qobject_cast<ShortcutsWidget*>(view->rightSidebar()->widgetCard(WidgetType::shortcuts));
    ASSERT_NE(sheet, nullptr);
    // The rows and expected panes below hold for the grid of four alone, so both the layout and
    // the count are confirmed first.
    ASSERT_EQ(state->layouts().currentLayout(), LayoutType::grid4);
    const auto& panes = state->layouts().paneList();
    ASSERT_EQ(panes.size(), 4u);
    state->layouts().setActivePaneID(panes[2].id); // bottom left
    QTest::mouseClick(sheet->row(3), Qt::LeftButton); // Move Up
    // In a grid two wide the pane above index 2 is index 2 - 2 = 0. Stepping back through the list
    // instead would give index 1, at the top right.
    EXPECT_EQ(state->layouts().activePaneID(), panes[0].id);
    QTest::mouseClick(sheet->row(4), Qt::LeftButton); // Move Down
    EXPECT_EQ(state->layouts().activePaneID(), panes[2].id);
}

} // namespace
} // namespace vantile
