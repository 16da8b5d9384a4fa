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
constexpr const char* kNotesPreviewModeKey = "notesPreviewMode";
constexpr const char* kSidebarLeftVisibleKey = "sidebarLeftVisible";
constexpr const char* kSidebarRightVisibleKey = "sidebarRightVisible";
constexpr const char* kSidebarLayoutsCollapsedKey = "sidebarLayoutsCollapsed";
constexpr const char* kSidebarQuickActionsCollapsedKey = "sidebarQuickActionsCollapsed";
constexpr const char* kSidebarLeftWidthKey = "sidebarLeftWidth";
constexpr const char* kCpuColorHexKey = "cpuColorHex";
constexpr const char* kRamColorHexKey = "ramColorHex";
constexpr const char* kDiskColorHexKey = "diskColorHex";
constexpr const char* kWidgetSystemStatsKey = "widgetSystemStats";
constexpr const char* kWidgetShortcutsKey = "widgetShortcuts";
constexpr const char* kWidgetCalendarKey = "widgetCalendar";
constexpr const char* kWidgetNotesKey = "widgetNotes";
constexpr const char* kWidgetRecentCommandsKey = "widgetRecentCommands";
constexpr const char* kHasLaunchedBeforeKey = "hasLaunchedBefore";

std::string stringOr(const DefaultsStore& defaults, const char* key, const char* fallback)
{
    const std::optional<QString> value = defaults.stringValue(QString::fromLatin1(key));
    return value ? value->toStdString() : std::string(fallback);
}

bool boolOr(const DefaultsStore& defaults, const char* key, bool fallback)
{
    return defaults.boolValue(QString::fromLatin1(key)).value_or(fallback);
}

double doubleOr(const DefaultsStore& defaults, const char* key, double fallback)
{
    return defaults.doubleValue(QString::fromLatin1(key)).value_or(fallback);
}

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
    m_noteContent.store(stringOr(d, kNoteContentKey, kSampleNote));
    m_isPreviewing.store(boolOr(d, kNotesPreviewModeKey, false));
    const std::optional<double> edited = d.doubleValue(QString::fromLatin1(kNoteLastEditedKey));
    m_noteLastEdited.store(edited
                               ? QDateTime::fromMSecsSinceEpoch(qint64(*edited * 1000.0), Qt::UTC)
                               : QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                    Clock::shared().wallNow().time_since_epoch())
                                                                    .count(),
                                                                Qt::UTC));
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

    m_showSystemStats.store(boolOr(d, kWidgetSystemStatsKey, true));
    m_showShortcuts.store(boolOr(d, kWidgetShortcutsKey, true));
    m_showCalendar.store(boolOr(d, kWidgetCalendarKey, true));
    m_showNotes.store(boolOr(d, kWidgetNotesKey, true));
    m_showRecentCommands.store(boolOr(d, kWidgetRecentCommandsKey, true));
    m_widgetOrder.store(loadWidgetOrder());
    loadRecentCommandsAtStartUp();

    m_showWelcome.store(!d.boolConverting(QString::fromLatin1(kHasLaunchedBeforeKey)));
    m_quickActionFolders.store(loadQuickActionFolders());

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
    // Through the property: the loaded days are written back, pruned, once
    // the save's delay has passed.
    setCalendarEvents(loadCalendarEvents());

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
    persistNoteNow();
    flushRecentCommandsPersist();
    flushSidebarWidthPersist();
    flushCalendarEventsPersist();
    m_layoutTerminalDimensionsPersistTask = TaskHandle();
    persistVantileDimensionsNow();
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

// MARK: setters

void AppState::setAccentPreset(ThemePreset value)
{
    assignDrawn(
        m_accentPreset, value, &AppState::accentPresetChanged, [this] { accentPresetDidChange(); },
        AppearanceNotifier::Change::AccentPreset);
}
void AppState::setNoteContent(std::string value)
{
    assign(m_noteContent, std::move(value), &AppState::noteContentChanged, [this] { scheduleNotePersist(); });
}
void AppState::setIsPreviewing(bool value)
{
    assign(m_isPreviewing, value, &AppState::isPreviewingChanged,
           [this] { writeBool(kNotesPreviewModeKey, isPreviewing()); });
}
void AppState::setNoteLastEdited(QDateTime value)
{
    assign(m_noteLastEdited, std::move(value), &AppState::noteLastEditedChanged, [this] { scheduleNotePersist(); });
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
void AppState::setShowSystemStats(bool value)
{
    assign(m_showSystemStats, value, &AppState::showSystemStatsChanged,
           [this] { writeBool(kWidgetSystemStatsKey, showSystemStats()); });
}
void AppState::setShowShortcuts(bool value)
{
    assign(m_showShortcuts, value, &AppState::showShortcutsChanged,
           [this] { writeBool(kWidgetShortcutsKey, showShortcuts()); });
}
void AppState::setShowCalendar(bool value)
{
    assign(m_showCalendar, value, &AppState::showCalendarChanged,
           [this] { writeBool(kWidgetCalendarKey, showCalendar()); });
}
void AppState::setShowNotes(bool value)
{
    assign(m_showNotes, value, &AppState::showNotesChanged, [this] { writeBool(kWidgetNotesKey, showNotes()); });
}
void AppState::setShowRecentCommands(bool value)
{
    assign(m_showRecentCommands, value, &AppState::showRecentCommandsChanged,
           [this] { writeBool(kWidgetRecentCommandsKey, showRecentCommands()); });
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
void AppState::setNotesFocusTrigger(int value)
{
    assign(m_notesFocusTrigger, value, &AppState::notesFocusTriggerChanged);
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
