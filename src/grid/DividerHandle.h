#pragma once

#include "grid/SplitSizing.h"

#include <QWidget>

namespace vantile {

// The line between two cells of a split. Its widget reaches kHitMargin
// beyond the divider's slot on both sides so it is easy to grab; the line
// itself is drawn in the middle, thicker and in the accent colour while the
// pointer is over it. The cursor is the split axis's resize cursor.
class DividerHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHitMargin = 3;
    static constexpr double kLineThickness = 2;
    static constexpr double kHoveredLineThickness = 3;
    static constexpr double kLineOpacity = 0.7;

    explicit DividerHandle(SplitAxis axis, QWidget* parent = nullptr);

    SplitAxis axis() const { return m_axis; }
    bool isHovered() const { return m_hovered; }
    // The painted line, in the widget's coordinates.
    QRectF lineRect() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);

    SplitAxis m_axis;
    bool m_hovered = false;
};

} // namespace vantile
