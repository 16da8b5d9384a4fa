#include "model/SnapshotStore.h"
#include "model/LayoutStore.h"
#include "model/SidebarStore.h"

#include "emulation/LineText.h"
#include "platform/JsonStream.h"
#include "platform/Log.h"
#include "platform/qt/AtomicFile.h"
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

// "Terminal N", the title a new pane is given.
bool isNumberedTitle(std::string_view title)
{
    constexpr std::string_view kPrefix = "Terminal ";
    if (!title.starts_with(kPrefix) || title.size() == kPrefix.size())
        return false;
    return std::all_of(title.begin() + std::ptrdiff_t(kPrefix.size()), title.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::string firstFreeTitle(const std::set<std::string>& titles)
{
    for (std::size_t n = 1;; ++n)
        if (std::string title = "Terminal " + std::to_string(n); !titles.count(title))
            return title;
}

// A numbered title that an earlier pane holds already (a file saved by a
// version that could repeat one) takes the first free number, as a new
// pane would; titles the user gave stay as they are.
void renumberRepeatedTitles(std::vector<PaneInfo>& panes)
{
    std::set<std::string> titles;
    for (const PaneInfo& pane : panes)
        titles.insert(pane.title);
    std::set<std::string> seen;
    for (PaneInfo& pane : panes) {
        if (seen.insert(pane.title).second || !isNumberedTitle(pane.title))
            continue;
        const bool sameName = pane.sessionName == pane.title;
        pane.title = firstFreeTitle(titles);
        titles.insert(pane.title);
        seen.insert(pane.title);
        if (sameName)
            pane.sessionName = pane.title;
    }
}

} // namespace

SnapshotStore::SnapshotStore(PTYSessionManager& sessionManager, LayoutStore& layouts, SidebarStore& sidebars)
    : m_sessionManager(sessionManager)
    , m_layouts(layouts)
    , m_sidebars(sidebars)
{
}

std::optional<QString> SnapshotStore::sessionRestorePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty())
        return std::nullopt;
    return folder + QLatin1Char('/') + QLatin1String(kSessionRestoreFileName);
}

std::vector<std::string> SnapshotStore::cappedRawLinesForSave(const std::deque<std::string>& lines)
{
    const std::size_t first = lines.size() > kMaxSavedLines ? lines.size() - kMaxSavedLines : 0;
    std::vector<std::string> kept;
    kept.reserve(lines.size() - first);
    for (std::size_t i = first; i < lines.size(); ++i)
        kept.push_back(LineText::truncateLine(lines[i], kMaxSavedLineBytes));
    return kept;
}

std::optional<SavedSessionState> SnapshotStore::collectSessionState() const
{
    if (m_layouts.paneList().empty())
        return std::nullopt;
    SavedSessionState state;
    state.layoutType = std::string(toString(m_layouts.currentLayout()));
    state.customGridRows = m_layouts.customGridRows();
    state.customGridColumns = m_layouts.customGridColumns();
    state.activePaneID = m_layouts.activePaneID();
    state.showLeftSidebar = m_sidebars.showLeftSidebar();
    state.showRightSidebar = m_sidebars.showRightSidebar();
    state.isLayoutsCollapsed = m_sidebars.isLayoutsCollapsed();
    state.isQuickActionsCollapsed = m_sidebars.isQuickActionsCollapsed();
    state.panes.reserve(m_layouts.paneList().size());
    for (const PaneInfo& pane : m_layouts.paneList()) {
        SavedPaneState saved;
        saved.id = pane.id;
        saved.title = pane.title;
        saved.sessionName = pane.sessionName;
        saved.workingDirectory = pane.workingDirectory;
        // Only sessions that exist: saving never starts a shell. A
        // full-screen program's own screen is never kept, but the output
        // above it is, as is a block being redrawn in place.
        if (const auto session = m_sessionManager.registeredSession(pane.id)) {
            SessionRestorer::NormalScreenContent content = session->restorer().normalScreenContent(kMaxSavedLines);
            saved.rawLines.reserve(content.lines.size());
            for (const std::string& line : content.lines)
                saved.rawLines.push_back(LineText::truncateLine(line, kMaxSavedLineBytes));
            saved.rawCurrentLine = std::move(content.liveLine);
            saved.currentWorkingDirectory = session->currentWorkingDirectory();
            saved.terminalTitle = session->terminalTitle();
            saved.cursorStyle = session->cursorStyle();
        }
        state.panes.push_back(std::move(saved));
    }
    return state;
}

void SnapshotStore::save() const
{
    if (const std::optional<SavedSessionState> state = collectSessionState())
        writeSessionState(*state);
}

bool SnapshotStore::writeSessionState(const SavedSessionState& state) const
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

void SnapshotStore::deleteSavedSessionState()
{
    if (const std::optional<QString> path = sessionRestorePath())
        QFile::remove(*path);
}

void SnapshotStore::restore()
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

    const int rows = int(std::clamp<std::int64_t>(saved->customGridRows, 1, LayoutStore::kMaxGridSide));
    const int columns = int(std::clamp<std::int64_t>(saved->customGridColumns, 1, LayoutStore::kMaxGridSide));
    m_layouts.restoreCustomGrid(rows, columns);

    if (const std::optional<LayoutType> layout = layoutTypeFromString(saved->layoutType))
        m_layouts.setCurrentLayout(*layout);

    // The panes come back exactly as they were saved, however many the
    // layout starts with: a pane added beyond the layout's count is kept,
    // and no pane of the layout's own is added under a title already taken.
    // One pane per id: a damaged file that repeats an id would otherwise
    // give two panes one session, and closing one would close both.
    if (!saved->panes.empty()) {
        std::vector<PaneInfo> panes;
        std::set<QUuid> ids;
        for (const SavedPaneState& source : saved->panes) {
            if (panes.size() == LayoutStore::kMaxPanes)
                break;
            if (!ids.insert(source.id).second)
                continue;
            PaneInfo pane;
            pane.id = source.id;
            pane.title = source.title;
            pane.sessionName = source.sessionName;
            pane.workingDirectory = LayoutStore::restoredWorkingDirectory(source.workingDirectory,
                                                                          source.currentWorkingDirectory);
            panes.push_back(std::move(pane));
        }
        renumberRepeatedTitles(panes);
        std::vector<QUuid> dropped;
        for (const PaneInfo& pane : m_layouts.paneList())
            if (!ids.count(pane.id))
                dropped.push_back(pane.id);
        if (!dropped.empty())
            m_sessionManager.releaseSessionsForGridShrink(dropped);
        m_layouts.setPanes(std::move(panes));
    }

    if (saved->activePaneID) {
        const QUuid active = *saved->activePaneID;
        if (std::any_of(m_layouts.paneList().begin(), m_layouts.paneList().end(),
                        [&](const PaneInfo& p) { return p.id == active; }))
            m_layouts.setActivePaneID(active);
    }
    m_sidebars.setShowLeftSidebar(saved->showLeftSidebar);
    m_sidebars.setShowRightSidebar(saved->showRightSidebar);
    m_sidebars.setIsLayoutsCollapsed(saved->isLayoutsCollapsed);
    m_sidebars.setIsQuickActionsCollapsed(saved->isQuickActionsCollapsed);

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
    m_sessionManager.setPendingRestoreData(std::move(data));
    deleteSavedSessionState();
}

} // namespace vantile
