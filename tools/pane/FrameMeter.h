#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <cstdio>
#include <vector>

class QWidget;

namespace vantile {

// Times each frame of a window: from the delivery of its update request to
// the end of painting and flushing, and the span between the first and the
// last frame for the rate.
class FrameMeter final : public QObject {
public:
    explicit FrameMeter(QWidget* window);
    // Also counts the paints of each of these widgets (the panes' viewports),
    // for the frames each pane shows.
    void watchPanes(const std::vector<QWidget*>& panes);
    // Frames in each whole second from `fromSeconds` to `toSeconds` after
    // start: the median for the window and for each pane ("steady" line).
    void setSteadySpan(double fromSeconds, double toSeconds)
    {
        m_steadyFrom = fromSeconds;
        m_steadyTo = toSeconds;
    }
    // fps, median and 99th-percentile frame time, the process's CPU time.
    void print(std::FILE* out) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QElapsedTimer m_clock;
    std::vector<double> m_frameMs;
    double m_firstStart = -1;
    double m_lastEnd = 0;
    bool m_inFrame = false;
    std::vector<QWidget*> m_panes;
    std::vector<std::vector<double>> m_panePaints; // ms since start
    std::vector<double> m_frameEnds;
    double m_steadyFrom = 0;
    double m_steadyTo = 0;
};

} // namespace vantile
