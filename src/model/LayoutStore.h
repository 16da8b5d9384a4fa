#pragma once

#include "model/GridSize.h"
#include "model/LayoutType.h"
#include "model/PaneFocusDirection.h"
#include "model/PaneInfo.h"
#include "model/PendingLayoutSwitch.h"
#include "model/StoreSupport.h"

#include <QObject>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantile {

class DefaultsStore;
class PTYSessionManager;
class TerminalSettingsStore;

// The layout and its panes: the pane list and how it grows and shrinks with
// the layout and the custom grid, the active pane, the operations on single
// panes, the dividers' weights, the terminal size of each layout and the
// font size that shrinks as panes multiply. Sessions follow through the
// session manager. Main thread only.
class LayoutStore final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxGridSide = 8;
    static constexpr std::size_t kMaxPanes = 64;
    static constexpr std::uint16_t kDefaultTerminalCols = 88;
    static constexpr std::uint16_t kDefaultTerminalRows = 20;
    static constexpr std::chrono::milliseconds kTerminalDimensionsSaveDelay{300};
    static constexpr std::chrono::milliseconds kProportionsSaveDelay{300};
    using TerminalSizes = std::map<std::string, std::uint16_t>;
    using Proportions = std::map<QUuid, double>;

    // The font size comes from `terminalSettings`; each of its writes pushes
    // the effective size again.
    LayoutStore(DefaultsStore& defaults, PTYSessionManager& sessionManager,
                const TerminalSettingsStore& terminalSettings);
    ~LayoutStore() override;
    LayoutStore(const LayoutStore&) = delete;
    LayoutStore& operator=(const LayoutStore&) = delete;

    // Start-up steps, in the application store's order.
    void loadTerminalSizes();
    void rebuildPanesForCurrentLayout();
    void loadPaneProportions();
    void checkActivePaneAfterStartUp();
    // What launch built or restored is replaced by the layout's saved
    // weights; only changes from here on are written.
    void startProportionsPersistence();
    void migrateLegacyTerminalSize();
    // The custom grid of a restored snapshot: both sides set before the
    // pane list is rebuilt once.
    void restoreCustomGrid(int rows, int columns);
    // The quit save: the debounced weights and sizes written now.
    void flushProportionsPersist();
    void flushTerminalDimensionsPersist();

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

    // Terminal sizes per layout and the effective font
    const TerminalSizes& layoutTerminalCols() const { return m_layoutTerminalCols.get(); }
    void setLayoutTerminalCols(TerminalSizes value);
    const TerminalSizes& layoutTerminalRows() const { return m_layoutTerminalRows.get(); }
    void setLayoutTerminalRows(TerminalSizes value);
    // Clamped to 40...999 columns and 10...999 rows; the current layout's
    // sessions follow at once.
    void setTerminalDimensions(int cols, int rows, LayoutType layout);
    void resetTerminalDimensions(LayoutType layout);
    // The current layout's size as stored (88 x 20 without an entry).
    std::uint16_t currentTerminalCols() const;
    std::uint16_t currentTerminalRows() const;
    // What the sessions get: a size only a hand-edited file can hold (0
    // columns) is held to the widest bounds the program writes.
    std::uint16_t sessionTerminalCols() const;
    std::uint16_t sessionTerminalRows() const;
    // The sessions' defaults and every live session take the current size.
    void pushTerminalDimensionsToSessions();
    // The base font scaled down as panes multiply, never below 6.
    double effectiveTerminalFontSize() const;
    static double effectiveFontSize(double baseSize, std::size_t paneCount);
    bool isTerminalDimensionsSavePending() const { return m_layoutTerminalDimensionsPersistTask.isPending(); }

    // Pane and row proportions
    const Proportions& paneProportions() const { return m_paneProportions.get(); }
    void setPaneProportions(Proportions value);
    const Proportions& rowProportions() const { return m_rowProportions.get(); }
    void setRowProportions(Proportions value);
    bool proportionsPersistenceEnabled() const { return m_proportionsPersistenceEnabled; }
    bool isProportionsSavePending() const { return m_proportionsPersistTask.isPending(); }
    // A row is known by its first pane's id.
    std::vector<QUuid> buildRowIDs() const;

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
    void layoutTerminalColsChanged();
    void layoutTerminalRowsChanged();
    void paneProportionsChanged();
    void rowProportionsChanged();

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
    void pushEffectiveFontSize();
    // terminal sizes (LayoutStoreTerminalSizes.cpp)
    TerminalSizes readTerminalSizes(const char* key);
    void scheduleVantileDimensionsPersist();
    void persistVantileDimensionsNow();
    // proportions (LayoutStoreProportions.cpp)
    void scheduleProportionsPersist();
    void persistProportionsNow();
    void savePaneProportions();
    void saveRowProportions();
    void loadRowProportions();
    void resetProportionsForCurrentLayout();
    // Drops a closed pane's weights, each through its setter (so a save follows).
    void forgetProportions(QUuid paneID);

    DefaultsStore& m_defaults;
    PTYSessionManager& m_sessionManager;
    const TerminalSettingsStore& m_terminalSettings;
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
    Observed<TerminalSizes> m_layoutTerminalCols;
    Observed<TerminalSizes> m_layoutTerminalRows;
    TaskHandle m_layoutTerminalDimensionsPersistTask;
    Observed<Proportions> m_paneProportions;
    Observed<Proportions> m_rowProportions;
    bool m_proportionsPersistenceEnabled = false;
    TaskHandle m_proportionsPersistTask;
};

} // namespace vantile
