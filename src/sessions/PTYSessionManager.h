#pragma once

#include "platform/qt/Clock.h"
#include "sessions/PTYSession.h"
#include "sessions/SessionRestoreData.h"

#include <QObject>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vantile {

// Owner of every terminal session, keyed by the pane's id: a pane's session
// from its first display until the pane closes, its shell is restarted or the
// program quits. Keeps one spare shell running (the warm pool) so that a new
// empty pane shows a prompt at once, hands saved content to the pane it
// belongs to, keeps each session's line cap in step with the number of
// sessions, carries the terminal settings to every session and cuts
// scrollback under memory pressure. Main thread only; one signal per
// observed property, emitted when it changes (the registry, the pool, the
// restore data and the active session on every change).
//
// Killed shells are reaped by ChildReaper, never by a blocking wait here: a
// shell stuck in an uninterruptible sleep cannot freeze the window.
class PTYSessionManager : public QObject {
    Q_OBJECT
public:
    using SessionPtr = std::shared_ptr<PTYSession>;
    struct Registered {
        QUuid paneID;
        SessionPtr session;
    };

    // Lines each registered session keeps, by the number of sessions.
    static int tier(std::size_t sessionCount);
    static constexpr int kSpareMaxLines = 200;
    static constexpr std::chrono::milliseconds kGridShrinkRefillDelay{500};
    static constexpr std::chrono::seconds kMemoryPressureRefillHold{30};

    explicit PTYSessionManager(QObject* parent = nullptr);
    ~PTYSessionManager() override;
    PTYSessionManager(const PTYSessionManager&) = delete;
    PTYSessionManager& operator=(const PTYSessionManager&) = delete;

    // registry

    // The pane's session: the registered one (no other effect), else a new
    // one, registered and spawned; the spare when the pane has neither a
    // directory nor saved content. A pane id that the application store does
    // not list gets a new inert session each time (no shell, no thread, not
    // registered): views that outlive their pane ask for it.
    SessionPtr session(const QUuid& paneID, const std::optional<std::string>& workingDirectory);
    // The registered session of a pane, or null; never creates one.
    SessionPtr registeredSession(const QUuid& paneID) const;
    // Registered sessions in the order they were registered.
    const std::vector<Registered>& sessions() const { return m_sessions; }

    // Ends (SIGTERM, then SIGKILL after a grace second) and unregisters the
    // pane's session; drops its unused saved content.
    void releaseSession(const QUuid& paneID);
    // Kills the dropped panes' shells at once; the spare goes too and comes
    // back after kGridShrinkRefillDelay.
    void releaseSessionsForGridShrink(const std::vector<QUuid>& ids);
    void reparseSurvivingSessions();

    // warm pool

    // Tops the pool up to warmPoolTargetSize() spares (no-op while held).
    void refillWarmPool();
    std::vector<SessionPtr> warmPool() const;
    // The shell a spare was spawned with.
    std::optional<std::string> warmPoolShell(const PTYSession& spare) const;
    // 1 in the program; tests of other layers set 0 (no spare shells).
    int warmPoolTargetSize() const { return m_warmPoolTargetSize; }
    void setWarmPoolTargetSize(int size);
    // False: sessions are made without shells (model and view tests); the
    // pool then stays empty.
    bool spawnsShells() const { return m_spawnsShells; }
    void setSpawnsShells(bool spawns);
    std::optional<Clock::TimePoint> suppressRefillUntil() const { return m_suppressRefillUntil; }
    bool isRefillScheduled() const { return m_refillTask.isPending(); }
    // A spare that may be handed out: a live shell that got no input and is
    // on the normal screen.
    static bool isUsableWarmSession(const PTYSession& session);

    // restore data, application store, active pane

    const std::map<QUuid, SessionRestoreData>& pendingRestoreData() const { return m_pendingRestoreData; }
    void setPendingRestoreData(std::map<QUuid, SessionRestoreData> data);
    std::weak_ptr<SessionAppState> appState() const { return m_appState; }
    void setAppState(std::weak_ptr<SessionAppState> appState);
    std::optional<QUuid> activePaneID() const { return m_activePaneID; }
    void setActivePaneID(std::optional<QUuid> paneID);
    SessionPtr activeSession() const { return m_activeSession; }

    // settings

    const std::string& defaultShell() const { return m_defaultShell; }
    void setDefaultShell(const std::string& shell);
    const std::string& defaultTextColorHex() const { return m_defaultTextColorHex; }
    void setDefaultTextColorHex(const std::string& hex);
    const std::string& defaultFontName() const { return m_defaultFontName; }
    void setDefaultFontName(const std::string& name);
    double defaultFontSize() const { return m_defaultFontSize; }
    void setDefaultFontSize(double size);
    std::uint16_t defaultCols() const { return m_defaultCols; }
    void setDefaultCols(std::uint16_t cols);
    std::uint16_t defaultRows() const { return m_defaultRows; }
    void setDefaultRows(std::uint16_t rows);
    // The font size sessions render with: the user's size scaled to the
    // number of panes by the application store.
    double effectiveFontSize() const { return m_effectiveFontSize; }
    void updateEffectiveFontSize(double size);
    // Every registered session, then every spare.
    void applyTerminalDimensions(std::uint16_t cols, std::uint16_t rows);
    void repropagateSettingsToAllSessions();

    // Drops the spare, holds refills for kMemoryPressureRefillHold and caps
    // every session (at the handler's temporary cap while it holds).
    void handleMemoryPressure();

    // restart and quit

    // A new shell for the pane in its last live directory (else the pane's,
    // else home) at the old size; null, changing nothing, when the pane has
    // no session.
    SessionPtr restartSession(const QUuid& paneID);
    static std::optional<std::string> restartDirectory(const std::string& liveDirectory,
                                                       const std::optional<std::string>& paneDirectory);
    static std::optional<std::pair<std::uint16_t, std::uint16_t>> terminalSize(const PTYSession& session); // cols, rows

    // Whether a registered or spare session's shell is still running.
    bool hasAliveSessions() const;
    // SIGHUP and SIGTERM to every shell's foreground job and to the shell:
    // interactive shells ignore SIGTERM but end on SIGHUP, as when a terminal
    // closes. Nothing is removed.
    void sendTerminationSignalToAll();
    // Unregisters every session and spare, ending each with terminate().
    void releaseAll();
    // Unregisters every session and spare, killing each shell at once.
    void forceKillAll();

signals:
    void sessionsChanged();
    void warmPoolChanged();
    void suppressRefillUntilChanged();
    void pendingRestoreDataChanged();
    void activePaneIDChanged();
    void activeSessionChanged();
    void defaultShellChanged();
    void defaultTextColorHexChanged();
    void defaultFontNameChanged();
    void defaultFontSizeChanged();
    void defaultColsChanged();
    void defaultRowsChanged();
    void effectiveFontSizeChanged();
    // A layout's terminal size was handed to every session. A pane on screen
    // answers with the grid it shows, so a shell never draws for more columns
    // or rows than its pane has.
    void terminalDimensionsApplied();

private:
    struct Spare {
        SessionPtr session;
        std::string shellPath;
    };

    SessionPtr makeSession(int maxLines, const std::optional<std::string>& workingDirectory, std::uint16_t cols,
                           std::uint16_t rows, const SessionRestoreData* restore);
    void giveNewSessionSettings(PTYSession& session) const;
    void applySettings(PTYSession& session) const;
    void registerSession(const QUuid& paneID, SessionPtr session);
    SessionPtr takeUsableWarmSession();
    bool isUsableSpare(const Spare& spare) const;
    void scheduleWarmPoolRefill(Clock::Duration delay);
    void drainWarmPool(bool force);
    void recalculateMaxLinesForAllSessions();
    static void beginForceKillAndReap(const std::vector<SessionPtr>& sessions);
    static void discard(const SessionPtr& session);
    void setActiveSession(SessionPtr session);
    void setSuppressRefillUntil(std::optional<Clock::TimePoint> until);
    bool paneExists(const QUuid& paneID) const;

    std::vector<Registered> m_sessions;
    std::vector<Spare> m_warmPool;
    std::optional<Clock::TimePoint> m_suppressRefillUntil;
    TaskHandle m_refillTask;
    int m_warmPoolTargetSize = 1;
    bool m_spawnsShells = true;
    std::map<QUuid, SessionRestoreData> m_pendingRestoreData;
    std::weak_ptr<SessionAppState> m_appState;
    std::optional<QUuid> m_activePaneID;
    SessionPtr m_activeSession;
    std::string m_defaultShell = "/bin/zsh";
    std::string m_defaultTextColorHex = "#FFFFFF";
    std::string m_defaultFontName = "SF Mono";
    double m_defaultFontSize = 12;
    std::uint16_t m_defaultCols = 88;
    std::uint16_t m_defaultRows = 20;
    double m_effectiveFontSize = 12;
};

} // namespace vantile
