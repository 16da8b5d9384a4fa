#pragma once

#include "model/GridSize.h"
#include "model/LayoutType.h"
#include "model/PaneFocusDirection.h"
#include "model/PaneInfo.h"
#include "model/PendingLayoutSwitch.h"
#include "model/ProportionsStore.h"
#include "model/StoreSupport.h"
#include "model/TerminalSizeStore.h"

#include <QObject>
#include <QUuid>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantile {

class DefaultsStore;
class PTYSessionManager;
class TerminalSettingsStore;

// The layout and its panes: the pane list and how it grows and shrinks with
// the layout and the custom grid, the active pane and the operations on
// single panes. It owns what follows the panes and the layout: the dividers'
// weights (proportions()) and the sessions' size and font (terminalSizes()).
// Sessions follow through the session manager. Main thread only.
class LayoutStore final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxGridSide = 8;
    static constexpr std::size_t kMaxPanes = 64;

    // The font size comes from `terminalSettings`; each of its writes pushes
    // the effective size again.
    LayoutStore(DefaultsStore& defaults, PTYSessionManager& sessionManager,
                const TerminalSettingsStore& terminalSettings);
    ~LayoutStore() override;
    LayoutStore(const LayoutStore&) = delete;
    LayoutStore& operator=(const LayoutStore&) = delete;

    ProportionsStore& proportions() const { return *m_proportions; }
    TerminalSizeStore& terminalSizes() const { return *m_terminalSizes; }

    // Start-up steps, in the application store's order.
    void rebuildPanesForCurrentLayout();
    void checkActivePaneAfterStartUp();
    // The custom grid of a restored snapshot: both sides set before the
    // pane list is rebuilt once.
    void restoreCustomGrid(int rows, int columns);

    // The pane list
    const std::vector<PaneInfo>& paneList() const { return m_panes.get(); }
    void setPanes(std::vector<PaneInfo> value);
    // Always the ids of the pane list, in order.
    const std::vector<QUuid>& currentPaneIDs() const { return m_currentPaneIDs.get(); }

    // Layouts
    LayoutType currentLayout() const { return m_currentLayout.get(); }
    // Rebuilds the pane list and pushes the layout's terminal size.
    void setCurrentLayout(LayoutType value);
    LayoutType lastNonCustomLayout() const { return m_lastNonCustomLayout.get(); }
    void setLastNonCustomLayout(LayoutType value);
    int customGridRows() const { return m_customGridRows.get(); }
    void setCustomGridRows(int value);
    int customGridColumns() const { return m_customGridColumns.get(); }
    void setCustomGridColumns(int value);
    GridSize customGrid() const { return {customGridRows(), customGridColumns()}; }
    bool isBatchingGridResize() const { return m_isBatchingGridResize; }
    std::optional<QUuid> activePaneID() const { return m_activePaneID.get(); }
    // Every write, also of the same id, reaches the session manager.
    void setActivePaneID(std::optional<QUuid> value);
    const std::optional<PendingLayoutSwitch>& pendingLayoutSwitch() const { return m_pendingLayoutSwitch.get(); }
    void setPendingLayoutSwitch(std::optional<PendingLayoutSwitch> value);
    bool showLayoutSwitchAlert() const { return m_showLayoutSwitchAlert.get(); }
    void setShowLayoutSwitchAlert(bool value);
    // Switches at once, or asks first (pendingLayoutSwitch) when panes the
    // user typed into would close. `resetCustomGrid` starts Custom at 1 x 1.
    void selectLayout(LayoutType layout, bool resetCustomGrid);
    // Clamped to 1...8 each; asks first like selectLayout when it would
    // close typed-into panes of the Custom layout shown.
    void requestCustomGridSize(int rows, int columns);
    // Performs the pending change as it was stored; nothing when none.
    void confirmPendingLayoutSwitch();
    // The panes the grid shows: a custom grid's first rows x columns.
    std::vector<PaneInfo> displayedPanes() const;

    // Pane operations. Ids are taken by value: a caller may pass one that
    // lives in the very list the call replaces.
    // A new pane at the end, made active; beeps at 64 panes.
    void newTab();
    // A new pane right after `id` (at the end when no pane has it).
    void newPane(QUuid after);
    // Removes the pane, ends its session and picks the next active pane.
    void closePane(QUuid id);
    void focusPane(PaneFocusDirection direction);
    void renamePane(QUuid id, std::string newName);
    void togglePaneCollapse(QUuid id);
    // A pane whose shell starts in the folder; it takes the place of an
    // untouched last pane.
    void openTerminalHere(std::string folderPath, std::string title);
    // "Terminal N" with the lowest N no pane's title uses.
    std::string nextTerminalTitle() const;
    std::optional<PaneInfo> activePane() const;
    // Where new panes' shells start: the active pane's live directory, else
    // its start directory, when it still exists.
    std::optional<std::string> directoryForNewPanes() const;
    std::optional<std::string> startDirectory(const QUuid& paneID) const;
    std::optional<std::string> sessionDirectory(const QUuid& paneID) const;
    // A pane that can be given away without losing anything.
    bool isPristineFiller(const PaneInfo& pane) const;
    // The start directory of a pane rebuilt from the session snapshot: the
    // folder its shell was last in, else the one it was opened in, whichever
    // still exists. A pane opened beside another starts in that pane's
    // folder, usually the home folder, so the opening folder says nothing of
    // where the user went since.
    static std::optional<std::string> restoredWorkingDirectory(const std::optional<std::string>& workingDirectory,
                                                               const std::string& currentWorkingDirectory);
    std::optional<QUuid> renameTargetPaneID() const { return m_renameTargetPaneID.get(); }
    void setRenameTargetPaneID(std::optional<QUuid> value);
    bool showRenameAlert() const { return m_showRenameAlert.get(); }
    void setShowRenameAlert(bool value);

signals:
    void panesChanged();
    void currentLayoutChanged();
    void lastNonCustomLayoutChanged();
    void customGridRowsChanged();
    void customGridColumnsChanged();
    void currentPaneIDsChanged();
    void activePaneIDChanged();
    void pendingLayoutSwitchChanged();
    void showLayoutSwitchAlertChanged();
    void renameTargetPaneIDChanged();
    void showRenameAlertChanged();

private:
    // layouts and the pane list (LayoutStore.cpp)
    void applyLayout(LayoutType layout, bool resetCustomGrid);
    void clearLayoutPickers();
    void setCustomGridSize(int rows, int columns);
    std::vector<PaneInfo> runningPanesClosing(LayoutType target, bool resetCustomGrid) const;
    std::vector<PaneInfo> runningPanesClosing(std::size_t keeping) const;
    // pane operations (LayoutStorePaneOperations.cpp)
    bool insertPane(PaneInfo pane, std::optional<std::size_t> index);
    PaneInfo makeNewPane(std::optional<std::string> workingDirectory);

    PTYSessionManager& m_sessionManager;
    Observed<std::vector<PaneInfo>> m_panes;
    Observed<LayoutType> m_currentLayout{LayoutType::grid4};
    Observed<LayoutType> m_lastNonCustomLayout{LayoutType::grid4};
    Observed<int> m_customGridRows{1};
    Observed<int> m_customGridColumns{1};
    bool m_isBatchingGridResize = false;
    Observed<std::vector<QUuid>> m_currentPaneIDs;
    Observed<std::optional<QUuid>> m_activePaneID;
    Observed<std::optional<PendingLayoutSwitch>> m_pendingLayoutSwitch;
    Observed<bool> m_showLayoutSwitchAlert{false};
    Observed<std::optional<QUuid>> m_renameTargetPaneID;
    Observed<bool> m_showRenameAlert{false};
    std::unique_ptr<ProportionsStore> m_proportions;
    std::unique_ptr<TerminalSizeStore> m_terminalSizes;
};

} // namespace vantile
