#pragma once

#include "emulation/Color.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

// The colour of a calendar event; stored by its raw string (the case name).
enum class EventColor { red, orange, yellow, green, blue, purple, pink };

inline constexpr std::array<EventColor, 7> kAllEventColors = {
    EventColor::red,  EventColor::orange, EventColor::yellow, EventColor::green,
    EventColor::blue, EventColor::purple, EventColor::pink,
};

std::string_view toString(EventColor color);
std::optional<EventColor> eventColorFromString(std::string_view text);
// The display colour, opaque sRGB.
Color displayColor(EventColor color);

// One event of one day. Events are the same event when their ids are: a
// title or colour edit keeps the identity.
struct CalendarEvent {
    QUuid id;
    std::string title;
    EventColor color = EventColor::green;

    bool operator==(const CalendarEvent& other) const { return id == other.id; }

    // {"id" (in capitals), "title", "color"}.
    QJsonObject toJson() const;
    // None unless the three keys are there with their types and the colour
    // names a case.
    static std::optional<CalendarEvent> fromJson(const QJsonValue& value);
};

// Events per day, keyed "yyyy-MM-dd" (keys sort as their days do); each
// day's events in the order they were added.
using CalendarEvents = std::map<std::string, std::vector<CalendarEvent>>;

// The wall clock's date in the local time zone: the day the keys name.
QDate calendarLocalDateNow();
// The day key of a date ("2024-03-09").
std::string calendarDateKey(const QDate& date);
// The key of the day a year before `today`: days whose keys sort before it
// are old. The day exactly a year back is not.
std::string calendarCutoffKey(const QDate& today);
// The days whose keys do not sort before the cutoff, empty days included.
CalendarEvents calendarEventsFrom(const CalendarEvents& events, const std::string& cutoffKey);

QJsonObject encodeCalendarEvents(const CalendarEvents& events);
// Only the days that are not old by the cutoff, without copying the rest.
QJsonObject encodeCalendarEvents(const CalendarEvents& events, const std::string& cutoffKey);
// The stored value in its current form (days to events) or its older one
// (days to titles, which become green events with fresh ids); none when it
// fits neither.
std::optional<CalendarEvents> decodeCalendarEvents(const QJsonValue& value);

} // namespace vantile
