#pragma once

#include "grid/GridEmptyStates.h"

#include "model/LayoutType.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;

namespace vantile {

class AppearanceStore;
class LayoutStore;

// One tile of the layout picker: a smaller layout card that reaches the
// keyboard, and switches to Custom keeping the custom grid's size.
class LayoutQuickButton final : public LayoutSelectorButton {
public:
    static constexpr QSize kSize{72, 56};
    static constexpr Style kTileStyle{kSize, 8, 18, 9, 6, false};

    LayoutQuickButton(LayoutStore& layouts, LayoutType layout, QWidget* parent = nullptr)
        : LayoutSelectorButton(layouts, layout, parent, kTileStyle)
    {
        setFocusPolicy(Qt::TabFocus);
    }
};

// What a pane that waits for its layout shows under its header instead of a
// terminal: an icon, "New Terminal", a hint, a tile per layout (three over
// two, in the layouts' order) and "Cancel", which runs `onCancel` at once.
// Colours are read from the palette whenever they are drawn or the accent or
// the appearance changes. A pane too short for it all drops the icon, then
// the hint, then the title; the tiles and "Cancel" always stay. Main thread
// only.
class LayoutPickerView final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "New Terminal";
    static constexpr const char* kHint = "Choose a layout from the sidebar to arrange your terminals,\n"
                                         "or select one below to get started.";

    LayoutPickerView(LayoutStore& layouts, AppearanceStore& appearance, std::function<void()> onCancel,
                     QWidget* parent = nullptr);

    // In the layouts' declared order.
    const std::vector<LayoutQuickButton*>& tiles() const { return m_tiles; }
    LayoutQuickButton* tile(LayoutType layout) const;
    QAbstractButton* cancelButton() const { return m_cancel; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* hintLabel() const { return m_hint; }
    QWidget* icon() const { return m_icon; }
    QColor backgroundColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void recolor();
    void fitToHeight();

    std::function<void()> m_onCancel;
    QWidget* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QAbstractButton* m_cancel = nullptr;
    std::vector<LayoutQuickButton*> m_tiles;
};

} // namespace vantile
