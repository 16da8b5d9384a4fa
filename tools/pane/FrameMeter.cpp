/*
 * Measures painting from outside by filtering the events of a window and, if asked, of its panes.
 * Times are milliseconds on one clock started in the constructor, so window frames and pane paints
 * can be compared. The filter gathers them while the program runs, and print turns them into
 * summary lines at the end. The lists of frame durations and frame ends grow together, so one
 * index means the same frame in both.
 */
#include "FrameMeter.h"

#include <QEvent>
#include <QWidget>

#include <sys/resource.h>

#include <algorithm>

namespace vantile {

// The clock starts before the filter is installed, so no event can read a clock that is not
// running.
FrameMeter::FrameMeter(QWidget* window)
    : m_window(window)
{
    m_clock.start();
    window->installEventFilter(this);
}

// The paint lists share their index with the panes, and calling this again clears earlier paint
// times.
void FrameMeter::watchPanes(const std::vector<QWidget*>& panes)
{
    m_panes = panes;
    m_panePaints.assign(panes.size(), {});
    for (QWidget* pane : panes)
        pane->installEventFilter(this);
}

bool FrameMeter::eventFilter(QObject* watched, QEvent* event)
{
    // Comes before the m_inFrame test because panes paint while the window's update request is
    // being handled. The event is noted and passed on.
    if (event->type() == QEvent::Paint && watched != m_window) {
        const auto found = std::find(m_panes.begin(), m_panes.end(), watched);
        if (found != m_panes.end())
            m_panePaints[std::size_t(found - m_panes.begin())].push_back(double(m_clock.nsecsElapsed()) / 1e6);
        return false;
    }
    if (watched != m_window || event->type() != QEvent::UpdateRequest || m_inFrame)
        return false;
    // Deliver it here, between the two readings, and stop it going on.
    m_inFrame = true;
    const double start = double(m_clock.nsecsElapsed()) / 1e6;
    // Calling event() directly goes round the event filters, so this filter is not entered again
    // for the same event. The cast is needed because event() is protected in QWidget but public in
    // QObject.
    static_cast<QObject*>(m_window)->event(event);
    const double end = double(m_clock.nsecsElapsed()) / 1e6;
    m_inFrame = false;
    if (m_firstStart < 0)
        m_firstStart = start;
    m_lastEnd = end;
    m_frameMs.push_back(end - start);
    m_frameEnds.push_back(end);
    return true;
}

void FrameMeter::print(std::FILE* out) const
{
    std::vector<double> sorted = m_frameMs;
    std::sort(sorted.begin(), sorted.end());
    // Picks an existing sample without interpolation: with 150 frames, 0.99 gives index 148, the
    // second slowest. The min keeps the index inside the list.
    auto quantile = [&](double q) {
        return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, std::size_t(q * double(sorted.size())))];
    };
    const double span = (m_lastEnd - m_firstStart) / 1000.0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Linux gives ru_maxrss in kilobytes, hence the division by 1024.
    std::fprintf(out, "frames %zu fps %.1f median_ms %.2f p99_ms %.2f max_ms %.2f cpu_s %.2f maxrss_mb %.1f\n",
                 sorted.size(), span > 0 ? double(sorted.size()) / span : 0.0, quantile(0.5), quantile(0.99),
                 sorted.empty() ? 0.0 : sorted.back(), cpu, double(usage.ru_maxrss) / 1024.0);
    // The longest stretch of frames less than 250 ms apart (a flood, a
    // redraw; the idle cursor blinks twice as slowly): its rate and its
    // slowest frames.
    std::size_t best = 0, bestEnd = 0;
    // A gap over 250 ms, or the end of the list, closes the run [begin, end). Frame ends of 100,
    // 120, 140, 900 and 920 give runs lasting 40 and 20 ms, so the first is kept with best 0 and
    // bestEnd 3. Runs of a single frame have no length and are passed over.
    for (std::size_t begin = 0, end = 1; end <= m_frameEnds.size(); ++end) {
        if (end == m_frameEnds.size() || m_frameEnds[end] - m_frameEnds[end - 1] > 250) {
            if (end - begin > 1
                && (best == bestEnd
                    || m_frameEnds[end - 1] - m_frameEnds[begin] > m_frameEnds[bestEnd - 1] - m_frameEnds[best])) {
                best = begin;
                bestEnd = end;
            }
            begin = end;
        }
    }
    if (bestEnd > best + 1) {
        std::vector<double> stretch(m_frameMs.begin() + std::ptrdiff_t(best),
                                    m_frameMs.begin() + std::ptrdiff_t(bestEnd));
        std::sort(stretch.begin(), stretch.end());
        const double seconds = (m_frameEnds[bestEnd - 1] - m_frameEnds[best]) / 1000.0;
        // The rate counts intervals, not frames: three frames ending over 40 ms are two intervals,
        // so 50 fps.
        std::fprintf(out, "busy %.1fs frames %zu fps %.1f p99_ms %.2f\n", seconds, stretch.size(),
                     double(stretch.size() - 1) / seconds,
                     stretch[std::min(stretch.size() - 1, std::size_t(0.99 * double(stretch.size())))]);
    }
    if (m_steadyTo > m_steadyFrom) {
        // The median count of the whole seconds in the span.
        const auto perSecond = [&](const std::vector<double>& times) {
            std::vector<int> counts;
            // A second that does not fit whole is left out: a span from 2 to 4.5 counts the
            // seconds starting at 2 and 3.
            for (double second = m_steadyFrom; second + 1 <= m_steadyTo; second += 1) {
                counts.push_back(int(std::count_if(times.begin(), times.end(), [&](double ms) {
                    return ms >= second * 1000 && ms < (second + 1) * 1000;
                })));
            }
            std::sort(counts.begin(), counts.end());
            // With an even number of seconds this is the upper of the middle two: 58 and 60 give
            // 60.
            return counts.empty() ? 0 : counts[counts.size() / 2];
        };
        std::fprintf(out, "steady %.0f-%.0fs window_fps %d", m_steadyFrom, m_steadyTo, perSecond(m_frameEnds));
        // Without watched panes the list would be empty and front() and back() invalid.
        if (!m_panePaints.empty()) {
            std::vector<int> panes;
            for (const auto& times : m_panePaints)
                panes.push_back(perSecond(times));
            std::sort(panes.begin(), panes.end());
            std::fprintf(out, " pane_fps min %d median %d max %d", panes.front(), panes[panes.size() / 2],
                         panes.back());
        }
        std::fprintf(out, "\n");
    }
    std::fflush(out);
}

} // namespace vantile
