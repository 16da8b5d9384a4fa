#pragma once

#include <QObject>

#include <cstddef>
#include <string>
#include <vector>

namespace vantile {

class PTYSession;
struct SessionRestoreData;

// What of a session outlives the program: a pane's saved record applied to
// its new session before the shell starts, and the normal screen as the
// snapshot keeps it. Main thread. Part of its PTYSession, which outlives it.
class SessionRestorer : public QObject {
    Q_OBJECT
public:
    explicit SessionRestorer(PTYSession& session);

    // At most the last kMaxRestoredLines lines are taken, each cut at
    // kMaxCommittedLineBytes; the other texts are bounded as the live road
    // bounds them, so a damaged record cannot take unbounded memory.
    static constexpr std::size_t kMaxRestoredLines = 100;
    static constexpr std::size_t kMaxRestoredAltLines = 500;
    static constexpr std::size_t kMaxRestoredTextBytes = 4096; // title and directory

    bool isRestoredSession() const { return m_isRestoredSession; }
    Q_SIGNAL void isRestoredSessionChanged();

    // The normal screen as the user last saw it, for the snapshot, whichever
    // screen is up: while the alternate screen is, the lines and live line
    // put aside when it came; while a region is, the lines it would leave
    // were it to end now. Lines read but not yet committed count too. At
    // most the last `maxLines` lines, raw, oldest first.
    struct NormalScreenContent {
        std::vector<std::string> lines;
        std::string liveLine;
    };
    NormalScreenContent normalScreenContent(std::size_t maxLines) const;

private:
    friend class PTYSession;
    friend class SessionShell;
    friend class SessionOutputRoad;
    friend class SessionAltScreen;
    friend class SessionInlineRegion;

    // Fills the session from `record`: the restored lines come before
    // anything the new shell writes, and line numbering and prompt marks go
    // on after them.
    void applyRestoreData(const SessionRestoreData& record);

    PTYSession& m_session;
    bool m_isRestoredSession = false;
};

} // namespace vantile
