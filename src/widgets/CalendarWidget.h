#pragma once

#include "model/CalendarEvent.h"
#include "widgets/MonthTitleLabel.h"
#include "widgets/SidebarWidgetCard.h"

#include <QDate>
#include <QLocale>
#include <QPointer>

#include <optional>
#include <vector>

class QLabel;
class QMouseEvent;
class QVBoxLayout;

namespace vantile {

class DayCellView;
class EventPopoverContent;
class TileSymbolButton;
class WidgetDataStore;

// The right sidebar's month calendar: a grid of the shown month, Monday
// first, with the days around it muted; paging a month back or forth, and
// "Today" to come back. A click on a day of the shown month selects it and
// opens a popover under the grid with that day's events. Days with events
// carry a dot in the first event's colour and list them in their tooltip.
//
// The month is held as its first day and paged with QDate::addMonths; today
// is the wall clock's local date, read again at each refresh and paint. Day
// keys are the model's own ("yyyy-MM-dd", Gregorian, ASCII digits) whatever
// the locale, while the title and the day numbers follow the locale.
// Where the day popover of `size` goes for a grid at `anchor` (both global):
// centred under the grid, and kept on `screen` (the screen's free area),
// going above the grid when there is no room below it.
QPoint eventPopoverPosition(const QRect& anchor, const QSize& size, const QRect& screen);

class CalendarWidget final : public SidebarWidgetCard {
    Q_OBJECT
public:
    static constexpr const char* kWeekdays[7] = {"MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"};
    static constexpr int kHeaderSpacing = 2;

    CalendarWidget(WidgetDataStore& widgetData, std::function<void()> onDismiss, QWidget* parent = nullptr);
    ~CalendarWidget() override;

    WidgetDataStore& widgetData() const { return m_widgetData; }
    // The first day of the shown month.
    QDate shownMonth() const { return m_shownMonth; }
    std::optional<int> selectedDay() const { return m_selectedDay; }
    bool isEventPopoverShown() const { return m_showEventPopover; }

    // The key of a day of the shown month; "" when there is no such day.
    QString dateKeyFor(int day) const;
    std::optional<QString> dateKeyForSelectedDay() const;
    std::vector<CalendarEvent> eventsForSelectedDay() const;

    // A month back (-1) or forth (+1): closes the popover, clears the selection.
    void moveMonth(int value);
    // Back to the month of today, without a selection.
    void showToday();
    // Selects a day of the shown month and opens its popover.
    void selectDay(int day);

    // The popover's content while it is open (null otherwise).
    EventPopoverContent* eventPopoverContent() const;
    // The new-event form's state, kept while the popover closes and opens.
    QString newEventTitle() const { return m_newEventTitle; }
    void setNewEventTitle(const QString& title) { m_newEventTitle = title; }
    EventColor selectedEventColor() const { return m_selectedEventColor; }
    void setSelectedEventColor(EventColor color) { m_selectedEventColor = color; }

    TileSymbolButton* previousButton() const { return m_previous; }
    TileSymbolButton* nextButton() const { return m_next; }
    QAbstractButton* todayButton() const { return m_today; }
    MonthTitleLabel* monthTitle() const { return m_monthTitle; }
    const std::vector<QLabel*>& weekdayLabels() const { return m_weekdayLabels; }
    QWidget* grid() const { return m_grid; }
    const std::vector<DayCellView*>& dayCells() const { return m_cells; }
    int gridRowCount() const { return int(m_cellIds.size() + 6) / 7; }
    const std::vector<QString>& cellIds() const { return m_cellIds; }
    // The cell of a day of the shown month.
    DayCellView* cellOfDay(int day) const;

protected:
    void clearViewState() override;
    void refreshColors() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildGrid(const std::vector<struct CalendarDayData>& cells);
    QDate cellDate(const struct CalendarDayData& cell) const;
    void fadeOutOldGrid();
    void openPopover();
    // Keeps the popover by the grid and on the screen at its present size.
    void placePopover();
    void passOnPress(const QMouseEvent& press);
    void closePopover();
    void popoverClosed();

    WidgetDataStore& m_widgetData;
    QLocale m_locale;
    QDate m_shownMonth;
    QDate m_lastToday;
    std::optional<int> m_selectedDay;
    bool m_showEventPopover = false;
    QString m_newEventTitle;
    EventColor m_selectedEventColor = EventColor::blue;

    TileSymbolButton* m_previous = nullptr;
    TileSymbolButton* m_next = nullptr;
    QAbstractButton* m_today = nullptr;
    MonthTitleLabel* m_monthTitle = nullptr;
    std::vector<QLabel*> m_weekdayLabels;
    QWidget* m_grid = nullptr;
    QVBoxLayout* m_gridRows = nullptr;
    std::vector<DayCellView*> m_cells;
    std::vector<QString> m_cellIds;
    QPointer<QWidget> m_popover;
    // Refreshes queued from a paint that found a new day.
    bool m_refreshQueued = false;
};

} // namespace vantile
