#include "sidebars/SidebarWidgetFactory.h"

#include "model/WidgetDataStore.h"
#include "platform/qt/SystemStats.h"
#include "widgets/SystemStatsWidget.h"

namespace vantile {

namespace {

// Stand-in heights, close to what the finished widgets take.
int standInHeight(WidgetType type)
{
    switch (type) {
    case WidgetType::shortcuts: return 170;
    case WidgetType::notes: return 160;
    case WidgetType::calendar: return 210;
    case WidgetType::recentCommands: return 170;
    case WidgetType::systemStats: break;
    }
    return 150;
}

} // namespace

SidebarWidgetCard* makeSidebarWidget(WidgetDataStore& /*widgetData*/, WidgetType type, std::function<void()> onDismiss,
                                     QWidget* parent)
{
    if (type == WidgetType::systemStats)
        return new SystemStatsWidget(SharedSystemStats::shared(), std::move(onDismiss), parent);
    // The widgets still to come stand in as empty cards.
    auto* card = new SidebarWidgetCard(type, std::move(onDismiss), parent);
    card->setMinimumHeight(standInHeight(type));
    return card;
}

} // namespace vantile
