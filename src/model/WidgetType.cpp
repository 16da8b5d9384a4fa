/*
 * Converts widget types to and from their stored names and turns any stored order into a complete
 * one. Names go through widgetTypeFromString and then repairedWidgetOrder, so unknown, repeated or
 * missing entries still give a full list.
 */
#include "model/WidgetType.h"

#include <algorithm>

namespace vantile {

std::string_view toString(WidgetType type)
{
    switch (type) {
    case WidgetType::systemStats: return "systemStats";
    case WidgetType::shortcuts: return "shortcuts";
    case WidgetType::notes: return "notes";
    case WidgetType::calendar: return "calendar";
    case WidgetType::recentCommands: return "recentCommands";
    }
    // Reached only by a value outside the enum, since each case returns above.
    return "systemStats";
}

std::optional<WidgetType> widgetTypeFromString(std::string_view text)
{
    for (WidgetType type : kAllWidgetTypes)
        if (toString(type) == text)
            return type;
    return std::nullopt;
}

std::vector<WidgetType> repairedWidgetOrder(const std::vector<WidgetType>& order)
{
    std::vector<WidgetType> result;
    auto contains = [&result](WidgetType type) {
        return std::find(result.begin(), result.end(), type) != result.end();
    };
    for (WidgetType type : order)
        if (!contains(type))
            result.push_back(type);
    // From {notes, notes, shortcuts} the first loop leaves {notes, shortcuts}; this one appends
    // systemStats, calendar and recentCommands.
    for (WidgetType type : kAllWidgetTypes)
        if (!contains(type))
            result.push_back(type);
    return result;
}

std::vector<WidgetType> widgetOrderFromNames(const std::vector<std::string>& names)
{
    std::vector<WidgetType> known;
    for (const std::string& name : names)
        if (const std::optional<WidgetType> type = widgetTypeFromString(name))
            known.push_back(*type);
    return repairedWidgetOrder(known);
}

} // namespace vantile
