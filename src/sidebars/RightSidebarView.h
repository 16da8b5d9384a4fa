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
// user's order. A card dragged up or down moves its widget by whole slots of
// `estimatedWidgetHeight`; a widget's dismiss button switches it off, and it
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

    // `estimatedWidgetHeight` must be greater than zero.
    RightSidebarView(SidebarWidgetSources sources, double estimatedWidgetHeight, QWidget* parent = nullptr);

    bool isWidgetVisible(WidgetType widget) const;
    // Ends a drag of the widget that stood at `originalIndex` of the order;
    // only the vertical translation counts.
    void finishDrag(WidgetType widget, int originalIndex, QPointF translation);
    // How many whole slots a vertical drag moves: halves round away from zero.
    static int slotsFor(double dy, double slotHeight);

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
    void sync();
    void relayout();
    void dismiss(WidgetType widget);
    void recentCommandsChanged();
    int indexOf(WidgetType widget) const;

    SidebarWidgetSources m_sources;
    WidgetDataStore& m_widgetData;
    double m_slotHeight;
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
