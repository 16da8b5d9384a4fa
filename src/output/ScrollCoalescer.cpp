#include "output/ScrollCoalescer.h"

#include <utility>

namespace vantile {

ScrollCoalescer::ScrollCoalescer(std::function<void()> scrollToBottom)
    : m_scrollToBottom(std::move(scrollToBottom))
{
}

void ScrollCoalescer::request()
{
    // Assigning the handle cancels the previous task.
    m_task = Clock::shared().schedule(Clock::Duration::zero(), [this] {
        if (m_scrollToBottom)
            m_scrollToBottom();
    });
}

} // namespace vantile
