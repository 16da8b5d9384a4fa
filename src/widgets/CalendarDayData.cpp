/*
 * Lays out a month as a flat, Monday-first list of cells, cuts such a list into weeks, and builds
 * the texts that describe a day's events. The list is padded at both ends to a multiple of seven,
 * which is what makes every week full. No state is kept; today's date is passed in, and the texts
 * read the default locale at each call.
 */
#include "widgets/CalendarDayData.h"

#include <QLocale>
#include <QStringList>

namespace vantile {

namespace {

CalendarDayData cell(int year, int month, int day, bool muted, bool today)
{
    return {QStringLiteral("%1-%2-%3-%4").arg(year).arg(month).arg(day).arg(muted ? 1 : 0), day, muted, today,
            !muted};
}

} // namespace

std::vector<CalendarDayData> calendarDayCells(QDate shownMonth, QDate today)
{
    std::vector<CalendarDayData> cells;
    if (!shownMonth.isValid())
        return cells;
    const QDate first(shownMonth.year(), shownMonth.month(), 1);
    // Monday gives no leading cell, Sunday six.
    const int offset = first.dayOfWeek() - 1;
    const QDate previous = first.addMonths(-1);
    const int previousDays = previous.isValid() ? previous.daysInMonth() : 30;
    // March 2026 starts on a Sunday: offset 6 and February's 28 days give 23 to 28. With offset 0
    // the loop does not run.
    for (int day = previousDays - offset + 1; day <= previousDays; ++day)
        cells.push_back(cell(0, 0, day, true, false));
    const int days = first.daysInMonth();
    for (int day = 1; day <= days; ++day)
        cells.push_back(cell(first.year(), first.month(), day, false, today == QDate(first.year(), first.month(), day)));
    // The same month makes 31 + 6 = 37 cells, rest 2, so 5 more complete 42. A month ending on a
    // Sunday has rest 0 and must not gain an extra week.
    if (const int rest = (days + offset) % 7; rest > 0)
        for (int day = 1; day <= 7 - rest; ++day)
            cells.push_back(cell(0, 0, day, true, false));
    return cells;
}

std::vector<std::vector<CalendarDayData>> calendarGridRows(const std::vector<CalendarDayData>& cells)
{
    std::vector<std::vector<CalendarDayData>> rows;
    for (std::size_t start = 0; start < cells.size(); start += 7)
        rows.emplace_back(cells.begin() + long(start), cells.begin() + long(std::min(start + 7, cells.size())));
    return rows;
}

QString eventColorEmoji(EventColor color)
{
    char32_t mark = U'\U0001F535';
    switch (color) {
    case EventColor::red: mark = U'\U0001F534'; break;
    case EventColor::orange: mark = U'\U0001F7E0'; break;
    case EventColor::yellow: mark = U'\U0001F7E1'; break;
    case EventColor::green: mark = U'\U0001F7E2'; break;
    case EventColor::blue: mark = U'\U0001F535'; break;
    case EventColor::purple: mark = U'\U0001F7E3'; break;
    case EventColor::pink: mark = U'\U0001FA77'; break;
    }
    // These marks lie above U+FFFF and take two UTF-16 units each, so a single QChar could not
    // hold one.
    return QString::fromUcs4(&mark, 1);
}

QString eventCountText(std::size_t count)
{
    return QLocale().toString(qulonglong(count)) + QStringLiteral(" event")
        + (count == 1 ? QString() : QStringLiteral("s"));
}

QString dayAccessibleName(QDate date, std::size_t eventCount)
{
    return QLocale().toString(date, QLocale::LongFormat) + QStringLiteral(", ") + eventCountText(eventCount);
}

QString eventsTooltipText(const std::vector<CalendarEvent>& events)
{
    QStringList lines;
    for (const CalendarEvent& event : events)
        lines << eventColorEmoji(event.color) + QLatin1Char(' ') + QString::fromStdString(event.title);
    return lines.join(QLatin1Char('\n'));
}

} // namespace vantile
