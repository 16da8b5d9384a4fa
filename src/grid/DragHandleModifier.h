#pragma once

#include "grid/SplitSizing.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <optional>

class QWidget;

namespace vantile {

// Turns a left-button drag on a widget into step-wise changes along one axis:
// each pointer move reports the movement since the previous report, the
// first one the whole movement since the press. A drag starts only once the
// pointer has moved kMinimumDistance from the press, so a click is no drag.
// Positions are taken in screen coordinates: the widget may move under the
// pointer while it is dragged (a divider follows it).
class DragHandleModifier : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinimumDistance = 3;

    DragHandleModifier(SplitAxis axis, std::function<void(double delta)> onChange, QWidget* target);

    bool isDragging() const { return m_dragging; }
    double previousTranslation() const { return m_previousTranslation; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void end();

    SplitAxis m_axis;
    std::function<void(double)> m_onChange;
    std::optional<QPointF> m_pressPosition;
    bool m_dragging = false;
    double m_previousTranslation = 0;
};

} // namespace vantile
