/*
 * Checks how calendar events are encoded, edited, saved and loaded again through an AppState's
 * widget data. The first tests call the encoding functions directly; the CalendarTest ones build a
 * state on a clock set to mid-June 2024 and move that clock by hand. An edit changes the events in
 * memory at once and leaves a save pending, which is written when the clock has advanced a second.
 * Tests that look at pending saves or count writes must therefore let the start-up write-back pass
 * first. Stored data is put in place before the state is made, since loading happens there.
 */
#include "model/AppStateFixture.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

// Midday, so that the local day is the 15th in any time zone a test runs in.
const std::chrono::system_clock::time_point kMidJune2024{std::chrono::seconds(1718452800)};

// Gives the titles of one day in their stored order. A day without an entry yields an empty list
// instead of the exception that at() would throw.
std::vector<std::string> titles(const AppState& state, const std::string& day)
{
    std::vector<std::string> result;
    if (const auto it = state.widgetData().calendarEvents().find(day); it != state.widgetData().calendarEvents().end())
        for (const CalendarEvent& event : it->second)
            result.push_back(event.title);
    return result;
}

TEST(CalendarEventTest, EncodedTitlesComeBackAsTheyWere)
{
    // Each title stresses one thing the encoder must carry: quotes, backslashes, control
    // characters, multi-byte UTF-8 or nothing at all. The title with a NUL is given its length of
    // 8, because a plain literal would end at the NUL and leave just "nul".
    const std::vector<std::string> titles = {
        "plain",
        "say \"hi\"",
        "back\\slash",
        "tab\tand\nnewline",
        std::string("nul\0byte", 8),
        "\x1b[31mred",
        "caf\xc3\xa9 \xf0\x9f\x8e\x89",
        "\x7f",
        "",
    };
    CalendarEvents events;
    // Each title gets a day of its own. Starting at 10 keeps the day two digits wide, so the nine
    // titles take 2024-06-10 to 2024-06-18, and the colours are cycled through by the remainder.
    for (std::size_t i = 0; i < titles.size(); ++i)
        events["2024-06-" + std::to_string(10 + i)].push_back(
            {QUuid::createUuid(), titles[i], kAllEventColors[i % kAllEventColors.size()]});
    // A key need not be a date. This one starts with a quotation mark, which sorts before the
    // digits, so the cutoff check at the end of the test drops it.
    events["\"odd\" key"].push_back({QUuid::createUuid(), "x", EventColor::red});
    const QJsonObject encoded = encodeCalendarEvents(events);
    const std::optional<CalendarEvents> decoded = decodeCalendarEvents(encoded);
    ASSERT_TRUE(decoded);
    // Equal sizes rule out extra days; the loop below then looks up each original day with at(),
    // which throws if one is missing.
    ASSERT_EQ(decoded->size(), events.size());
    for (const auto& [day, list] : events) {
        SCOPED_TRACE(day);
        const auto& back = decoded->at(day);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].id, list[0].id);
        EXPECT_EQ(back[0].title, list[0].title);
        EXPECT_EQ(back[0].color, list[0].color);
        // Encoding the whole calendar must give the same object for an event as its own toJson().
        EXPECT_EQ(encoded.value(QString::fromStdString(day)).toArray()[0].toObject(), list[0].toJson());
    }

    // A title that is not UTF-8 is written all the same, its bad byte replaced.
    const CalendarEvents broken{{"2024-06-10", {{QUuid::createUuid(), "bad \xff byte", EventColor::red}}}};
    EXPECT_EQ(encodeCalendarEvents(broken).value("2024-06-10").toArray()[0].toObject().value("title"),
              QString::fromUtf8("bad \uFFFD byte"));
    // The cutoff leaves out the keys that sort before it, day or not.
    EXPECT_EQ(encodeCalendarEvents(events, "2024-06-15").keys(),
              (QStringList{"2024-06-15", "2024-06-16", "2024-06-17", "2024-06-18"}));
}

// Sets the wall clock in the constructor, before a test body can make a state, so the one-year
// cutoff is the same on whatever date the tests run: 2023-06-15.
class CalendarTest : public AppStateTest {
protected:
    CalendarTest() { m_clock.setWallTime(kMidJune2024); }
    // Returns a state whose start-up write-back is already done. Without the second's advance, a
    // pending save or a counted write could come from start-up and not from the edit under test.
    std::shared_ptr<AppState> makeSettledState()
    {
        store({{"recentCommandsStorageVersion", 1}});
        auto state = makeState();
        m_clock.advance(1s); // past the write-back of start-up
        return state;
    }
};

// Fixes the stored form of one event: an upper-case id without braces, the title, and the colour
// by its lower-case name. The day keys are checked here too.
TEST(CalendarEventTest, JsonFormsAndDayKeys)
{
    const QUuid id = QUuid::createUuid();
    const CalendarEvent event{id, "Standup", EventColor::purple};
    const QJsonObject json = event.toJson();
    EXPECT_EQ(
        json,
        (QJsonObject{{"id", id.toString(QUuid::WithoutBraces).toUpper()}, {"title", "Standup"}, {"color", "purple"}}));
    const std::optional<CalendarEvent> back = CalendarEvent::fromJson(json);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, "Standup");
    EXPECT_EQ(back->color, EventColor::purple);
    // Colour names are matched with their case, and a missing colour is refused as well; neither
    // falls back to a default.
    EXPECT_FALSE(CalendarEvent::fromJson(QJsonObject{{"id", json["id"]}, {"title", "x"}, {"color", "Purple"}}));
    EXPECT_FALSE(CalendarEvent::fromJson(QJsonObject{{"id", json["id"]}, {"title", "x"}}));
    EXPECT_EQ(displayColor(EventColor::blue), Color::rgb8(0x57, 0xB3, 0xE3));

    // Month and day are padded with zeros, so comparing keys as strings orders them as dates. The
    // cutoff relies on that.
    EXPECT_EQ(calendarDateKey(QDate(2024, 3, 9)), "2024-03-09");
    // The cutoff is the same day a year earlier. 2023 has no 29 February, so 2024-02-29 gives
    // 2023-02-28.
    EXPECT_EQ(calendarCutoffKey(QDate(2024, 6, 15)), "2023-06-15");
    EXPECT_EQ(calendarCutoffKey(QDate(2024, 2, 29)), "2023-02-28");
}

// Each row begins with the events A (green) and B (blue) on one day, makes a single edit, and
// compares the titles, the pending save and the change signal.
TEST_F(CalendarTest, Edits)
{
    const std::string day = "2024-06-15";
    struct Row {
        const char* what;
        // The ids are those of A and B, in that order.
        std::function<void(AppState&, const std::vector<QUuid>& ids)> edit;
        std::vector<std::string> expected; // titles of the day afterwards
        bool dayKept;
        // Also decides the signal count: an edit that saves is expected to announce itself once,
        // any other not at all.
        bool saves;
    };
    const std::vector<Row> rows = {
        {"add trims spaces and tabs",
         [&](AppState& s, auto&) { s.widgetData().addCalendarEvent(day, " \tLunch\t ", EventColor::red); },
         {"A", "B", "Lunch"},
         true,
         true},
        {"a blank title adds nothing",
         [&](AppState& s, auto&) { s.widgetData().addCalendarEvent(day, " \t ", EventColor::red); },
         {"A", "B"},
         true,
         false},
        {"a line break is no blank",
         [&](AppState& s, auto&) { s.widgetData().addCalendarEvent(day, "\n", EventColor::red); },
         {"A", "B", "\n"},
         true,
         true},
        {"remove keeps the others in order",
         [&](AppState& s, const auto& ids) { s.widgetData().removeCalendarEvent(day, ids[0]); },
         {"B"},
         true,
         true},
        {"remove of an unknown id keeps the day and saves",
         [&](AppState& s, auto&) { s.widgetData().removeCalendarEvent(day, QUuid::createUuid()); },
         {"A", "B"},
         true,
         true},
        {"remove from a missing day does nothing",
         [&](AppState& s, const auto& ids) { s.widgetData().removeCalendarEvent("2024-06-16", ids[0]); },
         {"A", "B"},
         true,
         false},
        {"update keeps the id and place",
         [&](AppState& s, const auto& ids) {
             // Unlike adding, updating does not trim: the blanks around the title stay.
             s.widgetData().updateCalendarEvent(day, ids[0], " As given ", EventColor::pink);
         },
         {" As given ", "B"},
         true,
         true},
        {"update of an unknown id does nothing",
         [&](AppState& s, auto&) {
             s.widgetData().updateCalendarEvent(day, QUuid::createUuid(), "x", EventColor::pink);
         },
         {"A", "B"},
         true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The previous row's events were saved to the same defaults and would be loaded into this
        // row's state if they were not cleared.
        m_defaults->clear();
        const auto state = makeSettledState();
        state->widgetData().addCalendarEvent(day, "A", EventColor::green);
        state->widgetData().addCalendarEvent(day, "B", EventColor::blue);
        // Lets the save caused by adding A and B be written, so that a pending save seen below can
        // only come from the row's edit.
        m_clock.advance(1s);
        std::vector<QUuid> ids;
        for (const CalendarEvent& event : state->widgetData().calendarEvents().at(day))
            ids.push_back(event.id);
        // Made after the set-up, so the signals for A and B are not counted.
        QSignalSpy changed(&state->widgetData(), &WidgetDataStore::calendarEventsChanged);

        row.edit(*state, ids);
        EXPECT_EQ(titles(*state, day), row.expected);
        EXPECT_EQ(state->widgetData().isCalendarEventsSavePending(), row.saves);
        EXPECT_EQ(changed.count(), row.saves ? 1 : 0);
        const auto& events = state->widgetData().calendarEvents().at(day);
        // The row is picked by the first words of its description, so rewording it would skip
        // these two checks.
        if (std::string(row.what).starts_with("update keeps")) {
            EXPECT_EQ(events[0].id, ids[0]);
            EXPECT_EQ(events[0].color, EventColor::pink);
        }
    }

    // The last event of a day takes the day with it.
    m_defaults->clear();
    const auto state = makeSettledState();
    state->widgetData().addCalendarEvent(day, "Only", EventColor::yellow);
    // Removing the last event must erase the key itself and not leave an empty list behind.
    state->widgetData().removeCalendarEvent(day, state->widgetData().calendarEvents().at(day)[0].id);
    EXPECT_FALSE(state->widgetData().calendarEvents().contains(day));
}

// Every edit starts the one-second wait afresh. The five edits come at 0, 0.5, 1, 1.5 and 2
// seconds, the loop ends at 2.5 with nothing written, and the single write falls at 3.
TEST_F(CalendarTest, ABurstOfEditsIsWrittenOnceASecondAfterItsLast)
{
    const auto state = makeSettledState();
    // Delivers whatever start-up has queued before the number of writes is taken as the baseline.
    QCoreApplication::processEvents();
    const int writes = defaults().writeCount();
    for (int i = 0; i < 5; ++i) {
        state->widgetData().addCalendarEvent("2024-06-15", "event " + std::to_string(i), EventColor::orange);
        m_clock.advance(500ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(defaults().writeCount(), writes);
    m_clock.advance(500ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(defaults().writeCount(), writes + 1);
    const QJsonArray day = onDisk().value("calendarEvents").toObject().value("2024-06-15").toArray();
    ASSERT_EQ(day.size(), 5);
    EXPECT_EQ(day[4].toObject().value("title"), "event 4");
    EXPECT_EQ(day[4].toObject().value("color"), "orange");

    // A whole dictionary differing only in titles is the same value: no
    // announcement, but a save all the same.
    QSignalSpy changed(&state->widgetData(), &WidgetDataStore::calendarEventsChanged);
    // This is a copy, so the store still holds the old titles when the two are compared. The ids
    // and colours stay the same.
    CalendarEvents renamed = state->widgetData().calendarEvents();
    renamed["2024-06-15"][0].title = "renamed";
    state->widgetData().setCalendarEvents(renamed);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(state->widgetData().isCalendarEventsSavePending());
}

// With the clock in mid-June 2024 the cutoff is 2023-06-15. That day itself is kept, 2023-06-14 is
// dropped, and "not-a-date" stays because letters sort after digits.
TEST_F(CalendarTest, DaysOlderThanAYearLeaveTheStoredValueAndThenMemory)
{
    const auto state = makeSettledState();
    for (const char* day : {"2023-06-14", "2023-06-15", "2024-06-15", "not-a-date"})
        state->widgetData().addCalendarEvent(day, day, EventColor::blue);
    // Writes the pending save at once, without moving the clock.
    state->flushPendingSaves();
    const QJsonObject saved = defaults().value("calendarEvents").toObject();
    EXPECT_EQ(saved.keys(), (QStringList{"2023-06-15", "2024-06-15", "not-a-date"}));
    EXPECT_EQ(state->widgetData().calendarEvents().size(), 4u) << "old days stay in memory until the next launch";

    // A calendar of only old days loads whole; the write-back drops them.
    m_defaults->clear();
    // Both days lie before the cutoff, and one has no events, yet both are loaded. The write-back
    // a second later then stores an empty object.
    store({{"recentCommandsStorageVersion", 1},
           {"calendarEvents", QJsonObject{{"2020-01-01", QJsonArray{"New year"}}, {"2022-12-31", QJsonArray{}}}}});
    const auto old = makeState();
    EXPECT_EQ(old->widgetData().calendarEvents().size(), 2u);
    EXPECT_EQ(titles(*old, "2020-01-01"), std::vector<std::string>{"New year"});
    m_clock.advance(1s);
    EXPECT_EQ(defaults().value("calendarEvents"), QJsonObject());

    // A mix loads without its old days.
    m_defaults->clear();
    store({{"recentCommandsStorageVersion", 1},
           {"calendarEvents", QJsonObject{{"2020-01-01", QJsonArray{"old"}}, {"2024-01-01", QJsonArray{"new"}}}}});
    EXPECT_EQ(makeState()->widgetData().calendarEvents().size(), 1u);
}

// In the older form a day is a list of bare titles. Loading gives each one a new id and the colour
// green, and the write-back stores them as full objects.
TEST_F(CalendarTest, TheOlderFormLoadsAsGreenEvents)
{
    store({{"recentCommandsStorageVersion", 1},
           {"calendarEvents", QJsonObject{{"2024-06-20", QJsonArray{"first", "second"}}}}});
    const auto state = makeState();
    const auto& day = state->widgetData().calendarEvents().at("2024-06-20");
    ASSERT_EQ(day.size(), 2u);
    EXPECT_EQ(day[0].title, "first");
    EXPECT_EQ(day[1].title, "second");
    EXPECT_EQ(day[0].color, EventColor::green);
    EXPECT_NE(day[0].id, day[1].id);
    m_clock.advance(1s);
    EXPECT_EQ(defaults().value("calendarEvents").toObject().value("2024-06-20").toArray()[0].toObject().value("color"),
              "green");
}

// One colour this build does not know must not cost the user the calendar
// at the write-back a second after launch.
TEST_F(CalendarTest, AnUnknownColourKeepsTheStoredCalendarAside)
{
    // The first event is valid and only the second has an unknown colour. Still the whole calendar
    // is refused, so the state starts with no events at all.
    const QJsonObject stored{
        {"2024-06-20",
         QJsonArray{QJsonObject{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}, {"title", "a"}, {"color", "green"}},
                    QJsonObject{{"id", "7F9619FF-8B86-D011-B42D-00C04FC964FF"}, {"title", "b"}, {"color", "teal"}}}}};
    store({{"recentCommandsStorageVersion", 1}, {"calendarEvents", stored}});
    const auto state = makeState();
    EXPECT_TRUE(state->widgetData().calendarEvents().empty());
    m_clock.advance(1s);
    EXPECT_EQ(defaults().value("calendarEvents"), QJsonObject());
    // The write-back has replaced the stored calendar with an empty one, so this file in the
    // config folder is where the user's events survive. It must hold the stored value unchanged.
    const QStringList aside = QDir(m_dir.path() + "/config").entryList({"calendarEvents.undecodable-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileContents(m_dir.path() + "/config/" + aside[0]), stored);
}

} // namespace
