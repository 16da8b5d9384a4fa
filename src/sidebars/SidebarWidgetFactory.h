#pragma once

#include "model/WidgetType.h"
#include "widgets/ShortcutsWidget.h"
#include "widgets/SidebarWidgetCard.h"

#include <functional>

class QWidget;

namespace vantile {

class ShortcutStore;
class WidgetDataStore;

// What the cards read and run: the stores they show and the actions the
// cheat sheet's rows call (the menus' own).
struct SidebarWidgetSources {
    WidgetDataStore& widgetData;
    ShortcutStore& shortcuts;
    ShortcutsWidgetActions shortcutActions;
};

// The one place the column gets its widgets from: a card of the kind with a
// dismiss button that calls `onDismiss`.
SidebarWidgetCard* makeSidebarWidget(const SidebarWidgetSources& sources, WidgetType type,
                                     std::function<void()> onDismiss, QWidget* parent);

} // namespace vantile
