/*
 * Maps pane ids to shell sessions and keeps a pool of spare sessions started ahead of need. A
 * request for a pane returns its registered session; failing that, a spare or a newly built
 * session is registered, the line caps are recomputed and the pool is refilled. Releasing a pane
 * takes its entry out of the registry before its shell is ended, so slots on the signals no longer
 * find it. A hold time and one scheduled task govern delayed refills. Colour, font and application
 * store are kept here and pushed to registered sessions and spares alike.
 */
#include "sessions/PTYSessionManager.h"

#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"
#include "platform/qt/NotificationCenter.h"
#include "sessions/ChildReaper.h"
#include "sessions/MemoryPressureHandler.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>

namespace vantile {

namespace {

// True once the process has exited, reaped or not; it is left for its reaper.
bool hasExited(pid_t pid)
{
    // Starts zeroed because WNOHANG reports success for a child that still runs and leaves si_pid
    // at 0; the comparison below then gives false.
    siginfo_t info{};
    // WNOWAIT leaves the exit status in place; without it this check would consume the status that
    // the reaper waits for.
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD; // reaped already
    return info.si_pid == pid;
}

// The range check comes first because kill() takes 0 and negative values as process groups. Signal
// 0 delivers nothing and merely tests whether the process can be signalled; a failure of that test
// counts as not running.
bool isRunningProcess(pid_t pid)
{
    // A shell that exited while a background job still holds its terminal
    // never reaches the end of its output, so nothing reaps it before the
    // session ends; it still exists for kill() but runs no more.
    return pid >= 1 && ::kill(pid, 0) == 0 && !hasExited(pid);
}

} // namespace

// The bounds are exclusive: 5 sessions get 1000 lines each, 6 get 600, 12 get 400, and 24 or more
// get 200. A cap thus changes for all registered sessions when the count crosses a bound.
int PTYSessionManager::tier(std::size_t sessionCount)
{
    if (sessionCount < 6)
        return 1000;
    if (sessionCount < 12)
        return 600;
    if (sessionCount < 24)
        return 400;
    return 200;
}

PTYSessionManager::PTYSessionManager(QObject* parent)
    : QObject(parent)
{
    // handleMemoryPressure() asserts the main thread, so the notification has to be delivered
    // there.
    NotificationCenter::shared().addObserver(QString::fromLatin1(MemoryPressureHandler::kNotificationName), this,
                                             [this] { handleMemoryPressure(); });
}

// Lets go of its sessions and nothing more: the last owner of each ends its shell.
PTYSessionManager::~PTYSessionManager() = default;

// registry

PTYSessionManager::SessionPtr PTYSessionManager::registeredSession(const QUuid& paneID) const
{
    // session() looks here before it registers, so that a pane id has a single entry.
    for (const auto& entry : m_sessions)
        if (entry.paneID == paneID)
            return entry.session;
    return nullptr;
}

// Without a live application store no pane can be ruled out, so each id counts as existing and
// session() goes on to build a real session for it.
bool PTYSessionManager::paneExists(const QUuid& paneID) const
{
    const auto app = m_appState.lock();
    if (!app)
        return true;
    const auto panes = app->panes();
    return std::any_of(panes.begin(), panes.end(), [&](const SessionPane& pane) { return pane.id == paneID; });
}

// Tries four sources in order: the registered session, an inert one for an unlisted pane, a spare,
// and a newly built session. For a registered pane workingDirectory is ignored, so a different
// directory has no effect on a running shell.
PTYSessionManager::SessionPtr PTYSessionManager::session(const QUuid& paneID,
                                                         const std::optional<std::string>& workingDirectory)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (SessionPtr registered = registeredSession(paneID))
        return registered;

    if (!paneExists(paneID)) {
        // A view of a pane that has gone: it gets something to show, but no
        // shell is started and nothing is registered for a pane that is not there.
        PTYSession::Options options;
        options.shellPath = m_defaultShell;
        options.maxLines = kSpareMaxLines;
        options.workingDirectory = workingDirectory;
        options.terminalCols = m_defaultCols;
        options.terminalRows = m_defaultRows;
        options.autoSpawn = false;
        return PTYSession::create(std::move(options));
    }

    std::optional<SessionRestoreData> restore;
    if (auto found = m_pendingRestoreData.find(paneID); found != m_pendingRestoreData.end()) {
        // Saved content is used once: it moves into the local and leaves the map before the
        // session is built. The local has to live until makeSession() returns, which gets a
        // pointer to it.
        restore = std::move(found->second);
        m_pendingRestoreData.erase(found);
        emit pendingRestoreDataChanged();
    }

    SessionPtr session;
    // A spare was started with no directory and no saved content, so it fits just a pane that asks
    // for neither.
    if (!restore && !workingDirectory) {
        // The spare keeps its terminal size and its cap until the recalculation below.
        session = takeUsableWarmSession();
        if (session)
            giveNewSessionSettings(*session);
    }
    // The new session is not registered yet, hence the 1 added: with 5 registered it starts at
    // tier(6), 600 lines, the same cap that the recalculation then gives to the others.
    if (!session)
        session = makeSession(tier(m_sessions.size() + 1), workingDirectory, m_defaultCols, m_defaultRows,
                              restore ? &*restore : nullptr);
    registerSession(paneID, session);
    // Has to follow the registration, since the cap comes from the size of the registry.
    recalculateMaxLinesForAllSessions();
    refillWarmPool();
    return session;
}

// Builds a session from the current defaults but does not register it; the callers put it in the
// registry or the pool. A null restore gives a session without saved content.
PTYSessionManager::SessionPtr PTYSessionManager::makeSession(int maxLines,
                                                             const std::optional<std::string>& workingDirectory,
                                                             std::uint16_t cols, std::uint16_t rows,
                                                             const SessionRestoreData* restore)
{
    PTYSession::Options options;
    options.shellPath = m_defaultShell;
    options.maxLines = maxLines;
    options.workingDirectory = workingDirectory;
    options.terminalCols = cols;
    options.terminalRows = rows;
    options.autoSpawn = m_spawnsShells;
    SessionPtr session = restore ? PTYSession::createRestored(std::move(options), *restore)
                                 : PTYSession::create(std::move(options));
    giveNewSessionSettings(*session);
    return session;
}

// Used for a newly built session and again for a spare that is handed out, so that the spare
// carries the values in force now. Sessions already registered get later changes through
// PTYSession::applySettings().
void PTYSessionManager::giveNewSessionSettings(PTYSession& session) const
{
    session.outputRoad().setRenderingSettings(m_defaultTextColorHex, m_defaultFontName, m_effectiveFontSize);
    session.appState = m_appState;
}

void PTYSessionManager::registerSession(const QUuid& paneID, SessionPtr session)
{
    m_sessions.push_back({paneID, session});
    emit sessionsChanged();
    // A pane can be made active before it has a session; its session becomes the active one here.
    if (m_activePaneID == paneID)
        setActiveSession(std::move(session));
}

void PTYSessionManager::releaseSession(const QUuid& paneID)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // Saved content is dropped even if the pane was never shown and so has no registered session.
    if (m_pendingRestoreData.erase(paneID) > 0)
        emit pendingRestoreDataChanged();
    const auto found = std::find_if(m_sessions.begin(), m_sessions.end(),
                                    [&](const Registered& entry) { return entry.paneID == paneID; });
    if (found == m_sessions.end())
        return;
    // This copy keeps the session alive after its entry is erased, as its shell is still to be
    // terminated below.
    const SessionPtr session = found->session;
    m_sessions.erase(found);
    emit sessionsChanged();
    // The active pane id itself stays, so a session registered later under the same id becomes
    // active again.
    if (m_activePaneID == paneID)
        setActiveSession(nullptr);
    session->shell().terminate();
    recalculateMaxLinesForAllSessions();
    refillWarmPool();
}

// Takes the panes out one by one but emits sessionsChanged once, after the last has gone. Unknown
// ids are skipped, and so is an id given twice, because its entry is already erased the second
// time.
void PTYSessionManager::releaseSessionsForGridShrink(const std::vector<QUuid>& ids)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    std::vector<SessionPtr> removed;
    for (const QUuid& paneID : ids) {
        const auto found = std::find_if(m_sessions.begin(), m_sessions.end(),
                                        [&](const Registered& entry) { return entry.paneID == paneID; });
        if (found == m_sessions.end())
            continue;
        removed.push_back(found->session);
        m_sessions.erase(found);
        if (m_activePaneID == paneID)
            setActiveSession(nullptr);
    }
    if (removed.empty())
        return;
    emit sessionsChanged();
    beginForceKillAndReap(removed);
    drainWarmPool(true);
    // The delayed refill still obeys a hold set by memory pressure, so the spare may come back
    // later than this delay.
    scheduleWarmPoolRefill(kGridShrinkRefillDelay);

    // Dropping many panes at once is the moment to give memory back.
    const bool many = removed.size() >= 8;
    // Going from 20 sessions to 12 removes 8, so the survivors get 200 lines instead of the 400 of
    // their tier. Going from 12 to 5 removes 7, and they get 1000. The low cap lasts until the
    // next recalculation.
    const int cap = many ? 200 : tier(m_sessions.size());
    for (const auto& entry : m_sessions) {
        entry.session->outputRoad().adjustMaxLines(cap);
        if (many && !entry.session->isDisplayed())
            entry.session->outputRoad().discardAttributedLines();
    }
}

void PTYSessionManager::reparseSurvivingSessions()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    for (const auto& entry : m_sessions) {
        if (entry.session->isDisplayed())
            entry.session->outputRoad().reparseIfNeeded();
        else
            entry.session->outputRoad().reparseAllLines(); // hidden: only marked, rendered when shown
    }
}

// Call it after the registry has changed. It also replaces the lower caps that a grid shrink or
// memory pressure has set.
void PTYSessionManager::recalculateMaxLinesForAllSessions()
{
    const int cap = tier(m_sessions.size());
    for (const auto& entry : m_sessions)
        entry.session->outputRoad().adjustMaxLines(cap);
}

// warm pool

bool PTYSessionManager::isUsableWarmSession(const PTYSession& session)
{
    return isRunningProcess(session.shell().childPid()) && !session.hasUserInput() && !session.isAlternateScreen();
}

// The comparison of shells is how a new default shell retires old spares: setDefaultShell() leaves
// them alone, and they fail this test at the next take or refill.
bool PTYSessionManager::isUsableSpare(const Spare& spare) const
{
    return isUsableWarmSession(*spare.session) && spare.shellPath == m_defaultShell;
}

std::vector<PTYSessionManager::SessionPtr> PTYSessionManager::warmPool() const
{
    std::vector<SessionPtr> sessions;
    for (const auto& spare : m_warmPool)
        sessions.push_back(spare.session);
    return sessions;
}

// Matches by address, so a spare that was already handed out gives nullopt.
std::optional<std::string> PTYSessionManager::warmPoolShell(const PTYSession& spare) const
{
    for (const auto& entry : m_warmPool)
        if (entry.session.get() == &spare)
            return entry.shellPath;
    return std::nullopt;
}

void PTYSessionManager::discard(const SessionPtr& session)
{
    // Killed now, reaped off this thread whenever the kernel lets it go.
    if (const pid_t pid = session->shell().beginForceKill(); pid > 0)
        ChildReaper::shared().reap(pid);
}

void PTYSessionManager::beginForceKillAndReap(const std::vector<SessionPtr>& sessions)
{
    for (const auto& session : sessions)
        discard(session);
}

// Takes spares from the back and discards unusable ones on the way, with one signal for each spare
// removed. Null means that the pool is empty and the caller has to build a session itself.
PTYSessionManager::SessionPtr PTYSessionManager::takeUsableWarmSession()
{
    while (!m_warmPool.empty()) {
        Spare spare = std::move(m_warmPool.back());
        m_warmPool.pop_back();
        emit warmPoolChanged();
        if (isUsableSpare(spare))
            return spare.session;
        discard(spare.session);
    }
    return nullptr;
}

void PTYSessionManager::refillWarmPool()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // During a hold a refill puts itself off by the time left: 12 seconds after a 30-second hold
    // began, it is scheduled 18 seconds ahead. The first call after the end clears the hold and
    // carries on.
    if (m_suppressRefillUntil) {
        const Clock::Duration remaining = *m_suppressRefillUntil - Clock::shared().now();
        if (remaining > Clock::Duration::zero()) {
            scheduleWarmPoolRefill(remaining);
            return;
        }
        setSuppressRefillUntil(std::nullopt);
    }

    std::vector<Spare> kept;
    bool changed = false;
    for (auto& spare : m_warmPool) {
        if (isUsableSpare(spare)) {
            kept.push_back(std::move(spare));
        } else {
            discard(spare.session);
            changed = true;
        }
    }
    m_warmPool = std::move(kept);

    // Without shells the target is 0. The loop below just adds; surplus spares are ended by
    // setWarmPoolTargetSize() and drainWarmPool().
    const std::size_t target = m_spawnsShells ? std::size_t(std::max(m_warmPoolTargetSize, 0)) : 0;
    // Counts entries rather than live shells, so a spawn that keeps failing cannot make this loop
    // run forever.
    while (m_warmPool.size() < target) {
        // A spare whose spawn failed has no shell; the next refill or take
        // discards it and tries again.
        m_warmPool.push_back(
            {makeSession(kSpareMaxLines, std::nullopt, m_defaultCols, m_defaultRows, nullptr), m_defaultShell});
        changed = true;
    }
    if (changed)
        emit warmPoolChanged();
}

void PTYSessionManager::scheduleWarmPoolRefill(Clock::Duration delay)
{
    // Replaces a pending refill; dropped with the manager.
    m_refillTask = Clock::shared().schedule(std::max(delay, Clock::Duration::zero()), [this] {
        // Lets go of the running task first, since refillWarmPool() may store a new one in the
        // same handle while this callback is still running.
        m_refillTask.detach();
        refillWarmPool();
    });
}

// With force the shells are killed at once and handed to the reaper; otherwise they get
// terminate(). The pool is swapped out before the signal, so a slot sees it empty and cannot alter
// the list walked here.
void PTYSessionManager::drainWarmPool(bool force)
{
    if (m_warmPool.empty())
        return;
    std::vector<Spare> spares;
    spares.swap(m_warmPool);
    emit warmPoolChanged();
    for (const auto& spare : spares) {
        if (force)
            discard(spare.session);
        else
            spare.session->shell().terminate();
    }
}

// Shrinking takes effect at once: with 3 spares and a size of 1, the last two are terminated.
// Growing waits for the next refill. A negative size counts as 0.
void PTYSessionManager::setWarmPoolTargetSize(int size)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_warmPoolTargetSize = std::max(size, 0);
    if (m_warmPool.size() > std::size_t(m_warmPoolTargetSize)) {
        std::vector<Spare> spares(std::make_move_iterator(m_warmPool.begin() + m_warmPoolTargetSize),
                                  std::make_move_iterator(m_warmPool.end()));
        m_warmPool.resize(std::size_t(m_warmPoolTargetSize));
        emit warmPoolChanged();
        for (const auto& spare : spares)
            spare.session->shell().terminate();
    }
}

void PTYSessionManager::setSpawnsShells(bool spawns)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // Registered sessions keep their shells. Turning this on starts nothing by itself; the pool
    // fills at the next refill.
    m_spawnsShells = spawns;
    if (!spawns)
        drainWarmPool(false);
}

void PTYSessionManager::setSuppressRefillUntil(std::optional<Clock::TimePoint> until)
{
    if (m_suppressRefillUntil == until)
        return;
    m_suppressRefillUntil = until;
    emit suppressRefillUntilChanged();
}

// restore data, application store, active pane

void PTYSessionManager::setPendingRestoreData(std::map<QUuid, SessionRestoreData> data)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // Replaces the whole map, including entries not used yet. session() and releaseSession() take
    // entries out one by one.
    m_pendingRestoreData = std::move(data);
    emit pendingRestoreDataChanged();
}

void PTYSessionManager::setAppState(std::weak_ptr<SessionAppState> appState)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_appState = std::move(appState);
    // Each session has its own reference to the store, so existing sessions and spares are updated
    // here; later ones get it in giveNewSessionSettings().
    for (const auto& entry : m_sessions)
        entry.session->appState = m_appState;
    for (const auto& spare : m_warmPool)
        spare.session->appState = m_appState;
}

void PTYSessionManager::setActivePaneID(std::optional<QUuid> paneID)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_activePaneID != paneID) {
        m_activePaneID = paneID;
        emit activePaneIDChanged();
    }
    // Runs for an unchanged id too, and gives null for a pane that has no session yet.
    setActiveSession(paneID ? registeredSession(*paneID) : nullptr);
}

// m_activeSession shares ownership, so code that unregisters the active pane's session has to
// replace it here, or the session would outlive its entry.
void PTYSessionManager::setActiveSession(SessionPtr session)
{
    if (m_activeSession == session)
        return;
    m_activeSession = std::move(session);
    emit activeSessionChanged();
}

// settings

void PTYSessionManager::setDefaultShell(const std::string& shell)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // Running sessions keep their shell; the spare is replaced at the next take or refill.
    if (m_defaultShell == shell)
        return;
    m_defaultShell = shell;
    emit defaultShellChanged();
}

void PTYSessionManager::setDefaultTextColorHex(const std::string& hex)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_defaultTextColorHex != hex) {
        m_defaultTextColorHex = hex;
        emit defaultTextColorHexChanged();
    }
    repropagateSettingsToAllSessions(); // also unchanged: the background may have changed
}

void PTYSessionManager::setDefaultFontName(const std::string& name)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_defaultFontName != name) {
        m_defaultFontName = name;
        emit defaultFontNameChanged();
    }
    repropagateSettingsToAllSessions();
}

void PTYSessionManager::setDefaultFontSize(double size)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_defaultFontSize != size) {
        m_defaultFontSize = size;
        emit defaultFontSizeChanged();
    }
    // Sessions render with m_effectiveFontSize, which is not changed here; a new user size shows
    // after updateEffectiveFontSize().
    repropagateSettingsToAllSessions();
}

void PTYSessionManager::setDefaultCols(std::uint16_t cols)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_defaultCols == cols)
        return;
    // Applies to sessions made from now on; existing ones are resized by
    // applyTerminalDimensions().
    m_defaultCols = cols;
    emit defaultColsChanged();
}

void PTYSessionManager::setDefaultRows(std::uint16_t rows)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    if (m_defaultRows == rows)
        return;
    m_defaultRows = rows;
    emit defaultRowsChanged();
}

void PTYSessionManager::applySettings(PTYSession& session) const
{
    session.applySettings(m_defaultTextColorHex, m_defaultFontName, m_effectiveFontSize);
}

void PTYSessionManager::repropagateSettingsToAllSessions()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    for (const auto& entry : m_sessions)
        applySettings(*entry.session);
    for (const auto& spare : m_warmPool)
        applySettings(*spare.session); // never shown: only marked
}

void PTYSessionManager::updateEffectiveFontSize(double size)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // Called on every pane change: the same size costs nothing.
    if (size == m_effectiveFontSize)
        return;
    m_effectiveFontSize = size;
    emit effectiveFontSizeChanged();
    // Passes each session's own colour and font back to it, so that nothing but the size changes.
    for (const auto& entry : m_sessions)
        entry.session->applySettings(entry.session->outputRoad().defaultTextColorHex(),
                                     entry.session->outputRoad().currentFontName(), size);
    for (const auto& spare : m_warmPool)
        spare.session->outputRoad().setRenderingSettings(spare.session->outputRoad().defaultTextColorHex(),
                                                         spare.session->outputRoad().currentFontName(), size);
}

// Takes columns first, while setWindowSize() takes rows first. The default size stays as it is.
// The signal has to come last: a pane answers it with its own grid size, which the loops would
// otherwise overwrite.
void PTYSessionManager::applyTerminalDimensions(std::uint16_t cols, std::uint16_t rows)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    for (const auto& entry : m_sessions)
        entry.session->setWindowSize(rows, cols);
    for (const auto& spare : m_warmPool)
        spare.session->setWindowSize(rows, cols);
    emit terminalDimensionsApplied();
}

void PTYSessionManager::handleMemoryPressure()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    drainWarmPool(true);
    // The hold is set before the refill is scheduled, so calls to refillWarmPool() in between are
    // put off as well.
    setSuppressRefillUntil(Clock::shared().now() + kMemoryPressureRefillHold);
    scheduleWarmPoolRefill(kMemoryPressureRefillHold);
    int cap = tier(m_sessions.size());
    // The lower value wins: with 3 sessions a reduction to 300 replaces 1000, while with 30
    // sessions the tier's 200 stays.
    if (const auto reduction = MemoryPressureHandler::shared().temporaryMaxLinesReduction())
        cap = std::min(cap, *reduction);
    // The raw text within the cap stays, so a hidden pane renders again when shown.
    for (const auto& entry : m_sessions) {
        entry.session->outputRoad().adjustMaxLines(cap);
        if (!entry.session->isDisplayed())
            entry.session->outputRoad().discardAttributedLines();
    }
}

// restart and quit

std::optional<std::string> PTYSessionManager::restartDirectory(const std::string& liveDirectory,
                                                               const std::optional<std::string>& paneDirectory)
{
    const auto usable = [](const std::string& path) {
        // The overload with an error code returns false for a missing or unreadable path, where
        // the other one would throw.
        std::error_code error;
        return !path.empty() && std::filesystem::is_directory(path, error);
    };
    if (usable(liveDirectory))
        return liveDirectory;
    if (paneDirectory && usable(*paneDirectory))
        return paneDirectory;
    return std::nullopt;
}

// A zero in either dimension voids both, so a restart never mixes an old width with a default
// height: 120 by 0 becomes the full default size.
std::optional<std::pair<std::uint16_t, std::uint16_t>> PTYSessionManager::terminalSize(const PTYSession& session)
{
    const std::uint16_t cols = session.currentTermCols();
    const std::uint16_t rows = session.currentTermRows();
    if (cols == 0 || rows == 0)
        return std::nullopt;
    return std::make_pair(cols, rows);
}

PTYSessionManager::SessionPtr PTYSessionManager::restartSession(const QUuid& paneID)
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    const auto found = std::find_if(m_sessions.begin(), m_sessions.end(),
                                    [&](const Registered& entry) { return entry.paneID == paneID; });
    if (found == m_sessions.end())
        return nullptr;
    // Keeps the old session alive once its slot in the registry is overwritten.
    const SessionPtr old = found->session;

    std::optional<std::string> paneDirectory;
    if (const auto app = m_appState.lock()) {
        for (const auto& pane : app->panes()) {
            if (pane.id == paneID) {
                paneDirectory = pane.workingDirectory;
                break;
            }
        }
    }
    // Directory and size are read from the old session before its shell is killed.
    const std::optional<std::string> directory = restartDirectory(old->currentWorkingDirectory(), paneDirectory);
    const auto size = terminalSize(*old).value_or(std::make_pair(m_defaultCols, m_defaultRows));

    // The old shell is killed before the new one starts and reaped off the
    // main thread; the pane keeps its place in the registry.
    discard(old);
    // Nothing is added to the count here, unlike in session(), because the new session takes over
    // an existing entry: with 6 registered it gets 600 lines.
    SessionPtr fresh = makeSession(tier(m_sessions.size()), directory, size.first, size.second, nullptr);
    // The iterator is still valid because neither discard() nor makeSession() adds or erases
    // registry entries; keep it so for whatever is called in between.
    found->session = fresh;
    emit sessionsChanged();
    if (m_activePaneID == paneID)
        setActiveSession(fresh);
    recalculateMaxLinesForAllSessions();
    return fresh;
}

// A spare counts too, so the result can be true with no pane open. A shell that has exited but is
// not reaped yet does not count.
bool PTYSessionManager::hasAliveSessions() const
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    for (const auto& entry : m_sessions)
        if (isRunningProcess(entry.session->shell().childPid()))
            return true;
    for (const auto& spare : m_warmPool)
        if (isRunningProcess(spare.session->shell().childPid()))
            return true;
    return false;
}

void PTYSessionManager::sendTerminationSignalToAll()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    const auto signalShell = [](const PTYSession& session) {
        const pid_t pid = session.shell().childPid();
        if (pid < 1)
            return;
        // The descriptor lock is held only while the group is read.
        const pid_t group = session.shell().foregroundProcessGroup();
        // Hang-up first, as a closing terminal sends it: interactive shells
        // ignore SIGTERM. Then SIGTERM for programs that ignore the hang-up.
        signalProcessGroups(pid, group, SIGHUP);
        // Uses the group read before the hang-up, so both signals go to the same job even if the
        // shell has ended meanwhile.
        signalProcessGroups(pid, group, SIGTERM);
    };
    for (const auto& entry : m_sessions)
        signalShell(*entry.session);
    for (const auto& spare : m_warmPool)
        signalShell(*spare.session);
}

void PTYSessionManager::releaseAll()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // Cancelled first, so that a pending refill does not start a new spare after the pool is
    // drained.
    m_refillTask.cancel();
    std::vector<Registered> sessions;
    // The registry is already empty when slots run, while the local list keeps the sessions alive
    // until their shells are told to end.
    sessions.swap(m_sessions);
    if (!sessions.empty())
        emit sessionsChanged();
    setActiveSession(nullptr);
    setActivePaneID(std::nullopt);
    for (const auto& entry : sessions)
        entry.session->shell().terminate();
    drainWarmPool(false);
}

void PTYSessionManager::forceKillAll()
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    m_refillTask.cancel();
    std::vector<SessionPtr> doomed;
    // Leaves null sessions in the registry until it is cleared, so nothing may look up a pane
    // between these steps.
    for (auto& entry : m_sessions)
        doomed.push_back(std::move(entry.session));
    const bool hadSessions = !m_sessions.empty();
    m_sessions.clear();
    if (hadSessions)
        emit sessionsChanged();
    setActiveSession(nullptr);
    setActivePaneID(std::nullopt);
    for (auto& spare : m_warmPool)
        doomed.push_back(std::move(spare.session));
    const bool hadSpares = !m_warmPool.empty();
    m_warmPool.clear();
    if (hadSpares)
        emit warmPoolChanged();
    // Comes after the registry and pool are empty and their signals sent. It kills sessions and
    // spares in one pass and leaves the waiting to ChildReaper.
    beginForceKillAndReap(doomed);
}

} // namespace vantile
