#pragma once

#include "model/LayoutType.h"
#include "sidebars/HoverRow.h"

#include <functional>

class QLabel;

namespace vantile {

class SymbolIconView;

// One layout of the sidebar's list: its symbol (in the accent while it is the
// current layout, the only mark of selection), its name, and a click that
// reports the layout chosen.
class LayoutRowView : public HoverRow {
    Q_OBJECT
public:
    LayoutRowView(LayoutType layout, bool isSelected, std::function<void()> onSelect, QWidget* parent = nullptr);

    // The symbol each layout is drawn with.
    static QString symbolName(LayoutType layout);

    LayoutType layout() const { return m_layout; }
    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    // Reads the palette again (accent or appearance changed).
    void recolor();

    QColor symbolColor() const;
    QColor textColor() const;
    QString text() const;

protected:
    void clicked() override;

private:
    LayoutType m_layout;
    bool m_isSelected;
    std::function<void()> m_onSelect;
    SymbolIconView* m_symbol;
    QLabel* m_label;
};

} // namespace vantile
