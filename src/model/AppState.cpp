/*
 * Ties the settings stores and the session manager together over the life of the application.
 * create() constructs the object and then runs runStartUp, which loads the stores, passes the
 * loaded terminal defaults to the manager and only then rebuilds the panes and restores the
 * snapshot. The warm pool is refilled later, through completeLaunchAfterFirstFrame. On quit,
 * saveSessionState pushes the settings out before the snapshot, guarded by a flag that
 * quitCancelled clears.
 */
#include "model/AppState.h"

#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"

namespace vantile {

namespace {

constexpr const char* kHasLaunchedBeforeKey = SettingsTable::hasLaunchedBefore.key;

std::string systemDefaultShell(const AppState::Options& options)
{
    // An empty loginShell function counts as no login shell; calling it would throw
    // std::bad_function_call.
    return LoginShell::defaultShell(options.loginShell ? options.loginShell() : std::nullopt, options.shellsFile);
}

} // namespace

std::shared_ptr<AppState> AppState::create(DefaultsStore& defaults, Options options)
{
    // The constructor is private, so make_shared cannot be used. Start-up waits until the
    // shared_ptr owns the object, because weak_from_this() yields an empty pointer before that.
    std::shared_ptr<AppState> state(new AppState(defaults, options));
    state->runStartUp();
    return state;
}

// Members are built in the order the header declares them, and the later ones take references to
// earlier ones: the layouts need the manager and the terminal settings, and the backup needs seven
// of the stores. Moving a declaration can hand out a null dereference.
AppState::AppState(DefaultsStore& defaults, Options options)
    : m_defaults(defaults)
    , m_sessionManager(std::make_unique<PTYSessionManager>())
    , m_widgetData(std::make_unique<WidgetDataStore>(defaults))
    , m_shortcuts(std::make_unique<ShortcutStore>(defaults))
    , m_appearance(std::make_unique<AppearanceStore>(defaults))
    , m_presets(std::make_unique<PresetStore>(defaults))
    , m_terminalSettings(
          std::make_unique<TerminalSettingsStore>(defaults, *m_sessionManager, systemDefaultShell(options)))
    , m_layouts(std::make_unique<LayoutStore>(defaults, *m_sessionManager, *m_terminalSettings))
    , m_sidebars(std::make_unique<SidebarStore>(defaults))
    , m_snapshot(std::make_unique<SnapshotStore>(*m_sessionManager, *m_layouts, *m_sidebars))
    , m_settingsBackup(std::make_unique<SettingsBackup>(defaults, *m_sessionManager,
                                                        SettingsBackup::Stores{*m_appearance, *m_widgetData,
                                                                               *m_sidebars, *m_terminalSettings,
                                                                               *m_layouts, *m_shortcuts, *m_presets}))
{
    m_sessionManager->setWarmPoolTargetSize(options.warmPoolTargetSize);
    if (options.managerCreated)
        options.managerCreated(*m_sessionManager);
}

// Defined here because the header only forward-declares PTYSessionManager, and unique_ptr needs
// the full type to delete it.
AppState::~AppState() = default;

void AppState::runStartUp()
{
    // Steps up to the palette hand-over store straight into the fields: no
    // change handler runs for a value just read.
    m_appearance->loadAccent();
    m_widgetData->loadNote();
    m_sidebars->load();
    m_terminalSettings->loadFontAndColors();
    m_appearance->loadRingColors();
    m_terminalSettings->loadOpacityAndShell();
    m_layouts->terminalSizes().loadTerminalSizes();
    m_shortcuts->load();
    m_widgetData->loadWidgetsAndRecentCommands();
    // The stored flag is the inverse of the property: once it is true, the welcome stays hidden.
    m_showWelcome.store(!m_defaults.boolConverting(defaultsKey(kHasLaunchedBeforeKey)));
    m_widgetData->loadQuickActionFolders();
    m_appearance->putAccentInForce();

    // The manager's own setters run, so live sessions (none yet) would follow.
    PTYSessionManager& manager = *m_sessionManager;
    const TerminalSettingsStore& terminal = *m_terminalSettings;
    // These values come from the loads above, so the hand-over cannot move ahead of them. It also
    // precedes the pane rebuild, so the manager has the user's defaults by then.
    manager.setDefaultShell(terminal.defaultShell());
    manager.setDefaultCols(m_layouts->terminalSizes().sessionTerminalCols());
    manager.setDefaultRows(m_layouts->terminalSizes().sessionTerminalRows());
    manager.setDefaultFontName(terminal.terminalFontName());
    manager.setDefaultFontSize(terminal.terminalFontSize());
    manager.setDefaultTextColorHex(terminal.terminalTextColorHex());
    // A weak pointer, since this object owns the manager and a strong one back would keep both
    // alive forever.
    manager.setAppState(weak_from_this());

    m_presets->load();
    m_widgetData->loadCalendarEvents();

    m_layouts->rebuildPanesForCurrentLayout();
    m_layouts->proportions().loadPaneProportions();
    m_snapshot->restore();
    m_layouts->checkActivePaneAfterStartUp();
    m_layouts->proportions().startProportionsPersistence();
    m_layouts->terminalSizes().migrateLegacyTerminalSize();
}

void AppState::completeLaunchAfterFirstFrame()
{
    if (m_didCompleteLaunch)
        return;
    // Set before the refill, so a call made from within it returns at once.
    m_didCompleteLaunch = true;
    m_sessionManager->refillWarmPool();
}

void AppState::setShowWelcome(bool value)
{
    assignObserved(*this, m_showWelcome, value, &AppState::showWelcomeChanged);
}

void AppState::dismissWelcome()
{
    // This write is what keeps the welcome away at the next launch; setShowWelcome(false) alone
    // does not touch the stored flag.
    m_defaults.setValue(defaultsKey(kHasLaunchedBeforeKey), true);
    setShowWelcome(false);
}

void AppState::setShowSettings(bool value)
{
    assignObserved(*this, m_showSettings, value, &AppState::showSettingsChanged);
}

void AppState::flushPendingSaves()
{
    // Every debounced value in its fixed order, pending or not, so all of
    // them are on disk before the session snapshot is written.
    m_layouts->proportions().flushProportionsPersist();
    m_widgetData->persistNoteNow();
    m_widgetData->flushRecentCommandsPersist();
    m_sidebars->flushSidebarWidthPersist();
    m_widgetData->flushCalendarEventsPersist();
    m_layouts->terminalSizes().flushTerminalDimensionsPersist();
}

void AppState::saveSessionState()
{
    if (m_didSaveSessionThisQuit)
        return;
    // Set before any writing, so a second call that arrives during the save does nothing.
    m_didSaveSessionThisQuit = true;
    // Every setting is on disk before the snapshot, so a quit that dies while
    // writing the large file loses no setting.
    flushPendingSaves();
    // Has to follow flushPendingSaves, or the values stored there would miss this write of the
    // defaults file.
    m_defaults.flush();
    m_snapshot->save();
}

void AppState::quitCancelled()
{
    m_didSaveSessionThisQuit = false;
}

void AppState::addRecentCommand(const std::string& line, const std::string& paneTitle)
{
    m_widgetData->addRecentCommand(line, paneTitle);
}

void AppState::recordCommand(const std::string& command, const std::string& paneTitle)
{
    m_widgetData->recordCommand(command, paneTitle);
}

// Builds a new list with just the id and working directory of each pane, in layout order, so later
// layout changes do not alter what the caller holds.
std::vector<SessionPane> AppState::panes() const
{
    std::vector<SessionPane> result;
    result.reserve(m_layouts->paneList().size());
    for (const PaneInfo& pane : m_layouts->paneList())
        result.push_back({pane.id, pane.workingDirectory});
    return result;
}

} // namespace vantile
