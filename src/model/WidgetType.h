#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

// The widgets of the right sidebar; stored by their raw strings. The order of
// the cases is the sidebar's default order.
enum class WidgetType { systemStats, shortcuts, notes, calendar, recentCommands };

inline constexpr std::array<WidgetType, 5> kAllWidgetTypes = {
    WidgetType::systemStats, WidgetType::shortcuts, WidgetType::notes, WidgetType::calendar, WidgetType::recentCommands,
};

std::string_view toString(WidgetType type);
// Matches the raw strings exactly; none for any other text.
std::optional<WidgetType> widgetTypeFromString(std::string_view text);

// An order from stored names: unknown names dropped, a repeated type kept
// only where it first stands, then every missing type appended in the
// default order. The sidebar finds each widget by its type, so each stands
// exactly once.
std::vector<WidgetType> widgetOrderFromNames(const std::vector<std::string>& names);
// The same repair for an order given as types.
std::vector<WidgetType> repairedWidgetOrder(const std::vector<WidgetType>& order);

} // namespace vantile
