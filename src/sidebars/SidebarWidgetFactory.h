#pragma once

#include "model/WidgetType.h"
#include "widgets/SidebarWidgetCard.h"

#include <functional>

class QWidget;

namespace vantile {

class WidgetDataStore;

// The one place the column gets its widgets from: a card of the kind with a
// dismiss button that calls `onDismiss`.
SidebarWidgetCard* makeSidebarWidget(WidgetDataStore& widgetData, WidgetType type, std::function<void()> onDismiss,
                                     QWidget* parent);

} // namespace vantile
