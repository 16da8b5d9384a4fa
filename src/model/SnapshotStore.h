#pragma once

#include "model/SavedSessionState.h"

#include <QString>

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace vantile {

class LayoutStore;
class PTYSessionManager;
class SidebarStore;

// The session snapshot: written at quit with what every pane showed, read at
// the next launch to rebuild the layout and the panes under their old ids.
// It reads and restores the layouts and the sidebars it is handed. Main
// thread only.
class SnapshotStore final {
public:
    static constexpr const char* kSessionRestoreFileName = "com.vantile.sessionrestore.json";
    static constexpr std::size_t kMaxSavedLines = 100;
    static constexpr std::size_t kMaxSavedLineBytes = 16384;

    SnapshotStore(PTYSessionManager& sessionManager, LayoutStore& layouts, SidebarStore& sidebars);
    SnapshotStore(const SnapshotStore&) = delete;
    SnapshotStore& operator=(const SnapshotStore&) = delete;

    // The start-up step: the saved layout, panes and sidebars put back and
    // the panes' content handed to the session manager; the file is deleted.
    // A file that does not decode stays.
    void restore();
    // The live state as the snapshot keeps it; nothing without panes. Never
    // creates a session.
    std::optional<SavedSessionState> collectSessionState() const;
    // The live state written to the cache folder, when there are panes.
    void save() const;
    // The last 100 lines, each cut to 16384 bytes of whole characters plus
    // "…" when longer.
    static std::vector<std::string> cappedRawLinesForSave(const std::deque<std::string>& lines);
    // Directly in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache);
    // nothing when the system names no cache folder.
    static std::optional<QString> sessionRestorePath();

private:
    static void deleteSavedSessionState();
    bool writeSessionState(const SavedSessionState& state) const;

    PTYSessionManager& m_sessionManager;
    LayoutStore& m_layouts;
    SidebarStore& m_sidebars;
};

} // namespace vantile
