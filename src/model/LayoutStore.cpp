// The layout and its pane list: which panes exist, how the list grows and
// shrinks with the layout and the custom grid, and the question asked before
// panes the user typed into close.
#include "model/LayoutStore.h"
#include "model/PaneFocusSink.h"

#include "sessions/PTYSessionManager.h"

#include <algorithm>

namespace vantile {

// Turns a choice of layout or custom grid size into a matching pane list. A request first goes to
// runningPanesClosing(); if it names no pane the change is applied at once, otherwise it is parked
// in m_pendingLayoutSwitch until confirmPendingLayoutSwitch(). Both ways end in
// rebuildPanesForCurrentLayout(), which adds or trims panes at the end of the list and then
// refreshes weights, font size and sessions. The setters carry the side effects, so writing a
// layout or grid side rebuilds the list unless m_isBatchingGridResize holds it back.
LayoutStore::LayoutStore(DefaultsStore& defaults, PTYSessionManager& sessionManager,
                         const TerminalSettingsStore& terminalSettings)
    : m_sessionManager(sessionManager)
    , m_proportions(std::make_unique<ProportionsStore>(defaults, *this))
    , m_terminalSizes(std::make_unique<TerminalSizeStore>(defaults, sessionManager, *this, terminalSettings))
{
}

// Members are destroyed in reverse order of declaration, so the size store and then the
// proportions store, both built with a reference to this object, go before the fields declared
// ahead of them.
LayoutStore::~LayoutStore() = default;

void LayoutStore::setPanes(std::vector<PaneInfo> value)
{
    assignObserved(*this, m_panes, std::move(value), &LayoutStore::panesChanged, [this] {
        // Reads the list back through paneList(), because the argument has been moved from by now.
        // Deriving the ids here keeps currentPaneIDs() in step with each write of the list.
        std::vector<QUuid> ids;
        ids.reserve(paneList().size());
        for (const PaneInfo& pane : paneList())
            ids.push_back(pane.id);
        assignObserved(*this, m_currentPaneIDs, std::move(ids), &LayoutStore::currentPaneIDsChanged);
    });
}

void LayoutStore::setCurrentLayout(LayoutType value)
{
    assignObserved(*this, m_currentLayout, value, &LayoutStore::currentLayoutChanged, [this] {
        // The list is brought to the new layout's length before the dimensions are pushed, so the
        // push works from the panes of the new layout.
        rebuildPanesForCurrentLayout();
        m_terminalSizes->pushTerminalDimensionsToSessions();
    });
}

void LayoutStore::setLastNonCustomLayout(LayoutType value)
{
    assignObserved(*this, m_lastNonCustomLayout, value, &LayoutStore::lastNonCustomLayoutChanged);
}

void LayoutStore::setCustomGridRows(int value)
{
    assignObserved(*this, m_customGridRows, value, &LayoutStore::customGridRowsChanged, [this] {
        // While both sides are being written, the rebuild is left to whoever set the flag.
        if (!m_isBatchingGridResize)
            rebuildPanesForCurrentLayout();
    });
}

void LayoutStore::setCustomGridColumns(int value)
{
    assignObserved(*this, m_customGridColumns, value, &LayoutStore::customGridColumnsChanged, [this] {
        if (!m_isBatchingGridResize)
            rebuildPanesForCurrentLayout();
    });
}

// The id is stored without a check against the pane list, so a caller that adds or replaces a pane
// writes the list first.
void LayoutStore::setActivePaneID(std::optional<QUuid> value)
{
    // Focus follows the active pane: the manager's active session, then the
    // pane's input view (at once, or when the view registers).
    assignObserved(*this, m_activePaneID, value, &LayoutStore::activePaneIDChanged, [this] {
        m_sessionManager.setActivePaneID(activePaneID());
        mirrorActivePaneToFocusSink(activePaneID());
    });
}

void LayoutStore::setPendingLayoutSwitch(std::optional<PendingLayoutSwitch> value)
{
    assignObserved(*this, m_pendingLayoutSwitch, std::move(value), &LayoutStore::pendingLayoutSwitchChanged);
}

void LayoutStore::setShowLayoutSwitchAlert(bool value)
{
    assignObserved(*this, m_showLayoutSwitchAlert, value, &LayoutStore::showLayoutSwitchAlertChanged);
}

std::vector<PaneInfo> LayoutStore::displayedPanes() const
{
    const std::vector<PaneInfo>& panes = paneList();
    if (currentLayout() != LayoutType::custom)
        return panes;
    // The smaller of cells and panes is taken, since either can be larger: a 2 x 3 grid shows 5
    // panes when only 5 exist, and the first 6 when there are 7.
    const std::size_t cells = std::size_t(std::max(0, customGridRows() * customGridColumns()));
    return {panes.begin(), panes.begin() + std::ptrdiff_t(std::min(cells, panes.size()))};
}

// Panes that stay keep their id and place, because growth and shrinkage both happen at the end of
// the list. With 4 panes and a 2 x 3 custom grid two are appended; with 8 the last two go.
void LayoutStore::rebuildPanesForCurrentLayout()
{
    const auto count = std::size_t(paneCount(currentLayout(), customGridRows(), customGridColumns()));
    // One append at a time: each new title is counted against the list that
    // already holds the ones before it.
    while (paneList().size() < count) {
        std::vector<PaneInfo> panes = paneList();
        PaneInfo pane;
        pane.id = QUuid::createUuid();
        pane.title = nextTerminalTitle();
        pane.sessionName = pane.title;
        pane.workingDirectory = directoryForNewPanes();
        panes.push_back(std::move(pane));
        setPanes(std::move(panes));
    }
    if (paneList().size() > count) {
        // The ids are copied out first: they are still needed to forget the weights once the
        // trimmed panes have left the list.
        std::vector<QUuid> removed;
        for (std::size_t i = count; i < paneList().size(); ++i)
            removed.push_back(paneList()[i].id);
        // The shells go before the list changes, so no view finds a pane
        // whose session is half gone.
        m_sessionManager.releaseSessionsForGridShrink(removed);
        std::vector<PaneInfo> panes = paneList();
        panes.resize(count);
        setPanes(std::move(panes));
        for (const QUuid& id : removed)
            m_proportions->forgetProportions(id);
        // If the active pane was trimmed, the first pane takes over. With no active pane set, none
        // is chosen here.
        const auto active = activePaneID();
        if (active
            && std::none_of(paneList().begin(), paneList().end(), [&](const PaneInfo& p) { return p.id == *active; }))
            setActivePaneID(paneList().empty() ? std::nullopt : std::optional(paneList().front().id));
    }
    // Runs also when the number of panes did not change, and after the list is final, since saved
    // weights belong to a layout and are stored in pane order.
    m_proportions->loadPaneProportions();
    m_proportions->loadRowProportions();
    m_terminalSizes->pushEffectiveFontSize();
    m_sessionManager.reparseSurvivingSessions();
}

// Looks at exactly the panes a rebuild would trim, those from index `keeping` on, and closes
// nothing itself. A pane still showing the layout picker or without a registered session does not
// count.
std::vector<PaneInfo> LayoutStore::runningPanesClosing(std::size_t keeping) const
{
    std::vector<PaneInfo> running;
    const std::vector<PaneInfo>& panes = paneList();
    for (std::size_t i = keeping; i < panes.size(); ++i) {
        if (panes[i].needsLayoutPicker)
            continue;
        const auto session = m_sessionManager.registeredSession(panes[i].id);
        if (session && session->hasUserInput())
            running.push_back(panes[i]);
    }
    return running;
}

std::vector<PaneInfo> LayoutStore::runningPanesClosing(LayoutType target, bool resetCustomGrid) const
{
    // A fresh custom grid is counted as 1 pane because the stored sides still hold the old size
    // here: for a 2 x 2 grid about to be reset, paneCount() would keep 4.
    const int keeping = target == LayoutType::custom && resetCustomGrid
        ? 1
        : paneCount(target, customGridRows(), customGridColumns());
    return runningPanesClosing(std::size_t(keeping));
}

void LayoutStore::selectLayout(LayoutType layout, bool resetCustomGrid)
{
    // The layout already shown: its panes, their shells and the dividers the
    // user dragged stay as they are. Starting the custom grid afresh is
    // still a change.
    if (layout == currentLayout() && !(layout == LayoutType::custom && resetCustomGrid)) {
        clearLayoutPickers();
        return;
    }
    const std::vector<PaneInfo> running = runningPanesClosing(layout, resetCustomGrid);
    if (running.empty()) {
        applyLayout(layout, resetCustomGrid);
        return;
    }
    // The request is stored before the alert is raised, so whoever reacts to the alert finds it.
    // The empty last field marks a layout switch, as opposed to a grid resize.
    setPendingLayoutSwitch(PendingLayoutSwitch{layout, resetCustomGrid, int(running.size()), std::nullopt});
    setShowLayoutSwitchAlert(true);
}

void LayoutStore::applyLayout(LayoutType layout, bool resetCustomGrid)
{
    if (layout == LayoutType::custom && resetCustomGrid) {
        setCustomGridRows(1);
        setCustomGridColumns(1);
    } else if (layout != LayoutType::custom && lastNonCustomLayout() != layout) {
        // Custom is never recorded here, so the value still names the last other layout applied
        // while Custom is shown.
        setLastNonCustomLayout(layout);
    }
    setCurrentLayout(layout);
    clearLayoutPickers();
    // Has to come last: the rebuild inside setCurrentLayout() loads the layout's saved weights,
    // which would overwrite an earlier reset.
    m_proportions->resetProportionsForCurrentLayout();
}

void LayoutStore::clearLayoutPickers()
{
    // The list is read again at each step because setPanes() replaces it; a reference or iterator
    // kept across that call could be left pointing at old elements.
    for (std::size_t i = 0; i < paneList().size(); ++i) {
        if (!paneList()[i].needsLayoutPicker)
            continue;
        std::vector<PaneInfo> panes = paneList();
        panes[i].needsLayoutPicker = false;
        setPanes(std::move(panes));
    }
}

void LayoutStore::requestCustomGridSize(int rows, int columns)
{
    rows = std::clamp(rows, 1, kMaxGridSide);
    columns = std::clamp(columns, 1, kMaxGridSide);
    if (rows == customGridRows() && columns == customGridColumns())
        return;
    // Only a shown custom grid raises the question. Going from 3 x 3 to 2 x 2 keeps 4 panes, so
    // the last five are checked for input.
    if (currentLayout() == LayoutType::custom) {
        const std::vector<PaneInfo> running = runningPanesClosing(std::size_t(rows * columns));
        if (!running.empty()) {
            setPendingLayoutSwitch(
                PendingLayoutSwitch{LayoutType::custom, false, int(running.size()), GridSize{rows, columns}});
            setShowLayoutSwitchAlert(true);
            return;
        }
    }
    setCustomGridSize(rows, columns);
}

void LayoutStore::setCustomGridSize(int rows, int columns)
{
    // Clamped here as well, since insertPane() calls this directly with a side it has just raised.
    rows = std::clamp(rows, 1, kMaxGridSide);
    columns = std::clamp(columns, 1, kMaxGridSide);
    if (rows == customGridRows() && columns == customGridColumns())
        return;
    // Without the flag each setter would rebuild on its own: going from 3 x 1 to 1 x 3 would pass
    // through 1 x 1, ending two shells only to open two new ones.
    m_isBatchingGridResize = true;
    setCustomGridRows(rows);
    setCustomGridColumns(columns);
    m_isBatchingGridResize = false;
    rebuildPanesForCurrentLayout();
}

void LayoutStore::confirmPendingLayoutSwitch()
{
    // A copy, not a reference, because the stored request is cleared below before its values are
    // used.
    const std::optional<PendingLayoutSwitch> pending = pendingLayoutSwitch();
    if (!pending)
        return;
    setPendingLayoutSwitch(std::nullopt);
    setShowLayoutSwitchAlert(false);
    // As stored: the panes are not counted again.
    if (pending->customGridSize)
        setCustomGridSize(pending->customGridSize->rows, pending->customGridSize->columns);
    else
        applyLayout(pending->layout, pending->resetCustomGrid);
}

// Does not rebuild the list itself; that is left to a later rebuildPanesForCurrentLayout() or
// setCurrentLayout(). A side that already has the value is not written.
void LayoutStore::restoreCustomGrid(int rows, int columns)
{
    m_isBatchingGridResize = true;
    if (rows != customGridRows())
        setCustomGridRows(rows);
    if (columns != customGridColumns())
        setCustomGridColumns(columns);
    m_isBatchingGridResize = false;
}

// An active id that is in the list is left alone and not written again; a missing or stale one
// gives way to the first pane, or to none when the list is empty.
void LayoutStore::checkActivePaneAfterStartUp()
{
    const auto active = activePaneID();
    const std::vector<PaneInfo>& panes = paneList();
    if (!active || std::none_of(panes.begin(), panes.end(), [&](const PaneInfo& p) { return p.id == *active; }))
        setActivePaneID(panes.empty() ? std::nullopt : std::optional(panes.front().id));
}

} // namespace vantile
