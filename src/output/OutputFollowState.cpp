/*
 * Turns differences between successive session snapshots, and the user's scroll requests, into
 * actions for the view. Each observation is compared with the stored one and replaces it, so a
 * change is acted on once. The scroll lock decides whether new output may pull the view down;
 * prompt jumps set it and returning to the bottom releases it.
 */
#include "output/OutputFollowState.h"

namespace vantile {

OutputFollowState::Actions OutputFollowState::followUnlessLocked() const
{
    Actions actions;
    actions.followToBottom = !isScrollLocked();
    return actions;
}

OutputFollowState::Actions OutputFollowState::observe(const Snapshot& now)
{
    Actions actions;
    if (!m_last) {
        m_last = now;
        return actions;
    }
    const Snapshot before = *m_last;
    m_last = now;

    // Only the switch into the alternate screen asks for focus, not leaving it or staying in it.
    if (now.isAlternateScreen != before.isAlternateScreen && now.isAlternateScreen && m_isActive)
        actions.focusTerminal = true;

    const bool committedChanged = now.committedLineCount != before.committedLineCount
        || now.lastLineID != before.lastLineID;
    if (committedChanged) {
        if (!isScrollLocked() && !now.isAlternateScreen) {
            // Following new output abandons the prompt target; while the view is locked, the
            // target is kept.
            m_promptNavTarget.reset();
            actions.followToBottom = true;
        }
        // Independent of the lock, since matches must be renewed even when the view stays put.
        actions.refreshSearch = m_isSearchActive;
    }
    const bool screenChanged = now.screenLineCount != before.screenLineCount
        || now.scrollbackRevision != before.scrollbackRevision
        || now.inlineRegionRevision != before.inlineRegionRevision;
    if (screenChanged && !isScrollLocked())
        actions.followToBottom = true;
    // Rows redrawn in place are searched too: a new frame of them is
    // searched again.
    if (now.inlineRegionRevision != before.inlineRegionRevision)
        actions.refreshSearch = actions.refreshSearch || m_isSearchActive;
    return actions;
}

OutputFollowState::Actions OutputFollowState::observeCurrentLineChange()
{
    if (m_last && m_last->isAlternateScreen)
        return {};
    return followUnlessLocked();
}

OutputFollowState::Actions OutputFollowState::requestPromptJump(std::size_t lineIDCount)
{
    Actions actions;
    if (m_last && m_last->isAlternateScreen)
        return actions;
    const auto target = m_promptNavTarget;
    // Valid targets run from 0 to lineIDCount - 1: with 10 lines, 9 scrolls to a line and 10 goes
    // to the bottom. The negative test must precede the unsigned cast.
    if (!target || *target < 0 || static_cast<unsigned long long>(*target) >= lineIDCount) {
        m_lock.setLocked(false);
        actions.animateToBottom = true;
        return actions;
    }
    // Locked before the animation starts, so output arriving meanwhile does
    // not pull the view back down.
    m_lock.setLocked(true);
    actions.scrollLineToTop = static_cast<std::size_t>(*target);
    return actions;
}

OutputFollowState::Actions OutputFollowState::pressScrollToBottom()
{
    m_lock.setLocked(false);
    // Unlike the fallback in requestPromptJump, this also forgets the target.
    m_promptNavTarget.reset();
    Actions actions;
    actions.animateToBottom = true;
    return actions;
}

} // namespace vantile
