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
};

} // namespace vantile
