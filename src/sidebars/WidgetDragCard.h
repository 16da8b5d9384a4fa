#pragma once

#include "model/WidgetType.h"

#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;

namespace vantile {

// The six-dot grip at a card's left edge: shown while hovered or dragged,
// open-hand cursor, "Drag to reorder <name>" as help text.
class WidgetDragGrip final : public QWidget {
    Q_OBJECT
public:
    WidgetDragGrip(WidgetType widget, QWidget* parent = nullptr);
    bool isHovered() const { return m_hovered; }
    void setDragging(bool dragging);
    // 0.7 while hovered or dragged, else 0.
    double gripOpacity() const { return (m_hovered || m_dragging) ? 0.7 : 0.0; }
    QSize sizeHint() const override;

signals:
    void hoveredChanged(bool hovered);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);
    bool m_hovered = false;
    bool m_dragging = false;
};

// A card of the right sidebar that can be dragged up or down: the whole card
// takes the drag (5-point threshold), its subviews keep their own clicks.
// While dragged it is drawn at its place plus the drag's translation, raised
// over the others, at 0.85 opacity; the column places it.
class WidgetDragCard final : public QWidget {
    Q_OBJECT
public:
    using DragCallback = std::function<void(QPointF translation)>;

    WidgetDragCard(WidgetType widget, QWidget* content, DragCallback onDragChanged, DragCallback onDragEnded,
                   QWidget* parent = nullptr);

    WidgetType widget() const { return m_widget; }
    QWidget* content() const { return m_content; }
    WidgetDragGrip* dragHandle() const { return m_grip; }
    bool isDragging() const { return m_isDragging; }
    QPointF dragOffset() const { return m_dragOffset; }
    void setDragState(bool isDragging, QPointF offset);
    double cardOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kDragThreshold = 5;
    static constexpr double kDraggedOpacity = 0.85;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    WidgetType m_widget;
    QWidget* m_content;
    WidgetDragGrip* m_grip;
    QGraphicsOpacityEffect* m_opacity;
    DragCallback m_onDragChanged;
    DragCallback m_onDragEnded;
    bool m_isDragging = false;
    QPointF m_dragOffset;
    // The gesture: pressed at, and whether it passed the threshold.
    bool m_pressed = false;
    bool m_gestureActive = false;
    QPointF m_pressGlobal;
};

} // namespace vantile
