#pragma once

#include "widgets/SidebarWidgetCard.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace vantile {

class ShortcutStore;
struct ShortcutBinding;
struct ShortcutConfig;

// What the cheat sheet's rows run: the very actions the menu items run,
// handed in by whoever builds the card.
struct ShortcutsWidgetActions {
    std::function<void()> newTab;
    std::function<void()> switchLeft;
    std::function<void()> switchRight;
    std::function<void()> moveUp;
    std::function<void()> moveDown;
    std::function<void()> renameTab;
    std::function<void()> closeTab;
};

// The right sidebar's cheat sheet: seven actions with the combination the
// user has bound to each, following every rebinding at once. A click on a
// row runs its action directly, whatever it is bound to; no key press is
// made up for it.
class ShortcutsWidget final : public SidebarWidgetCard {
    Q_OBJECT
public:
    struct Entry {
        const char* action;
        ShortcutBinding ShortcutConfig::*binding;
        std::function<void()> ShortcutsWidgetActions::*run;
    };
    static const std::array<Entry, 7>& entries();

    ShortcutsWidget(ShortcutStore& shortcuts, ShortcutsWidgetActions actions, std::function<void()> onDismiss,
                    QWidget* parent = nullptr);
    ~ShortcutsWidget() override;

    // Runs the row's action by its label; an unknown label does nothing.
    void handleShortcutTap(const QString& action);

    QWidget* row(int index) const;
    QString keyText(int index) const;
    QString actionText(int index) const;

protected:
    void refreshColors() override;

private:
    void refreshKeys();

    ShortcutStore& m_shortcuts;
    ShortcutsWidgetActions m_actions;
    std::vector<QWidget*> m_rows;
};

} // namespace vantile
