#pragma once

#include "sidebars/HoverRow.h"

#include <functional>

class QLabel;
class QMenu;

namespace vantile {

class SymbolIconView;

// One quick-action folder: its symbol in the accent, its name, and an arrow
// that fades in with the hover. A click opens the folder; the context menu
// opens a terminal there or removes the folder from the list.
class QuickActionRowView : public HoverRow {
    Q_OBJECT
public:
    QuickActionRowView(const QString& icon, const QString& label, std::function<void()> action,
                       std::function<void()> onOpenTerminal, std::function<void()> onRemove, QWidget* parent = nullptr);

    // The help text for a folder's row (plain text, before tooltip escaping).
    static QString helpText(const QString& label);

    QString label() const;
    void recolor();
    // The trailing arrow's opacity now (0 hidden, 1 while hovered).
    double arrowOpacity() const { return m_arrowOpacity; }
    // The context menu as it is shown; the caller owns it.
    QMenu* makeContextMenu(QWidget* parent = nullptr) const;

protected:
    void clicked() override;
    void hoverProgressChanged(double progress) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::function<void()> m_action;
    std::function<void()> m_onOpenTerminal;
    std::function<void()> m_onRemove;
    SymbolIconView* m_icon;
    QLabel* m_label;
    SymbolIconView* m_arrow;
    double m_arrowOpacity = 0;
};

} // namespace vantile
