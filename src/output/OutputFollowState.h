#pragma once

#include "output/ScrollLock.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vantile {

// What the output view does about a session's published changes, the scroll
// lock and prompt jumps, kept apart from the widget so every rule is tested
// without one. The view feeds it what it observes and carries out the actions
// it returns; the lock and the prompt target live here.
class OutputFollowState {
public:
    // What the view observes of its session, all at once after each change.
    struct Snapshot {
        std::size_t committedLineCount = 0;
        // At the line cap a commit trims as many lines as it adds, so the
        // count alone misses it; the last id does not.
        std::optional<std::int64_t> lastLineID;
        bool isAlternateScreen = false;
        std::size_t screenLineCount = 0;
        std::uint64_t scrollbackRevision = 0;
        std::int64_t inlineRegionRevision = 0;
        bool operator==(const Snapshot&) const = default;
    };

    struct Actions {
        // Unanimated, on the next event-loop turn (ScrollCoalescer).
        bool followToBottom = false;
        // Animated (spring 0.2 s): the capsule and a jump without a valid target.
        bool animateToBottom = false;
        // Animated: bring committed line `index` (into lineIDs) to the top.
        std::optional<std::size_t> scrollLineToTop;
        // The find bar's matches name lines by index: search again.
        bool refreshSearch = false;
        // The alternate screen came up in the active pane: focus its terminal.
        bool focusTerminal = false;
        bool operator==(const Actions&) const = default;
    };

    // The first snapshot is the view's first showing: recorded, never acted on.
    Actions observe(const Snapshot& snapshot);
    // PTYSession::currentLineChanged.
    Actions observeCurrentLineChange();

    // Scroll geometry (see ScrollLock).
    void setViewportHeight(double height) { m_lock.setViewportHeight(height); }
    // True when the lock changed.
    bool updateScrollLock(double anchorBottomY) { return m_lock.updateScrollLock(anchorBottomY); }
    bool isScrollLocked() const { return m_lock.isLocked(); }

    // The pane chooses prompt targets (index into the session's lineIDs).
    void setPromptNavTarget(std::optional<long long> target) { m_promptNavTarget = target; }
    std::optional<long long> promptNavTarget() const { return m_promptNavTarget; }
    Actions requestPromptJump(std::size_t lineIDCount);
    // "Scroll to Bottom" pressed.
    Actions pressScrollToBottom();

    void setActive(bool isActive) { m_isActive = isActive; }
    // The find bar is open with a query.
    void setSearchActive(bool isSearchActive) { m_isSearchActive = isSearchActive; }

private:
    Actions followUnlessLocked() const;

    std::optional<Snapshot> m_last;
    ScrollLock m_lock;
    std::optional<long long> m_promptNavTarget;
    bool m_isActive = false;
    bool m_isSearchActive = false;
};

} // namespace vantile
