#include "sidebars/SidebarWidgetFactory.h"

#include "model/WidgetDataStore.h"
#include "platform/qt/SystemStats.h"
#include "sidebars/RightSidebarView.h"
#include "widgets/NotesWidget.h"
#include "widgets/RecentCommandsWidget.h"
#include "widgets/ShortcutsWidget.h"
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

SidebarWidgetCard* makeSidebarWidget(const SidebarWidgetSources& sources, WidgetType type,
                                     std::function<void()> onDismiss, QWidget* parent)
{
    switch (type) {
    case WidgetType::systemStats:
        return new SystemStatsWidget(SharedSystemStats::shared(), std::move(onDismiss), parent);
    case WidgetType::shortcuts:
        return new ShortcutsWidget(sources.shortcuts, sources.shortcutActions, std::move(onDismiss), parent);
    case WidgetType::recentCommands:
        return new RecentCommandsWidget(sources.widgetData, std::move(onDismiss),
                                        RightSidebarView::kRecentCommandsMaxDisplayCount,
                                        RightSidebarView::kRecentCommandsVisibleRows, parent);
    case WidgetType::notes:
        return new NotesWidget(sources.widgetData, &sources.shortcuts, std::move(onDismiss), parent);
    case WidgetType::calendar: break;
    }
    // The widgets still to come stand in as empty cards.
    auto* card = new SidebarWidgetCard(type, std::move(onDismiss), parent);
    card->setMinimumHeight(standInHeight(type));
    return card;
}

} // namespace vantile
