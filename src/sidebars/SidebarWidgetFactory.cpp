/*
 * Turns a widget kind into a newly allocated card, handing it the stores and actions it needs
 * along with the parent and the dismiss callback. Just one branch runs per call, so onDismiss is
 * moved from at most once.
 */
#include "sidebars/SidebarWidgetFactory.h"

#include "model/WidgetDataStore.h"
#include "platform/qt/SystemStats.h"
#include "sidebars/RightSidebarView.h"
#include "widgets/CalendarWidget.h"
#include "widgets/NotesWidget.h"
#include "widgets/RecentCommandsWidget.h"
#include "widgets/ShortcutsWidget.h"
#include "widgets/SystemStatsWidget.h"

namespace vantile {

SidebarWidgetCard* makeSidebarWidget(const SidebarWidgetSources& sources, WidgetType type,
                                     std::function<void()> onDismiss, QWidget* parent)
{
    // Leaving out a default case lets compilers warn when a new WidgetType has no branch here.
    switch (type) {
    case WidgetType::systemStats:
        // The one card that takes nothing from sources: its readings come from SharedSystemStats.
        return new SystemStatsWidget(SharedSystemStats::shared(), std::move(onDismiss), parent);
    case WidgetType::shortcuts:
        return new ShortcutsWidget(sources.shortcuts, sources.shortcutActions, std::move(onDismiss), parent);
    case WidgetType::recentCommands:
        return new RecentCommandsWidget(sources.widgetData, std::move(onDismiss),
                                        RightSidebarView::kRecentCommandsMaxDisplayCount,
                                        RightSidebarView::kRecentCommandsVisibleRows, parent);
    case WidgetType::notes:
        return new NotesWidget(sources.widgetData, &sources.shortcuts, std::move(onDismiss), parent);
    case WidgetType::calendar: return new CalendarWidget(sources.widgetData, std::move(onDismiss), parent);
    }
    // Reached only by a value matching no case; the caller then gets a null pointer.
    return nullptr; // every kind is handled above
}

} // namespace vantile
