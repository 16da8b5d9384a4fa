#pragma once

#include "model/WidgetType.h"
#include "platform/qt/Motion.h"
#include "sidebars/SidebarWidgetFactory.h"

#include <QFrame>
#include <QPointF>

#include <map>
#include <memory>
#include <optional>

class QScrollArea;

namespace vantile {

class WidgetDataStore;
class SidebarWidgetCard;
class WidgetDragCard;

// The right sidebar: a 210-point column of the switched-on widgets in the
// user's order. A card dragged up or down lands past every card whose middle
// its leading edge reached; a widget's dismiss button switches it off, and it
// keeps its place in the order for when it comes back.
class RightSidebarView final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 210;
    static constexpr int kSpacing = 12;
    static constexpr int kHorizontalPadding = 16;
    static constexpr int kVerticalPadding = 12;
    static constexpr int kRecentCommandsMaxDisplayCount = 10;
    static constexpr int kRecentCommandsVisibleRows = 5;

    explicit RightSidebarView(SidebarWidgetSources sources, QWidget* parent = nullptr);

    bool isWidgetVisible(WidgetType widget) const;
    // Ends a drag of the widget that stood at `originalIndex` of the order;
    // only the vertical translation counts. Dragged down, the widget goes
    // after the last shown card whose middle the card's bottom edge reached;
    // dragged up, before the last one whose middle its top edge reached.
    // Hidden widgets keep their places among the others.
    void finishDrag(WidgetType widget, int originalIndex, QPointF translation);

    // The card of a widget, when it is switched on.
    WidgetDragCard* card(WidgetType widget) const;
    SidebarWidgetCard* widgetCard(WidgetType widget) const;
    // The visible cards from top to bottom.
    std::vector<WidgetDragCard*> visibleCards() const;
    std::optional<WidgetType> draggedWidget() const { return m_draggedWidget; }
    QWidget* column() const { return m_column; }

    // A card's ✕ takes it away with an ease-out of this length.
    static constexpr double kDismissDuration = 0.25;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A shown card where the column puts it when nothing moves it.
    struct Place {
        WidgetDragCard* card;
        int top;
        int height;
    };
    std::vector<Place> places() const;
    void sync();
    void relayout();
    void dismiss(WidgetType widget);
    void recentCommandsChanged();
    int indexOf(WidgetType widget) const;

    SidebarWidgetSources m_sources;
    WidgetDataStore& m_widgetData;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    // Every card ever made; a switched-off widget's card is hidden, never
    // deleted, so nothing is torn down under a menu or dialog it runs.
    std::map<WidgetType, WidgetDragCard*> m_cards;
    std::map<WidgetType, SidebarWidgetCard*> m_widgets;
    std::optional<WidgetType> m_draggedWidget;
    QPointF m_dragOffset;
    std::size_t m_recentCommandCount = 0;
    // A card's dismissal: the cards below move up from where they were.
    std::map<WidgetType, int> m_slideFrom;
    Motion m_slide;
};

} // namespace vantile
