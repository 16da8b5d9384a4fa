#pragma once

#include "output/OutputFollowState.h"
#include "output/ScrollCoalescer.h"
#include "platform/qt/Motion.h"

#include <cstddef>
#include <functional>
#include <optional>

class QScrollBar;

namespace vantile {

// Where an output view is scrolled and whether it follows the bottom. The
// view's (hidden) scroll bar holds the offset; the follow state decides what
// output and prompt jumps do, and the lock. Scrolls of our own (following
// output, a jump's animation, a range that shrinks under the offset) are told
// apart from the user's, which alone lock and unlock.
class OutputScroller {
public:
    // `bar` is the view's vertical scroll bar; `lockChanged` runs when the
    // scroll lock turns on or off.
    OutputScroller(QScrollBar* bar, std::function<void()> lockChanged);

    OutputFollowState& follow() { return m_follow; }
    const OutputFollowState& follow() const { return m_follow; }
    bool isScrollLocked() const { return m_follow.isScrollLocked(); }

    double scrollY() const;
    void setScrollY(double y);
    void scrollToBottom();
    double maxScrollY() const;
    // A scroll of the view's own.
    void setScrollProgrammatically(double y);
    bool isProgrammaticScroll() const { return m_programmaticScroll > 0; }

    // The range for content of a height over a viewport; true when the
    // offset moved (clamped by a shrinking range).
    bool updateRange(double contentHeight, int viewportHeight, double rowHeight);
    // Locks or unlocks for where the content's bottom anchor lies.
    void applyScrollLock(double viewportHeight, double anchorContentY);

    // Carries out the scrolls among actions; `lineTopY` gives the content y
    // of a committed line's first row.
    void perform(const OutputFollowState::Actions& actions, const std::function<double(std::size_t)>& lineTopY);
    // A prompt jump and the capsule's press, with the lock changes they make.
    OutputFollowState::Actions requestPromptJump(std::size_t lineIDCount);
    OutputFollowState::Actions pressScrollToBottom();

    bool isAnimating() const { return m_motion.isAnimating(); }
    // The user's scroll wins over an animation under way.
    void stopAnimation();
    // Unless locked, to the bottom now, an animation under way included.
    void followNow();

private:
    void animateScrollTo(double y);
    void reportLockChange(bool before);

    QScrollBar* m_bar;
    std::function<void()> m_lockChanged;
    OutputFollowState m_follow;
    ScrollCoalescer m_coalescer;
    Motion m_motion;
    int m_programmaticScroll = 0;
};

} // namespace vantile
