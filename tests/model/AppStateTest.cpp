/*
 * Builds the whole application store over a private defaults store and a manual clock, then checks
 * what it read, announced and wrote. Stored values must be in place before the store is built,
 * because they are read while it is created. A setter's value shows in the in-memory defaults
 * first and in the JSON file after a later event-loop turn, which onDisk() runs before reading.
 * The sidebar width first waits 300 ms on the manual clock, so only an advance or a flush lets it
 * through. The closing tests follow settings into the session manager and captured commands back
 * into the store.
 */
#include "model/AppStateFixture.h"

#include "theme/AppTheme.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

// Starts from a defaults store that holds no keys, so each value checked here is a fallback and
// not something read back. Changing a fallback changes what a first launch shows, and this test
// has to change with it.
TEST_F(AppStateTest, EmptyDefaultsGiveTheDocumentedValues)
{
    const auto state = makeState();
    EXPECT_EQ(state->appearance().accentPreset(), ThemePreset::green);
    EXPECT_EQ(AppTheme::currentPreset(), ThemePreset::green);
    EXPECT_EQ(state->widgetData().noteContent(), WidgetDataStore::kSampleNote);
    EXPECT_FALSE(state->widgetData().isPreviewing());
    // With no stored date the note counts as edited now, and now is the manual clock's wall time.
    // Both sides are cut to milliseconds, the resolution QDateTime keeps.
    EXPECT_EQ(state->widgetData().noteLastEdited().toMSecsSinceEpoch(),
              std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.wallNow().time_since_epoch()).count());
    EXPECT_TRUE(state->sidebars().showLeftSidebar());
    EXPECT_TRUE(state->sidebars().showRightSidebar());
    EXPECT_EQ(state->sidebars().leftSidebarWidth(), 230);
    EXPECT_FALSE(state->sidebars().isLayoutsCollapsed());
    EXPECT_TRUE(state->sidebars().isQuickActionsCollapsed());
    EXPECT_TRUE(state->widgetData().showSystemStats() && state->widgetData().showShortcuts()
                && state->widgetData().showCalendar() && state->widgetData().showNotes()
                && state->widgetData().showRecentCommands());
    EXPECT_EQ(state->terminalSettings().terminalFontName(), "SF Mono");
    EXPECT_EQ(state->terminalSettings().terminalFontSize(), 12);
    EXPECT_EQ(state->terminalSettings().terminalTextColorHex(), "#FFFFFF");
    EXPECT_EQ(state->terminalSettings().terminalBgColorHex(), "");
    EXPECT_EQ(state->appearance().cpuColorHex(), "");
    EXPECT_EQ(state->appearance().ringColorPreset(), std::nullopt);
    EXPECT_EQ(state->appearance().ringOpacity(), 1.0);
    // The fixture cleared this override before the store was built, so the 1.0 was put there by
    // start-up. The terminal background, checked at the end, differs: with no stored colour its
    // override stays unset.
    EXPECT_EQ(AppTheme::userRingOpacityOverride(), 1.0);
    EXPECT_EQ(state->terminalSettings().terminalOpacity(), 1.0);
    EXPECT_EQ(state->terminalSettings().defaultShell(), "/bin/zsh");
    EXPECT_TRUE(state->showWelcome());
    EXPECT_FALSE(state->showSettings());
    EXPECT_EQ(state->widgetData().notesFocusTrigger(), 0);
    EXPECT_EQ(AppTheme::userTerminalBgOverride(), std::nullopt);

    // The version gate and the presets list written back are the only
    // writes of the start.
    EXPECT_EQ(onDisk(), (QJsonObject{{"recentCommandsStorageVersion", 1}, {"savedGridPresets", QJsonArray()}}));
}

// Each row is one set of stored keys and the values the store must hold after loading them. The
// rows fix three policies: a wrong type falls back to the default, some Booleans convert numbers
// and text while others accept only real JSON Booleans, and a width outside 210 to 380 is moved to
// the nearer limit.
TEST_F(AppStateTest, StoredValuesAreReadByTheirRules)
{
    struct Row {
        const char* what;
        QJsonObject stored;
        // Receives the store after it has loaded the row. It may also look at AppTheme, whose
        // overrides are global and not part of the state.
        std::function<void(const AppState&)> check;
    };
    const std::vector<Row> rows = {
        {"wrong JSON type is absent",
         {{"sidebarLeftWidth", "300"}, {"sidebarLeftVisible", "false"}, {"terminalFontName", 5}, {"ringOpacity", true}},
         [](const AppState& s) {
             // The text "300" is not parsed as a number: the width falls back to 230, not to 300.
             EXPECT_EQ(s.sidebars().leftSidebarWidth(), 230);
             EXPECT_TRUE(s.sidebars().showLeftSidebar());
             EXPECT_EQ(s.terminalSettings().terminalFontName(), "SF Mono");
             EXPECT_EQ(s.appearance().ringOpacity(), 1.0);
         }},
        {"unknown enumeration names",
         {{"accentPreset", "chartreuse"}, {"ringColorPreset", "Pastel"}},
         [](const AppState& s) {
             // An unknown accent falls back to green, while an unknown ring palette becomes no
             // palette at all. Matching is case-sensitive: "Pastel" is refused here although
             // "pastel" is the name a palette is saved under.
             EXPECT_EQ(s.appearance().accentPreset(), ThemePreset::green);
             EXPECT_EQ(s.appearance().ringColorPreset(), std::nullopt);
         }},
        {"known enumeration names",
         {{"accentPreset", "indigo"}, {"ringColorPreset", "default"}},
         [](const AppState& s) {
             EXPECT_EQ(s.appearance().accentPreset(), ThemePreset::indigo);
             // Loading also hands the accent to the global theme, so drawing code and store agree
             // from the start.
             EXPECT_EQ(AppTheme::currentPreset(), ThemePreset::indigo);
             EXPECT_EQ(s.appearance().ringColorPreset(), RingColorPreset::Default);
         }},
        {"width 100 clamps up",
         {{"sidebarLeftWidth", 100}},
         [](const AppState& s) { EXPECT_EQ(s.sidebars().leftSidebarWidth(), 210); }},
        {"width 210 stays",
         {{"sidebarLeftWidth", 210}},
         [](const AppState& s) { EXPECT_EQ(s.sidebars().leftSidebarWidth(), 210); }},
        {"width 211 stays",
         {{"sidebarLeftWidth", 211.5}},
         [](const AppState& s) { EXPECT_EQ(s.sidebars().leftSidebarWidth(), 211.5); }},
        {"width 500 clamps down",
         {{"sidebarLeftWidth", 500}},
         [](const AppState& s) { EXPECT_EQ(s.sidebars().leftSidebarWidth(), 380); }},
        {"converting Booleans take numbers and strings",
         {{"sidebarLayoutsCollapsed", 1}, {"hasLaunchedBefore", "YES"}},
         [](const AppState& s) {
             // The number 1 and the text "YES" both count as true for these two keys. The second
             // key is inverted on its way out: having launched before means that no welcome is
             // shown.
             EXPECT_TRUE(s.sidebars().isLayoutsCollapsed());
             EXPECT_FALSE(s.showWelcome());
         }},
        {"converting Booleans: zero and other text are false",
         {{"sidebarLayoutsCollapsed", "no"}, {"hasLaunchedBefore", 0}},
         [](const AppState& s) {
             EXPECT_FALSE(s.sidebars().isLayoutsCollapsed());
             EXPECT_TRUE(s.showWelcome());
         }},
        {"strict Booleans ignore numbers and strings",
         {{"sidebarLeftVisible", 0},
          {"sidebarRightVisible", "NO"},
          {"sidebarQuickActionsCollapsed", 0},
          {"widgetNotes", "false"}},
         [](const AppState& s) {
             // These four default to true and are stored here in forms that a converting read
             // would turn into false. Staying true shows that the stored value was ignored and the
             // default used.
             EXPECT_TRUE(s.sidebars().showLeftSidebar());
             EXPECT_TRUE(s.sidebars().showRightSidebar());
             EXPECT_TRUE(s.sidebars().isQuickActionsCollapsed());
             EXPECT_TRUE(s.widgetData().showNotes());
         }},
        {"strict Booleans read stored Booleans",
         {{"sidebarLeftVisible", false}, {"widgetCalendar", false}, {"notesPreviewMode", true}},
         [](const AppState& s) {
             // Real JSON Booleans do get through, and each one here is the opposite of its
             // default, so a value that was not read would show up.
             EXPECT_FALSE(s.sidebars().showLeftSidebar());
             EXPECT_FALSE(s.widgetData().showCalendar());
             EXPECT_TRUE(s.widgetData().isPreviewing());
         }},
        {"empty background leaves the override alone",
         {{"terminalBgColorHex", ""}, {"cpuColorHex", ""}},
         [](const AppState& s) {
             EXPECT_EQ(s.terminalSettings().terminalBgColorHex(), "");
             // The colour 1, 2, 3 is the marker the loop below plants before each launch. Finding
             // it intact shows that loading an empty hex string does not touch the override,
             // neither to clear it nor to set a colour.
             EXPECT_EQ(AppTheme::userTerminalBgOverride(), Color::rgb8(1, 2, 3));
             EXPECT_EQ(AppTheme::userCPUColorOverride(), Color::rgb8(1, 2, 3));
         }},
        {"stored colours set the overrides",
         {{"terminalBgColorHex", "#102030"}, {"ramColorHex", "FF0000"}, {"ringOpacity", 0.5}},
         [](const AppState& s) {
             // A leading # is optional: "#102030" gives 0x10, 0x20, 0x30, and "FF0000" without it
             // gives 255, 0, 0.
             EXPECT_EQ(AppTheme::userTerminalBgOverride(), Color::rgb8(0x10, 0x20, 0x30));
             EXPECT_EQ(AppTheme::userRAMColorOverride(), Color::rgb8(255, 0, 0));
             EXPECT_EQ(AppTheme::userRingOpacityOverride(), 0.5);
             EXPECT_EQ(s.appearance().ringColorPreset(), std::nullopt);
         }},
        {"note and its date",
         {{"noteContent", ""}, {"noteLastEdited", 1700000000.5}},
         [](const AppState& s) {
             // A stored empty note is a real value and stays empty. Only a missing key brings in
             // the sample note.
             EXPECT_EQ(s.widgetData().noteContent(), "");
             // The date is stored as seconds since the epoch with a fraction, so 1700000000.5
             // becomes 1700000000500 milliseconds and the half second survives.
             EXPECT_EQ(s.widgetData().noteLastEdited().toMSecsSinceEpoch(), 1700000000500);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs its own clean start: without the clear, keys stored by an earlier row
        // would still be there and would be loaded again.
        m_defaults->clear();
        store(row.stored);
        // The markers go in after the row is stored and before the store is built. AppTheme
        // outlives each state, so a colour set by one row would otherwise carry over into the
        // next.
        AppTheme::setUserTerminalBgOverride(Color::rgb8(1, 2, 3));
        AppTheme::setUserCPUColorOverride(Color::rgb8(1, 2, 3));
        // The temporary pointer lives until the end of this statement, so the state stays alive
        // for the whole check and is destroyed before the next row.
        row.check(*makeState());
    }
}

// A list of recent commands without a version mark is dropped at launch and the mark is set to 1.
// With a mark that converts to at least 1, the list and the mark are both left exactly as stored.
TEST_F(AppStateTest, RecentCommandsVersionGate)
{
    const QJsonArray list{QJsonObject{{"command", "ls"}}};
    store({{"recentCommands", list}});
    // The state is discarded at once. What matters is the effect its creation leaves behind in the
    // defaults, which belong to the fixture and outlive it.
    makeState();
    EXPECT_FALSE(defaults().contains("recentCommands"));
    EXPECT_EQ(defaults().value("recentCommandsStorageVersion"), 1);

    // Version 1 (in any converting form) keeps the list and writes nothing.
    for (const QJsonValue& version : {QJsonValue(1), QJsonValue("1"), QJsonValue(2.5)}) {
        m_defaults->clear();
        // The presets list as launch writes it back, so only the gate could write.
        store(
            {{"recentCommands", list}, {"recentCommandsStorageVersion", version}, {"savedGridPresets", QJsonArray()}});
        // Taken after store() has flushed, so the count already includes the test's own write and
        // any increase would come from the launch.
        const int writes = defaults().writeCount();
        makeState();
        EXPECT_EQ(defaults().value("recentCommands"), list);
        // The mark is compared in its stored form: "1" stays text and 2.5 stays 2.5. The gate
        // reads it but does not normalise it.
        EXPECT_EQ(defaults().value("recentCommandsStorageVersion"), version);
        // Two checks are needed because a write is first queued and later carried out: this one
        // finds a queued write, the next one a finished write.
        EXPECT_FALSE(defaults().hasPendingWrite());
        EXPECT_EQ(defaults().writeCount(), writes);
    }
}

// Loading must not go through the setters' side effects. If it did, reading the stored width of
// 300 would start the same delayed save as a user's drag, and each launch would rewrite the
// settings it had just read.
TEST_F(AppStateTest, StartUpRunsNoChangeHandler)
{
    // The presets list is stored as launch writes it back, which changes nothing.
    store({{"recentCommandsStorageVersion", 1}, {"sidebarLeftWidth", 300}, {"savedGridPresets", QJsonArray()}});
    const int writes = defaults().writeCount();
    const auto state = makeState();
    EXPECT_FALSE(state->sidebars().isSidebarWidthSavePending());
    EXPECT_FALSE(defaults().hasPendingWrite());
    // Moves the manual clock well past the 300 ms width delay, so a save that had been scheduled
    // by mistake would run now. The event turn after it lets queued writes reach the file.
    m_clock.advance(5s);
    QCoreApplication::processEvents();
    // The one save start-up asks for: the calendar, written back pruned.
    EXPECT_EQ(defaults().writeCount(), writes + 1);
    EXPECT_EQ(onDisk(),
              (QJsonObject{{"recentCommandsStorageVersion", 1},
                           {"sidebarLeftWidth", 300},
                           {"savedGridPresets", QJsonArray()},
                           {"calendarEvents", QJsonObject()}}));
}

// Setting a property to the value it already has sends no change signal but still stores the
// value. Views are spared a repaint, while a key that was missing from the defaults gets filled
// in.
TEST_F(AppStateTest, EqualWriteNotifiesNobodyButStillWrites)
{
    store({{"recentCommandsStorageVersion", 1}});
    const auto state = makeState();
    QSignalSpy flag(&state->sidebars(), &SidebarStore::showRightSidebarChanged);
    QSignalSpy width(&state->sidebars(), &SidebarStore::leftSidebarWidthChanged);

    // True is already the default and the key is not stored yet, so its appearance below can only
    // come from this call.
    state->sidebars().setShowRightSidebar(true);
    EXPECT_EQ(flag.count(), 0);
    EXPECT_EQ(defaults().value("sidebarRightVisible"), true);

    state->sidebars().setLeftSidebarWidth(230);
    EXPECT_EQ(width.count(), 0);
    // An equal width also starts the delayed save, and after 300 ms the key holds 230 although
    // nobody was notified.
    EXPECT_TRUE(state->sidebars().isSidebarWidthSavePending());
    m_clock.advance(300ms);
    EXPECT_EQ(defaults().value("sidebarLeftWidth"), 230.0);

    state->sidebars().setShowRightSidebar(false);
    EXPECT_EQ(flag.count(), 1);
    EXPECT_EQ(defaults().value("sidebarRightVisible"), false);
}

// Runs the same round trip for four flags, two through their toggle methods and two through plain
// setters. Each is flipped twice, so the test does not depend on whether the default is true or
// false.
TEST_F(AppStateTest, SidebarFlagsAndToggles)
{
    const auto state = makeState();
    struct Row {
        const char* key;
        std::function<void()> flip;
        std::function<bool()> read;
    };
    const std::vector<Row> rows = {
        {"sidebarLeftVisible", [&] { state->sidebars().toggleLeftSidebar(); },
         [&] { return state->sidebars().showLeftSidebar(); }},
        {"sidebarRightVisible", [&] { state->sidebars().toggleRightSidebar(); },
         [&] { return state->sidebars().showRightSidebar(); }},
        {"sidebarLayoutsCollapsed",
         [&] { state->sidebars().setIsLayoutsCollapsed(!state->sidebars().isLayoutsCollapsed()); },
         [&] { return state->sidebars().isLayoutsCollapsed(); }},
        {"sidebarQuickActionsCollapsed",
         [&] { state->sidebars().setIsQuickActionsCollapsed(!state->sidebars().isQuickActionsCollapsed()); },
         [&] { return state->sidebars().isQuickActionsCollapsed(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const bool before = row.read();
        row.flip();
        EXPECT_EQ(row.read(), !before);
        // The new value is in the in-memory defaults as soon as the setter returns. The file is
        // checked only after the second flip, since onDisk() has to run an event turn first.
        EXPECT_EQ(defaults().value(row.key), !before);
        row.flip();
        EXPECT_EQ(row.read(), before);
        EXPECT_EQ(onDisk().value(row.key), before);
    }
}

// Each new width restarts a 300 ms wait, and only the width in force when the wait ends is stored.
// A drag therefore costs one write instead of one per mouse move.
TEST_F(AppStateTest, SidebarWidthSaveIsDebounced)
{
    store({{"recentCommandsStorageVersion", 1}});
    const auto state = makeState();
    // A drag: a hundred widths within 0.3 seconds, then a pause.
    for (int i = 0; i < 100; ++i) {
        // The widths run from 250 to 349. Every step restarts the wait, so although 200 ms pass in
        // the loop, only 2 ms have passed since the last width when it ends.
        state->sidebars().setLeftSidebarWidth(250 + i);
        m_clock.advance(2ms);
    }
    EXPECT_FALSE(defaults().contains("sidebarLeftWidth"));
    m_clock.advance(297ms); // the last width was set 299 ms ago
    EXPECT_FALSE(defaults().contains("sidebarLeftWidth"));
    // Arrives 1 ms before the save was due and starts the wait again. The next 299 ms must stay
    // silent, and the millisecond after that completes the 300.
    state->sidebars().setLeftSidebarWidth(360); // the value current when the delay ends is written
    m_clock.advance(299ms);
    EXPECT_FALSE(defaults().contains("sidebarLeftWidth"));
    m_clock.advance(1ms);
    EXPECT_EQ(defaults().value("sidebarLeftWidth"), 360.0);
    EXPECT_FALSE(state->sidebars().isSidebarWidthSavePending());
    // The delayed save has only changed the in-memory defaults so far. The count is taken before
    // the event turn in onDisk(), which must then add exactly one file write.
    const int writes = defaults().writeCount();
    EXPECT_EQ(onDisk().value("sidebarLeftWidth"), 360.0);
    EXPECT_EQ(defaults().writeCount(), writes + 1);
}

// Quitting cannot wait for delays, so flushPendingSaves() stores the current values at once and
// cancels what was scheduled. It stores the width even when no save is pending, as the default of
// 230 shows.
TEST_F(AppStateTest, QuitFlushWritesEverySlotAndEmptiesThem)
{
    store({{"recentCommandsStorageVersion", 1}});
    const auto state = makeState();
    // Nothing pending: written all the same.
    state->flushPendingSaves();
    EXPECT_EQ(defaults().value("sidebarLeftWidth"), 230.0);

    state->sidebars().setLeftSidebarWidth(333);
    // Stops 200 ms short of the delay, so the 333 found below was stored by the flush and not by
    // the timer.
    m_clock.advance(100ms);
    state->flushPendingSaves();
    EXPECT_EQ(defaults().value("sidebarLeftWidth"), 333.0);
    EXPECT_FALSE(state->sidebars().isSidebarWidthSavePending());
    // Nothing at all may be left on the clock, which covers the other delayed saves as well as the
    // width.
    EXPECT_EQ(m_clock.pendingCount(), 0u);

    // The cancelled task writes nothing afterwards.
    defaults().remove("sidebarLeftWidth");
    // With the key removed, a task that had survived the flush would put it back during this
    // second and be noticed.
    m_clock.advance(1s);
    EXPECT_FALSE(defaults().contains("sidebarLeftWidth"));
}

// A scheduled save must not outlive the store it belongs to. Anyone who wants the last width kept
// has to call flushPendingSaves() before letting go of the state.
TEST_F(AppStateTest, StoreDestroyedWithASavePendingWritesNothing)
{
    store({{"recentCommandsStorageVersion", 1}});
    auto state = makeState();
    state->sidebars().setLeftSidebarWidth(300);
    // Drops the test's reference, which is enough to destroy the state: the session manager refers
    // back to it only weakly.
    state.reset();
    m_clock.advance(1s);
    EXPECT_FALSE(defaults().contains("sidebarLeftWidth"));
}

TEST_F(AppStateTest, WelcomeSettingsAndNotesFocus)
{
    auto state = makeState();
    QSignalSpy welcome(state.get(), &AppState::showWelcomeChanged);
    state->dismissWelcome();
    EXPECT_FALSE(state->showWelcome());
    EXPECT_EQ(welcome.count(), 1);
    EXPECT_EQ(defaults().value("hasLaunchedBefore"), true);
    // Dismissing again is harmless: the welcome is already hidden, so the signal count stays at
    // one.
    state->dismissWelcome();
    EXPECT_EQ(welcome.count(), 1);
    // The old state is released first, so two stores never work on the same defaults at once. The
    // new one learns from the stored key that the welcome was already dismissed.
    state.reset();
    state = makeState();
    EXPECT_FALSE(state->showWelcome());

    QSignalSpy trigger(&state->widgetData(), &WidgetDataStore::notesFocusTriggerChanged);
    // The trigger is a counter and not a flag, so asking for focus twice in a row is two changes
    // and two signals. It is a passing request, which is why it is not stored.
    state->widgetData().raiseNotesFocusTrigger();
    state->widgetData().raiseNotesFocusTrigger();
    EXPECT_EQ(state->widgetData().notesFocusTrigger(), 2);
    EXPECT_EQ(trigger.count(), 2);
    EXPECT_FALSE(defaults().contains("notesFocusTrigger"));

    QSignalSpy settings(state.get(), &AppState::showSettingsChanged);
    state->setShowSettings(true);
    state->setShowSettings(true);
    EXPECT_EQ(settings.count(), 1);
}

// The manager takes its starting values from the store during creation, so sessions made
// afterwards begin with the user's shell, font and text colour.
TEST_F(AppStateTest, TerminalSettingsReachTheManager)
{
    store({{"defaultShell", "/bin/bash"},
           {"terminalFontName", "DejaVu Sans Mono"},
           {"terminalFontSize", 15},
           {"terminalTextColorHex", "#00FF00"}});
    const auto state = makeState();
    const PTYSessionManager& manager = state->sessionManager();
    EXPECT_EQ(manager.defaultShell(), "/bin/bash");
    EXPECT_EQ(manager.defaultFontName(), "DejaVu Sans Mono");
    EXPECT_EQ(manager.defaultFontSize(), 15);
    EXPECT_EQ(manager.defaultTextColorHex(), "#00FF00");
    // No stored key above gives a grid size: 88 columns by 20 rows are set by the launch itself.
    EXPECT_EQ(manager.defaultCols(), 88);
    EXPECT_EQ(manager.defaultRows(), 20);
    EXPECT_EQ(manager.appState().lock(), state);

    // A pane's session made after launch takes the stored colour.
    state->sessionManager().setSpawnsShells(false);
    const QUuid pane = QUuid::createUuid();
    state->layouts().setPanes({PaneInfo{pane, "Terminal 1", "", false, false, std::nullopt}});
    const auto session = state->sessionManager().session(pane, std::nullopt);
    // Stops the test here if no session came back, because the lines below dereference it.
    ASSERT_TRUE(session);
    EXPECT_EQ(session->outputRoad().defaultTextColorHex(), "#00FF00");
    // The manager keeps the session under its pane's id, so a lookup must return this same object
    // and not a second one.
    EXPECT_EQ(state->sessionManager().registeredSession(pane), session);
    state->sessionManager().releaseAll();
}

// Records the manager's change signals in the order they arrive during creation. Since an equal
// value sends no signal, a setting that matched the manager's own default would be missing from
// the list.
TEST_F(AppStateTest, TerminalSettingsReachTheManagerInOrder)
{
    // Every stored value differs from the manager's own, so each hand-over
    // announces itself.
    store({{"defaultShell", "/bin/sh"},
           {"terminalFontName", "Noto Mono"},
           {"terminalFontSize", 17},
           {"terminalTextColorHex", "#123456"}});
    // Declared before the state so that it is destroyed after it: the connected lambdas hold a
    // reference to this list for as long as the manager lives.
    std::vector<std::string> order;
    AppState::Options options;
    options.warmPoolTargetSize = 0;
    // This hook runs when the manager exists but has not yet received its settings, the only
    // moment early enough to listen. Columns and rows are set to 1 before anything is connected,
    // so the test's own changes go unrecorded and the later 88 and 20 count as changes.
    options.managerCreated = [&order](PTYSessionManager& manager) {
        manager.setDefaultCols(1);
        manager.setDefaultRows(1);
        // Takes the signal as a member pointer so that one helper serves all six. The inner lambda
        // copies the name, because the parameter is gone by the time the signal fires.
        const auto record = [&order, &manager](void (PTYSessionManager::*signal)(), const char* name) {
            QObject::connect(&manager, signal, [&order, name] { order.emplace_back(name); });
        };
        record(&PTYSessionManager::defaultShellChanged, "shell");
        record(&PTYSessionManager::defaultColsChanged, "cols");
        record(&PTYSessionManager::defaultRowsChanged, "rows");
        record(&PTYSessionManager::defaultFontNameChanged, "font name");
        record(&PTYSessionManager::defaultFontSizeChanged, "font size");
        record(&PTYSessionManager::defaultTextColorHexChanged, "text colour");
    };
    // Calls create() directly because makeState() builds its own options and has no place for the
    // hook.
    const auto state = AppState::create(defaults(), options);
    EXPECT_EQ(order, (std::vector<std::string>{"shell", "cols", "rows", "font name", "font size", "text colour"}));
    EXPECT_EQ(state->sessionManager().appState().lock(), state);
}

// The work left for after the first frame runs a single time; later calls return without effect,
// whatever the pool settings are by then.
TEST_F(AppStateTest, LaunchCompletesOnce)
{
    const auto state = makeState();
    PTYSessionManager& manager = state->sessionManager();
    manager.setSpawnsShells(false);
    QSignalSpy pool(&manager, &PTYSessionManager::warmPoolChanged);
    state->completeLaunchAfterFirstFrame();
    EXPECT_TRUE(state->didCompleteLaunch());
    // A second call refills nothing, even with a pool to fill.
    manager.setWarmPoolTargetSize(1);
    // Now both conditions for a refill hold, a target of 1 and permission to start shells. An
    // empty pool below therefore shows that the second call did nothing.
    manager.setSpawnsShells(true);
    state->completeLaunchAfterFirstFrame();
    EXPECT_TRUE(manager.warmPool().empty());
}

} // namespace

// A command a session captures reaches the store through the manager's weak
// reference, in a later turn; once the store is gone nothing reaches it.
TEST_F(AppStateTest, CapturedCommandsReachTheStoreWhileItLives)
{
    auto state = makeState();
    PTYSessionManager& manager = state->sessionManager();
    manager.setSpawnsShells(false);
    const QUuid pane = QUuid::createUuid();
    state->layouts().setPanes({PaneInfo{pane, "Terminal 1", "", false, false, std::nullopt}});
    const auto session = manager.session(pane, std::nullopt);
    ASSERT_TRUE(session);
    std::vector<std::string> written;
    // Catches the bytes that would go to the shell, so the test can read them without a running
    // process. Each view is copied into a string because it need not stay valid after the call.
    session->shell().setWriteSink([&](std::string_view bytes, bool) { written.emplace_back(bytes); });

    // The carriage return ends the line and completes the command. It is passed on to the shell
    // but is not part of the recorded text, which is just "ls -la".
    session->writeInput("ls -la\r", true);
    EXPECT_TRUE(state->widgetData().recentCommands().empty()) << "never from inside the write";
    QCoreApplication::processEvents();
    ASSERT_EQ(state->widgetData().recentCommands().size(), 1u);
    EXPECT_EQ(state->widgetData().recentCommands()[0].command, "ls -la");
    EXPECT_EQ(state->widgetData().recentCommands()[0].paneTitle, session->paneTitle);
    EXPECT_EQ(written, std::vector<std::string>{"ls -la\r"});

    // The test still holds the session, so input can go on after the store is gone. This is the
    // case the weak reference exists for.
    state.reset();
    session->writeInput("echo after\r", true);
    QCoreApplication::processEvents(); // the weak reference finds no store
    // The second line still reached the shell: losing the store costs the recording, not the
    // typing.
    EXPECT_EQ(written.size(), 2u);
}
