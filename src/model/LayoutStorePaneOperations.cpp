// Operations on single panes: adding, closing, keyboard moves, renaming,
// collapsing, naming new panes and choosing where their shells start.
#include "model/LayoutStore.h"

#include "platform/qt/SystemBeep.h"
#include "sessions/PTYSessionManager.h"

#include <QFileInfo>

#include <algorithm>
#include <unordered_set>

namespace vantile {

namespace {

// Edits the pane list one pane at a time by copying it, changing the copy and handing it to
// setPanes(), after which the active pane is chosen from the new list. New panes pass through
// insertPane(), which holds the limit of kMaxPanes and enlarges a full custom grid, except when
// openTerminalHere() swaps out an untouched last pane. Closing or replacing a pane also releases
// its session and drops or hands on its weights. Start folders are picked from a live and a stored
// candidate, and a path that is absent, empty or not a directory is passed over.
bool isExistingDirectory(const std::optional<std::string>& path)
{
    return path && !path->empty() && QFileInfo(QString::fromStdString(*path)).isDir();
}

// The index holds only until the next setPanes(), and an unknown id gives nullopt, which callers
// must handle.
std::optional<std::size_t> indexOf(const std::vector<PaneInfo>& panes, const QUuid& id)
{
    const auto found = std::find_if(panes.begin(), panes.end(), [&](const PaneInfo& pane) { return pane.id == id; });
    return found == panes.end() ? std::nullopt : std::optional(std::size_t(found - panes.begin()));
}

} // namespace

void LayoutStore::setRenameTargetPaneID(std::optional<QUuid> value)
{
    assignObserved(*this, m_renameTargetPaneID, value, &LayoutStore::renameTargetPaneIDChanged);
}

void LayoutStore::setShowRenameAlert(bool value)
{
    assignObserved(*this, m_showRenameAlert, value, &LayoutStore::showRenameAlertChanged);
}

PaneInfo LayoutStore::makeNewPane(std::optional<std::string> workingDirectory)
{
    PaneInfo pane;
    pane.id = QUuid::createUuid();
    // The title is free only against the present list, so the pane must be inserted before another
    // is made, or both would get the same title.
    pane.title = nextTerminalTitle();
    pane.sessionName = "Local";
    pane.workingDirectory = std::move(workingDirectory);
    return pane;
}

// Returns false, with a beep and nothing changed, only at the pane limit. Without an index, or
// with one past the end, the pane is appended.
bool LayoutStore::insertPane(PaneInfo pane, std::optional<std::size_t> index)
{
    if (paneList().size() >= kMaxPanes) {
        SystemBeep::beep();
        return false;
    }
    std::vector<PaneInfo> panes = paneList();
    const std::size_t position = std::min(index.value_or(panes.size()), panes.size());
    // Kept aside because `pane` is moved into the list before its id is needed to make it active.
    const QUuid id = pane.id;
    // Measured before the insertion: a 2 x 2 grid with 3 panes is not full and the new pane takes
    // the free cell, while with 4 panes the grid has to grow.
    const bool full = currentLayout() == LayoutType::custom
        && panes.size() >= std::size_t(std::max(0, customGridRows() * customGridColumns()));
    panes.insert(panes.begin() + std::ptrdiff_t(position), std::move(pane));
    setPanes(std::move(panes));
    setActivePaneID(id);
    if (full) {
        // A full grid grows by a column while it is at least as tall as wide,
        // else by a row; the rebuild fills the rest of the new line.
        int rows = customGridRows();
        int columns = customGridColumns();
        // From a full 2 x 2 the fifth pane gives 2 x 3 and the rebuild adds one more; from a full
        // 2 x 3 the seventh gives 3 x 3 and two more. Each step adds at least one cell, so the
        // inserted pane is not trimmed again. A full 8 x 8 does not get here, as its 64 panes
        // already meet the limit above.
        if (rows >= columns && columns < kMaxGridSide)
            ++columns;
        else
            ++rows;
        setCustomGridSize(rows, columns);
    }
    m_terminalSizes->pushEffectiveFontSize();
    return true;
}

void LayoutStore::newTab()
{
    // Tested before makeNewPane(), so no folder is looked up for a pane that cannot be added;
    // insertPane() tests again for its other callers.
    if (paneList().size() >= kMaxPanes) {
        SystemBeep::beep();
        return;
    }
    insertPane(makeNewPane(directoryForNewPanes()), std::nullopt);
}

void LayoutStore::newPane(QUuid after)
{
    if (currentLayout() == LayoutType::custom
        && paneList().size() >= std::size_t(std::max(0, customGridRows() * customGridColumns()))
        && customGridRows() >= kMaxGridSide && customGridColumns() >= kMaxGridSide) {
        SystemBeep::beep();
        return;
    }
    if (paneList().size() >= kMaxPanes) {
        SystemBeep::beep();
        return;
    }
    // The folder comes from the pane being split, and startDirectory() falls back to the active
    // pane when that one offers none.
    PaneInfo pane = makeNewPane(startDirectory(after));
    const std::optional<std::size_t> index = indexOf(paneList(), after);
    insertPane(std::move(pane), index ? std::optional(*index + 1) : std::nullopt);
}

void LayoutStore::closePane(QUuid id)
{
    // Both facts are taken before the erase, because afterwards the pane can no longer be found
    // and its index belongs to the pane that followed it.
    const std::optional<std::size_t> index = indexOf(paneList(), id);
    const bool wasActive = activePaneID() == id;
    std::vector<PaneInfo> panes = paneList();
    std::erase_if(panes, [&](const PaneInfo& pane) { return pane.id == id; });
    setPanes(std::move(panes));
    m_sessionManager.releaseSession(id);
    m_proportions->forgetProportions(id);
    // The pane that moved into the gap becomes active, or the last one if the gap was at the end:
    // in A, B, C, closing B activates C and closing C activates B. Closing a pane that is not
    // active leaves the active one as it is.
    if (wasActive) {
        const std::vector<PaneInfo>& left = paneList();
        if (left.empty())
            setActivePaneID(std::nullopt);
        else if (index && *index < left.size())
            setActivePaneID(left[*index].id);
        else
            setActivePaneID(left.back().id);
    }
    m_terminalSizes->pushEffectiveFontSize();
}

// Moves only among the displayed panes. Previous and next wrap around the list, while the four
// directions stop at the edge of the grid and leave the active pane unchanged.
void LayoutStore::focusPane(PaneFocusDirection direction)
{
    const std::vector<PaneInfo> shown = displayedPanes();
    if (shown.empty())
        return;
    // An active pane that the grid does not show counts as none, so the first key press goes to
    // the first displayed pane.
    const std::optional<std::size_t> active = activePaneID() ? indexOf(shown, *activePaneID()) : std::nullopt;
    if (!active) {
        setActivePaneID(shown.front().id);
        return;
    }
    const std::size_t n = shown.size();
    if (n < 2)
        return;
    const std::size_t i = *active;
    // Panes fill the grid row by row. With 5 panes in 3 columns the rows are 0 1 2 and 3 4: down
    // from 1 gives 4, down from 2 finds nothing, and right from 4 stops because the row is short.
    const auto c = std::size_t(columnsPerRow(currentLayout(), customGridColumns()));
    const std::size_t column = i % c;
    std::optional<std::size_t> target;
    switch (direction) {
    // n is added before 1 is taken away, as the index is unsigned and 0 - 1 would wrap to a huge
    // number; from 0 with 5 panes this gives 9 % 5 = 4.
    case PaneFocusDirection::previous: target = (i + n - 1) % n; break;
    case PaneFocusDirection::next: target = (i + 1) % n; break;
    case PaneFocusDirection::left:
        if (column != 0)
            target = i - 1;
        break;
    case PaneFocusDirection::right:
        if (column != c - 1 && i + 1 != n)
            target = i + 1;
        break;
    case PaneFocusDirection::up:
        if (i >= c)
            target = i - c;
        break;
    case PaneFocusDirection::down:
        if (i + c < n)
            target = i + c;
        break;
    }
    if (target)
        setActivePaneID(shown[*target].id);
}

// Changes the title alone; sessionName keeps its value. An unknown id does nothing, and a title
// already in use is accepted.
void LayoutStore::renamePane(QUuid id, std::string newName)
{
    const std::optional<std::size_t> index = indexOf(paneList(), id);
    if (!index)
        return;
    std::vector<PaneInfo> panes = paneList();
    panes[*index].title = std::move(newName);
    setPanes(std::move(panes));
}

void LayoutStore::togglePaneCollapse(QUuid id)
{
    const std::optional<std::size_t> index = indexOf(paneList(), id);
    if (!index)
        return;
    std::vector<PaneInfo> panes = paneList();
    panes[*index].isCollapsed = !panes[*index].isCollapsed;
    setPanes(std::move(panes));
}

void LayoutStore::openTerminalHere(std::string folderPath, std::string title)
{
    PaneInfo pane;
    pane.id = QUuid::createUuid();
    // Copied here and moved only on the next line; in the other order the title would be copied
    // from a moved-from string.
    pane.title = title;
    pane.sessionName = std::move(title);
    pane.workingDirectory = std::move(folderPath);
    // The emptiness test must come first, since back() on an empty list is undefined. Replacing a
    // pane keeps the count, so that path needs neither the limit nor the grid growth of
    // insertPane().
    if (paneList().empty() || !isPristineFiller(paneList().back())) {
        insertPane(std::move(pane), std::nullopt);
        return;
    }
    std::vector<PaneInfo> panes = paneList();
    // Both ids are read before the slot is overwritten and `pane` is moved from.
    const QUuid replaced = panes.back().id;
    const QUuid id = pane.id;
    panes.back() = std::move(pane);
    setPanes(std::move(panes));
    setActivePaneID(id);
    // By now neither the list nor the active id refers to the replaced pane.
    m_sessionManager.releaseSession(replaced);
    // The new pane takes the old one's place in the grid, and its size too.
    m_proportions->transferProportions(replaced, id);
    m_terminalSizes->pushEffectiveFontSize();
}

std::string LayoutStore::nextTerminalTitle() const
{
    std::unordered_set<std::string> titles;
    for (const PaneInfo& pane : paneList())
        titles.insert(pane.title);
    // Ends after at most one try more than there are titles. With "Terminal 1" and "Terminal 3" in
    // use the result is "Terminal 2"; renaming a pane frees its number.
    for (std::size_t n = 1;; ++n) {
        std::string title = "Terminal " + std::to_string(n);
        if (!titles.count(title))
            return title;
    }
}

// Gives a copy, so it stays valid when the list is replaced; an active id that is not in the list
// gives nullopt.
std::optional<PaneInfo> LayoutStore::activePane() const
{
    if (!activePaneID())
        return std::nullopt;
    const std::optional<std::size_t> index = indexOf(paneList(), *activePaneID());
    return index ? std::optional(paneList()[*index]) : std::nullopt;
}

// Reports the session's folder without checking that it still exists; callers pass it through
// isExistingDirectory().
std::optional<std::string> LayoutStore::sessionDirectory(const QUuid& paneID) const
{
    const auto session = m_sessionManager.registeredSession(paneID);
    if (!session || session->currentWorkingDirectory().empty())
        return std::nullopt;
    return session->currentWorkingDirectory();
}

std::optional<std::string> LayoutStore::directoryForNewPanes() const
{
    const std::optional<PaneInfo> active = activePane();
    if (!active)
        return std::nullopt;
    for (const std::optional<std::string>& candidate : {sessionDirectory(active->id), active->workingDirectory})
        if (isExistingDirectory(candidate))
            return candidate;
    return std::nullopt;
}

// Tries the pane's live folder, then the one it was opened in, then whatever the active pane
// offers. An id not in the list has no stored folder but still reaches the later fallback.
std::optional<std::string> LayoutStore::startDirectory(const QUuid& paneID) const
{
    const std::optional<std::size_t> index = indexOf(paneList(), paneID);
    const std::optional<std::string> own = index ? paneList()[*index].workingDirectory : std::nullopt;
    for (const std::optional<std::string>& candidate : {sessionDirectory(paneID), own})
        if (isExistingDirectory(candidate))
            return candidate;
    return directoryForNewPanes();
}

std::optional<std::string> LayoutStore::restoredWorkingDirectory(const std::optional<std::string>& workingDirectory,
                                                                 const std::string& currentWorkingDirectory)
{
    for (const std::optional<std::string>& candidate : {std::optional(currentWorkingDirectory), workingDirectory})
        if (isExistingDirectory(candidate))
            return candidate;
    return std::nullopt;
}

// A pane given a start folder, even by a rebuild, is not a filler. One without a session is a
// filler only once the earlier checks have passed.
bool LayoutStore::isPristineFiller(const PaneInfo& pane) const
{
    if (pane.workingDirectory)
        return false;
    // Must precede the session check: a pane with restore data still waiting may have no session
    // yet and would otherwise pass as untouched.
    if (m_sessionManager.pendingRestoreData().count(pane.id))
        return false;
    const auto session = m_sessionManager.registeredSession(pane.id);
    if (!session)
        return true;
    if (session->hasUserInput())
        return false;
    return !session->restorer().isRestoredSession();
}

} // namespace vantile
