/*
 * Stacks the switched-on widget cards in a scrolling column and positions them by hand, so that
 * dragging and dismissal can shift them freely. The store holds the truth about order and
 * visibility: user actions write to it, its signals call sync, and sync makes or hides cards and
 * then calls relayout. relayout combines the resting places with two temporary movements, the
 * current drag offset and the slide after a dismissal. Cards are created on first need and then
 * kept, so lookups also ask the store whether a widget is on.
 */
#include "sidebars/RightSidebarView.h"

#include "model/WidgetDataStore.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Haptics.h"
#include "sidebars/SidebarWidgetFactory.h"
#include "sidebars/WidgetDragCard.h"
#include "theme/AppTheme.h"
#include "widgets/PictureTransition.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vantile {

// m_widgetData refers into m_sources, so m_sources must stay declared before it. The slide starts
// at 1.0, its resting value, where it adds no offset to a card.
RightSidebarView::RightSidebarView(SidebarWidgetSources sources, QWidget* parent)
    : QFrame(parent)
    , m_sources(std::move(sources))
    , m_widgetData(m_sources.widgetData)
    , m_recentCommandCount(m_widgetData.recentCommands().size())
    , m_slide(1.0, [this](double) { relayout(); })
{
    setObjectName(QStringLiteral("RightSidebarView"));
    setFixedWidth(kWidth);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // relayout sizes the column itself; a resizable scroll area would override that size.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("widgetColumn"));
    m_column->setAutoFillBackground(false);
    m_scroll->setWidget(m_column);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    // The column is at least as tall as the viewport, so each viewport resize has to lead to a new
    // layout.
    m_scroll->viewport()->installEventFilter(this);

    const auto flags = {&WidgetDataStore::showSystemStatsChanged,    &WidgetDataStore::showShortcutsChanged,
                        &WidgetDataStore::showNotesChanged,          &WidgetDataStore::showCalendarChanged,
                        &WidgetDataStore::showRecentCommandsChanged, &WidgetDataStore::widgetOrderChanged};
    for (auto signal : flags)
        connect(&m_widgetData, signal, this, &RightSidebarView::sync);
    connect(&m_widgetData, &WidgetDataStore::recentCommandsChanged, this, &RightSidebarView::recentCommandsChanged);
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] {
        for (auto* child : findChildren<QWidget*>())
            child->update();
    });
    sync();
}

// Answers from the store's switches, not from QWidget visibility, so the result is right even
// while the sidebar itself is not on screen.
bool RightSidebarView::isWidgetVisible(WidgetType widget) const
{
    switch (widget) {
    case WidgetType::systemStats: return m_widgetData.showSystemStats();
    case WidgetType::shortcuts: return m_widgetData.showShortcuts();
    case WidgetType::notes: return m_widgetData.showNotes();
    case WidgetType::calendar: return m_widgetData.showCalendar();
    case WidgetType::recentCommands: return m_widgetData.showRecentCommands();
    }
    return false;
}

// Null both for a card not made yet and for one that exists but is switched off.
WidgetDragCard* RightSidebarView::card(WidgetType widget) const
{
    const auto found = m_cards.find(widget);
    return found != m_cards.end() && isWidgetVisible(widget) ? found->second : nullptr;
}

SidebarWidgetCard* RightSidebarView::widgetCard(WidgetType widget) const
{
    const auto found = m_widgets.find(widget);
    return found != m_widgets.end() && isWidgetVisible(widget) ? found->second : nullptr;
}

std::vector<WidgetDragCard*> RightSidebarView::visibleCards() const
{
    std::vector<WidgetDragCard*> cards;
    std::vector<WidgetType> seen;
    for (WidgetType widget : m_widgetData.widgetOrder()) {
        // Cards are known by their type: a repeated type shows once.
        if (std::find(seen.begin(), seen.end(), widget) != seen.end())
            continue;
        seen.push_back(widget);
        if (auto* found = card(widget))
            cards.push_back(found);
    }
    return cards;
}

// Counts positions in the stored order, hidden widgets included. A missing type gives -1, which
// finishDrag's range check turns into no move.
int RightSidebarView::indexOf(WidgetType widget) const
{
    const auto& order = m_widgetData.widgetOrder();
    const auto found = std::find(order.begin(), order.end(), widget);
    return found == order.end() ? -1 : int(found - order.begin());
}

void RightSidebarView::dismiss(WidgetType widget)
{
    // The card's picture fades where it stood while the cards below move up.
    WidgetDragCard* leaving = m_draggedWidget ? nullptr : card(widget);
    // The order matters: old tops are noted and the picture is started while the card is still
    // shown, and the slide is set to 0 before the store changes. The sync that follows then lays
    // the remaining cards out at their old tops, and the animation carries them up. While any card
    // is dragged this is skipped and the widget goes without animation.
    if (leaving) {
        m_slideFrom.clear();
        for (WidgetDragCard* shown : visibleCards())
            m_slideFrom[shown->widget()] = shown->y();
        PictureTransition::start(leaving, PictureTransition::Direction::Out, MotionCurve::easeOut(kDismissDuration),
                                 1.0);
        m_slide.jumpTo(0.0);
    }
    switch (widget) {
    case WidgetType::systemStats: m_widgetData.setShowSystemStats(false); break;
    case WidgetType::shortcuts: m_widgetData.setShowShortcuts(false); break;
    case WidgetType::notes: m_widgetData.setShowNotes(false); break;
    case WidgetType::calendar: m_widgetData.setShowCalendar(false); break;
    case WidgetType::recentCommands: m_widgetData.setShowRecentCommands(false); break;
    }
    if (leaving)
        m_slide.animateTo(1.0, MotionCurve::easeOut(kDismissDuration));
}

void RightSidebarView::sync()
{
    // Every type gets a card, whatever the stored order holds; an order the
    // store did not repair (a repeated or missing type) still shows each
    // switched-on widget once.
    for (WidgetType widget : kAllWidgetTypes) {
        const bool visible = isWidgetVisible(widget);
        auto found = m_cards.find(widget);
        if (found == m_cards.end()) {
            // A widget that has not been switched on yet costs nothing; its card is made by the
            // first sync that finds it on.
            if (!visible)
                continue;
            auto* content = makeSidebarWidget(
                m_sources, widget, [this, widget] { dismiss(widget); }, nullptr);
            auto* card = new WidgetDragCard(
                widget, content,
                [this, widget](QPointF translation) {
                    // The first card to report movement owns the drag, and reports from other
                    // cards are ignored until it ends.
                    if (!m_draggedWidget)
                        m_draggedWidget = widget;
                    if (m_draggedWidget != widget)
                        return;
                    m_dragOffset = translation;
                    relayout();
                },
                [this, widget](QPointF translation) { finishDrag(widget, indexOf(widget), translation); }, m_column);
            // A card whose content asks for another height (a month of six
            // weeks after one of five) gets it at once.
            card->installEventFilter(this);
            found = m_cards.emplace(widget, card).first;
            m_widgets.emplace(widget, content);
        }
        WidgetDragCard* card = found->second;
        // The card is still on screen at this point, so the reset happens as it is taken away and
        // not again on later syncs.
        if (!visible && card->isVisible()) {
            // A drag left pending on a hidden card would keep every other card from being dragged.
            if (m_draggedWidget == widget) {
                m_draggedWidget.reset();
                m_dragOffset = {};
            }
            m_widgets[widget]->resetState();
        }
        card->setVisible(visible);
    }
    // Runs after the loop, when each card's visibility is settled.
    relayout();
}

// Gives resting positions only, without drag or slide, so drops are measured against a steady
// layout. Cards 100 and 80 high get tops 12 and 124, since 12 + 100 + 12 = 124.
std::vector<RightSidebarView::Place> RightSidebarView::places() const
{
    std::vector<Place> placed;
    int y = kVerticalPadding;
    for (WidgetDragCard* card : visibleCards()) {
        const int height = card->sizeHint().height();
        placed.push_back({card, y, height});
        y += height + kSpacing;
    }
    return placed;
}

void RightSidebarView::relayout()
{
    const int width = kWidth - 2 * kHorizontalPadding;
    const std::vector<Place> placed = places();
    WidgetDragCard* dragged = nullptr;
    for (const Place& place : placed) {
        WidgetDragCard* card = place.card;
        // An empty optional equals no widget type, so without a drag this is false for each card.
        const bool isDragged = m_draggedWidget == card->widget();
        const QPointF offset = isDragged ? m_dragOffset : QPointF();
        int slide = 0;
        // The distance still to travel shrinks as the slide goes from 0 to 1. A card that stood at
        // 124 and now belongs at 12 is shifted by 112 at 0, by 56 at 0.5 and by nothing at 1, so
        // entries left over from an earlier dismissal have no effect at rest. The dragged card
        // follows the pointer instead.
        if (const auto from = m_slideFrom.find(card->widget()); from != m_slideFrom.end() && !isDragged)
            slide = int(std::lround((from->second - place.top) * (1.0 - m_slide.value())));
        card->setDragState(isDragged, offset);
        card->setGeometry(kHorizontalPadding + int(std::lround(offset.x())),
                          place.top + slide + int(std::lround(offset.y())), width, place.height);
        if (isDragged)
            dragged = card;
    }
    // Raised after the others are placed, so it is drawn over the neighbours it crosses.
    if (dragged)
        dragged->raise();
    const int contentHeight = placed.empty() ? 2 * kVerticalPadding
                                             : std::max(placed.back().top + placed.back().height + kVerticalPadding,
                                                        2 * kVerticalPadding);
    // Resting places set the height, so dragging a card past the end does not lengthen the column.
    m_column->resize(kWidth, std::max(contentHeight, m_scroll->viewport()->height()));
}

void RightSidebarView::finishDrag(WidgetType widget, int originalIndex, QPointF translation)
{
    std::vector<WidgetType> order = m_widgetData.widgetOrder();
    const int count = int(order.size());
    const double dy = translation.y();
    const std::vector<Place> placed = places();
    const auto home = std::find_if(placed.begin(), placed.end(),
                                   [widget](const Place& place) { return place.card->widget() == widget; });
    // The last card passed: the cards stay put during the drag, so the
    // dragged card's edge is measured against their places.
    std::optional<WidgetType> passed;
    // A zero or non-finite distance has no usable direction and leaves the order as it is.
    if (home != placed.end() && std::isfinite(dy) && dy != 0) {
        const auto middle = [](const Place& place) { return place.top + place.height / 2.0; };
        if (dy > 0) {
            // With tops 12 and 124 and heights 100 and 80, the lower card's middle is 164.
            // Dragging the upper one down by 40 puts its bottom at 152 and passes nothing; 60
            // gives 172 and passes it.
            const double bottom = home->top + home->height + dy;
            for (auto below = home + 1; below != placed.end() && middle(*below) <= bottom; ++below)
                passed = below->card->widget();
        } else {
            // In the same layout the upper card's middle is 62. Dragging the lower card up by 70
            // puts its top at 54, which passes it.
            const double top = home->top + dy;
            for (auto above = home; above != placed.begin() && middle(*(above - 1)) >= top; --above)
                passed = (above - 1)->card->widget();
        }
    }
    if (passed && originalIndex >= 0 && originalIndex < count) {
        Haptics::perform(Haptics::Pattern::Alignment);
        const WidgetType moved = order[std::size_t(originalIndex)];
        // Erased before the neighbour is looked up, so the insert position fits the shortened
        // list. With A, H, B in the order and H hidden, dragging A below B leaves H, B and then
        // gives H, B, A.
        order.erase(order.begin() + originalIndex);
        const auto beside = std::find(order.begin(), order.end(), *passed);
        order.insert(dy > 0 ? beside + 1 : beside, moved);
        // The store's setter writes the order, once.
        m_widgetData.setWidgetOrder(std::move(order));
    }
    // Done whether or not anything was passed, so a card dropped too early returns to its place.
    m_draggedWidget.reset();
    m_dragOffset = {};
    relayout();
}

void RightSidebarView::recentCommandsChanged()
{
    const std::size_t count = m_widgetData.recentCommands().size();
    if (count == m_recentCommandCount)
        return;
    m_recentCommandCount = count;
    // Only the count starts the card afresh: a repeated command moving to the
    // top keeps what the card shows open.
    const auto found = m_widgets.find(WidgetType::recentCommands);
    // The card may not have been made yet. A hidden one is reset too, as this looks in the map
    // directly and not through widgetCard.
    if (found != m_widgets.end())
        found->second->resetState();
}

// Both cases only trigger a layout; the event itself still goes on to its receiver.
bool RightSidebarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        relayout();
    else if (event->type() == QEvent::LayoutRequest && qobject_cast<WidgetDragCard*>(watched))
        relayout();
    return QFrame::eventFilter(watched, event);
}

} // namespace vantile
