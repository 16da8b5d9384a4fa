/*
 * Keeps the scroll bar's integer value as the one scroll offset and moves it for follows, jumps
 * and range changes. The follow state returns actions, perform() turns them into a coalesced
 * follow or an animation, and both write through setScrollProgrammatically(). A counter is raised
 * around such writes, so slots run by the bar's signals can tell them from the user's scrolls.
 */
#include "output/OutputScroller.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace vantile {

OutputScroller::OutputScroller(QScrollBar* bar, std::function<void()> lockChanged)
    : m_bar(bar)
    , m_lockChanged(std::move(lockChanged))
    , m_coalescer([this] { followNow(); })
    , m_motion(0, [this](double y) { setScrollProgrammatically(y); })
{
}

double OutputScroller::scrollY() const
{
    return m_bar->value();
}

void OutputScroller::setScrollY(double y)
{
    // The bar holds whole pixels: 10.6 is stored as 11, so scrollY() can differ slightly from the
    // y asked for.
    m_bar->setValue(int(std::lround(std::clamp(y, 0.0, double(m_bar->maximum())))));
}

void OutputScroller::scrollToBottom()
{
    m_bar->setValue(m_bar->maximum());
}

double OutputScroller::maxScrollY() const
{
    return m_bar->maximum();
}

void OutputScroller::setScrollProgrammatically(double y)
{
    // A counter rather than a flag: a nested call does not clear the mark while an outer one is
    // still writing.
    ++m_programmaticScroll;
    setScrollY(y);
    --m_programmaticScroll;
}

bool OutputScroller::updateRange(double contentHeight, int viewportHeight, double rowHeight)
{
    // Following output is the coalesced scroll's work; a range that shrinks
    // under the offset clamps it, which is no scroll of the user's.
    const int before = m_bar->value();
    // Rounded up so the last fraction of a pixel can be reached: 1000.4 over 600 gives 401.
    // Content shorter than the viewport gives 0.
    const int maximum = std::max(0, int(std::ceil(contentHeight - viewportHeight)));
    m_bar->setPageStep(std::max(1, viewportHeight));
    m_bar->setSingleStep(std::max(1, int(rowHeight)));
    ++m_programmaticScroll;
    m_bar->setRange(0, maximum);
    --m_programmaticScroll;
    return m_bar->value() != before;
}

void OutputScroller::applyScrollLock(double viewportHeight, double anchorContentY)
{
    m_follow.setViewportHeight(viewportHeight);
    const bool before = isScrollLocked();
    m_follow.updateScrollLock(anchorContentY - scrollY());
    reportLockChange(before);
}

void OutputScroller::reportLockChange(bool before)
{
    if (isScrollLocked() != before && m_lockChanged)
        m_lockChanged();
}

void OutputScroller::perform(const OutputFollowState::Actions& actions,
                             const std::function<double(std::size_t)>& lineTopY)
{
    if (actions.followToBottom)
        m_coalescer.request();
    if (actions.animateToBottom) {
        // A follow still pending would cut the animation short, as followNow() jumps to the
        // bottom.
        m_coalescer.cancel();
        animateScrollTo(maxScrollY());
    }
    if (actions.scrollLineToTop) {
        m_coalescer.cancel();
        // A line near the end cannot reach the top: with a maximum of 400, a line at 950 scrolls
        // to 400.
        animateScrollTo(std::min(maxScrollY(), lineTopY(*actions.scrollLineToTop)));
    }
}

OutputFollowState::Actions OutputScroller::requestPromptJump(std::size_t lineIDCount)
{
    const bool before = isScrollLocked();
    const OutputFollowState::Actions actions = m_follow.requestPromptJump(lineIDCount);
    reportLockChange(before);
    return actions;
}

OutputFollowState::Actions OutputScroller::pressScrollToBottom()
{
    const bool before = isScrollLocked();
    const OutputFollowState::Actions actions = m_follow.pressScrollToBottom();
    reportLockChange(before);
    return actions;
}

void OutputScroller::stopAnimation()
{
    if (m_motion.isAnimating())
        m_motion.jumpTo(scrollY());
}

void OutputScroller::followNow()
{
    // Checked when the follow runs, since the lock may have turned on after it was requested.
    if (isScrollLocked())
        return;
    if (m_motion.isAnimating())
        m_motion.jumpTo(maxScrollY());
    else
        setScrollProgrammatically(maxScrollY());
}

void OutputScroller::animateScrollTo(double y)
{
    // Direct scrolls do not pass through the motion, so a new animation first takes over the bar's
    // offset; one under way is only given a new target.
    if (!m_motion.isAnimating())
        m_motion.jumpTo(scrollY());
    m_motion.animateTo(y, MotionCurve::spring(0.2, 0.85));
}

} // namespace vantile
