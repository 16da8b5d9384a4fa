/*
 * Builds the menu bar once and then keeps its titles and keys in step with the stores. The
 * constructor creates the actions and files them in m_bound (title and key from a user binding) or
 * m_fixed (key set in code), with the two sidebar items also kept by pointer. Store signals lead
 * to refresh(), which reads the configuration again and gives an action its key only if
 * ShortcutPrecedence grants it. BindingMenu then adjusts the shortcut text when an item is drawn.
 */
#include "app/AppMenus.h"

#include "app/AppCommands.h"
#include "model/BindingKeySequence.h"
#include "model/AppState.h"
#include "model/LayoutType.h"
#include "model/ShortcutPrecedence.h"
#include "platform/qt/PlainText.h"

#include <QAction>
#include <QMenuBar>
#include <QStyleOptionMenuItem>

namespace vantile {

std::optional<QKeySequence> menuKeySequence(const ShortcutBinding& binding)
{
    return bindingKeySequence(binding);
}

QString menuTitle(const QString& label, const ShortcutBinding& binding)
{
    return label + QStringLiteral(" (") + QString::fromStdString(binding.displayString()) + QStringLiteral(")");
}

// Goes through the same initStyleOption() as the drawing code, so the answer cannot drift from
// what the menu shows.
QString BindingMenu::shownText(const QAction* action) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return option.text;
}

void BindingMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    // The base class fills in the text first, as the title, a tab and the shortcut; the code below
    // only edits that result.
    QMenu::initStyleOption(option, action);
    if (!action)
        return;
    // No tab means Qt added no shortcut, for example because the action has no key at present, so
    // the text stays as it is.
    const auto tab = option->text.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return;
    // "New Tab (⌘T)", a tab and "Meta+T" is cut at the tab, leaving "New Tab (⌘T)".
    if (action->property(kTitleHoldsShortcut).toBool()) {
        option->text.truncate(tab);
    } else if (const QString glyphs = action->property(kShortcutGlyphs).toString(); !glyphs.isEmpty()) {
        // The tab itself is kept because it separates the title from the shortcut column: "Quit
        // Vantile", tab, "Meta+Q" becomes "Quit Vantile", tab, "⌘Q".
        option->text.truncate(tab + 1);
        option->text += glyphs;
    }
}

namespace {

// Taking the field as a template argument yields a plain function for each binding, which
// BoundItem can store as a pointer. It reads the configuration when called, so refresh() gets the
// current binding and not the one from construction.
template <ShortcutBinding ShortcutConfig::*Field> ShortcutBinding bindingOf(const AppCommands& commands)
{
    return commands.state().shortcuts().shortcutConfig().*Field;
}

// A fixed shortcut, shown in the same glyphs as the bindings; refresh gives
// the key, which a binding before it in the menus can take.
void setFixedShortcut(QAction& action, const ShortcutBinding& binding)
{
    // The glyphs replace text only where Qt has put a shortcut after a tab, so the shortcut has to
    // be visible. An item that refresh() leaves without a key shows no glyphs either.
    action.setShortcutVisibleInContextMenu(true);
    action.setProperty(BindingMenu::kShortcutGlyphs, QString::fromStdString(binding.displayString()));
}

BindingMenu* addMenu(QMenuBar& bar, const QString& title)
{
    // QMenuBar::addMenu() does not take ownership of a menu passed to it; the bar as parent is
    // what deletes it.
    auto* menu = new BindingMenu(title, &bar);
    bar.addMenu(menu);
    return menu;
}

} // namespace

AppMenus::AppMenus(AppCommands& commands, QMenuBar& menuBar)
    : QObject(&menuBar)
    , m_commands(commands)
{
    // The menu actions copy this raw pointer, so the commands object must outlive the menus.
    AppCommands* c = &commands;

    auto* app = addMenu(menuBar, QStringLiteral("Vantile"));
    auto* settings = app->addAction(QStringLiteral("Settings…"), [c] { c->openSettings(); });
    setFixedShortcut(*settings, ShortcutBinding{",", {ShortcutModifier::command}});
    // The second value is the name refresh() looks up in ShortcutPrecedence; it is separate from
    // the title shown.
    m_fixed.push_back({settings, ShortcutPrecedence::kSettings});
    // Without this, Qt may infer a role from words such as "Settings" or "Quit" and move the item
    // to the application menu on macOS.
    settings->setMenuRole(QAction::NoRole);
    app->addSeparator();
    auto* quit = app->addAction(QStringLiteral("Quit Vantile"), [c] { c->quit(); });
    setFixedShortcut(*quit, ShortcutBinding{"q", {ShortcutModifier::command}});
    m_fixed.push_back({quit, ShortcutPrecedence::kQuit});
    quit->setMenuRole(QAction::NoRole);

    // No new-window item: the program has one main window.
    auto* file = addMenu(menuBar, QStringLiteral("File"));
    connect(addBound(*file, QStringLiteral("New Tab"), &bindingOf<&ShortcutConfig::newTab>), &QAction::triggered, this,
            [c] { c->newTab(); });
    file->addSeparator();
    connect(addBound(*file, QStringLiteral("Close Tab"), &bindingOf<&ShortcutConfig::closeTab>), &QAction::triggered,
            this, [c] { c->closeActivePane(); });

    auto* view = addMenu(menuBar, QStringLiteral("View"));
    // Created without a title because the text depends on whether the sidebar is showing;
    // refresh() fills it in. For the same reason the item stays out of m_bound, whose labels are
    // constant.
    m_leftSidebar = view->addAction(QString(), [c] { c->toggleLeftSidebar(); });
    m_leftSidebar->setProperty(BindingMenu::kTitleHoldsShortcut, true);
    m_rightSidebar = view->addAction(QString(), [c] { c->toggleRightSidebar(); });
    // Fixed whatever the user's bindings are; its title names no shortcut.
    setFixedShortcut(*m_rightSidebar, ShortcutBinding{"s", {ShortcutModifier::command, ShortcutModifier::option}});
    m_fixed.push_back({m_rightSidebar, ShortcutPrecedence::kRightSidebar});
    view->addSeparator();
    connect(addBound(*view, QStringLiteral("Focus Notes"), &bindingOf<&ShortcutConfig::focusNotes>),
            &QAction::triggered, this, [c] { c->focusNotes(); });

    auto* terminal = addMenu(menuBar, QStringLiteral("Terminal"));
    // The outer lambda may capture by reference since it runs only inside this constructor. The
    // inner one outlives it and so copies the pointer and the direction.
    const auto move = [&](const QString& label, ShortcutBinding (*binding)(const AppCommands&),
                          PaneFocusDirection direction) {
        connect(addBound(*terminal, label, binding), &QAction::triggered, this,
                [c, direction] { c->focusPane(direction); });
    };
    move(QStringLiteral("Switch Left"), &bindingOf<&ShortcutConfig::switchLeft>, PaneFocusDirection::previous);
    move(QStringLiteral("Switch Right"), &bindingOf<&ShortcutConfig::switchRight>, PaneFocusDirection::next);
    terminal->addSeparator();
    move(QStringLiteral("Move Left"), &bindingOf<&ShortcutConfig::moveLeft>, PaneFocusDirection::left);
    move(QStringLiteral("Move Right"), &bindingOf<&ShortcutConfig::moveRight>, PaneFocusDirection::right);
    move(QStringLiteral("Move Up"), &bindingOf<&ShortcutConfig::moveUp>, PaneFocusDirection::up);
    move(QStringLiteral("Move Down"), &bindingOf<&ShortcutConfig::moveDown>, PaneFocusDirection::down);
    terminal->addSeparator();
    connect(addBound(*terminal, QStringLiteral("Rename Tab"), &bindingOf<&ShortcutConfig::renameTab>),
            &QAction::triggered, this, [c] { c->renameActivePane(); });
    terminal->addSeparator();
    connect(addBound(*terminal, QStringLiteral("Clear History"), &bindingOf<&ShortcutConfig::clearHistory>),
            &QAction::triggered, this, [c] { c->clearHistory(); });

    auto* layout = addMenu(menuBar, QStringLiteral("Layout"));
    for (const LayoutType type : kAllLayoutTypes)
        layout->addAction(plainActionText(QString::fromUtf8(toString(type))), [c, type] { c->selectLayout(type); });

    auto* help = addMenu(menuBar, QStringLiteral("Help"));
    help->addAction(QStringLiteral("Show Welcome"), [c] { c->showWelcome(); });
    help->addSeparator();
    help->addAction(QStringLiteral("Vantile"), [c] { c->openContactPage(); });

    AppState& state = commands.state();
    // With this object as the receiver, Qt drops the connections when it is destroyed.
    connect(&state.shortcuts(), &ShortcutStore::shortcutConfigChanged, this, &AppMenus::refresh);
    connect(&state.sidebars(), &SidebarStore::showLeftSidebarChanged, this, &AppMenus::refresh);
    connect(&state.sidebars(), &SidebarStore::showRightSidebarChanged, this, &AppMenus::refresh);
    // Must come last: refresh() dereferences both sidebar actions, which are null until the View
    // menu is built.
    refresh();
}

QAction* AppMenus::addBound(QMenu& menu, const QString& label, ShortcutBinding (*binding)(const AppCommands&))
{
    auto* action = menu.addAction(label);
    action->setProperty(BindingMenu::kTitleHoldsShortcut, true);
    // The label serves twice, as the start of the title and as the name refresh() passes to
    // ShortcutPrecedence. Changing the wording here therefore also changes which entry is looked
    // up.
    m_bound.push_back({action, label, binding});
    return action;
}

void AppMenus::refresh()
{
    const AppState& state = m_commands.state();
    // Built from the current configuration on each refresh, so one changed binding can take a key
    // from another item or give it back.
    const ShortcutPrecedence precedence(state.shortcuts().shortcutConfig());
    // An item whose combination an earlier command holds keeps its action
    // and its title (the user's binding, which the settings flag) but not
    // the key while the clash lasts: Qt would run neither.
    const auto apply = [&](QAction& action, const QString& label, const std::string& entry,
                           const ShortcutBinding& binding) {
        action.setText(plainActionText(menuTitle(label, binding)));
        // An empty sequence removes any key left from an earlier refresh; the item can still be
        // clicked.
        action.setShortcut(precedence.keyFor(entry).value_or(QKeySequence()));
    };
    for (const auto& item : m_bound)
        apply(*item.action, item.label, item.label.toStdString(), item.binding(m_commands));
    // The visible label flips between Hide and Show, so the precedence entry is passed as a
    // constant name instead.
    apply(*m_leftSidebar,
          state.sidebars().showLeftSidebar() ? QStringLiteral("Hide Left Sidebar")
                                             : QStringLiteral("Show Left Sidebar"),
          "Toggle Sidebar", state.shortcuts().shortcutConfig().toggleSidebar);
    // Only the key is renewed here; the fixed items' titles do not depend on a binding.
    for (const FixedItem& item : m_fixed)
        item.action->setShortcut(precedence.keyFor(item.label).value_or(QKeySequence()));
    m_rightSidebar->setText(state.sidebars().showRightSidebar() ? QStringLiteral("Hide Right Sidebar")
                                                                : QStringLiteral("Show Right Sidebar"));
}

} // namespace vantile
