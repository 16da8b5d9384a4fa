/*
 * Checks that the sidebar's widget order is repaired into a full list without repeats, whether it
 * comes from the stored settings or from a setter, and that flags and order are written when
 * assigned. The first test feeds stored values to fresh app states; the second drives one state's
 * WidgetDataStore, looks at the stored keys, and finally builds another state over the same
 * settings to compare the order.
 */
#include "model/AppStateFixture.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace vantile;

namespace {

using W = WidgetType;

TEST_F(AppStateTest, StoredWidgetOrderLoadsRepaired)
{
    const std::vector<W> defaultOrder{W::systemStats, W::shortcuts, W::notes, W::calendar, W::recentCommands};
    struct Row {
        const char* what;
        QJsonValue stored;
        std::vector<W> expected;
    };
    // A value that is no array, or an array holding anything but strings, is rejected whole.
    // Otherwise unknown names and later repeats are dropped, and missing types are appended in
    // default order: "calendar", "notes" is followed by systemStats, shortcuts and recentCommands.
    const std::vector<Row> rows = {
        {"absent", QJsonValue::Undefined, defaultOrder},
        {"not an array", "calendar", defaultOrder},
        {"a number among the names", QJsonArray{"calendar", 3}, defaultOrder},
        {"two names, the rest appended",
         QJsonArray{"calendar", "notes"},
         {W::calendar, W::notes, W::systemStats, W::shortcuts, W::recentCommands}},
        {"an unknown name dropped",
         QJsonArray{"recentCommands", "clock", "notes", "calendar", "shortcuts"},
         {W::recentCommands, W::notes, W::calendar, W::shortcuts, W::systemStats}},
        {"a repeat kept where it first stands",
         QJsonArray{"notes", "notes", "shortcuts", "systemStats", "recentCommands"},
         {W::notes, W::shortcuts, W::systemStats, W::recentCommands, W::calendar}},
        {"an empty array", QJsonArray{}, defaultOrder},
        {"names are case-sensitive", QJsonArray{"Calendar"}, defaultOrder},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from empty settings, so an order left by the row before cannot influence
        // it.
        m_defaults->clear();
        if (!row.stored.isUndefined())
            store({{"widgetOrder", row.stored}});
        EXPECT_EQ(makeState()->widgetData().widgetOrder(), row.expected);
    }
}

TEST_F(AppStateTest, WidgetFlagsAndOrderAreWrittenOnEveryAssignment)
{
    const auto state = makeState();
    // Pointers to members let one loop run the same checks on all five flags.
    struct Row {
        const char* key;
        void (WidgetDataStore::*set)(bool);
        bool (WidgetDataStore::*get)() const;
    };
    const std::vector<Row> rows = {
        {"widgetSystemStats", &WidgetDataStore::setShowSystemStats, &WidgetDataStore::showSystemStats},
        {"widgetShortcuts", &WidgetDataStore::setShowShortcuts, &WidgetDataStore::showShortcuts},
        {"widgetCalendar", &WidgetDataStore::setShowCalendar, &WidgetDataStore::showCalendar},
        {"widgetNotes", &WidgetDataStore::setShowNotes, &WidgetDataStore::showNotes},
        {"widgetRecentCommands", &WidgetDataStore::setShowRecentCommands, &WidgetDataStore::showRecentCommands},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        WidgetDataStore& widgets = state->widgetData();
        (widgets.*row.set)(true); // unchanged, written all the same
        EXPECT_EQ(defaults().value(row.key), true);
        (widgets.*row.set)(false);
        EXPECT_FALSE((widgets.*row.get)());
        EXPECT_EQ(onDisk().value(row.key), false);
    }

    QSignalSpy changed(&state->widgetData(), &WidgetDataStore::widgetOrderChanged);
    state->widgetData().setWidgetOrder({W::recentCommands, W::calendar, W::notes, W::shortcuts, W::systemStats});
    // One assignment gives one signal, even though the whole list changes.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaults().value("widgetOrder"),
              (QJsonArray{"recentCommands", "calendar", "notes", "shortcuts", "systemStats"}));
    // An order that repeats a type and misses another is repaired as a
    // stored one is.
    state->widgetData().setWidgetOrder({W::notes, W::notes});
    EXPECT_EQ(state->widgetData().widgetOrder(),
              (std::vector<W>{W::notes, W::systemStats, W::shortcuts, W::calendar, W::recentCommands}));
    // A second state reading the same settings must arrive at the repaired order too, so the
    // repair survives a restart.
    EXPECT_EQ(makeState()->widgetData().widgetOrder(), state->widgetData().widgetOrder());
}

} // namespace
