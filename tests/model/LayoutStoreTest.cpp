/*
 * Drives the layout store of a freshly built app state and checks that the pane list, the active
 * pane, the session manager and the terminal sizes stay in step. A layout or grid change keeps
 * panes from the front of the list, closes those past the new count and appends what is lacking.
 * When a pane to be closed was typed into, the change is stored as pending, and nothing moves
 * until it is confirmed. The first test runs real shells to watch sessions survive or end, while
 * later ones turn spawning off and check the bookkeeping alone. The last test records what a write
 * of the active pane sends to the focus sink.
 */
#include "model/AppStateFixture.h"
#include "model/PaneFocusSink.h"
#include "model/PaneTestSupport.h"

#include "common/TestSupport.h"
#include "sessions/PTYSessionManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

using namespace vantile;
using namespace vantile::test;
using namespace std::chrono_literals;

namespace {

class LayoutsTest : public AppStateTest {
protected:
    // Shells start from a private home and stage their files there.
    ScopedXdgHome m_xdg;
};

// The two arguments of one selectLayout call. Only custom is paired with a reset here, and the
// grid is then expected to be 1 x 1.
struct Target {
    LayoutType layout;
    bool reset;
};

std::string describe(LayoutType from, Target to, bool typed)
{
    // The checks in the loop print at most a pane index, so this text is what tells which
    // combination failed.
    return std::string(toString(from)) + " -> " + std::string(toString(to.layout)) + (to.reset ? " (reset)" : "")
        + (typed ? ", last pane typed into" : "");
}

// Each layout to each other, with real shells in every pane; in the typed
// rows the user typed into the last pane.
TEST_F(LayoutsTest, SwitchesKeepTheHeadCloseTheTailAndAskForTypedPanes)
{
    const std::vector<LayoutType> sources = {LayoutType::grid4, LayoutType::twoColumns, LayoutType::twoRows,
                                             LayoutType::threeColumns, LayoutType::custom};
    const std::vector<Target> targets = {{LayoutType::grid4, false},   {LayoutType::twoColumns, false},
                                         {LayoutType::twoRows, false}, {LayoutType::threeColumns, false},
                                         {LayoutType::custom, false},  {LayoutType::custom, true}};
    // Five sources, six targets and two typed states make 60 rounds, each with its own state. A
    // layout is also switched to itself, where no pane may be closed or added.
    for (LayoutType from : sources) {
        for (const Target& to : targets) {
            for (bool typed : {false, true}) {
                SCOPED_TRACE(describe(from, to, typed));
                // Sh starts fastest; the panes' shells are what is tested, not the shell.
                const auto state = launch({{"defaultShell", "/bin/sh"}});
                PTYSessionManager& manager = state->sessionManager();
                if (from == LayoutType::custom)
                    showCustomGrid(*state, 3, 2);
                else
                    state->layouts().selectLayout(from, false);
                // Each layout its own size, so the switch shows in the shells.
                for (LayoutType layout : kAllLayoutTypes)
                    state->terminalSizes().setTerminalDimensions(100 + int(layout), 30, layout);
                state->layouts().renamePane(state->layouts().paneList()[0].id, "Build"); // frees "Terminal 1"
                // The last pane is the first to go in a shrink, so making it active covers both
                // outcomes for the active pane: surviving and being closed.
                const std::size_t last = state->layouts().paneList().size() - 1;
                activate(*state, last);
                // This has to be a copy, because the switch changes the store's list and the old
                // one is compared with it afterwards.
                const std::vector<PaneInfo> before = state->layouts().paneList();
                // Holding the sessions keeps them alive, so a later pointer match means the same
                // session and not a new one at a reused address.
                std::vector<std::shared_ptr<PTYSession>> sessions;
                for (const PaneInfo& pane : before)
                    sessions.push_back(manager.session(pane.id, pane.workingDirectory));
                if (typed)
                    sessions.back()->writeInput("echo typed", true);

                // The expected pane count, worked out before the switch. A reset changes the
                // custom grid's size, but a plain switch to custom uses the size stored by then.
                const std::size_t count = to.layout == LayoutType::custom
                    ? (to.reset ? 1u
                                : std::size_t(state->layouts().customGridRows() * state->layouts().customGridColumns()))
                    : std::size_t(paneCount(to.layout, 1, 1));
                state->layouts().selectLayout(to.layout, to.reset);
                // Only a typed pane in the tail holds the switch back. Six panes going to four
                // give last = 5 and count = 4, so it asks; three going to four give last = 2, so
                // it does not.
                if (typed && last >= count) {
                    // The third field counts the typed panes that would close, here just the last
                    // one. The fourth is a requested grid size, which selectLayout leaves empty.
                    EXPECT_EQ(state->layouts().pendingLayoutSwitch(),
                              (PendingLayoutSwitch{to.layout, to.reset, 1, std::nullopt}));
                    EXPECT_TRUE(state->layouts().showLayoutSwitchAlert());
                    EXPECT_EQ(state->layouts().paneList(), before);
                    // Cancel, as the alert does it; then ask again and confirm.
                    state->layouts().setPendingLayoutSwitch(std::nullopt);
                    state->layouts().setShowLayoutSwitchAlert(false);
                    EXPECT_EQ(state->layouts().paneList(), before);
                    // A cancelled switch must leave the typed pane's session registered, not only
                    // its entry in the list.
                    EXPECT_EQ(manager.registeredSession(before.back().id), sessions.back());
                    state->layouts().selectLayout(to.layout, to.reset);
                    // Confirming with nothing pending does nothing, so the round stops here rather
                    // than fail in every later check.
                    ASSERT_TRUE(state->layouts().pendingLayoutSwitch());
                    state->layouts().confirmPendingLayoutSwitch();
                }
                EXPECT_EQ(state->layouts().pendingLayoutSwitch(), std::nullopt);
                EXPECT_FALSE(state->layouts().showLayoutSwitchAlert());
                EXPECT_EQ(state->layouts().currentLayout(), to.layout);
                if (to.reset) {
                    EXPECT_EQ((GridSize{state->layouts().customGridRows(), state->layouts().customGridColumns()}),
                              (GridSize{1, 1}));
                }

                const std::vector<PaneInfo>& after = state->layouts().paneList();
                // The loops below index the new list up to count, so a wrong size has to end the
                // test.
                ASSERT_EQ(after.size(), count);
                std::set<std::string> used;
                for (std::size_t i = 0; i < count; ++i) {
                    if (i < before.size()) {
                        // A kept pane is compared whole, title included, so the renamed "Build"
                        // must come through the switch unchanged.
                        EXPECT_EQ(after[i], before[i]) << i;
                        EXPECT_EQ(manager.registeredSession(after[i].id), sessions[i]) << i;
                        used.insert(after[i].title);
                        continue;
                    }
                    // Appended one at a time, each named against the list so far.
                    std::string title;
                    // Finds the lowest free number. From three columns to grid4 the kept titles
                    // are "Build", "Terminal 2" and "Terminal 3", so the appended pane must be
                    // "Terminal 1", not "Terminal 4".
                    for (int n = 1; title.empty() || used.count(title); ++n)
                        title = "Terminal " + std::to_string(n);
                    used.insert(title);
                    EXPECT_EQ(after[i].title, title) << i;
                    EXPECT_EQ(after[i].sessionName, title) << i;
                    // Appending a pane registers no session; that happens when session() is asked
                    // for one, as was done above for the old panes.
                    EXPECT_EQ(manager.registeredSession(after[i].id), nullptr);
                }
                // Closed panes must leave the session manager too. The loop has no rounds when the
                // target has at least as many panes.
                for (std::size_t i = count; i < before.size(); ++i)
                    EXPECT_EQ(manager.registeredSession(before[i].id), nullptr) << i;
                // With six panes cut to four the active index 5 is gone and the first pane takes
                // over; otherwise the index stays as it was.
                EXPECT_EQ(activeIndex(*state), last < count ? last : 0u);
                EXPECT_EQ(manager.activePaneID(), state->layouts().activePaneID());
                EXPECT_EQ(manager.effectiveFontSize(), state->terminalSizes().effectiveTerminalFontSize());
                // The first pane survives every switch, since count is at least 1, so its shell
                // must now have the width set for the new layout.
                EXPECT_EQ(PTYSessionManager::terminalSize(*sessions.front()),
                          std::make_pair(std::uint16_t(100 + int(to.layout)), std::uint16_t(30)));
                // Custom is left out because showing it does not change this value, as the next
                // test checks.
                if (to.layout != LayoutType::custom) {
                    EXPECT_EQ(state->layouts().lastNonCustomLayout(), to.layout);
                }
                // Every round started real shells, so they are ended here and do not pile up over
                // the rounds.
                manager.forceKillAll();
            }
        }
    }
}

TEST_F(LayoutsTest, CustomGridRequests)
{
    const auto state = launch();
    state->sessionManager().setSpawnsShells(false);

    // Another layout shown: the size is kept for later, the panes stay.
    const std::vector<PaneInfo> grid4 = state->layouts().paneList();
    // The request is clamped, not refused: 0 rows become 1 and 12 columns become 8.
    state->layouts().requestCustomGridSize(0, 12);
    EXPECT_EQ((GridSize{state->layouts().customGridRows(), state->layouts().customGridColumns()}), (GridSize{1, 8}));
    EXPECT_EQ(state->layouts().paneList(), grid4);
    state->layouts().selectLayout(LayoutType::custom, false);
    EXPECT_EQ(state->layouts().paneList().size(), 8u);
    EXPECT_EQ(state->layouts().lastNonCustomLayout(), LayoutType::grid4);

    // A shrink that closes a typed-into pane asks first.
    activate(*state, 6);
    // A 2 x 3 grid has six cells, so of the eight panes those at index 6 and 7 would close. Both
    // are typed into, which gives the pending count of 2.
    typedIntoSession(*state, state->layouts().paneList()[6].id);
    typedIntoSession(*state, state->layouts().paneList()[7].id);
    state->layouts().requestCustomGridSize(2, 3);
    EXPECT_EQ(state->layouts().pendingLayoutSwitch(),
              (PendingLayoutSwitch{LayoutType::custom, false, 2, GridSize{2, 3}}));
    EXPECT_TRUE(state->layouts().showLayoutSwitchAlert());
    EXPECT_EQ(state->layouts().paneList().size(), 8u);
    // The current size asks nothing and keeps what is pending.
    QSignalSpy pending(&state->layouts(), &LayoutStore::pendingLayoutSwitchChanged);
    // Sizes are compared after clamping: (-4, 9) becomes (1, 8), the size already shown, so
    // neither call may touch the pending request.
    state->layouts().requestCustomGridSize(1, 8);
    state->layouts().requestCustomGridSize(-4, 9);
    EXPECT_EQ(pending.count(), 0);
    // A second request replaces the pending one.
    state->layouts().requestCustomGridSize(1, 7);
    // Seven cells close only the pane at index 7, so the count drops from 2 to 1.
    EXPECT_EQ(state->layouts().pendingLayoutSwitch(),
              (PendingLayoutSwitch{LayoutType::custom, false, 1, GridSize{1, 7}}));
    // Meanwhile a pane closes: the stored change is performed as stored.
    state->layouts().closePane(state->layouts().paneList()[0].id);
    const std::vector<PaneInfo> panes = state->layouts().paneList();
    // Closing the first pane left seven, with the typed ones now at index 5 and 6. The confirmed 1
    // x 7 therefore closes nothing, although the stored count still said 1.
    state->layouts().confirmPendingLayoutSwitch();
    EXPECT_EQ((GridSize{state->layouts().customGridRows(), state->layouts().customGridColumns()}), (GridSize{1, 7}));
    EXPECT_EQ(state->layouts().paneList(), panes) << "seven panes fill 1 x 7";
    EXPECT_FALSE(state->layouts().showLayoutSwitchAlert());
    state->layouts().confirmPendingLayoutSwitch(); // nothing pending: nothing happens
    EXPECT_EQ(state->layouts().paneList(), panes);

    // A surviving active pane stays active, a closed one hands over to the
    // first pane; without typed panes a shrink closes at once.
    activate(*state, 1);
    // Three cells close the panes at index 3 to 6, among them both typed ones, so this asks with a
    // count of 2.
    state->layouts().requestCustomGridSize(1, 3);
    ASSERT_EQ(state->layouts().pendingLayoutSwitch(),
              (PendingLayoutSwitch{LayoutType::custom, false, 2, GridSize{1, 3}}));
    state->layouts().confirmPendingLayoutSwitch();
    EXPECT_EQ(activeIndex(*state), 1u);
    // The typed panes went with the previous shrink, so this one runs without a confirmation and
    // closes the active pane at index 1.
    state->layouts().requestCustomGridSize(1, 1);
    EXPECT_EQ(activeIndex(*state), 0u);
    EXPECT_EQ(state->layouts().paneList().size(), 1u);
}

TEST_F(LayoutsTest, WritingTheLayoutAgainRebuildsAndPushesTheSize)
{
    const auto state = launch({{"layoutTerminalCols", QJsonObject{{"Grid 4", 132}}}});
    PTYSessionManager& manager = state->sessionManager();
    manager.setSpawnsShells(false);
    const std::vector<PaneInfo> panes = state->layouts().paneList();
    QSignalSpy layout(&state->layouts(), &LayoutStore::currentLayoutChanged);
    QSignalSpy list(&state->layouts(), &LayoutStore::panesChanged);
    // Puts values into the manager that differ from the layout's own, so that the write below has
    // something to correct.
    manager.setDefaultCols(50);
    manager.updateEffectiveFontSize(3);
    state->layouts().setCurrentLayout(LayoutType::grid4);
    // An equal write is not announced by either signal, yet it must still push the stored 132
    // columns and the font size to the manager.
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(state->layouts().paneList(), panes);
    EXPECT_EQ(manager.defaultCols(), 132);
    EXPECT_DOUBLE_EQ(manager.effectiveFontSize(), 10.8);
}

TEST_F(LayoutsTest, LayoutPickersAreClearedAndNeverCountAsRunning)
{
    const auto state = launch();
    state->sessionManager().setSpawnsShells(false);
    std::vector<PaneInfo> panes = state->layouts().paneList();
    // Index 3 is the pane that three columns close. Typed into as it is, it would raise the alert
    // if the picker flag did not exempt it.
    panes[3].needsLayoutPicker = true;
    state->layouts().setPanes(panes);
    typedIntoSession(*state, panes[3].id);
    state->layouts().selectLayout(LayoutType::threeColumns, false);
    EXPECT_EQ(state->layouts().pendingLayoutSwitch(), std::nullopt) << "a picker is not a running pane";
    EXPECT_EQ(state->layouts().paneList().size(), 3u);

    panes = state->layouts().paneList();
    panes[1].needsLayoutPicker = true;
    state->layouts().setPanes(panes);
    // The layout is the one already shown and no pane closes, but selecting it must still clear
    // the flag.
    state->layouts().selectLayout(LayoutType::threeColumns, false);
    for (const PaneInfo& pane : state->layouts().paneList())
        EXPECT_FALSE(pane.needsLayoutPicker);
}

TEST_F(LayoutsTest, TheListAndItsIdsMoveTogether)
{
    const auto state = launch();
    state->sessionManager().setSpawnsShells(false);
    EXPECT_EQ(state->layouts().currentPaneIDs(), ids(state->layouts().paneList()));
    EXPECT_EQ(titles(*state), (std::vector<std::string>{"Terminal 1", "Terminal 2", "Terminal 3", "Terminal 4"}));
    EXPECT_EQ(activeIndex(*state), 0u);
    EXPECT_EQ(state->sessionManager().activePaneID(), state->layouts().activePaneID());
    QSignalSpy idsChanged(&state->layouts(), &LayoutStore::currentPaneIDsChanged);
    state->layouts().renamePane(state->layouts().paneList()[0].id, "Build");
    // A new title leaves the ids as they were, so only the new tab and the close below may signal,
    // once each.
    EXPECT_EQ(idsChanged.count(), 0);
    state->layouts().newTab();
    state->layouts().closePane(state->layouts().paneList()[1].id);
    EXPECT_EQ(idsChanged.count(), 2);
    EXPECT_EQ(state->layouts().currentPaneIDs(), ids(state->layouts().paneList()));

    // The custom grid shows only its cells, even when the list holds more.
    showCustomGrid(*state, 2, 2);
    std::vector<PaneInfo> extra = state->layouts().paneList();
    // A fifth pane for a grid of four cells. setPanes keeps it in the list, and only
    // displayedPanes cuts it off.
    extra.push_back(PaneInfo{QUuid::createUuid(), "Spare", "Spare", false, false, std::nullopt});
    state->layouts().setPanes(extra);
    EXPECT_EQ(state->layouts().displayedPanes(), std::vector<PaneInfo>(extra.begin(), extra.begin() + 4));
    state->layouts().selectLayout(LayoutType::grid4, false);
    EXPECT_EQ(state->layouts().displayedPanes(), state->layouts().paneList());
}

} // namespace

namespace {

// Keeps both kinds of call in one list, so their order can be checked as well as their number. A
// "focus" entry has an id, while an "active" one may be empty.
struct RecordingFocusSink : PaneFocusSink {
    void setActivePaneID(std::optional<QUuid> paneID) override { calls.push_back({"active", paneID}); }
    void focus(const QUuid& paneID) override { calls.push_back({"focus", paneID}); }
    std::vector<std::pair<std::string, std::optional<QUuid>>> calls;
};

} // namespace

// Keyboard focus follows every write of the active pane, an equal one too.
TEST_F(LayoutsTest, TheActivePaneReachesTheFocusSinkOnEveryWrite)
{
    // Declared before the state so that it outlives it; the state may call the sink for as long as
    // it is installed.
    RecordingFocusSink sink;
    installPaneFocusSink(&sink);
    const auto state = makeState();
    const QUuid first = state->layouts().paneList().at(0).id;
    // Drops whatever building the state has already reported, so the list holds only the three
    // writes below.
    sink.calls.clear();
    state->layouts().setActivePaneID(first);
    state->layouts().setActivePaneID(first);
    state->layouts().setActivePaneID(std::nullopt);
    // Takes the sink out before it goes out of scope, as the installed pointer would otherwise
    // dangle.
    installPaneFocusSink(nullptr);
    using Call = std::pair<std::string, std::optional<QUuid>>;
    // Each write of an id gives "active" and then "focus", also when the id is unchanged. Clearing
    // the active pane gives "active" alone, as there is nothing to focus.
    EXPECT_EQ(sink.calls,
              (std::vector<Call>{
                  {"active", first}, {"focus", first}, {"active", first}, {"focus", first}, {"active", std::nullopt}}));
}
