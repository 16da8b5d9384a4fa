/*
 * Builds the application's menu bar over a state launched without shells, then reads and triggers
 * its items as a user would. SetUp makes the state, the commands over it and the menus over those
 * commands; the lookup helpers find a menu by its exact title and an item by the start of its
 * text. The tests compare titles and shortcuts with the bindings in the state, change bindings and
 * sidebar flags to see the items follow, and trigger items to see their effect on the state, the
 * workspace or a handler.
 */
#include "app/AppMenus.h"
#include "app/AppCommands.h"
#include "common/TestSupport.h"
#include "model/AppStateFixture.h"
#include "model/PaneTestSupport.h"
#include "platform/qt/Workspace.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantile;
using namespace vantile::test;

namespace {

class AppMenusTest : public AppStateTest {
protected:
    void SetUp() override
    {
        m_state = launchWithoutShells();
        m_commands = std::make_unique<AppCommands>(m_state);
        m_bar = std::make_unique<QMenuBar>();
        // The fixture keeps no pointer to this object and never deletes it; the tests reach its
        // work only through m_bar.
        new AppMenus(*m_commands, *m_bar);
    }

    // The title must match exactly, and a bar action without a menu is passed over. An unknown
    // title gives null.
    QMenu* menu(const QString& title) const
    {
        for (QAction* action : m_bar->actions())
            if (action->menu() && action->text() == title)
                return action->menu();
        return nullptr;
    }
    std::vector<QString> menuTitles() const
    {
        std::vector<QString> titles;
        for (QAction* action : m_bar->actions())
            titles.push_back(action->text());
        return titles;
    }
    // The item texts of one menu, "-" for a separator.
    std::vector<QString> items(const QString& title) const
    {
        // Stays empty when no menu has the title, so a missing menu shows up as a failed
        // comparison and not as a crash.
        std::vector<QString> texts;
        if (QMenu* m = menu(title))
            for (QAction* action : m->actions())
                texts.push_back(action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    // Matches the start of the text because a title may carry its shortcut: "New Tab" finds "New
    // Tab (⌘T)" and still finds it after a rebinding. The first match in menu order wins. The
    // result is null when the menu or the item is missing, so a caller that triggers it at once
    // relies on the item being there.
    QAction* item(const QString& menuTitle, const QString& prefix) const
    {
        if (QMenu* m = menu(menuTitle))
            for (QAction* action : m->actions())
                if (action->text().startsWith(prefix))
                    return action;
        return nullptr;
    }

    // Members are destroyed in reverse order: the bar goes first, then the commands, then this
    // hold on the state, and the XDG home last. Keep the order, so that what the menus were built
    // on outlives the bar.
    ScopedXdgHome m_xdg;
    std::shared_ptr<AppState> m_state;
    std::unique_ptr<AppCommands> m_commands;
    std::unique_ptr<QMenuBar> m_bar;
};

QKeySequence keys(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return QKeySequence(QKeyCombination(modifiers, key));
}

TEST_F(AppMenusTest, DefaultBindingsGiveTheseTitlesAndShortcuts)
{
    // Compared as a vector, so the order of the menus counts as well as their names.
    const std::vector<QString> menus = {"Vantile", "File", "View", "Terminal", "Layout", "Help"};
    EXPECT_EQ(menuTitles(), menus);
    // The map is walked in the order of its keys, not of the menu bar. Within one menu the vector
    // fixes the order of items and separators.
    const std::map<QString, std::vector<QString>> expected = {
        {"Vantile", {"Settings…", "-", "Quit Vantile"}},
        {"File", {"New Tab (⌘T)", "-", "Close Tab (⌘W)"}},
        {"View", {"Hide Left Sidebar (⇧⌘S)", "Hide Right Sidebar", "-", "Focus Notes (⇧⌘N)"}},
        {"Terminal",
         {"Switch Left (⌘[)", "Switch Right (⌘])", "-", "Move Left (⌘←)", "Move Right (⌘→)", "Move Up (⌘↑)",
          "Move Down (⌘↓)", "-", "Rename Tab (⌘R)", "-", "Clear History (⇧⌘C)"}},
        {"Layout", {"2 Columns", "2 Rows", "3 Columns", "Grid 4", "Custom"}},
        {"Help", {"Show Welcome", "-", "Vantile"}},
    };
    for (const auto& [title, texts] : expected) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(items(title), texts);
    }

    // The ⌘ of the titles is Qt's Meta modifier here, not Control.
    const Qt::KeyboardModifiers super = Qt::MetaModifier;
    // Names are prefixes for item(). Some rows have a shortcut that their title does not name,
    // such as Settings… and Quit Vantile, so titles and shortcuts need separate checks. An empty
    // QKeySequence means the item must have no shortcut.
    const struct {
        QString menu;
        QString item;
        QKeySequence shortcut;
    } shortcuts[] = {
        {"Vantile", "Settings…", keys(super, Qt::Key_Comma)},
        {"Vantile", "Quit Vantile", keys(super, Qt::Key_Q)},
        {"File", "New Tab", keys(super, Qt::Key_T)},
        {"File", "Close Tab", keys(super, Qt::Key_W)},
        {"Terminal", "Switch Left", keys(super, Qt::Key_BracketLeft)},
        {"Terminal", "Switch Right", keys(super, Qt::Key_BracketRight)},
        {"Terminal", "Move Left", keys(super, Qt::Key_Left)},
        {"Terminal", "Move Right", keys(super, Qt::Key_Right)},
        {"Terminal", "Move Up", keys(super, Qt::Key_Up)},
        {"Terminal", "Move Down", keys(super, Qt::Key_Down)},
        {"Terminal", "Rename Tab", keys(super, Qt::Key_R)},
        {"Terminal", "Clear History", keys(super | Qt::ShiftModifier, Qt::Key_C)},
        {"View", "Hide Left Sidebar", keys(super | Qt::ShiftModifier, Qt::Key_S)},
        {"View", "Hide Right Sidebar", keys(super | Qt::AltModifier, Qt::Key_S)},
        {"View", "Focus Notes", keys(super | Qt::ShiftModifier, Qt::Key_N)},
        {"Layout", "Grid 4", QKeySequence()},
        {"Help", "Show Welcome", QKeySequence()},
        {"Help", "Vantile", QKeySequence()},
    };
    for (const auto& row : shortcuts) {
        SCOPED_TRACE(row.item.toStdString());
        QAction* action = item(row.menu, row.item);
        // Stops the test before a null action is used on the next line.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), row.shortcut);
    }
}

TEST_F(AppMenusTest, TheShortcutIsNotShownTwice)
{
    // The cast gives null for a plain QMenu, and shownText() exists only on BindingMenu.
    auto* file = qobject_cast<BindingMenu*>(menu("File"));
    ASSERT_NE(file, nullptr);
    // The title already names ⌘T, so the text is shown as it is, with nothing added after a tab.
    EXPECT_EQ(file->shownText(item("File", "New Tab")), QStringLiteral("New Tab (⌘T)"));
    // An item whose title names no shortcut shows it the usual way.
    auto* view = qobject_cast<BindingMenu*>(menu("View"));
    // The tab is Qt's separator between an item's label and its shortcut column. This title has no
    // shortcut in it, so the column is filled.
    EXPECT_EQ(view->shownText(item("View", "Hide Right Sidebar")), QStringLiteral("Hide Right Sidebar\t⌘⌥S"));
    auto* app = qobject_cast<BindingMenu*>(menu("Vantile"));
    EXPECT_EQ(app->shownText(item("Vantile", "Quit Vantile")), QStringLiteral("Quit Vantile\t⌘Q"));
}

TEST_F(AppMenusTest, TitlesFollowRebindingAndTheSidebarFlagsAtOnce)
{
    // No events are processed between this change and the checks, so the menus must have followed
    // by the time the call returns.
    m_state->shortcuts().updateShortcutConfig([](ShortcutConfig& config) {
        config.newTab = ShortcutBinding{"n", {ShortcutModifier::option, ShortcutModifier::command}};
    });
    // The item is looked up again after the change; no QAction pointer from before the rebinding
    // is relied on.
    ASSERT_NE(item("File", "New Tab"), nullptr);
    // The binding lists option before command and a small n, yet the title reads ⌘⌥N: the symbols
    // do not follow the order of the list, and the letter is shown as a capital.
    EXPECT_EQ(item("File", "New Tab")->text(), QStringLiteral("New Tab (⌘⌥N)"));
    EXPECT_EQ(item("File", "New Tab")->shortcut(), keys(Qt::MetaModifier | Qt::AltModifier, Qt::Key_N));

    // A key of two characters or a doubled modifier never reaches the menus:
    // the item keeps its binding and its action.
    for (const ShortcutBinding& refused :
         {ShortcutBinding{"ab", {ShortcutModifier::command}},
          ShortcutBinding{"n", {ShortcutModifier::command, ShortcutModifier::command}}}) {
        // A refused update returns false. The lambda has already written the bad binding into the
        // config it was given, so the checks below prove that this edit was dropped.
        EXPECT_FALSE(
            m_state->shortcuts().updateShortcutConfig([&](ShortcutConfig& config) { config.newTab = refused; }));
        QAction* newTab = item("File", "New Tab");
        ASSERT_NE(newTab, nullptr);
        EXPECT_EQ(newTab->text(), QStringLiteral("New Tab (⌘⌥N)"));
        EXPECT_EQ(newTab->shortcut(), keys(Qt::MetaModifier | Qt::AltModifier, Qt::Key_N));
        // Counted anew in each round because the trigger really opens a tab: the second round
        // starts with one pane more than the first.
        const auto before = m_state->layouts().paneList().size();
        newTab->trigger();
        EXPECT_EQ(m_state->layouts().paneList().size(), before + 1);
    }

    m_state->sidebars().setShowLeftSidebar(false);
    m_state->sidebars().setShowRightSidebar(false);
    // Read by position, since the words at the start of the title are what changes.
    EXPECT_EQ(items("View")[0], QStringLiteral("Show Left Sidebar (⇧⌘S)"));
    EXPECT_EQ(items("View")[1], QStringLiteral("Show Right Sidebar"));
    // The right sidebar keeps its fixed key whatever the bindings are.
    m_state->shortcuts().updateShortcutConfig([](ShortcutConfig& config) {
        config.toggleSidebar = ShortcutBinding{"b", {ShortcutModifier::control}};
    });
    // Only the left sidebar's title follows toggleSidebar: control with b becomes ⌃B.
    EXPECT_EQ(items("View")[0], QStringLiteral("Show Left Sidebar (⌃B)"));
    EXPECT_EQ(item("View", "Show Right Sidebar")->shortcut(), keys(Qt::MetaModifier | Qt::AltModifier, Qt::Key_S));
}

TEST_F(AppMenusTest, CloseAndRenameActOnTheActiveElseTheFirstPane)
{
    // Grid 4 by default.
    ASSERT_EQ(m_state->layouts().paneList().size(), 4u);
    // Taken before anything closes, so that later checks can name panes by their first positions.
    const auto ids = test::ids(m_state->layouts().paneList());

    // With no active pane the command falls back to the first one, ids[0].
    m_state->layouts().setActivePaneID(std::nullopt);
    item("Terminal", "Rename Tab")->trigger();
    EXPECT_EQ(m_state->layouts().renameTargetPaneID(), ids[0]);
    EXPECT_TRUE(m_state->layouts().showRenameAlert());

    // Clears the alert left by the first rename, so that the second starts from a closed one.
    m_state->layouts().setShowRenameAlert(false);
    activate(*m_state, 2);
    item("Terminal", "Rename Tab")->trigger();
    EXPECT_EQ(m_state->layouts().renameTargetPaneID(), ids[2]);

    activate(*m_state, 2);
    item("File", "Close Tab")->trigger();
    // Closing the pane at index 2 takes out ids[2]; the other three keep their order.
    EXPECT_EQ(test::ids(m_state->layouts().paneList()), (std::vector<QUuid>{ids[0], ids[1], ids[3]}));
    // Clears the active pane again, so the next close falls back to the first one. That is ids[0],
    // and ids[1] and ids[3] remain.
    m_state->layouts().setActivePaneID(std::nullopt);
    item("File", "Close Tab")->trigger();
    EXPECT_EQ(test::ids(m_state->layouts().paneList()), (std::vector<QUuid>{ids[1], ids[3]}));

    // No panes: nothing happens and nothing is asked.
    m_state->layouts().setPanes({});
    // The renames above left a target behind. Both values are reset so that a new request would be
    // seen.
    m_state->layouts().setShowRenameAlert(false);
    m_state->layouts().setRenameTargetPaneID(std::nullopt);
    item("File", "Close Tab")->trigger();
    item("Terminal", "Rename Tab")->trigger();
    EXPECT_TRUE(m_state->layouts().paneList().empty());
    EXPECT_FALSE(m_state->layouts().showRenameAlert());
    EXPECT_EQ(m_state->layouts().renameTargetPaneID(), std::nullopt);
}

TEST_F(AppMenusTest, TheOtherItemsRunTheirCommands)
{
    // The workspace is declared before the scope that uses it and is therefore destroyed after it.
    // Opened addresses are recorded here, where the test can read them.
    RecordingWorkspace workspace;
    ScopedWorkspace scope(workspace);
    item("Help", "Vantile")->trigger();
    ASSERT_EQ(workspace.opened().size(), 1u);
    EXPECT_EQ(workspace.opened()[0], AppCommands::contactPage());
    EXPECT_TRUE(AppCommands::contactPage().host().endsWith(QStringLiteral("example.com")));

    // Set to false first, so that a true value can only come from the menu item.
    m_state->setShowWelcome(false);
    item("Help", "Show Welcome")->trigger();
    EXPECT_TRUE(m_state->showWelcome());

    // The focus request is a counter and not a flag, so the check is for exactly one step up from
    // the value before.
    const int trigger = m_state->widgetData().notesFocusTrigger();
    item("View", "Focus Notes")->trigger();
    EXPECT_EQ(m_state->widgetData().notesFocusTrigger(), trigger + 1);

    item("Layout", "2 Rows")->trigger();
    EXPECT_EQ(m_state->layouts().currentLayout(), LayoutType::twoRows);

    // The handlers are set long after the menus were built, so the items must look them up when
    // triggered. They hold these counters by reference and must not run after the test body ends.
    int settings = 0;
    int quits = 0;
    m_commands->setOpenSettingsHandler([&] { ++settings; });
    m_commands->setQuitHandler([&] { ++quits; });
    item("Vantile", "Settings")->trigger();
    item("Vantile", "Quit Vantile")->trigger();
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(quits, 1);
}

} // namespace
