#pragma once

#include "model/ShortcutBinding.h"

#include <QKeySequence>
#include <QMenu>
#include <QObject>

#include <optional>
#include <vector>

class QAction;
class QMenuBar;

namespace vantile {

class AppCommands;

// The key a binding stands for as a keyboard shortcut: an arrow glyph is its
// arrow key, any other single character that character, with the binding's
// modifiers (command is Super). A key of more or fewer than one character
// gives none.
std::optional<QKeySequence> menuKeySequence(const ShortcutBinding& binding);
// "New Tab" + " (" + "⌘T" + ")".
QString menuTitle(const QString& label, const ShortcutBinding& binding);

// A menu that does not show an item's shortcut beside a title that already
// holds it (items marked with kTitleHoldsShortcut).
class BindingMenu final : public QMenu {
    Q_OBJECT
public:
    static constexpr const char* kTitleHoldsShortcut = "vantileTitleHoldsShortcut";
    // The shortcut's glyph form ("⌘Q"), shown instead of Qt's "Meta+Q".
    static constexpr const char* kShortcutGlyphs = "vantileShortcutGlyphs";
    using QMenu::QMenu;
    // The text an item shows: its title and, unless the title holds it, the
    // shortcut after a tab.
    QString shownText(const QAction* action) const;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

// The menu bar: "Vantile", "File", "View", "Terminal", "Layout", "Help".
// Titles and shortcuts follow the store's shortcuts and sidebar flags as
// they change.
class AppMenus final : public QObject {
    Q_OBJECT
public:
    AppMenus(AppCommands& commands, QMenuBar& menuBar);

    // Sets every title and shortcut from the store again.
    void refresh();

private:
    struct BoundItem {
        QAction* action;
        QString label;
        ShortcutBinding (*binding)(const AppCommands&);
    };
    QAction* addBound(QMenu& menu, const QString& label, ShortcutBinding (*binding)(const AppCommands&));

    struct FixedItem {
        QAction* action;
        const char* label; // as ShortcutPrecedence names it
    };

    AppCommands& m_commands;
    std::vector<BoundItem> m_bound;
    std::vector<FixedItem> m_fixed;
    QAction* m_leftSidebar = nullptr;
    QAction* m_rightSidebar = nullptr;
};

} // namespace vantile
