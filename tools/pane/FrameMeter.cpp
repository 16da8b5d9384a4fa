#include "FrameMeter.h"

#include <QEvent>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>

namespace vantile {

FrameMeter::FrameMeter(QWidget* window)
    : m_window(window)
{
    m_clock.start();
    window->installEventFilter(this);
}

bool FrameMeter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_inFrame)
        return false;
    // Deliver it here, between the two readings, and stop it going on.
    m_inFrame = true;
    const double start = double(m_clock.nsecsElapsed()) / 1e6;
    static_cast<QObject*>(m_window)->event(event);
    const double end = double(m_clock.nsecsElapsed()) / 1e6;
    m_inFrame = false;
    if (m_firstStart < 0)
        m_firstStart = start;
    m_lastEnd = end;
    m_frameMs.push_back(end - start);
    return true;
}

void FrameMeter::print(std::FILE* out) const
{
    std::vector<double> sorted = m_frameMs;
    std::sort(sorted.begin(), sorted.end());
    auto quantile = [&](double q) {
        return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, std::size_t(q * double(sorted.size())))];
    };
    const double span = (m_lastEnd - m_firstStart) / 1000.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::fprintf(out, "frames %zu fps %.1f median_ms %.2f p99_ms %.2f max_ms %.2f cpu_s %.2f maxrss_mb %.1f\n",
                 sorted.size(), span > 0 ? double(sorted.size()) / span : 0.0, quantile(0.5), quantile(0.99),
                 sorted.empty() ? 0.0 : sorted.back(), cpu, double(usage.ru_maxrss) / 1024.0);
    std::fflush(out);
}

} // namespace vantile
