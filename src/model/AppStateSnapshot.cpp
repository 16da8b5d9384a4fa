// The session snapshot: written at quit with what every pane showed, read at
// the next launch to rebuild the layout and the panes under their old ids.
#include "model/AppState.h"

#include "emulation/LineText.h"
#include "platform/JsonStream.h"
#include "platform/Log.h"
#include "platform/qt/AtomicFile.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSessionManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace vantile {

namespace {

const Logger& snapshotLog()
{
    static const Logger* logger = new Logger("com.vantile", "AppState");
    return *logger;
}

// Missing folders are made private (0700); an existing one keeps its mode.
bool makeFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makeFolder(parent))
        return false;
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 || QFileInfo(path).isDir();
}

} // namespace

std::optional<QString> AppState::sessionRestorePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty())
        return std::nullopt;
    return folder + QLatin1Char('/') + QLatin1String(kSessionRestoreFileName);
}

std::vector<std::string> AppState::cappedRawLinesForSave(const std::deque<std::string>& lines)
{
    const std::size_t first = lines.size() > kMaxSavedLines ? lines.size() - kMaxSavedLines : 0;
    std::vector<std::string> kept;
    kept.reserve(lines.size() - first);
    for (std::size_t i = first; i < lines.size(); ++i)
        kept.push_back(LineText::truncateLine(lines[i], kMaxSavedLineBytes));
    return kept;
}

std::optional<SavedSessionState> AppState::collectSessionState() const
{
    if (paneList().empty())
        return std::nullopt;
    SavedSessionState state;
    state.layoutType = std::string(toString(currentLayout()));
    state.customGridRows = customGridRows();
    state.customGridColumns = customGridColumns();
    state.activePaneID = activePaneID();
    state.showLeftSidebar = showLeftSidebar();
    state.showRightSidebar = showRightSidebar();
    state.isLayoutsCollapsed = isLayoutsCollapsed();
    state.isQuickActionsCollapsed = isQuickActionsCollapsed();
    state.panes.reserve(paneList().size());
    for (const PaneInfo& pane : paneList()) {
        SavedPaneState saved;
        saved.id = pane.id;
        saved.title = pane.title;
        saved.sessionName = pane.sessionName;
        saved.workingDirectory = pane.workingDirectory;
        // Only sessions that exist: saving never starts a shell. The
        // alternate screen is never kept.
        if (const auto session = m_sessionManager->registeredSession(pane.id)) {
            saved.rawLines = cappedRawLinesForSave(session->rawLines());
            saved.rawCurrentLine = session->rawCurrentLine();
            // A block redrawn in place (a prompt being edited) is kept as the
            // lines it would leave if it ended now.
            if (std::optional<InlineRegion::Ending> ending = session->inlineRegionEnding()) {
                for (const std::string& line : ending->lines)
                    saved.rawLines.push_back(LineText::truncateLine(line, kMaxSavedLineBytes));
                if (saved.rawLines.size() > kMaxSavedLines)
                    saved.rawLines.erase(saved.rawLines.begin(),
                                         saved.rawLines.begin()
                                             + std::ptrdiff_t(saved.rawLines.size() - kMaxSavedLines));
                saved.rawCurrentLine = std::move(ending->liveLine);
            }
            saved.currentWorkingDirectory = session->currentWorkingDirectory();
            saved.terminalTitle = session->terminalTitle();
            saved.cursorStyle = session->cursorStyle();
        }
        state.panes.push_back(std::move(saved));
    }
    return state;
}

void AppState::saveSessionState()
{
    if (m_didSaveSessionThisQuit)
        return;
    m_didSaveSessionThisQuit = true;
    // Every setting is on disk before the snapshot, so a quit that dies while
    // writing the large file loses no setting.
    flushPendingSaves();
    m_defaults.flush();
    if (const std::optional<SavedSessionState> state = collectSessionState())
        writeSessionState(*state);
}

void AppState::quitCancelled()
{
    m_didSaveSessionThisQuit = false;
}

bool AppState::writeSessionState(const SavedSessionState& state) const
{
    const std::optional<QString> path = sessionRestorePath();
    if (!path)
        return false;
    QString error;
    const QString folder = QFileInfo(*path).path();
    if (!makeFolder(folder)) {
        error = QStringLiteral("the folder %1 could not be made").arg(folder);
    } else {
        // Streamed in pieces: the encoded text is never held whole.
        error = writeFileAtomically(*path, [&state](QIODevice& file) {
            JsonStream::Writer writer([&file](std::string_view piece) {
                return file.write(piece.data(), qint64(piece.size())) == qint64(piece.size());
            });
            state.encode(writer);
            return writer.finish();
        });
    }
    if (error.isEmpty())
        return true;
    snapshotLog().error("Failed to save session state: " + error.toStdString());
    return false;
}

void AppState::deleteSavedSessionState()
{
    if (const std::optional<QString> path = sessionRestorePath())
        QFile::remove(*path);
}

void AppState::attemptSessionRestore()
{
    const std::optional<QString> path = sessionRestorePath();
    if (!path || !QFileInfo(*path).isFile())
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Read in pieces: only the decoded record is ever held whole.
    JsonStream::Reader reader([&file](char* buffer, std::size_t size) -> std::ptrdiff_t {
        return std::ptrdiff_t(file.read(buffer, qint64(size)));
    });
    std::optional<SavedSessionState> saved = SavedSessionState::decode(reader);
    file.close();
    if (!saved)
        return; // the file stays for the next launch, or the next quit's file

    m_isBatchingGridResize = true;
    const int rows = int(std::clamp<std::int64_t>(saved->customGridRows, 1, kMaxGridSide));
    const int columns = int(std::clamp<std::int64_t>(saved->customGridColumns, 1, kMaxGridSide));
    if (rows != customGridRows())
        setCustomGridRows(rows);
    if (columns != customGridColumns())
        setCustomGridColumns(columns);
    m_isBatchingGridResize = false;

    if (const std::optional<LayoutType> layout = layoutTypeFromString(saved->layoutType))
        setCurrentLayout(*layout);

    const std::size_t n = std::min(
        {std::size_t(std::max(1, paneCount(currentLayout(), rows, columns))), saved->panes.size(), kMaxPanes});
    // One pane per id: a damaged file that repeats an id would otherwise give
    // two panes one session, and closing one would close both. A repeat
    // leaves the rebuilt pane at its position.
    std::set<QUuid> restored;
    for (std::size_t i = 0; i < n; ++i) {
        const SavedPaneState& source = saved->panes[i];
        if (!restored.insert(source.id).second)
            continue;
        PaneInfo pane;
        pane.id = source.id;
        pane.title = source.title;
        pane.sessionName = source.sessionName;
        pane.workingDirectory = restoredWorkingDirectory(source.workingDirectory, source.currentWorkingDirectory);
        std::vector<PaneInfo> panes = paneList();
        if (i < panes.size())
            panes[i] = std::move(pane);
        else
            panes.push_back(std::move(pane));
        setPanes(std::move(panes));
    }

    if (saved->activePaneID) {
        const QUuid active = *saved->activePaneID;
        if (std::any_of(paneList().begin(), paneList().end(), [&](const PaneInfo& p) { return p.id == active; }))
            setActivePaneID(active);
    }
    setShowLeftSidebar(saved->showLeftSidebar);
    setShowRightSidebar(saved->showRightSidebar);
    setIsLayoutsCollapsed(saved->isLayoutsCollapsed);
    setIsQuickActionsCollapsed(saved->isQuickActionsCollapsed);

    // Every saved pane's content, also of panes not shown; of a repeated id,
    // the first entry, as that is the pane the list shows.
    std::map<QUuid, SessionRestoreData> data;
    for (SavedPaneState& pane : saved->panes) {
        if (data.count(pane.id))
            continue;
        data.emplace(pane.id,
                     SessionRestoreData{std::move(pane.rawLines), std::move(pane.rawCurrentLine),
                                        std::move(pane.currentWorkingDirectory), std::move(pane.terminalTitle),
                                        pane.cursorStyle, std::move(pane.altRawLines),
                                        std::move(pane.altRawCurrentLine)});
    }
    m_sessionManager->setPendingRestoreData(std::move(data));
    deleteSavedSessionState();
}

} // namespace vantile
