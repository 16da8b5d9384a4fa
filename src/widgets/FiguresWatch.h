#pragma once

#include "platform/qt/SystemStats.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QWidget;
class QWindow;

namespace vantile {

// Holds a watch of the sampler while a view of its figures is on screen:
// shown, in a window that is neither minimised nor unmapped. A window
// manager that iconifies a window, or moves it to another desktop, only
// unmaps it, which sends its widgets no Hide event; the window's exposure
// says so instead.
class FiguresWatch final : public QObject {
    Q_OBJECT
public:
    // Follows `view` (and is its child).
    FiguresWatch(const SharedSystemStats& stats, QWidget* view);

    bool isHeld() const { return m_watch.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWindow();
    void update();

    const SharedSystemStats& m_stats;
    QWidget* m_view;
    bool m_shown = false;
    QPointer<QWidget> m_topLevel;
    QPointer<QWindow> m_window;
    std::optional<SharedSystemStats::Watch> m_watch;
};

} // namespace vantile
