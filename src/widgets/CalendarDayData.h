#pragma once

#include "model/CalendarEvent.h"

#include <QDate>
#include <QString>

#include <vector>

namespace vantile {

// One cell of the month grid. `id` is "year-month-day-muted" without leading
// zeros; cells of the months around the shown one carry year and month 0
// ("0-0-30-1"), which stays unique since leading cells are numbered 23 and up
// and trailing ones 6 and down.
struct CalendarDayData {
    QString id;
    int number = 0;
    bool isMuted = false;
    bool isToday = false;
    bool isCurrentMonth = true;

    bool operator==(const CalendarDayData&) const = default;
};

// The cells of the month that holds `shownMonth`, Monday first: the tail of
// the previous month, every day of the month, then the head of the next one
// to fill the last week. Only QDate's arithmetic, never a stepped instant, so
// no clock change can move a day. `today` is marked only in the month's own
// cell.
std::vector<CalendarDayData> calendarDayCells(QDate shownMonth, QDate today);
// The cells cut into weeks of seven (4, 5 or 6 of them).
std::vector<std::vector<CalendarDayData>> calendarGridRows(const std::vector<CalendarDayData>& cells);

// The coloured mark of an event colour in tooltips.
QString eventColorEmoji(EventColor color);
// "0 events", "1 event", "2 events", the number in the locale's digits.
QString eventCountText(std::size_t count);
// What a screen reader says for a day: its date in the locale's long form and
// its event count ("Tuesday, March 10, 2026, 2 events").
QString dayAccessibleName(QDate date, std::size_t eventCount);
// One line per event, "<mark> <title>", in stored order; "" without events.
QString eventsTooltipText(const std::vector<CalendarEvent>& events);

} // namespace vantile
