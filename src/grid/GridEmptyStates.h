#pragma once

#include "model/LayoutType.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

class QLabel;

namespace vantile {

class LayoutStore;
class ShortcutStore;

// What the grid shows when it has no pane to draw. Colours come from the
// theme each time the widget paints, so accent, appearance and terminal
// background changes show at the next repaint.

// The cell of a pane id without a pane record: a muted symbol, "No panes
// open" and a "New Tab" button that adds a pane.
class EmptyPanePlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit EmptyPanePlaceholder(LayoutStore& layouts, QWidget* parent = nullptr);

    QAbstractButton* newTabButton() const { return m_newTab; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QAbstractButton* m_newTab = nullptr;
};

// One layout card: the layout's symbol over its name, in the accent colour,
// on a card outlined in the accent; a click switches to the layout. The
// empty state's cards start Custom from a fresh grid; smaller ones keep it.
class LayoutSelectorButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Style {
        QSize size;
        double cornerRadius;
        double symbolSize;
        double fontSize;
        double gap; // between symbol and name
        bool customStartsFresh;
    };
    static constexpr QSize kSize{90, 72};
    static constexpr Style kCardStyle{kSize, 10, 20, 11, 8, true};

    LayoutSelectorButton(LayoutStore& layouts, LayoutType layout, QWidget* parent = nullptr,
                         const Style& style = kCardStyle);

    LayoutType layout() const { return m_layout; }
    QSize sizeHint() const override { return m_style.size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayoutType m_layout;
    Style m_style;
};

// The whole grid area when the layout has no panes: a card per layout, a
// "Cancel" that opens a terminal anyway, and the New Tab shortcut's hint,
// which follows a rebinding at once.
class EmptyTerminalState : public QWidget {
    Q_OBJECT
public:
    EmptyTerminalState(LayoutStore& layouts, ShortcutStore& shortcuts, QWidget* parent = nullptr);

    QAbstractButton* cancelButton() const { return m_cancel; }
    QLabel* hintLabel() const { return m_hint; }
    LayoutSelectorButton* card(LayoutType layout) const;
    static QString hintText(const ShortcutStore& shortcuts);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateHint();

    ShortcutStore& m_shortcuts;
    QAbstractButton* m_cancel = nullptr;
    QLabel* m_hint = nullptr;
    std::vector<LayoutSelectorButton*> m_cards;
};

} // namespace vantile
