#pragma once

#include "platform/qt/Clock.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QAbstractScrollArea;
class QScrollBar;

namespace vantile {

// The thin scroll indicator laid over the trailing (or bottom) edge of a
// scroll area whose own scroll bar stays hidden, as Linux desktop terminals
// draw theirs: a slim thumb in the theme's colours that appears while the
// content scrolls and while the pointer is over the edge, widens there, and
// can be dragged (a press beside the thumb jumps to that place). It reads and
// sets the area's scroll bar, so the area keeps one scroll position. It takes
// no room from the content; with nothing to scroll it is hidden and the edge
// belongs to the content again.
class OverlayScrollIndicator final : public QWidget {
    Q_OBJECT
public:
    // Width of the edge that shows the indicator and takes its drags.
    static constexpr int kEdgeWidth = 10;
    static constexpr double kThinWidth = 3;
    static constexpr double kWideWidth = 7;
    static constexpr double kMinimumThumbLength = 24;
    // How long it stays after the last scroll or after the pointer left.
    static constexpr std::chrono::milliseconds kLinger{900};

    OverlayScrollIndicator(QAbstractScrollArea* area, Qt::Orientation orientation);

    // Decides whether a scroll shows the indicator (the output view keeps its
    // own following of new output quiet); every scroll does without one.
    void setScrollFilter(std::function<bool()> filter) { m_filter = std::move(filter); }
    // Shows the thumb now and hides it after the linger.
    void flash();
    // Keeps the thumb drawn whenever there is something to scroll, for an
    // area whose hidden part the user would not otherwise know of (the pane
    // grid's rows beyond the window).
    void setAlwaysShown(bool alwaysShown);
    // True while the thumb is drawn.
    bool isShowing() const { return m_showing; }
    bool isWide() const { return m_hovered || m_dragging; }
    // The thumb in this widget's coordinates.
    QRectF thumbRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void rangeChanged();
    void scrolled();
    void scheduleHide();
    double along(QPointF point) const;
    double trackStart() const;
    double trackLength() const;
    void dragTo(double position);

    QAbstractScrollArea* m_area;
    QScrollBar* m_bar;
    Qt::Orientation m_orientation;
    std::function<bool()> m_filter;
    TaskHandle m_hideTask;
    bool m_showing = false;
    bool m_hovered = false;
    bool m_dragging = false;
    bool m_alwaysShown = false;
    double m_grabOffset = 0;
};

} // namespace vantile
