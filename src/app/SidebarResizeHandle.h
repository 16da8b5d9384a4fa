#pragma once

#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace vantile {

// The thin strip between the left sidebar and the pane grid. Dragging it
// changes the sidebar's width: each move adds the movement since the previous
// event to the width the owner reports now and hands back the sum limited to
// the range, so turning back after hitting a bound acts at once.
class SidebarResizeHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripWidth = 6;
    // A press turns into a drag once the pointer moved this far.
    static constexpr double kMinimumDragDistance = 1.0;

    SidebarResizeHandle(std::function<double()> width, std::function<void(double)> setWidth, double minimum,
                        double maximum, QWidget* parent = nullptr);

    bool isHovered() const { return m_isHovered; }
    bool isDragging() const { return m_dragStart.has_value() && m_isDragging; }
    // The visible line: 2 points in the accent while hovered, else 1 point
    // in the border colour, centred in the strip.
    double lineWidth() const { return m_isHovered ? 2.0 : 1.0; }
    QColor lineColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovered(bool hovered);
    QPointF screenPoint(const QMouseEvent* event) const;

    std::function<double()> m_width;
    std::function<void(double)> m_setWidth;
    double m_minimum;
    double m_maximum;
    bool m_isHovered = false;
    // Screen positions: the handle itself moves while the sidebar resizes,
    // so its own coordinates would count that movement twice.
    std::optional<QPointF> m_dragStart;
    bool m_isDragging = false;
    double m_previousTranslation = 0;
};

} // namespace vantile
