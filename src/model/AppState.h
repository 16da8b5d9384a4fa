#pragma once

#include "emulation/Color.h"
#include "model/CalendarEvent.h"
#include "model/CommandRecord.h"
#include "model/GridPreset.h"
#include "model/LayoutType.h"
#include "model/PaneFocusDirection.h"
#include "model/PaneInfo.h"
#include "model/PendingLayoutSwitch.h"
#include "model/QuickActionFolder.h"
#include "model/RingColorPreset.h"
#include "model/SavedSessionState.h"
#include "model/ShortcutConfig.h"
#include "model/StoreSupport.h"
#include "model/WidgetDataStore.h"
#include "model/WidgetType.h"
#include "platform/LoginShell.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Clock.h"
#include "sessions/PTYSession.h"
#include "theme/ThemePreset.h"

#include <QDateTime>
#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vantile {

class DefaultsStore;
class PTYSessionManager;

// The single application store: every setting the user chose, read from the
// defaults at start, written back as it changes. Owns the session manager,
// which holds it weakly and reports commands to it. Main thread only.
//
// Every observed property follows one rule: a write announces its signal
// only when the value changes, and runs the property's change handler (the
// defaults write, the debounced save, the push elsewhere) on every write.
class AppState final : public QObject, public SessionAppState, public std::enable_shared_from_this<AppState> {
    Q_OBJECT
public:
    struct Options {
        // The spares the session manager keeps; tests set 0 (no shells).
        int warmPoolTargetSize = 1;
        // Sees the new manager before start-up hands it anything, so a test
        // can watch what reaches it and in which order.
        std::function<void(PTYSessionManager&)> managerCreated;
        // Where the shell of a user who chose none comes from: the login
        // shell, taken when the shells file lists it.
        std::function<std::optional<std::string>()> loginShell = LoginShell::fromPasswordDatabase;
        std::string shellsFile = LoginShell::kShellsFile;
    };

    static constexpr double kDefaultSidebarWidth = 230;
    static constexpr double kMinSidebarWidth = 210;
    static constexpr double kMaxSidebarWidth = 380;
    static constexpr std::chrono::milliseconds kSidebarWidthSaveDelay{300};

    // Reads every setting from `defaults` (which must outlive the store) and
    // hands the terminal settings to a new session manager.
    static std::shared_ptr<AppState> create(DefaultsStore& defaults, Options options);
    static std::shared_ptr<AppState> create(DefaultsStore& defaults) { return create(defaults, Options()); }
    ~AppState() override;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    DefaultsStore& defaults() const { return m_defaults; }
    PTYSessionManager& sessionManager() const { return *m_sessionManager; }

    // First call: launch is complete and the manager fills its warm pool.
    // Later calls do nothing.
    void completeLaunchAfterFirstFrame();
    bool didCompleteLaunch() const { return m_didCompleteLaunch; }
    void dismissWelcome();
    void toggleLeftSidebar();
    void toggleRightSidebar();
    // Writes every debounced value now, pending or not, and clears the
    // slots; the first thing the quit save does.
    void flushPendingSaves();

    // The stores views are handed.
    WidgetDataStore& widgetData() const { return *m_widgetData; }

    // SessionAppState: the command goes to the recent commands.
    void addRecentCommand(const std::string& line, const std::string& paneTitle) override;
    std::vector<SessionPane> panes() const override;

    // MARK: observed properties

    ThemePreset accentPreset() const { return m_accentPreset.get(); }
    void setAccentPreset(ThemePreset value);

    bool showLeftSidebar() const { return m_showLeftSidebar.get(); }
    void setShowLeftSidebar(bool value);
    bool showRightSidebar() const { return m_showRightSidebar.get(); }
    void setShowRightSidebar(bool value);
    double leftSidebarWidth() const { return m_leftSidebarWidth.get(); }
    void setLeftSidebarWidth(double value);
    bool isLayoutsCollapsed() const { return m_isLayoutsCollapsed.get(); }
    void setIsLayoutsCollapsed(bool value);
    bool isQuickActionsCollapsed() const { return m_isQuickActionsCollapsed.get(); }
    void setIsQuickActionsCollapsed(bool value);

    double terminalFontSize() const { return m_terminalFontSize.get(); }
    void setTerminalFontSize(double value);
    const std::string& terminalFontName() const { return m_terminalFontName.get(); }
    void setTerminalFontName(std::string value);
    const std::string& terminalTextColorHex() const { return m_terminalTextColorHex.get(); }
    void setTerminalTextColorHex(std::string value);
    const std::string& terminalBgColorHex() const { return m_terminalBgColorHex.get(); }
    void setTerminalBgColorHex(std::string value);
    const std::string& cpuColorHex() const { return m_cpuColorHex.get(); }
    void setCpuColorHex(std::string value);
    const std::string& ramColorHex() const { return m_ramColorHex.get(); }
    void setRamColorHex(std::string value);
    const std::string& diskColorHex() const { return m_diskColorHex.get(); }
    void setDiskColorHex(std::string value);
    std::optional<RingColorPreset> ringColorPreset() const { return m_ringColorPreset.get(); }
    void setRingColorPreset(std::optional<RingColorPreset> value);
    double ringOpacity() const { return m_ringOpacity.get(); }
    void setRingOpacity(double value);
    double terminalOpacity() const { return m_terminalOpacity.get(); }
    void setTerminalOpacity(double value);
    const std::string& defaultShell() const { return m_defaultShell.get(); }
    void setDefaultShell(std::string value);
    // What "defaultShell" is without a stored value and after the factory
    // reset: the user's login shell when the shells file lists it, else
    // /bin/zsh. Read once at launch.
    const std::string& systemDefaultShell() const { return m_systemDefaultShell; }

    const std::vector<PaneInfo>& paneList() const { return m_panes.get(); }
    void setPanes(std::vector<PaneInfo> value);

    bool showWelcome() const { return m_showWelcome.get(); }
    void setShowWelcome(bool value);
    bool showSettings() const { return m_showSettings.get(); }
    void setShowSettings(bool value);

    bool isSidebarWidthSavePending() const { return m_sidebarWidthPersistTask.isPending(); }

    // MARK: layouts and the pane list

    static constexpr int kMaxGridSide = 8;
    LayoutType currentLayout() const { return m_currentLayout.get(); }
    // Rebuilds the pane list and pushes the layout's terminal size.
    void setCurrentLayout(LayoutType value);
    LayoutType lastNonCustomLayout() const { return m_lastNonCustomLayout.get(); }
    void setLastNonCustomLayout(LayoutType value);
    int customGridRows() const { return m_customGridRows.get(); }
    void setCustomGridRows(int value);
    int customGridColumns() const { return m_customGridColumns.get(); }
    void setCustomGridColumns(int value);
    bool isBatchingGridResize() const { return m_isBatchingGridResize; }
    // Always the ids of the pane list, in order.
    const std::vector<QUuid>& currentPaneIDs() const { return m_currentPaneIDs.get(); }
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

    // MARK: pane operations
    // Ids are taken by value: a caller may pass one that lives in the very
    // list the call replaces.

    static constexpr std::size_t kMaxPanes = 64;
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

    // MARK: terminal sizes per layout and the effective font

    static constexpr std::uint16_t kDefaultTerminalCols = 88;
    static constexpr std::uint16_t kDefaultTerminalRows = 20;
    static constexpr std::chrono::milliseconds kTerminalDimensionsSaveDelay{300};
    using TerminalSizes = std::map<std::string, std::uint16_t>;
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
    // The base font scaled down as panes multiply, never below 6.
    double effectiveTerminalFontSize() const;
    static double effectiveFontSize(double baseSize, std::size_t paneCount);
    bool isTerminalDimensionsSavePending() const { return m_layoutTerminalDimensionsPersistTask.isPending(); }
    // The shells a settings file may name: the built-in list and the lines of
    // `shellsFile`, each also with its links resolved.
    static std::set<std::string> shellPaths(const QString& shellsFile = QStringLiteral("/etc/shells"));
    // The trimmed path when it is itself an allowed shell, else `fallback`.
    static std::string validateShellPath(const std::string& path,
                                         const QString& shellsFile = QStringLiteral("/etc/shells"),
                                         const std::string& fallback = LoginShell::kFallbackShell);

    // MARK: pane and row proportions

    static constexpr std::chrono::milliseconds kProportionsSaveDelay{300};
    using Proportions = std::map<QUuid, double>;
    const Proportions& paneProportions() const { return m_paneProportions.get(); }
    void setPaneProportions(Proportions value);
    const Proportions& rowProportions() const { return m_rowProportions.get(); }
    void setRowProportions(Proportions value);
    bool proportionsPersistenceEnabled() const { return m_proportionsPersistenceEnabled; }
    bool isProportionsSavePending() const { return m_proportionsPersistTask.isPending(); }
    // A row is known by its first pane's id.
    std::vector<QUuid> buildRowIDs() const;

    // MARK: session snapshot and grid presets
    static constexpr const char* kSessionRestoreFileName = "com.vantile.sessionrestore.json";
    static constexpr std::size_t kMaxSavedLines = 100;
    static constexpr std::size_t kMaxSavedLineBytes = 16384;
    // The quit save, once per quit attempt: every debounced value and then
    // the defaults file are written, then the snapshot. A second call in the
    // same attempt does nothing; quitCancelled() starts a new attempt.
    void saveSessionState();
    // The quit flow calls this whenever the quit is cancelled, so the next
    // quit writes the state of that moment again.
    void quitCancelled();
    bool didSaveSessionThisQuit() const { return m_didSaveSessionThisQuit; }
    // The live state as the snapshot keeps it; nothing without panes. Never
    // creates a session.
    std::optional<SavedSessionState> collectSessionState() const;
    // The last 100 lines, each cut to 16384 bytes of whole characters plus
    // "…" when longer.
    static std::vector<std::string> cappedRawLinesForSave(const std::deque<std::string>& lines);
    // Directly in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache);
    // nothing when the system names no cache folder.
    static std::optional<QString> sessionRestorePath();

    const std::vector<GridPreset>& savedPresets() const { return m_savedPresets.get(); }
    // Written to the defaults at once on every change.
    void setSavedPresets(std::vector<GridPreset> value);
    // The current custom grid under the name, unless a preset has that name.
    void savePreset(const std::string& name);
    // Renames the first preset with the id; nothing when none has it.
    void renamePreset(const QUuid& id, const std::string& newName);
    // Removes every preset with the preset's id; writes the list in any case.
    void deletePreset(const GridPreset& preset);
    // Save panel, then the whole list as a compact JSON array; no panel when
    // the list is empty. Failures go to the log only.
    void exportPresets();
    // Open panel, then the file's presets whose names the list does not have
    // yet, appended in file order; an id already used gets a fresh one.
    void importPresets();

signals:
    void accentPresetChanged();
    void showLeftSidebarChanged();
    void showRightSidebarChanged();
    void leftSidebarWidthChanged();
    void isLayoutsCollapsedChanged();
    void isQuickActionsCollapsedChanged();
    void terminalFontSizeChanged();
    void terminalFontNameChanged();
    void terminalTextColorHexChanged();
    void terminalBgColorHexChanged();
    void cpuColorHexChanged();
    void ramColorHexChanged();
    void diskColorHexChanged();
    void ringColorPresetChanged();
    void ringOpacityChanged();
    void terminalOpacityChanged();
    void defaultShellChanged();
    void panesChanged();
    void showWelcomeChanged();
    void showSettingsChanged();

    // layouts, panes, terminal sizes, proportions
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

    // grid presets
    void savedPresetsChanged();

private:
    AppState(DefaultsStore& defaults, Options options);
    void runStartUp();

    template <typename T, typename Handler>
    void assign(Observed<T>& field, T value, void (AppState::*signal)(), Handler&& handler)
    {
        assignObserved(*this, field, std::move(value), signal, std::forward<Handler>(handler));
    }
    template <typename T> void assign(Observed<T>& field, T value, void (AppState::*signal)())
    {
        assignObserved(*this, field, std::move(value), signal);
    }
    template <typename T, typename Handler>
    void assignDrawn(Observed<T>& field, T value, void (AppState::*signal)(), Handler&& handler,
                     AppearanceNotifier::Change change)
    {
        vantile::assignDrawn(*this, field, std::move(value), signal, std::forward<Handler>(handler), change);
    }
    void schedulePersist(TaskHandle& slot, Clock::Duration delay, void (AppState::*work)());
    void scheduleSidebarWidthPersist();
    void flushSidebarWidthPersist();
    void persistSidebarWidthNow();
    void writeBool(const char* key, bool value);

    // layouts and the pane list (AppStateLayouts.cpp)
    void rebuildPanesForCurrentLayout();
    void applyLayout(LayoutType layout, bool resetCustomGrid);
    void clearLayoutPickers();
    void setCustomGridSize(int rows, int columns);
    std::vector<PaneInfo> runningPanesClosing(LayoutType target, bool resetCustomGrid) const;
    std::vector<PaneInfo> runningPanesClosing(std::size_t keeping) const;
    void checkActivePaneAfterStartUp();
    // pane operations (AppStatePaneOperations.cpp)
    bool insertPane(PaneInfo pane, std::optional<std::size_t> index);
    PaneInfo makeNewPane(std::optional<std::string> workingDirectory);
    void pushEffectiveFontSize();
    // terminal settings (AppStateTerminalSettings.cpp)
    void loadTerminalSizes();
    void migrateLegacyTerminalSize();
    TerminalSizes readTerminalSizes(const char* key);
    void pushTerminalDimensionsToSessions();
    void scheduleVantileDimensionsPersist();
    void persistVantileDimensionsNow();
    void terminalFontSizeDidChange();
    void terminalFontNameDidChange();
    void terminalTextColorHexDidChange();
    void terminalBgColorHexDidChange();
    void terminalOpacityDidChange();
    void defaultShellDidChange();
    // proportions (AppStateProportions.cpp)
    void scheduleProportionsPersist();
    void flushProportionsPersist();
    void persistProportionsNow();
    void savePaneProportions();
    void saveRowProportions();
    void loadPaneProportions();
    void loadRowProportions();
    void resetProportionsForCurrentLayout();
    void startProportionsPersistence();
    // Drops a closed pane's weights, each through its setter (so a save follows).
    void forgetProportions(QUuid paneID);

    // session snapshot and grid presets (AppStateSnapshot.cpp, AppStatePresets.cpp)
    void attemptSessionRestore();
    static void deleteSavedSessionState();
    bool writeSessionState(const SavedSessionState& state) const;
    void loadPresetsAtStartUp();
    std::vector<GridPreset> loadPresets();
    void persistPresets();

    DefaultsStore& m_defaults;
    std::unique_ptr<PTYSessionManager> m_sessionManager;
    std::unique_ptr<WidgetDataStore> m_widgetData;

    Observed<std::vector<PaneInfo>> m_panes;
    Observed<bool> m_showLeftSidebar{true};
    Observed<bool> m_showRightSidebar{true};
    Observed<double> m_leftSidebarWidth{kDefaultSidebarWidth};
    TaskHandle m_sidebarWidthPersistTask;
    Observed<bool> m_isLayoutsCollapsed{false};
    Observed<bool> m_isQuickActionsCollapsed{true};
    Observed<double> m_terminalFontSize{12};
    Observed<std::string> m_terminalFontName;
    Observed<std::string> m_terminalTextColorHex;
    Observed<std::string> m_terminalBgColorHex;
    Observed<std::string> m_cpuColorHex;
    Observed<std::string> m_ramColorHex;
    Observed<std::string> m_diskColorHex;
    Observed<std::optional<RingColorPreset>> m_ringColorPreset;
    Observed<double> m_ringOpacity{1.0};
    Observed<double> m_terminalOpacity{1.0};
    Observed<std::string> m_defaultShell;
    std::string m_systemDefaultShell;
    Observed<ThemePreset> m_accentPreset{ThemePreset::green};
    Observed<bool> m_showWelcome{true};
    Observed<bool> m_showSettings{false};
    bool m_didCompleteLaunch = false;
    // layouts, panes, terminal sizes, proportions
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

    // keyboard shortcuts (AppStateShortcuts.cpp)
public:
    const ShortcutConfig& shortcutConfig() const { return m_shortcutConfig.get(); }
    // Saves at once on every set, also of an equal set (which announces
    // nothing). A set with a binding that lacks a key or a modifier is
    // refused with a log line: false, and nothing changes.
    bool setShortcutConfig(ShortcutConfig value);
    // A change in place, such as one recorded binding: always announced,
    // always saved; refused as above.
    bool updateShortcutConfig(const std::function<void(ShortcutConfig&)>& change);
Q_SIGNALS:
    void shortcutConfigChanged();

private:
    void loadShortcutConfig();
    Observed<ShortcutConfig> m_shortcutConfig;
    // session snapshot and grid presets
    bool m_didSaveSessionThisQuit = false;
    Observed<std::vector<GridPreset>> m_savedPresets;

    // appearance, settings backup and factory reset (AppStateAppearance.cpp,
    // AppStateSettingsBackup.cpp, AppStateFactoryReset.cpp)
public:
    // The next accent preset in the fixed order, after indigo green again.
    void cycleAccentPreset();
    // The palette's three colours, then the preset itself (so the colours'
    // clearing of the preset does not stick), then its opacity if it has one.
    void applyRingColorPreset(RingColorPreset preset);

    // The settings backup file: every setting and the widget data that the
    // user would miss on another machine. Its JSON keys are the field names.
    struct SettingsExport {
        std::string version = "1.0";
        std::string accentPreset;
        std::string noteContent;
        bool isPreviewing = false;
        std::optional<QDateTime> noteLastEdited;
        bool showLeftSidebar = true;
        bool showRightSidebar = true;
        bool isLayoutsCollapsed = false;
        bool isQuickActionsCollapsed = true;
        double terminalFontSize = 12;
        std::string terminalFontName;
        std::string terminalTextColorHex;
        std::string terminalBgColorHex;
        std::string cpuColorHex;
        std::string ramColorHex;
        std::string diskColorHex;
        std::optional<double> terminalOpacity;
        std::optional<std::string> ringColorPreset;
        double ringOpacity = 1.0;
        std::string defaultShell;
        std::optional<std::map<std::string, std::int64_t>> layoutTerminalCols;
        std::optional<std::map<std::string, std::int64_t>> layoutTerminalRows;
        std::optional<std::int64_t> terminalCols;
        std::optional<std::int64_t> terminalRows;
        bool showSystemStats = true;
        bool showShortcuts = true;
        bool showCalendar = true;
        bool showNotes = true;
        std::vector<WidgetType> widgetOrder;
        ShortcutConfig shortcutConfig;
        std::vector<GridPreset> savedPresets;
        CalendarEvents calendarEvents;
        std::optional<std::vector<QuickActionFolder>> quickActionFolders;

        // Indented, keys sorted, absent optionals left out.
        QByteArray toJson() const;
        // Strict: every required key with a value of its type, or nothing
        // and `error` says which key and why. Unknown keys are ignored.
        static std::optional<SettingsExport> fromJson(const QByteArray& data, QString* error = nullptr);
    };
    // What the export came to: the file written, the panel cancelled (both
    // without a message), or the text to show.
    struct SettingsExportResult {
        bool written = false;
        std::optional<std::string> errorMessage;
    };
    struct SettingsImportResult {
        bool success = false;
        // Nothing when the user cancelled.
        std::optional<std::string> errorMessage;
    };
    static constexpr double kMinImportedFontSize = 8;
    static constexpr double kMaxImportedFontSize = 24;
    // A backup is a few hundred kilobytes; anything past this is not one.
    static constexpr qint64 kMaxSettingsFileBytes = qint64(64) * 1024 * 1024;
    // The backup as the store holds it now.
    SettingsExport makeSettingsExport() const;
    // Save panel, then the file written atomically.
    SettingsExportResult exportSettingsData();
    // Open panel, then the whole file decoded before anything is applied.
    SettingsImportResult importSettingsData();
    // Every setting and the widget data back to their factory values; the
    // layout, the panes, the row weights and the recent commands stay.
    void resetAllSettings();

private:
    void accentPresetDidChange();
    void ringColorHexDidChange(const char* key, const std::string& hex, void (*setOverride)(std::optional<Color>));
    void ringColorPresetDidChange();
    void ringOpacityDidChange();
    void applySettingsImport(const SettingsExport& settings);
};

} // namespace vantile
