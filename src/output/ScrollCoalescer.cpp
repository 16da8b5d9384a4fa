#include "output/ScrollCoalescer.h"

#include <utility>

namespace vantile {

ScrollCoalescer::ScrollCoalescer(std::function<void()> scrollToBottom)
    : m_scrollToBottom(std::move(scrollToBottom))
{
}

void ScrollCoalescer::request()
{
    // A pending scroll runs after this request as well, and reads where the
    // bottom is when it runs: an echo's several requests cost one timer.
    if (m_task.isPending())
        return;
    m_task = Clock::shared().schedule(Clock::Duration::zero(), [this] {
        if (m_scrollToBottom)
            m_scrollToBottom();
    });
}

} // namespace vantile
