#pragma once

#include "platform/qt/Clock.h"

#include <functional>

namespace vantile {

// Folds a burst of output (commits, live-line redraws, screen republishes in
// one event-loop turn) into a single scroll made after the last of them: a
// request joins the pending one, which runs on the next turn. At most one
// scroll is pending per view.
class ScrollCoalescer {
public:
    explicit ScrollCoalescer(std::function<void()> scrollToBottom);

    void request();
    void cancel() { m_task.cancel(); }
    bool isPending() const { return m_task.isPending(); }

private:
    std::function<void()> m_scrollToBottom;
    TaskHandle m_task;
};

} // namespace vantile
