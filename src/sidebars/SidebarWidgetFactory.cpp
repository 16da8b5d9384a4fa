#include "sidebars/SidebarWidgetFactory.h"

#include "model/WidgetDataStore.h"
#include "widgets/CalendarWidget.h"

namespace vantile {

namespace {

// Stand-in heights, close to what the finished widgets take.
int standInHeight(WidgetType type)
{
    switch (type) {
    case WidgetType::systemStats: return 150;
    case WidgetType::shortcuts: return 170;
    case WidgetType::notes: return 160;
    case WidgetType::calendar: return 210;
    case WidgetType::recentCommands: return 170;
    }
    return 150;
}

} // namespace

SidebarWidgetCard* makeSidebarWidget(WidgetDataStore& widgetData, WidgetType type, std::function<void()> onDismiss,
                                     QWidget* parent)
{
    if (type == WidgetType::calendar)
        return new CalendarWidget(widgetData, std::move(onDismiss), parent);
    // The finished widgets take their place here, each reading its store.
    auto* card = new SidebarWidgetCard(type, std::move(onDismiss), parent);
    card->setMinimumHeight(standInHeight(type));
    return card;
}

} // namespace vantile
