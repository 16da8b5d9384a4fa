#include "model/AppState.h"
#include "model/DefaultsKeys.h"

#include "theme/AppTheme.h"
#include "emulation/Color.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"

#include <QJsonValue>

#include <algorithm>

namespace vantile {

namespace {

// Keys of the defaults store, spelled as the settings have always been stored.
constexpr const char* kSidebarLeftVisibleKey = "sidebarLeftVisible";
constexpr const char* kSidebarRightVisibleKey = "sidebarRightVisible";
constexpr const char* kSidebarLayoutsCollapsedKey = "sidebarLayoutsCollapsed";
constexpr const char* kSidebarQuickActionsCollapsedKey = "sidebarQuickActionsCollapsed";
constexpr const char* kSidebarLeftWidthKey = "sidebarLeftWidth";
constexpr const char* kCpuColorHexKey = "cpuColorHex";
constexpr const char* kRamColorHexKey = "ramColorHex";
constexpr const char* kDiskColorHexKey = "diskColorHex";
constexpr const char* kHasLaunchedBeforeKey = "hasLaunchedBefore";

// An empty colour leaves the palette's own colour; anything else is parsed.
std::optional<Color> colorOverride(const std::string& hex)
{
    return hex.empty() ? std::nullopt : std::optional(Color::fromHex(hex));
}

} // namespace

std::shared_ptr<AppState> AppState::create(DefaultsStore& defaults, Options options)
{
    std::shared_ptr<AppState> state(new AppState(defaults, options));
    state->runStartUp();
    return state;
}

AppState::AppState(DefaultsStore& defaults, Options options)
    : m_defaults(defaults)
    , m_sessionManager(std::make_unique<PTYSessionManager>())
    , m_widgetData(std::make_unique<WidgetDataStore>(defaults))
{
    m_sessionManager->setWarmPoolTargetSize(options.warmPoolTargetSize);
    m_systemDefaultShell = LoginShell::defaultShell(options.loginShell ? options.loginShell() : std::nullopt,
                                                    options.shellsFile);
    if (options.managerCreated)
        options.managerCreated(*m_sessionManager);
}

AppState::~AppState() = default;

void AppState::runStartUp()
{
    const DefaultsStore& d = m_defaults;
    // Steps up to the palette hand-over store straight into the fields: no
    // change handler runs for a value just read.
    m_accentPreset.store(themePresetFromString(stringOr(d, kAccentPresetKey, "green")).value_or(ThemePreset::green));
    m_widgetData->loadNote();
    m_showLeftSidebar.store(boolOr(d, kSidebarLeftVisibleKey, true));
    m_showRightSidebar.store(boolOr(d, kSidebarRightVisibleKey, true));
    m_isLayoutsCollapsed.store(d.boolConverting(QString::fromLatin1(kSidebarLayoutsCollapsedKey)));
    m_isQuickActionsCollapsed.store(boolOr(d, kSidebarQuickActionsCollapsedKey, true));
    const std::optional<double> width = d.doubleValue(QString::fromLatin1(kSidebarLeftWidthKey));
    m_leftSidebarWidth.store(width ? std::clamp(*width, kMinSidebarWidth, kMaxSidebarWidth) : kDefaultSidebarWidth);
    m_terminalFontSize.store(doubleOr(d, kTerminalFontSizeKey, 12));
    m_terminalFontName.store(stringOr(d, kTerminalFontNameKey, "SF Mono"));
    m_terminalTextColorHex.store(stringOr(d, kTerminalTextColorHexKey, "#FFFFFF"));
    m_terminalBgColorHex.store(stringOr(d, kTerminalBgColorHexKey, ""));
    if (!terminalBgColorHex().empty())
        AppTheme::setUserTerminalBgOverride(Color::fromHex(terminalBgColorHex()));
    m_cpuColorHex.store(stringOr(d, kCpuColorHexKey, ""));
    if (!cpuColorHex().empty())
        AppTheme::setUserCPUColorOverride(colorOverride(cpuColorHex()));
    m_ramColorHex.store(stringOr(d, kRamColorHexKey, ""));
    if (!ramColorHex().empty())
        AppTheme::setUserRAMColorOverride(colorOverride(ramColorHex()));
    m_diskColorHex.store(stringOr(d, kDiskColorHexKey, ""));
    if (!diskColorHex().empty())
        AppTheme::setUserDiskColorOverride(colorOverride(diskColorHex()));
    m_ringColorPreset.store(ringColorPresetFromString(stringOr(d, kRingColorPresetKey, "")));
    m_ringOpacity.store(doubleOr(d, kRingOpacityKey, 1.0));
    AppTheme::setUserRingOpacityOverride(ringOpacity());
    m_terminalOpacity.store(doubleOr(d, kTerminalOpacityKey, 1.0));
    m_defaultShell.store(stringOr(d, kDefaultShellKey, m_systemDefaultShell.c_str()));
    loadTerminalSizes();
    loadShortcutConfig();

    m_widgetData->loadWidgetsAndRecentCommands();

    m_showWelcome.store(!d.boolConverting(QString::fromLatin1(kHasLaunchedBeforeKey)));
    m_widgetData->loadQuickActionFolders();

    AppTheme::setCurrentPreset(accentPreset());

    // The manager's own setters run, so live sessions (none yet) would follow.
    PTYSessionManager& manager = *m_sessionManager;
    manager.setDefaultShell(defaultShell());
    manager.setDefaultCols(sessionTerminalCols());
    manager.setDefaultRows(sessionTerminalRows());
    manager.setDefaultFontName(terminalFontName());
    manager.setDefaultFontSize(terminalFontSize());
    manager.setDefaultTextColorHex(terminalTextColorHex());
    manager.setAppState(weak_from_this());

    loadPresetsAtStartUp();
    m_widgetData->loadCalendarEvents();

    rebuildPanesForCurrentLayout();
    loadPaneProportions();
    attemptSessionRestore();
    checkActivePaneAfterStartUp();
    startProportionsPersistence();
    migrateLegacyTerminalSize();
}

void AppState::completeLaunchAfterFirstFrame()
{
    if (m_didCompleteLaunch)
        return;
    m_didCompleteLaunch = true;
    m_sessionManager->refillWarmPool();
}

void AppState::dismissWelcome()
{
    m_defaults.setValue(QString::fromLatin1(kHasLaunchedBeforeKey), true);
    setShowWelcome(false);
}

void AppState::toggleLeftSidebar()
{
    setShowLeftSidebar(!showLeftSidebar());
}

void AppState::toggleRightSidebar()
{
    setShowRightSidebar(!showRightSidebar());
}

void AppState::flushPendingSaves()
{
    // Every debounced value in its fixed order, pending or not, so all of
    // them are on disk before the session snapshot is written.
    flushProportionsPersist();
    m_widgetData->persistNoteNow();
    m_widgetData->flushRecentCommandsPersist();
    flushSidebarWidthPersist();
    m_widgetData->flushCalendarEventsPersist();
    m_layoutTerminalDimensionsPersistTask = TaskHandle();
    persistVantileDimensionsNow();
}

void AppState::addRecentCommand(const std::string& line, const std::string& paneTitle)
{
    m_widgetData->addRecentCommand(line, paneTitle);
}

std::vector<SessionPane> AppState::panes() const
{
    std::vector<SessionPane> result;
    result.reserve(paneList().size());
    for (const PaneInfo& pane : paneList())
        result.push_back({pane.id, pane.workingDirectory});
    return result;
}

void AppState::schedulePersist(TaskHandle& slot, Clock::Duration delay, void (AppState::*work)())
{
    slot.cancel();
    std::weak_ptr<AppState> weak = weak_from_this();
    slot = Clock::shared().schedule(delay, [weak, work] {
        if (const std::shared_ptr<AppState> self = weak.lock())
            ((*self).*work)();
    });
}

void AppState::scheduleSidebarWidthPersist()
{
    schedulePersist(m_sidebarWidthPersistTask, kSidebarWidthSaveDelay, &AppState::persistSidebarWidthNow);
}

void AppState::flushSidebarWidthPersist()
{
    m_sidebarWidthPersistTask = TaskHandle();
    persistSidebarWidthNow();
}

void AppState::persistSidebarWidthNow()
{
    m_defaults.setValue(QString::fromLatin1(kSidebarLeftWidthKey), leftSidebarWidth());
}

void AppState::writeBool(const char* key, bool value)
{
    m_defaults.setValue(QString::fromLatin1(key), value);
}

// Setters

void AppState::setAccentPreset(ThemePreset value)
{
    assignDrawn(
        m_accentPreset, value, &AppState::accentPresetChanged, [this] { accentPresetDidChange(); },
        AppearanceNotifier::Change::AccentPreset);
}
void AppState::setShowLeftSidebar(bool value)
{
    assign(m_showLeftSidebar, value, &AppState::showLeftSidebarChanged,
           [this] { writeBool(kSidebarLeftVisibleKey, showLeftSidebar()); });
}
void AppState::setShowRightSidebar(bool value)
{
    assign(m_showRightSidebar, value, &AppState::showRightSidebarChanged,
           [this] { writeBool(kSidebarRightVisibleKey, showRightSidebar()); });
}
void AppState::setLeftSidebarWidth(double value)
{
    assign(m_leftSidebarWidth, value, &AppState::leftSidebarWidthChanged, [this] { scheduleSidebarWidthPersist(); });
}
void AppState::setIsLayoutsCollapsed(bool value)
{
    assign(m_isLayoutsCollapsed, value, &AppState::isLayoutsCollapsedChanged,
           [this] { writeBool(kSidebarLayoutsCollapsedKey, isLayoutsCollapsed()); });
}
void AppState::setIsQuickActionsCollapsed(bool value)
{
    assign(m_isQuickActionsCollapsed, value, &AppState::isQuickActionsCollapsedChanged,
           [this] { writeBool(kSidebarQuickActionsCollapsedKey, isQuickActionsCollapsed()); });
}
void AppState::setTerminalFontSize(double value)
{
    assign(m_terminalFontSize, value, &AppState::terminalFontSizeChanged, [this] { terminalFontSizeDidChange(); });
}
void AppState::setTerminalFontName(std::string value)
{
    assign(m_terminalFontName, std::move(value), &AppState::terminalFontNameChanged,
           [this] { terminalFontNameDidChange(); });
}
void AppState::setTerminalTextColorHex(std::string value)
{
    assign(m_terminalTextColorHex, std::move(value), &AppState::terminalTextColorHexChanged,
           [this] { terminalTextColorHexDidChange(); });
}
void AppState::setTerminalBgColorHex(std::string value)
{
    assignDrawn(
        m_terminalBgColorHex, std::move(value), &AppState::terminalBgColorHexChanged,
        [this] { terminalBgColorHexDidChange(); }, AppearanceNotifier::Change::TerminalBackground);
}
void AppState::setCpuColorHex(std::string value)
{
    assignDrawn(
        m_cpuColorHex, std::move(value), &AppState::cpuColorHexChanged,
        [this] { ringColorHexDidChange(kCpuColorHexKey, cpuColorHex(), &AppTheme::setUserCPUColorOverride); },
        AppearanceNotifier::Change::RingColors);
}
void AppState::setRamColorHex(std::string value)
{
    assignDrawn(
        m_ramColorHex, std::move(value), &AppState::ramColorHexChanged,
        [this] { ringColorHexDidChange(kRamColorHexKey, ramColorHex(), &AppTheme::setUserRAMColorOverride); },
        AppearanceNotifier::Change::RingColors);
}
void AppState::setDiskColorHex(std::string value)
{
    assignDrawn(
        m_diskColorHex, std::move(value), &AppState::diskColorHexChanged,
        [this] { ringColorHexDidChange(kDiskColorHexKey, diskColorHex(), &AppTheme::setUserDiskColorOverride); },
        AppearanceNotifier::Change::RingColors);
}
void AppState::setRingColorPreset(std::optional<RingColorPreset> value)
{
    assign(m_ringColorPreset, value, &AppState::ringColorPresetChanged, [this] { ringColorPresetDidChange(); });
}
void AppState::setRingOpacity(double value)
{
    assignDrawn(
        m_ringOpacity, value, &AppState::ringOpacityChanged, [this] { ringOpacityDidChange(); },
        AppearanceNotifier::Change::RingColors);
}
void AppState::setTerminalOpacity(double value)
{
    assignDrawn(
        m_terminalOpacity, value, &AppState::terminalOpacityChanged, [this] { terminalOpacityDidChange(); },
        AppearanceNotifier::Change::TerminalBackground);
}
void AppState::setDefaultShell(std::string value)
{
    assign(m_defaultShell, std::move(value), &AppState::defaultShellChanged, [this] { defaultShellDidChange(); });
}
void AppState::setPanes(std::vector<PaneInfo> value)
{
    assign(m_panes, std::move(value), &AppState::panesChanged, [this] {
        std::vector<QUuid> ids;
        ids.reserve(paneList().size());
        for (const PaneInfo& pane : paneList())
            ids.push_back(pane.id);
        assign(m_currentPaneIDs, std::move(ids), &AppState::currentPaneIDsChanged);
    });
}
void AppState::setShowWelcome(bool value)
{
    assign(m_showWelcome, value, &AppState::showWelcomeChanged);
}
void AppState::setShowSettings(bool value)
{
    assign(m_showSettings, value, &AppState::showSettingsChanged);
}

} // namespace vantile
