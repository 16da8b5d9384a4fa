/*
 * Checks the calendar card from the pure grid and popover-placement functions up to the live
 * widget with its popover. The widget tests set a wall time first, then make the calendar, drive
 * it by clicks, keys and steps of the manual clock, and read the result back from the widget.
 * Events reach the cells through the shared data store, whether added before the calendar is made
 * or after. Some clicks go straight to a widget and some through the window system, which matters
 * while a popover is open. Tests that change the time zone or the locale do so before making the
 * calendar.
 */
#include "widgets/CalendarWidget.h"

#include "common/PointerEvents.h"
#include "model/QtColor.h"
#include "platform/qt/PlainText.h"
#include "widgets/CalendarDayData.h"
#include "widgets/CalendarFixture.h"
#include "widgets/DayCellView.h"
#include "widgets/EventPopoverContent.h"
#include "widgets/EventRowView.h"
#include "widgets/TileSymbolButton.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

using namespace vantile;
using namespace vantile::test;
using namespace std::chrono_literals;

namespace {

// Keeps the cells' order, so one comparison covers a month's length, order and muted days
// together.
QStringList ids(const std::vector<CalendarDayData>& cells)
{
    QStringList result;
    for (const CalendarDayData& cell : cells)
        result << cell.id;
    return result;
}

// Both ends are included: run("0-0-", 30, 30, "-1") gives the single id "0-0-30-1".
QStringList run(const QString& prefix, int from, int to, const QString& suffix)
{
    QStringList result;
    for (int day = from; day <= to; ++day)
        result << prefix + QString::number(day) + suffix;
    return result;
}

TEST(CalendarDayDataTest, MonthsAreLaidOutMondayFirstWithTheirNeighboursMuted)
{
    struct Case {
        QDate month;
        int rows;
        // An id is year-month-day-flag. A muted day has zeros for year and month and ends in 1, so
        // 23 February in March's grid is "0-0-23-1", while 1 March is "2026-3-1-0".
        QStringList ids;
    };
    // The rows follow from the cells: March 2026 has 6 + 31 + 5 = 42 cells, six weeks of seven,
    // and December 1 + 31 + 3 = 35, five weeks.
    const Case cases[] = {
        // Starts on a Monday with 28 days: nothing muted.
        {QDate(2027, 2, 1), 4, run("2027-2-", 1, 28, "-0")},
        // Starts on a Sunday: six leading days, five trailing ones.
        {QDate(2026, 3, 1), 6, run("0-0-", 23, 28, "-1") + run("2026-3-", 1, 31, "-0") + run("0-0-", 1, 5, "-1")},
        // Starts on a Tuesday: one leading day.
        {QDate(2026, 12, 1), 5, run("0-0-", 30, 30, "-1") + run("2026-12-", 1, 31, "-0") + run("0-0-", 1, 3, "-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month.toString(Qt::ISODate).toStdString());
        // The 10th is passed rather than the 1st, so the function has to find the month's start
        // itself. The "today" of 2000 lies in none of these grids, which is why no cell may be
        // marked below.
        const std::vector<CalendarDayData> cells = calendarDayCells(c.month.addDays(9), QDate(2000, 1, 1));
        EXPECT_EQ(ids(cells), c.ids);
        EXPECT_EQ(int(calendarGridRows(cells).size()), c.rows);
        for (const CalendarDayData& cell : cells) {
            EXPECT_EQ(cell.isMuted, cell.id.endsWith(QStringLiteral("-1")));
            EXPECT_EQ(cell.isCurrentMonth, !cell.isMuted);
            // The day is the third part of the id: "0-0-23-1" splits into 0, 0, 23, 1.
            EXPECT_EQ(cell.number, cell.id.split(QLatin1Char('-'))[2].toInt());
            EXPECT_FALSE(cell.isToday);
        }
    }
    // Today is marked in the month's own cell only, never in a muted one.
    const std::vector<CalendarDayData> february = calendarDayCells(QDate(2026, 2, 1), QDate(2026, 3, 1));
    // February 2026 has six leading days and 28 of its own, so its 35th and last cell is 1 March.
    // That cell is today's date and still must not be marked.
    EXPECT_EQ(std::count_if(february.begin(), february.end(), [](const CalendarDayData& c) { return c.isToday; }), 0);
    const std::vector<CalendarDayData> march = calendarDayCells(QDate(2026, 3, 1), QDate(2026, 3, 1));
    EXPECT_EQ(std::count_if(march.begin(), march.end(), [](const CalendarDayData& c) { return c.isToday; }), 1);
    // Indexes 0 to 5 hold 23 to 28 February, so the 1st is at 6.
    EXPECT_TRUE(march[6].isToday);
}

class CalendarWidgetTest : public CalendarFixture {};

TEST_F(CalendarWidgetTest, TodayIsRingedUntilSelectedThenFilled)
{
    setWallTime("2026-03-15T12:00:00Z");
    CalendarWidget& calendar = makeCalendar();
    // Six leading days, 31 of March and five trailing ones.
    EXPECT_EQ(calendar.cellIds().size(), 42u);
    EXPECT_EQ(calendar.gridRowCount(), 6);
    // The expected title is built with the default locale, so the test does not depend on the
    // language of the machine.
    EXPECT_EQ(calendar.monthTitle()->text(), QLocale().toUpper(QLocale().toString(QDate(2026, 3, 1), "MMMM yyyy")));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(calendar.weekdayLabels()[std::size_t(i)]->text(), QString::fromLatin1(CalendarWidget::kWeekdays[i]));
    // The loop compares the labels with the widget's own table; this literal pins down that the
    // week starts on Monday.
    EXPECT_EQ(calendar.weekdayLabels().front()->text(), QStringLiteral("MON"));

    DayCellView* today = calendar.cellOfDay(15);
    ASSERT_TRUE(today);
    EXPECT_TRUE(today->isToday());
    EXPECT_TRUE(today->showsTodayRing());
    EXPECT_FALSE(today->showsSelectionFill());
    // Going over all the cells, muted ones included, shows that no second cell is marked as today.
    for (DayCellView* cell : calendar.dayCells()) {
        EXPECT_EQ(cell->isToday(), cell == today);
    }

    clickDay(today);
    // The clock is moved on by hand, so the scale below is read a second after the click and does
    // not depend on how fast the test runs.
    m_clock.advance(1s);
    EXPECT_EQ(calendar.selectedDay(), 15);
    EXPECT_TRUE(calendar.isEventPopoverShown());
    EXPECT_TRUE(today->isSelected());
    EXPECT_TRUE(today->showsSelectionFill());
    EXPECT_FALSE(today->showsTodayRing());
    EXPECT_EQ(today->numberColor(), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(today->numberScale(), 1.15);
}

TEST_F(CalendarWidgetTest, MutedDaysShowNoEventsTakeNoClicksAndDoNotGrow)
{
    // Today, the 1st of March, is a muted cell of February's grid.
    setWallTime("2026-03-01T12:00:00Z");
    // The muted day has an event of its own, so a missing dot and tooltip below come from the
    // muting and not from an empty day.
    m_data.addCalendarEvent("2026-03-01", "Rent", EventColor::red);
    m_data.addCalendarEvent("2026-02-02", "Dentist", EventColor::green);
    CalendarWidget& calendar = makeCalendar();
    calendar.previousButton()->click();
    ASSERT_EQ(calendar.shownMonth(), QDate(2026, 2, 1));
    // February's grid ends with its one trailing day, so the last cell is 1 March; the two checks
    // that follow confirm it before the rest relies on it.
    DayCellView* muted = calendar.dayCells().back();
    ASSERT_TRUE(muted->isMuted());
    ASSERT_EQ(muted->number(), 1);
    EXPECT_FALSE(muted->isToday());
    EXPECT_FALSE(muted->showsTodayRing());
    EXPECT_FALSE(muted->dotColor());
    EXPECT_TRUE(muted->toolTip().isEmpty());
    sendEnter(muted);
    m_clock.advance(1s);
    EXPECT_DOUBLE_EQ(muted->hoverScale(), 1.0);
    // A muted day keeps the hand cursor although a click on it selects nothing.
    EXPECT_EQ(muted->cursor().shape(), Qt::PointingHandCursor);
    clickDay(muted);
    EXPECT_FALSE(calendar.selectedDay());
    EXPECT_FALSE(calendar.isEventPopoverShown());

    // A day of the month grows under the pointer and has its dot.
    DayCellView* second = calendar.cellOfDay(2);
    // The same enter and the same second as for the muted cell, so the different scale is down to
    // the kind of cell alone.
    sendEnter(second);
    m_clock.advance(1s);
    EXPECT_DOUBLE_EQ(second->hoverScale(), 1.1);
    EXPECT_EQ(second->dotColor(), toQColor(displayColor(EventColor::green)));
}

TEST_F(CalendarWidgetTest, ADaysDotIsItsFirstEventsColourAndItsTooltipListsThemAll)
{
    setWallTime("2026-03-15T12:00:00Z");
    CalendarWidget& calendar = makeCalendar();
    // Added after the calendar is shown: the dot and the tooltip have to follow the store without
    // the month being paged or the widget made anew.
    m_data.addCalendarEvent("2026-03-10", "Review <b>PR</b>", EventColor::red);
    m_data.addCalendarEvent("2026-03-10", "Standup", EventColor::blue);
    DayCellView* cell = calendar.cellOfDay(10);
    EXPECT_EQ(cell->dotColor(), toQColor(displayColor(EventColor::red)));
    // One line for an event, in the order they were added, with the colour's emoji in front. The
    // title's tags stay in the text as typed.
    const QString expected = QString::fromUtf8("\U0001F534 Review <b>PR</b>\n\U0001F535 Standup");
    EXPECT_EQ(cell->tooltipText(), expected);
    // Qt shows a tooltip that looks like markup as rich text, and this title holds a <b>, so the
    // widget's tooltip is compared with the plainToolTip form.
    EXPECT_EQ(cell->toolTip(), plainToolTip(expected));
    EXPECT_FALSE(calendar.cellOfDay(11)->dotColor());
    EXPECT_TRUE(calendar.cellOfDay(11)->toolTip().isEmpty());

    // A screen reader names every day by its date and its count, the days of
    // the months around included.
    const auto spoken = [](DayCellView* day) {
        // Without an accessible interface the name comes back empty, so the comparison fails with
        // a message instead of the test crashing.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(day);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    const QString longDate = QLocale().toString(QDate(2026, 3, 10), QLocale::LongFormat);
    EXPECT_EQ(spoken(cell), longDate + QStringLiteral(", 2 events"));
    EXPECT_EQ(spoken(calendar.cellOfDay(11)),
              QLocale().toString(QDate(2026, 3, 11), QLocale::LongFormat) + QStringLiteral(", 0 events"));
    // Exactly one event takes the singular; the checks above cover none and two, which both take
    // the plural.
    m_data.addCalendarEvent("2026-03-11", "Lunch", EventColor::green);
    EXPECT_EQ(spoken(calendar.cellOfDay(11)),
              QLocale().toString(QDate(2026, 3, 11), QLocale::LongFormat) + QStringLiteral(", 1 event"));
    // The first cell is 23 February and the last 5 April. Their ids carry no month, but the spoken
    // name must still give the right one.
    EXPECT_EQ(spoken(calendar.dayCells().front()),
              QLocale().toString(QDate(2026, 2, 23), QLocale::LongFormat) + QStringLiteral(", 0 events"));
    EXPECT_EQ(spoken(calendar.dayCells().back()),
              QLocale().toString(QDate(2026, 4, 5), QLocale::LongFormat) + QStringLiteral(", 0 events"));
    // After paging, the 10th is 10 April: neither March's date nor its two events may linger in
    // the cell's name.
    calendar.nextButton()->click();
    EXPECT_EQ(spoken(calendar.cellOfDay(10)),
              QLocale().toString(QDate(2026, 4, 10), QLocale::LongFormat) + QStringLiteral(", 0 events"));

    QStringList marks;
    for (const EventColor color : kAllEventColors)
        marks << eventColorEmoji(color);
    // Fixes both the emoji of each colour and the order of kAllEventColors, since the marks are
    // joined in that order.
    EXPECT_EQ(marks.join(QString()),
              QString::fromUtf8("\U0001F534\U0001F7E0\U0001F7E1\U0001F7E2\U0001F535\U0001F7E3\U0001FA77"));
}

TEST_F(CalendarWidgetTest, PagingClosesThePopoverAndTodayComesBackWithoutASelection)
{
    setWallTime("2026-03-15T12:00:00Z");
    CalendarWidget& calendar = makeCalendar();
    // isVisibleTo asks whether the button would show along with the calendar, so the answer does
    // not depend on the window being on screen yet.
    EXPECT_FALSE(calendar.todayButton()->isVisibleTo(&calendar));
    clickDay(calendar.cellOfDay(20));
    // Makes sure there is a popover to close; otherwise the null content after paging would prove
    // nothing.
    ASSERT_TRUE(calendar.eventPopoverContent());

    QTest::mouseClick(calendar.nextButton(), Qt::LeftButton);
    EXPECT_EQ(calendar.shownMonth(), QDate(2026, 4, 1));
    EXPECT_FALSE(calendar.selectedDay());
    EXPECT_FALSE(calendar.isEventPopoverShown());
    EXPECT_FALSE(calendar.eventPopoverContent());
    EXPECT_TRUE(calendar.todayButton()->isVisibleTo(&calendar));
    EXPECT_EQ(calendar.nextButton()->toolTip(), plainToolTip(QStringLiteral("Next month")));
    EXPECT_EQ(calendar.previousButton()->toolTip(), plainToolTip(QStringLiteral("Previous month")));

    // From April, two clicks lead through March to February, so Today is tried from a month before
    // the current one as well as being offered after it.
    QTest::mouseClick(calendar.previousButton(), Qt::LeftButton);
    QTest::mouseClick(calendar.previousButton(), Qt::LeftButton);
    EXPECT_EQ(calendar.shownMonth(), QDate(2026, 2, 1));
    clickDay(calendar.cellOfDay(3));
    EXPECT_EQ(calendar.selectedDay(), 3);
    // The 3rd of February is selected at this point. Going back to March must drop that selection
    // rather than carry the 3rd over or pick the 15th.
    QTest::mouseClick(calendar.todayButton(), Qt::LeftButton);
    EXPECT_EQ(calendar.shownMonth(), QDate(2026, 3, 1));
    EXPECT_FALSE(calendar.selectedDay());
    EXPECT_FALSE(calendar.todayButton()->isVisibleTo(&calendar));
}

TEST_F(CalendarWidgetTest, WithThePopoverOpenOneClickPagesOrPicksAnotherDay)
{
    setWallTime("2026-03-15T12:00:00Z");
    CalendarWidget& calendar = makeCalendar();
    // The clicks below are sent to the window and not to a widget, so the window must be on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    struct Case {
        const char* name;
        // A function and not a pointer, so the widget is looked up when its case runs, in the
        // month shown by then.
        std::function<QWidget*()> target;
        QDate month;
        std::optional<int> selected;
        bool popover;
    };
    // The cases build on one another: the first leaves April showing, the second pages from there
    // back to March, and the third needs March. Another order would need other expected months.
    const Case cases[] = {
        {"next month", [&] { return calendar.nextButton(); }, QDate(2026, 4, 1), std::nullopt, false},
        {"previous month", [&] { return calendar.previousButton(); }, QDate(2026, 3, 1), std::nullopt, false},
        {"another day", [&] { return calendar.cellOfDay(21); }, QDate(2026, 3, 1), 21, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickDay(calendar.cellOfDay(20));
        QApplication::processEvents();
        ASSERT_TRUE(calendar.isEventPopoverShown());
        // The popover must be the active popup, or the click would not have to pass it and the
        // case would test nothing.
        ASSERT_EQ(QApplication::activePopupWidget(), calendar.eventPopoverContent()->window());
        QWidget* target = c.target();
        // A day is clicked in the middle of its circle, which is measured from the top of the
        // cell; the buttons are clicked in their own middle.
        clickThroughWindow(target, target == calendar.cellOfDay(21)
                                       ? std::optional(QPoint(target->width() / 2, DayCellView::kCircle / 2))
                                       : std::nullopt);
        EXPECT_EQ(calendar.shownMonth(), c.month);
        EXPECT_EQ(calendar.selectedDay(), c.selected);
        EXPECT_EQ(calendar.isEventPopoverShown(), c.popover);
        // Picking another day leaves a popover open, so it is closed here to let a case start
        // without one.
        if (calendar.eventPopoverContent())
            calendar.eventPopoverContent()->window()->close();
        QApplication::processEvents();
    }
}

TEST_F(CalendarWidgetTest, APopoverLowOnTheScreenStaysOnItAsEventsComeAndGo)
{
    setWallTime("2026-03-15T12:00:00Z");
    CalendarWidget& calendar = makeCalendar();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    const QRect available = calendar.screen()->availableGeometry();
    // Room under the grid for the empty popover and a little more, as for a
    // day low in the month of a maximised window.
    clickDay(calendar.cellOfDay(31));
    QApplication::processEvents();
    // The calendar's place below depends on this height, so a popover is opened once to measure it
    // and closed before the calendar moves.
    const int emptyHeight = calendar.eventPopoverContent()->window()->frameGeometry().height();
    calendar.eventPopoverContent()->window()->close();
    const int gridBottom = calendar.grid()->mapTo(&calendar, QPoint(0, calendar.grid()->height())).y();
    // QRect::bottom() is the last pixel inside, hence the + 1. On a screen 900 high, with the grid
    // ending at 300 and a popover of 180, the calendar goes to 408: the grid then ends at 708,
    // which leaves 192, the popover and 12 to spare.
    calendar.move(available.left() + 40, available.bottom() + 1 - gridBottom - emptyHeight - 12);
    QApplication::processEvents();

    clickDay(calendar.cellOfDay(31));
    QApplication::processEvents();
    EventPopoverContent* content = calendar.eventPopoverContent();
    ASSERT_TRUE(content);
    QWidget* popover = content->window();
    // Run after each change of the list. The size must equal the size hint too, so a popover that
    // stays on the screen by not growing would fail.
    const auto onScreen = [&](const char* when) {
        EXPECT_TRUE(available.contains(popover->frameGeometry()))
            << when << ": popover at " << popover->y() << ".." << popover->frameGeometry().bottom()
            << ", screen to " << available.bottom();
        EXPECT_EQ(popover->size(), popover->sizeHint()) << when;
    };
    onScreen("opened");
    EXPECT_GT(popover->y(), calendar.grid()->mapToGlobal(QPoint(0, 0)).y()) << "opens under the grid";
    for (const char* title : {"Standup", "Design review with the whole team", "Retro"}) {
        // The keys go to whatever has the focus, so this also needs the field to keep it after an
        // event is added.
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(title));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        onScreen(title);
    }
    ASSERT_EQ(content->rows().size(), 3u);
    const int full = popover->height();
    EventRowView* first = content->rows().front();
    // The delete button is offered to a row under the pointer, so the pointer has to move there
    // before the click.
    movePointer(first);
    ASSERT_TRUE(first->deleteButton()->isVisibleTo(first));
    clickThroughWindow(first->deleteButton());
    QApplication::processEvents();
    EXPECT_EQ(content->rows().size(), 2u);
    EXPECT_LT(popover->height(), full);
    onScreen("one deleted");
}

TEST_F(CalendarWidgetTest, ClockChangesNeitherShiftTheGridNorTheDayKeys)
{
    struct Case {
        const char* zone;
        const char* before; // late on the day before, local time
        QDate day; // the day of the clock change
        QDate previous, next;
        // Also the index of the 1st in the grid. Both months start on a Thursday, so Monday to
        // Wednesday are muted.
        int leading; // muted days before the 1st
    };
    // Both times are 23:30 local: 02:30 UTC is three hours ahead of São Paulo, and 21:30 UTC two
    // hours behind Berlin's summer time.
    const Case cases[] = {
        // Midnight of the 4th did not exist: the clocks went from 00:00 to 01:00.
        {"America/Sao_Paulo", "2018-11-04T02:30:00Z", QDate(2018, 11, 4), QDate(2018, 10, 1), QDate(2018, 12, 1), 3},
        // The clocks went back from 03:00 to 02:00.
        {"Europe/Berlin", "2026-10-24T21:30:00Z", QDate(2026, 10, 25), QDate(2026, 9, 1), QDate(2026, 11, 1), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // Set before the calendar is made, so that its first reading of the local date is already
        // in this zone.
        ScopedTimeZone zone(c.zone);
        setWallTime(c.before);
        CalendarWidget& calendar = makeCalendar();
        ASSERT_EQ(calendarLocalDateNow(), c.day.addDays(-1));
        EXPECT_TRUE(calendar.cellOfDay(c.day.day() - 1)->isToday());

        // An hour on, it is the day of the change; the next paint sees it.
        m_clock.advance(1h);
        ASSERT_EQ(calendarLocalDateNow(), c.day);
        // Grabbing the widget forces a paint, which is where it notices the new date; the events
        // are then processed before the cells are read.
        calendar.grab();
        QApplication::processEvents();
        EXPECT_TRUE(calendar.cellOfDay(c.day.day())->isToday());
        EXPECT_FALSE(calendar.cellOfDay(c.day.day() - 1)->isToday());
        const QDate first(c.day.year(), c.day.month(), 1);
        EXPECT_EQ(calendar.shownMonth(), first);
        const std::vector<CalendarDayData> cells = calendarDayCells(first, c.day);
        const QStringList expected = ids(cells);
        EXPECT_EQ(calendar.cellIds(), std::vector<QString>(expected.begin(), expected.end()));
        // With three leading days, cells[3] is the 1st, for example "2018-11-1-0".
        EXPECT_EQ(cells[std::size_t(c.leading)].id, QStringLiteral("%1-%2-1-0").arg(first.year()).arg(first.month()));

        // Hours on through the change, the day stays the day.
        m_clock.advance(3h);
        EXPECT_EQ(calendarLocalDateNow(), c.day);

        // The key the grid makes is the one the model makes.
        const std::string key = calendarDateKey(calendarLocalDateNow());
        // The grid and the model must agree on the key, or an event stored under one would not
        // show in the cell that asks for the other.
        EXPECT_EQ(calendar.dateKeyFor(c.day.day()).toStdString(), key);
        m_data.addCalendarEvent(key, "Change", EventColor::pink);
        EXPECT_TRUE(calendar.cellOfDay(c.day.day())->dotColor());

        // December, back through November to October, and on to November: the month of the change
        // is entered from both sides and must not be skipped or repeated.
        calendar.nextButton()->click();
        EXPECT_EQ(calendar.shownMonth(), c.next);
        calendar.previousButton()->click();
        calendar.previousButton()->click();
        EXPECT_EQ(calendar.shownMonth(), c.previous);
        calendar.nextButton()->click();
        EXPECT_EQ(calendar.shownMonth(), first);
        // Destroys the calendar before the zone object goes out of scope, so it does not live on
        // into another zone.
        m_calendar.reset();
    }
}

TEST_F(CalendarWidgetTest, TheLocaleNamesTheMonthAndWritesTheDigitsButNeverTheKeys)
{
    setWallTime("2026-03-15T12:00:00Z");
    for (const char* name : {"ar_EG", "th_TH", "de_DE"}) {
        SCOPED_TRACE(name);
        const QLocale locale(QString::fromLatin1(name));
        // Must come before the calendar is made. The fixture's destructor puts the former default
        // back.
        QLocale::setDefault(locale);
        CalendarWidget& calendar = makeCalendar();
        // The key keeps plain digits and the zero padding whatever the locale, while the cell's
        // number below is written in the locale's digits.
        EXPECT_EQ(calendar.dateKeyFor(5), QStringLiteral("2026-03-05"));
        EXPECT_EQ(calendar.monthTitle()->text(), locale.toUpper(locale.toString(QDate(2026, 3, 1), "MMMM yyyy")));
        EXPECT_EQ(calendar.cellOfDay(5)->numberText(), locale.toString(5));
        clickDay(calendar.cellOfDay(5));
        EXPECT_EQ(calendar.dateKeyForSelectedDay(), QStringLiteral("2026-03-05"));
        m_calendar.reset();
    }
    // A literal, since the loop builds its expected title with the same locale calls as it tests;
    // this shows the umlaut is upper-cased too.
    EXPECT_EQ(QLocale(QStringLiteral("de_DE"))
                  .toUpper(QLocale(QStringLiteral("de_DE")).toString(QDate(2026, 3, 1), "MMMM yyyy")),
              QString::fromUtf8("MÄRZ 2026"));
    // Makes sure this locale really writes other digits; if it wrote "5", the checks in the loop
    // could not tell keys from numbers.
    EXPECT_NE(QLocale(QStringLiteral("ar_EG")).toString(5), QStringLiteral("5"));
}

TEST(EventPopoverPositionTest, CentredUnderTheGridAndKeptOnTheScreen)
{
    struct Case {
        const char* name;
        QRect grid;
        QSize popover;
        QRect screen;
        // Centred means 600 + 154 / 2 - 220 / 2 = 567, and below means 100 + 200 and a gap of 4,
        // so 304.
        QPoint expected;
    };
    const QRect screen(0, 0, 1400, 900);
    const QSize popover(220, 180);
    // At the edges x is held between 0 and 1400 - 220 = 1180. With the grid at 600 there is no
    // room below, as 804 + 180 passes 900, so the popover goes above at 600 - 4 - 180 = 416. One
    // 800 high fits on neither side and ends at the bottom, at 900 - 800 = 100.
    const Case cases[] = {
        {"room all round", {600, 100, 154, 200}, popover, screen, {567, 304}},
        {"at the right edge", {1230, 100, 154, 200}, popover, screen, {1180, 304}},
        {"at the left edge", {0, 100, 154, 200}, popover, screen, {0, 304}},
        {"no room below: above", {600, 600, 154, 200}, popover, screen, {567, 416}},
        {"no room either way: the screen's bottom", {600, 150, 154, 200}, {220, 800}, screen, {567, 100}},
        {"a second screen", {2630, 700, 154, 150}, popover, {1400, 0, 1400, 900}, {2580, 516}},
        {"no screen known", {1230, 800, 154, 200}, popover, {}, {1197, 1004}},
    };
    // An empty screen rectangle means no limits: the last case keeps the plain centred x of 1197
    // and stays below at 1004, though both would be moved on the screen above.
    for (const Case& c : cases)
        EXPECT_EQ(eventPopoverPosition(c.grid, c.popover, c.screen), c.expected) << c.name;
}

TEST_F(CalendarWidgetTest, APopoverOpenedInTheScreensCornerStaysOnItWithTheKeys)
{
    setWallTime("2026-03-15T12:00:00Z");
    CalendarWidget& calendar = makeCalendar();
    const QRect available = calendar.screen()->availableGeometry();
    // Puts the calendar's right and bottom edges on the screen's. right() is the last pixel
    // inside, so on a screen 1400 wide a card of 260 goes to 1399 + 1 - 260 = 1140.
    calendar.move(available.right() + 1 - calendar.width(), available.bottom() + 1 - calendar.height());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
    clickDay(calendar.cellOfDay(31));
    QApplication::processEvents();
    EventPopoverContent* content = calendar.eventPopoverContent();
    ASSERT_TRUE(content);
    QWidget* popover = content->window();
    EXPECT_TRUE(available.contains(popover->frameGeometry())) << "popover at " << popover->x() << "," << popover->y();
    // Being moved to fit must not cost the popover the keyboard: the new-event field has the
    // focus, and what is typed there reaches the calendar's own copy of the title.
    EXPECT_EQ(QApplication::focusWidget(), content->newEventField());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Retro"));
    EXPECT_EQ(calendar.newEventTitle(), QStringLiteral("Retro"));
}

} // namespace
