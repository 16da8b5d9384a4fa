#include "app/MainWindowView.h"
#include "app/KeyMonitor.h"
#include "app/RenameDialog.h"
#include "app/WindowChrome.h"
#include "common/KeyEventCounter.h"
#include "common/TestSupport.h"
#include "input/TerminalFocusRouter.h"
#include "input/TerminalInputWidget.h"
#include "model/AppStateFixture.h"
#include "model/QtColor.h"
#include "onboarding/WelcomeView.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/AlertPresenter.h"
#include "platform/qt/AppearanceNotifier.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"
#include "settings/SettingsDialog.h"
#include "settings/SettingsTabSwitch.h"
#include "sidebars/LayoutRowView.h"
#include "sidebars/LeftSidebarView.h"
#include "sidebars/RightSidebarView.h"
#include "widgets/PictureTransition.h"
#include "widgets/ShortcutsWidget.h"
#include "widgets/SymbolButton.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <map>

namespace vantile {
namespace {

class MainWindowViewTest : public AppStateTest {
protected:
    ~MainWindowViewTest() override
    {
        qunsetenv("VANTILE_REDUCE_TRANSPARENCY");
        AccessibilityEnvironment::shared().store({});
        AppTheme::setLightMode(false);
    }
    std::unique_ptr<MainWindowView> show(const std::shared_ptr<AppState>& state)
    {
        auto view = std::make_unique<MainWindowView>(state);
        view->resize(1280, 800);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    QUuid firstPane(const AppState& state) { return state.layouts().paneList().front().id; }
};

// Counts the paint events a widget receives.
TEST_F(MainWindowViewTest, HidingTheLeftSidebarTakesTheHandleAndWidensTheGrid)
{
    auto state = launch();
    auto view = show(state);
    ASSERT_TRUE(view->resizeHandle()->isVisible());
    const int gridWidth = view->gridArea()->width();
    state->sidebars().setShowLeftSidebar(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->leftSidebar()->isVisible());
    EXPECT_FALSE(view->resizeHandle()->isVisible());
    EXPECT_GT(view->gridArea()->width(), gridWidth);
    state->sidebars().setShowRightSidebar(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->rightSidebar()->isVisible());
    EXPECT_EQ(view->gridArea()->width(), view->width());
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
    for (const Case& c : {Case{1.0, false}, Case{0.99, false}, Case{0.98, true}, Case{0.5, true}}) {
        state->terminalSettings().setTerminalOpacity(c.opacity);
        EXPECT_EQ(view->isTransparent(), c.transparent) << c.opacity;
        EXPECT_EQ(view->hasBackdrop(), c.transparent);
        EXPECT_EQ(view->areaBackground(Area::Grid).has_value(), !c.transparent);
        EXPECT_EQ(view->areaBackground(Area::MainColumn).has_value(), !c.transparent);
        for (Area chrome : {Area::TitleBar, Area::LeftSidebar, Area::RightSidebar, Area::StatusBar})
            EXPECT_EQ(view->areaBackground(chrome), c.transparent ? std::optional<QColor>(theme) : std::nullopt);
        // The chrome is asked for translucency; without a compositor (offscreen)
        // the window still paints itself opaque.
        const WindowChromeState chrome = windowChromeState(view->window());
        EXPECT_EQ(chrome.isTransparent, c.transparent);
        EXPECT_TRUE(chrome.isOpaque);
    }
}

TEST_F(MainWindowViewTest, ReducedTransparencyGivesTheDarkColumnInTheLightAppearanceToo)
{
    AppTheme::setLightMode(true);
    qputenv("VANTILE_REDUCE_TRANSPARENCY", "1");
    auto state = launch();
    state->terminalSettings().setTerminalOpacity(0.5);
    auto view = show(state);
    EXPECT_TRUE(AccessibilityEnvironment::shared().reduceTransparency()) << "written when shown";
    EXPECT_FALSE(view->isTransparent());
    EXPECT_EQ(view->areaBackground(MainWindowView::Area::MainColumn), QColor::fromRgb(17, 18, 20));
    EXPECT_EQ(view->areaBackground(MainWindowView::Area::Grid), QColor::fromRgb(242, 242, 247));
    qunsetenv("VANTILE_REDUCE_TRANSPARENCY");
    view->refreshAccessibility();
    EXPECT_TRUE(view->isTransparent());
}

TEST_F(MainWindowViewTest, AccentChangeRepaintsTheWholeWindow)
{
    auto state = launch();
    auto view = show(state);
    QCoreApplication::processEvents();
    test::EventCounter titlePaints(view->titleBar(), QEvent::Paint);
    test::EventCounter gridPaints(view->grid(), QEvent::Paint);
    state->appearance().setAccentPreset(state->appearance().accentPreset() == ThemePreset::green ? ThemePreset::blue
                                                                                                 : ThemePreset::green);
    // The repaint is posted: it lands on a later turn of the event loop.
    EXPECT_TRUE(test::waitUntil([&] { return titlePaints.count > 0 && gridPaints.count > 0; }))
        << "title bar " << titlePaints.count << ", grid " << gridPaints.count;
}

TEST_F(MainWindowViewTest, RenameDialogPrefillsAndAppliesExactlyWhatWasTyped)
{
    struct Case {
        const char* name;
        QString typed;
        bool rename;
        std::string expected;
    };
    for (const Case& c : {Case{"rename", QStringLiteral("<b>build</b> & run"), true, "<b>build</b> & run"},
                          Case{"empty", QString(), true, ""}, Case{"cancel", QStringLiteral("other"), false, ""}}) {
        SCOPED_TRACE(c.name);
        auto state = launchWithoutShells();
        auto view = show(state);
        const QUuid id = firstPane(*state);
        const std::string before = state->layouts().paneList().front().title;
        state->layouts().setRenameTargetPaneID(id);
        state->layouts().setShowRenameAlert(true);
        RenameDialog* dialog = view->renameDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->titleText(), QStringLiteral("Rename Tab"));
        EXPECT_EQ(dialog->messageText(), QStringLiteral("Enter a new name for this tab."));
        EXPECT_EQ(dialog->field()->placeholderText(), QStringLiteral("Tab name"));
        EXPECT_EQ(dialog->field()->text(), QString::fromStdString(before));
        dialog->field()->selectAll();
        QTest::keyClick(dialog->field(), Qt::Key_Backspace);
        QTest::keyClicks(dialog->field(), c.typed);
        QTest::mouseClick(c.rename ? dialog->renameButton() : dialog->cancelButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(state->layouts().paneList().front().title, c.rename ? c.expected : before);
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
    const QString previous = view->renameText();
    state->layouts().setRenameTargetPaneID(QUuid::createUuid());
    state->layouts().setShowRenameAlert(true);
    EXPECT_EQ(view->renameDialog()->field()->text(), previous);
    const auto titles = state->layouts().paneList();
    QTest::mouseClick(view->renameDialog()->renameButton(), Qt::LeftButton);
    EXPECT_EQ(state->layouts().paneList(), titles);
}

TEST_F(MainWindowViewTest, LayoutSwitchMessageCountsTerminals)
{
    struct Case {
        int count;
        const char* phrase;
    };
    for (const Case& c : {Case{0, " will close 0 terminals you've"}, Case{1, " will close 1 terminal you've"},
                          Case{2, " will close 2 terminals you've"}, Case{3, " will close 3 terminals you've"}}) {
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
    for (const Case& c : {Case{"switch anyway", {0, false}, true}, Case{"cancel", {1, false}, false},
                          Case{"closed", {-1, false}, false}}) {
        SCOPED_TRACE(c.name);
        auto state = launchWithoutShells();
        auto view = show(state);
        ScriptedAlertPresenter presenter;
        ScopedAlertPresenter scope(presenter);
        presenter.queueAnswer(c.answer);
        const LayoutType before = state->layouts().currentLayout();
        const LayoutType target = before == LayoutType::twoRows ? LayoutType::threeColumns : LayoutType::twoRows;
        state->layouts().setPendingLayoutSwitch(PendingLayoutSwitch{target, false, 1, {}});
        state->layouts().setShowLayoutSwitchAlert(true);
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
    state->layouts().setShowLayoutSwitchAlert(false);
    EXPECT_FALSE(state->layouts().pendingLayoutSwitch().has_value());
    QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.requests().empty());
    state->layouts().setShowLayoutSwitchAlert(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(presenter.requests().empty());
    EXPECT_FALSE(state->layouts().showLayoutSwitchAlert()) << "ready to be raised again";
}

TEST_F(MainWindowViewTest, WelcomeLiesOverEverythingAndItsDismissalIsRemembered)
{
    auto state = launch();
    state->setShowWelcome(true);
    auto view = show(state);
    WelcomeView* welcome = view->welcomeView();
    ASSERT_TRUE(welcome->isVisible());
    EXPECT_EQ(welcome->geometry(), view->rect());
    EXPECT_EQ(view->children().last(), welcome);
    view->resize(1400, 900);
    EXPECT_EQ(welcome->geometry(), view->rect());
    QTest::mouseClick(welcome->skipButton(), Qt::LeftButton);
    EXPECT_FALSE(state->showWelcome());
    EXPECT_FALSE(welcome->isVisible());
    EXPECT_EQ(onDisk().value("hasLaunchedBefore").toBool(), true);
}

TEST_F(MainWindowViewTest, EveryShowingOfTheWelcomeIsAFreshLayerThatComesAndGoesWithMotion)
{
    using namespace std::chrono_literals;
    auto state = launch();
    state->setShowWelcome(true);
    auto view = show(state);
    QPointer<WelcomeView> first = view->welcomeView();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(view->findChild<PictureTransition*>(), nullptr) << "the window opens with the layer in place";

    state->setShowWelcome(false);
    EXPECT_EQ(view->welcomeView(), nullptr) << "gone at once for the keyboard";
    auto* leaving = view->findChild<PictureTransition*>();
    ASSERT_NE(leaving, nullptr);
    EXPECT_DOUBLE_EQ(leaving->opacity(), 1.0);
    m_clock.advance(100ms);
    EXPECT_LT(leaving->scale(), 1.0);
    EXPECT_GT(leaving->scale(), MainWindowView::kWelcomeOutScale - 0.005);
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
    EXPECT_DOUBLE_EQ(coming->scale(), MainWindowView::kWelcomeInScale);
    EXPECT_DOUBLE_EQ(coming->opacity(), 0.0);
    EXPECT_NE(second->graphicsEffect(), nullptr);
    m_clock.advance(2s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(second->graphicsEffect(), nullptr);
    EXPECT_EQ(view->findChild<PictureTransition*>(), nullptr);

    qputenv("VANTILE_REDUCE_MOTION", "1");
    view->refreshAccessibility();
    state->setShowWelcome(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    view->welcomeView()->advance();
    view->welcomeView()->advance();
    ASSERT_EQ(view->welcomeView()->page(), 2);
    view->welcomeView()->skip();
    EXPECT_FALSE(state->showWelcome());
    // What Help › "Show Welcome" does.
    state->setShowWelcome(true);
    ASSERT_NE(view->welcomeView(), nullptr);
    EXPECT_EQ(view->welcomeView()->page(), 0);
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
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->reject();
    EXPECT_FALSE(state->showSettings());
    state->setShowSettings(true);
    ASSERT_NE(view->settingsSheet(), nullptr);
    state->setShowSettings(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->settingsSheet() == nullptr || !view->settingsSheet()->isVisible());
}

TEST_F(MainWindowViewTest, EveryWayOfClosingTheSettingsSheetClearsTheFlag)
{
    auto state = launch();
    auto view = show(state);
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
        EXPECT_EQ(sheet->view()->selectedTab(), SettingsView::Tab::General);
        sheet->view()->setSelectedTab(SettingsView::Tab::About);
        c.close(*sheet);
        EXPECT_FALSE(state->showSettings());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view->settingsSheet(), nullptr);
    }
}

TEST_F(MainWindowViewTest, TheSettingsSheetFollowsTheAppearance)
{
    auto state = launch();
    auto view = show(state);
    for (const bool light : {true, false}) {
        SCOPED_TRACE(light ? "light" : "dark");
        AppTheme::setLightMode(light);
        state->setShowSettings(true);
        auto* sheet = qobject_cast<SettingsDialog*>(view->settingsSheet());
        ASSERT_NE(sheet, nullptr);
        QCoreApplication::processEvents();
        const QImage image = sheet->grab().toImage();
        const QColor card = toQColor(light ? AppTheme::lightCardBackground : AppTheme::darkCardBackground);
        EXPECT_EQ(image.pixelColor(2, 2).rgb(), card.rgb());
        // The selected tab's title reads on it.
        QWidget* tab = sheet->view()->tabSwitch()->button(0);
        const QImage tabImage = tab->grab().toImage();
        double darkest = 1;
        double lightest = 0;
        for (int y = 0; y < tabImage.height(); ++y)
            for (int x = 0; x < tabImage.width(); ++x) {
                const double lightness = tabImage.pixelColor(x, y).lightnessF();
                darkest = std::min(darkest, lightness);
                lightest = std::max(lightest, lightness);
            }
        EXPECT_GT(lightest - darkest, 0.5);
        sheet->reject();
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
    void SetUp() override { TerminalFocusRouter::shared().resetForTesting(); }
    void TearDown() override { TerminalFocusRouter::shared().resetForTesting(); }

    std::unique_ptr<MainWindowView> showActive(const std::shared_ptr<AppState>& state)
    {
        auto view = show(state);
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }
    // Keys the pane's shell would have read, by pane.
    std::map<QUuid, std::string> m_typed;
    void recordSessions(AppState& state)
    {
        for (const auto& entry : state.sessionManager().sessions())
            entry.session->setWriteSink(
                [this, id = entry.paneID](std::string_view bytes, bool) { m_typed[id] += std::string(bytes); });
    }
    void type(QWidget& view, const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(view.windowHandle(), c.toLatin1());
        QCoreApplication::processEvents();
    }
    static void click(QWidget& target)
    {
        QWidget* top = target.window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, target.mapTo(top, target.rect().center()));
        // The turn the click's own queued work runs in; no waiting.
        QCoreApplication::processEvents();
    }
    static QWidget* keyboardHolder() { return QApplication::focusWidget(); }
};

TEST_F(MainWindowKeyboardTest, ClicksOutsideThePanesLeaveTheKeyboardInTheActivePane)
{
    auto state = launchWithoutShells();
    ASSERT_TRUE(state->showWelcome());
    auto view = showActive(state);
    auto* sidebar = qobject_cast<LeftSidebarView*>(view->leftSidebar());
    ASSERT_NE(sidebar, nullptr);
    const auto row = [&](LayoutType layout) -> QWidget* {
        for (LayoutRowView* candidate : sidebar->layoutRows())
            if (candidate->layout() == layout)
                return candidate;
        return nullptr;
    };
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
    state->layouts().setPaneProportions({{panes[0].id, 1.6}, {panes[1].id, 0.4}});
    recordSessions(*state);
    m_typed.clear();
    type(*view, QStringLiteral("ls -"));
    EXPECT_EQ(m_typed[*state->layouts().activePaneID()], "ls -");
    click(*row(LayoutType::twoColumns));
    EXPECT_EQ(state->layouts().paneList(), panes);
    EXPECT_EQ(state->layouts().paneProportions(), (LayoutStore::Proportions{{panes[0].id, 1.6}, {panes[1].id, 0.4}}));
    expectKeyboardInActivePane("the current layout");

    state->layouts().setRenameTargetPaneID(state->layouts().activePaneID());
    state->layouts().setShowRenameAlert(true);
    ASSERT_NE(view->renameDialog(), nullptr);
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
    KeyMonitor monitor;
    monitor.setAppState(state);
    auto view = showActive(state);
    QCoreApplication::processEvents();
    WelcomeView* tour = view->welcomeView();
    ASSERT_NE(tour, nullptr);
    EXPECT_EQ(keyboardHolder(), tour);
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
    QTest::keyClick(view->windowHandle(), Qt::Key_Down, Qt::MetaModifier);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_NE(*state->layouts().activePaneID(), before) << "the pane move still acts";
    EXPECT_EQ(keyboardHolder(), tour);
    expectNothingTyped("a pane move");

    QTest::keyClick(view->windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->showWelcome());
    const QUuid active = *state->layouts().activePaneID();
    EXPECT_EQ(keyboardHolder(), TerminalFocusRouter::shared().view(active));
    recordSessions(*state);
    m_typed.clear();
    type(*view, QStringLiteral("echo"));
    EXPECT_EQ(m_typed[active], "echo");
}

// The sidebar's cheat sheet runs what the menus run: the rebound New Tab
// shows on its row and a click adds one pane without any key press.
TEST_F(MainWindowViewTest, TheCheatSheetRunsTheMenuActionsWithoutAKeyEvent)
{
    auto state = launchWithoutShells();
    auto view = show(state);
    auto* sheet = qobject_cast<ShortcutsWidget*>(view->rightSidebar()->widgetCard(WidgetType::shortcuts));
    ASSERT_NE(sheet, nullptr);
    ShortcutConfig rebound = state->shortcuts().shortcutConfig();
    rebound.newTab = ShortcutBinding{"y", {ShortcutModifier::command, ShortcutModifier::shift}};
    ASSERT_TRUE(state->shortcuts().setShortcutConfig(rebound));
    EXPECT_EQ(sheet->keyText(0), QStringLiteral("⇧⌘Y"));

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
    ASSERT_EQ(state->layouts().currentLayout(), LayoutType::grid4);
    const auto& panes = state->layouts().paneList();
    ASSERT_EQ(panes.size(), 4u);
    state->layouts().setActivePaneID(panes[2].id); // bottom left
    QTest::mouseClick(sheet->row(3), Qt::LeftButton); // Move Up
    EXPECT_EQ(state->layouts().activePaneID(), panes[0].id);
    QTest::mouseClick(sheet->row(4), Qt::LeftButton); // Move Down
    EXPECT_EQ(state->layouts().activePaneID(), panes[2].id);
}

} // namespace
} // namespace vantile
