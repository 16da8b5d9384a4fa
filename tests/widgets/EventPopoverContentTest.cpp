/*
 * Checks the popover that lists, adds, edits and deletes a day's events, opened from a real
 * calendar by a click on the 10th. The tests act on the fields, dots and buttons, then compare
 * three places that must agree: the rows shown, the events in the data store and, at times, the
 * day's dot in the grid. Events added straight to the store while the popover is open must show up
 * in it as well. Row buttons appear only after the pointer has entered the row, so those tests
 * send an enter or a move before they click.
 */
#include "widgets/EventPopoverContent.h"

#include "common/PointerEvents.h"
#include "model/QtColor.h"
#include "model/StoredValueCaps.h"
#include "widgets/CalendarFixture.h"
#include "widgets/ClampedLabel.h"
#include "widgets/EventRowView.h"
#include "widgets/TileSymbolButton.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace vantile;
using namespace vantile::test;
using namespace std::chrono_literals;

namespace {

// Must stay the key of the day open() clicks: the 10th, in the month set by the constructor's wall
// time.
constexpr const char* kDay = "2026-03-10";

class EventPopoverContentTest : public CalendarFixture {
protected:
    // Runs before a calendar is made, since the month it opens on comes from the clock.
    EventPopoverContentTest() { setWallTime("2026-03-15T12:00:00Z"); }

    // Opens the popover of the 10th and lets the field take the focus.
    EventPopoverContent& open()
    {
        // An existing calendar is kept, so a test may make its own first or call this again
        // without losing the widget's state.
        if (!m_calendar)
            makeCalendar();
        clickDay(m_calendar->cellOfDay(10));
        QApplication::processEvents();
        EventPopoverContent* content = m_calendar->eventPopoverContent();
        EXPECT_TRUE(content);
        return *content;
    }

    // Looks the day up afresh at each call, so a test should call it again after a change rather
    // than hold on to the result. A day without events has no entry in the store and gives an
    // empty list.
    const std::vector<CalendarEvent>& day() const
    {
        // Static, because the function returns a reference that has to outlive the call.
        static const std::vector<CalendarEvent> none;
        const auto found = m_data.calendarEvents().find(kDay);
        return found == m_data.calendarEvents().end() ? none : found->second;
    }

    static void clickSwatch(EventPopoverContent& content, EventColor color)
    {
        // The colour's enum value is used as the index, so the swatches must stand in the order of
        // the enum.
        EventColorSwatch* swatch = content.swatches()[std::size_t(color)];
        QTest::mouseClick(swatch, Qt::LeftButton, {}, swatch->rect().center());
    }

    static void clickDot(EventRowView* row)
    {
        QTest::mouseClick(row->dot(), Qt::LeftButton, {}, row->dot()->rect().center());
    }

    // Red is also the answer when no swatch is chosen, so a check says something only with another
    // colour; the tests here use purple, blue and green.
    static EventColor chosen(EventPopoverContent& content)
    {
        for (EventColorSwatch* swatch : content.swatches())
            if (swatch->isChosen())
                return swatch->color();
        return EventColor::red;
    }
};

TEST_F(EventPopoverContentTest, TheHeaderCountsTheDaysEvents)
{
    EventPopoverContent& content = open();
    EXPECT_EQ(content.dayLabel()->text(), QString::fromLatin1(kDay));
    EXPECT_EQ(content.countLabel()->text(), QStringLiteral("0 events"));
    EXPECT_TRUE(content.emptyLabel()->isVisibleTo(&content));
    EXPECT_EQ(content.emptyLabel()->text(), QStringLiteral("No events"));
    EXPECT_EQ(content.newEventField()->placeholderText(), QString::fromUtf8("New event\u2026"));
    EXPECT_TRUE(content.newEventField()->hasFocus());

    // Goes to the store and not through the form, so the count, the empty label and the rows must
    // follow the model while the popover is open.
    m_data.addCalendarEvent(kDay, "One", EventColor::red);
    EXPECT_EQ(content.countLabel()->text(), QStringLiteral("1 event"));
    EXPECT_FALSE(content.emptyLabel()->isVisibleTo(&content));
    m_data.addCalendarEvent(kDay, "Two", EventColor::green);
    m_data.addCalendarEvent(kDay, "Three", EventColor::blue);
    EXPECT_EQ(content.countLabel()->text(), QStringLiteral("3 events"));
    ASSERT_EQ(content.rows().size(), 3u);
    EXPECT_EQ(content.rows()[2]->titleLabel()->text(), QStringLiteral("Three"));
}

TEST_F(EventPopoverContentTest, AddingTrimsTheTitleAndResetsTheForm)
{
    struct Case {
        const char* typed;
        bool byButton;
        std::size_t added;
    };
    // The counts are totals for the day and build up over the cases: the blank title comes last
    // and leaves them at 2.
    const Case cases[] = {{"  Standup  ", false, 1}, {"Lunch", true, 2}, {"   ", false, 2}};
    EventPopoverContent& content = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QTest::keyClicks(content.newEventField(), QString::fromLatin1(c.typed));
        // Picked anew for each case, since the form goes back to blue. In the blank case the last
        // stored event is still the purple "Lunch".
        clickSwatch(content, EventColor::purple);
        EXPECT_EQ(chosen(content), EventColor::purple);
        const bool blank = QString::fromLatin1(c.typed).trimmed().isEmpty();
        EXPECT_EQ(content.addButton()->isEnabled(), !blank);
        if (c.byButton)
            QTest::mouseClick(content.addButton(), Qt::LeftButton);
        else
            QTest::keyClick(content.newEventField(), Qt::Key_Return);
        ASSERT_EQ(day().size(), c.added);
        EXPECT_EQ(day().back().color, EventColor::purple);
        // Return on a blank title adds nothing but still clears the text and the colour, so these
        // checks hold for all three cases.
        EXPECT_TRUE(content.newEventField()->text().isEmpty());
        EXPECT_EQ(chosen(content), EventColor::blue);
        EXPECT_FALSE(content.addButton()->isEnabled());
        // The popover keeps its width as rows come.
        EXPECT_EQ(content.window()->width(), EventPopoverContent::kWidth);
        EXPECT_EQ(content.width(), EventPopoverContent::kWidth);
    }
    EXPECT_EQ(day()[0].title, "Standup");
    EXPECT_EQ(day()[1].title, "Lunch");
}

TEST_F(EventPopoverContentTest, TheFormKeepsItsTextAndColourWhileClosed)
{
    EventPopoverContent& content = open();
    QTest::keyClicks(content.newEventField(), QStringLiteral("Half-typed"));
    clickSwatch(content, EventColor::green);
    // Escape in the new-event field closes the popover.
    QTest::keyClick(content.newEventField(), Qt::Key_Escape);
    QApplication::processEvents();
    // Closing the popover does not clear the selection: the 10th stays selected.
    EXPECT_FALSE(m_calendar->isEventPopoverShown());
    EXPECT_EQ(m_calendar->selectedDay(), 10);
    clickDay(m_calendar->cellOfDay(11));
    // Asked for again, as the earlier reference belongs to the popover that was closed. The
    // half-typed text belongs to the form and not to a day, so it turns up under the 11th.
    EventPopoverContent* again = m_calendar->eventPopoverContent();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->newEventField()->text(), QStringLiteral("Half-typed"));
    EXPECT_EQ(chosen(*again), EventColor::green);
}

TEST_F(EventPopoverContentTest, EditingCyclesTheColourAndEscapeRestoresTheEvent)
{
    m_data.addCalendarEvent(kDay, "Review", EventColor::red);
    EventPopoverContent& content = open();
    EventRowView* row = content.rows().at(0);
    // Outside editing, a click on the dot must neither change the colour nor start an edit.
    clickDot(row);
    EXPECT_EQ(row->editColor(), EventColor::red);
    EXPECT_FALSE(row->isEditing());

    QTest::mouseClick(row->titleLabel(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(row->isEditing());
    EXPECT_TRUE(row->titleField()->hasFocus());
    std::vector<EventColor> seen;
    // Seven clicks, one for each colour, starting after red and ending on it, which shows that the
    // cycle wraps round.
    for (int i = 0; i < 7; ++i) {
        clickDot(row);
        seen.push_back(row->editColor());
    }
    const std::vector<EventColor> expected{EventColor::orange, EventColor::yellow, EventColor::green, EventColor::blue,
                                           EventColor::purple, EventColor::pink,   EventColor::red};
    EXPECT_EQ(seen, expected);
    // The seven clicks ended on red, the event's own colour. One more makes it orange, so that
    // Escape has a colour to undo as well as a title.
    clickDot(row);
    row->titleField()->selectAll();
    QTest::keyClicks(row->titleField(), QStringLiteral("Renamed"));
    // An edit in progress outlives a change of the model.
    m_data.addCalendarEvent(kDay, "Other", EventColor::green);
    // The very same row object must still be there; a list rebuilt on the change would lose the
    // edit in progress.
    ASSERT_EQ(content.rows().at(0), row);
    EXPECT_TRUE(row->isEditing());
    EXPECT_EQ(row->editText(), QStringLiteral("Renamed"));

    QTest::keyClick(row->titleField(), Qt::Key_Escape);
    QApplication::processEvents();
    // In a row's field Escape ends the edit and leaves the popover open, unlike Escape in the
    // new-event field.
    EXPECT_TRUE(m_calendar->isEventPopoverShown());
    EXPECT_FALSE(row->isEditing());
    EXPECT_EQ(row->editColor(), EventColor::red);
    EXPECT_EQ(row->editText(), QStringLiteral("Review"));
    EXPECT_EQ(day()[0].title, "Review");
    EXPECT_EQ(day()[0].color, EventColor::red);
}

TEST_F(EventPopoverContentTest, ReturnSavesANonBlankTitleOnly)
{
    m_data.addCalendarEvent(kDay, "Review", EventColor::red);
    EventPopoverContent& content = open();
    EventRowView* row = content.rows().at(0);
    sendEnter(row);
    ASSERT_TRUE(row->editButton()->isVisibleTo(row));
    EXPECT_EQ(row->editButton()->accessibleName(), QStringLiteral("Edit event"));
    QTest::mouseClick(row->editButton(), Qt::LeftButton);
    row->titleField()->selectAll();
    QTest::keyClicks(row->titleField(), QStringLiteral("  \t "));
    QTest::keyClick(row->titleField(), Qt::Key_Return);
    // Return on a blank title still ends the edit, but the stored title is kept.
    EXPECT_FALSE(row->isEditing());
    EXPECT_EQ(day()[0].title, "Review");

    row->startEditing();
    row->titleField()->selectAll();
    QTest::keyClicks(row->titleField(), QStringLiteral(" Code review "));
    // One step on from red, so the save below has to store orange together with the trimmed title.
    clickDot(row);
    QTest::mouseClick(row->saveButton(), Qt::LeftButton);
    ASSERT_EQ(day().size(), 1u);
    EXPECT_EQ(day()[0].title, "Code review");
    EXPECT_EQ(day()[0].color, EventColor::orange);
    EXPECT_EQ(content.rows().at(0)->titleLabel()->text(), QStringLiteral("Code review"));
    // The day's dot takes the colour of its first event, so the saved colour must reach the grid
    // too.
    EXPECT_EQ(m_calendar->cellOfDay(10)->dotColor(), toQColor(displayColor(EventColor::orange)));
}

TEST_F(EventPopoverContentTest, DeletingTheLastEventEmptiesTheDay)
{
    m_data.addCalendarEvent(kDay, "Only", EventColor::yellow);
    EventPopoverContent& content = open();
    EventRowView* row = content.rows().at(0);
    EXPECT_FALSE(row->deleteButton()->isVisibleTo(row));
    sendEnter(row);
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    // The day's entry itself must go; an empty list left under the key would fail here.
    EXPECT_FALSE(m_data.calendarEvents().contains(kDay));
    EXPECT_TRUE(content.emptyLabel()->isVisibleTo(&content));
    EXPECT_EQ(content.countLabel()->text(), QStringLiteral("0 events"));
    EXPECT_FALSE(m_calendar->cellOfDay(10)->dotColor());
}

TEST_F(EventPopoverContentTest, ADeleteClosesTheListUpAndArmsNoRowUnderTheRestingPointer)
{
    for (const char* title : {"One", "Two", "Three"})
        m_data.addCalendarEvent(kDay, title, EventColor::blue);
    EventPopoverContent& content = open();
    QWidget* popover = content.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    const int threeRows = popover->height();
    EventRowView* one = content.rows().at(0);
    movePointer(one);
    ASSERT_TRUE(one->deleteButton()->isVisibleTo(one));
    // The pointer on One's delete button; the click deletes One.
    TileSymbolButton* trash = one->deleteButton();
    // Worked out in the popover's coordinates while the row still exists: the click deletes the
    // row and its button, but the point is needed afterwards.
    const QPoint rest = trash->mapTo(popover, trash->rect().center());
    movePointer(popover, rest);
    clickThroughWindow(popover, rest);
    ASSERT_EQ(day().size(), 2u);
    ASSERT_EQ(content.rows().size(), 2u);

    // The rows close up: each as tall as it asks, the popover shorter by a row.
    for (EventRowView* row : content.rows()) {
        SCOPED_TRACE(row->event().title);
        // A row stretched to fill the space of the deleted one would be taller than it asks for
        // its width.
        EXPECT_EQ(row->height(), row->heightForWidth(row->width()));
        QLabel* title = row->titleLabel();
        EXPECT_EQ(title->height(), title->heightForWidth(title->width())) << "the title sits beside its dot";
    }
    EXPECT_LT(popover->height(), threeRows);
    EXPECT_EQ(popover->size(), popover->sizeHint());

    // Two now lies under the pointer, which trembles without leaving it:
    // Two offers no delete button, and the next click deletes nothing.
    EventRowView* two = content.rows().at(0);
    ASSERT_EQ(two->event().title, "Two");
    // One pixel of movement must not count as a deliberate move, so the row that slid under the
    // pointer stays unarmed.
    movePointer(popover, rest + QPoint(1, 0));
    // Confirms that Two really lies at the resting point, so that the hidden button is not just a
    // matter of the pointer being elsewhere.
    ASSERT_TRUE(two->rect().contains(two->mapFrom(popover, rest)));
    EXPECT_FALSE(two->deleteButton()->isVisibleTo(two));
    clickThroughWindow(popover, rest + QPoint(1, 0));
    EXPECT_EQ(day().size(), 2u);
    // A deliberate move, or coming back into the row, offers it again.
    movePointer(two->titleLabel());
    EXPECT_TRUE(two->deleteButton()->isVisibleTo(two));
}

TEST_F(EventPopoverContentTest, ALongTitleWrapsToTwoLinesAsTyped)
{
    m_data.addCalendarEvent(kDay, "<b>Quarterly</b> planning with the whole team and every stakeholder of the project",
                            EventColor::blue);
    EventPopoverContent& content = open();
    QApplication::processEvents();
    QLabel* title = content.rows().at(0)->titleLabel();
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("<b>")));
    // Taller than one line and at most two: the title has to wrap, and has to stop there.
    const int line = title->fontMetrics().lineSpacing();
    EXPECT_GT(title->height(), line);
    EXPECT_LE(title->height(), 2 * line);
    // The hover buttons come into room kept for them: the title neither
    // wraps again nor loses its first line.
    const QRect before = title->geometry();
    sendEnter(content.rows().at(0));
    QApplication::processEvents();
    EXPECT_TRUE(content.rows().at(0)->deleteButton()->isVisibleTo(content.rows().at(0)));
    EXPECT_EQ(title->geometry(), before);

    // What does not fit in two lines ends in "…"; a screen reader hears it all.
    auto* clamped = qobject_cast<ClampedLabel*>(title);
    ASSERT_TRUE(clamped);
    const QStringList shown = clamped->shownLines();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].endsWith(QChar(0x2026))) << shown[1].toStdString();
    // The first line is the start of the full text, and the tags count as ordinary characters in
    // it.
    EXPECT_TRUE(title->text().startsWith(shown[0]));
    for (const QString& shownLine : shown)
        EXPECT_LE(title->fontMetrics().horizontalAdvance(shownLine), title->contentsRect().width());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(title);
    ASSERT_TRUE(accessible);
    // The spoken name is the whole title and not the shortened lines on show.
    EXPECT_EQ(accessible->text(QAccessible::Name), title->text());
    // A short title is shown whole.
    clamped->setText(QStringLiteral("Lunch"));
    EXPECT_EQ(clamped->shownLines(), QStringList{QStringLiteral("Lunch")});
}

} // namespace

namespace {

// The field takes no more than a stored title may hold: typing and pasting
// past the cap are refused, and what it holds is added whole.
TEST_F(EventPopoverContentTest, TheNewEventFieldStopsAtTheTitlesCap)
{
    // The cap counts bytes and not characters, which matters for text outside ASCII.
    constexpr auto cap = qsizetype(StoredValueCaps::kMaxTextBytes);
    EventPopoverContent& content = open();
    QLineEdit* field = content.newEventField();
    // The letters take one byte each, so this leaves room for exactly two more.
    field->setText(QString(cap - 2, u'a'));
    field->end(false);
    QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("\u20ac"));
    QApplication::sendEvent(field, &euro); // three bytes: one too many
    // The euro sign would make cap - 2 + 3 = cap + 1 bytes, so it is refused although it is a
    // single character.
    EXPECT_EQ(field->text().size(), cap - 2);
    // "b" and "c" fill the two bytes left and "d" is refused, so a refused key does not stop
    // shorter text that still fits.
    QTest::keyClicks(field, "bcd");
    EXPECT_EQ(field->text(), QString(cap - 2, u'a') + "bc");

    field->clear();
    QApplication::clipboard()->setText(QString(cap + 1, u'p'));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(field->text().isEmpty()) << "a paste past the cap is refused whole";
    // Exactly the cap is allowed: the limit is inclusive, and the event is stored at its full
    // length.
    QApplication::clipboard()->setText(QString(cap, u'p'));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(day().size(), 1u);
    EXPECT_EQ(day()[0].title, std::string(std::size_t(cap), 'p'));
}

} // namespace
