#pragma once

#include "model/AppearanceStore.h"
#include "model/LayoutStore.h"
#include "model/PresetStore.h"
#include "model/SettingsBackup.h"
#include "model/ShortcutStore.h"
#include "model/SidebarStore.h"
#include "model/SnapshotStore.h"
#include "model/StoreSupport.h"
#include "model/TerminalSettingsStore.h"
#include "model/WidgetDataStore.h"
#include "platform/LoginShell.h"
#include "sessions/PTYSession.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantile {

class DefaultsStore;
class PTYSessionManager;

// The application store: owns the small stores of what the user chose and
// the session manager, runs the launch (every store reads its settings, in
// one fixed order) and the quit's save, and hands each view the store it
// needs. The session manager holds it weakly and reports commands to it.
// Main thread only.
//
// Every observed property of every store follows one rule: a write
// announces its signal only when the value changes, and runs the property's
// change handler (the defaults write, the debounced save, the push
// elsewhere) on every write.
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

    // Reads every setting from `defaults` (which must outlive the store) and
    // hands the terminal settings to a new session manager.
    static std::shared_ptr<AppState> create(DefaultsStore& defaults, Options options);
    static std::shared_ptr<AppState> create(DefaultsStore& defaults) { return create(defaults, Options()); }
    ~AppState() override;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    DefaultsStore& defaults() const { return m_defaults; }
    PTYSessionManager& sessionManager() const { return *m_sessionManager; }

    // The stores
    WidgetDataStore& widgetData() const { return *m_widgetData; }
    ShortcutStore& shortcuts() const { return *m_shortcuts; }
    AppearanceStore& appearance() const { return *m_appearance; }
    PresetStore& presets() const { return *m_presets; }
    TerminalSettingsStore& terminalSettings() const { return *m_terminalSettings; }
    LayoutStore& layouts() const { return *m_layouts; }
    ProportionsStore& proportions() const { return m_layouts->proportions(); }
    TerminalSizeStore& terminalSizes() const { return m_layouts->terminalSizes(); }
    SidebarStore& sidebars() const { return *m_sidebars; }
    SnapshotStore& snapshot() const { return *m_snapshot; }
    SettingsBackup& settingsBackup() const { return *m_settingsBackup; }

    // First call: launch is complete and the manager fills its warm pool.
    // Later calls do nothing.
    void completeLaunchAfterFirstFrame();
    bool didCompleteLaunch() const { return m_didCompleteLaunch; }

    // The welcome and the settings window
    bool showWelcome() const { return m_showWelcome.get(); }
    void setShowWelcome(bool value);
    void dismissWelcome();
    bool showSettings() const { return m_showSettings.get(); }
    void setShowSettings(bool value);

    // The quit
    // Writes every debounced value now, pending or not, and clears the
    // slots; the first thing the quit save does.
    void flushPendingSaves();
    // The quit save, once per quit attempt: every debounced value and then
    // the defaults file are written, then the snapshot. A second call in the
    // same attempt does nothing; quitCancelled() starts a new attempt.
    void saveSessionState();
    // The quit flow calls this whenever the quit is cancelled, so the next
    // quit writes the state of that moment again.
    void quitCancelled();
    bool didSaveSessionThisQuit() const { return m_didSaveSessionThisQuit; }

    // SessionAppState: a captured command goes to the recent commands.
    void addRecentCommand(const std::string& line, const std::string& paneTitle) override;
    void recordCommand(const std::string& command, const std::string& paneTitle) override;
    std::vector<SessionPane> panes() const override;

signals:
    void showWelcomeChanged();
    void showSettingsChanged();

private:
    AppState(DefaultsStore& defaults, Options options);
    void runStartUp();

    DefaultsStore& m_defaults;
    // Declared before the stores that hold it, so it outlives them.
    std::unique_ptr<PTYSessionManager> m_sessionManager;
    std::unique_ptr<WidgetDataStore> m_widgetData;
    std::unique_ptr<ShortcutStore> m_shortcuts;
    std::unique_ptr<AppearanceStore> m_appearance;
    std::unique_ptr<PresetStore> m_presets;
    std::unique_ptr<TerminalSettingsStore> m_terminalSettings;
    std::unique_ptr<LayoutStore> m_layouts;
    std::unique_ptr<SidebarStore> m_sidebars;
    std::unique_ptr<SnapshotStore> m_snapshot;
    std::unique_ptr<SettingsBackup> m_settingsBackup;
    Observed<bool> m_showWelcome{true};
    Observed<bool> m_showSettings{false};
    bool m_didCompleteLaunch = false;
    bool m_didSaveSessionThisQuit = false;
};

} // namespace vantile
