#include "grid/DragHandleModifier.h"

#include <QMouseEvent>
#include <QWidget>

#include <cmath>

namespace vantile {

DragHandleModifier::DragHandleModifier(SplitAxis axis, std::function<void(double)> onChange, QWidget* target)
    : QObject(target)
    , m_axis(axis)
    , m_onChange(std::move(onChange))
{
    if (target)
        target->installEventFilter(this);
}

void DragHandleModifier::end()
{
    m_pressPosition.reset();
    m_dragging = false;
    m_previousTranslation = 0;
}

bool DragHandleModifier::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        end();
        m_pressPosition = mouse->globalPosition();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_pressPosition || !(mouse->buttons() & Qt::LeftButton))
            break;
        const QPointF moved = mouse->globalPosition() - *m_pressPosition;
        if (!m_dragging && std::hypot(moved.x(), moved.y()) < kMinimumDistance)
            return true;
        m_dragging = true;
        const double translation = m_axis == SplitAxis::horizontal ? moved.x() : moved.y();
        const double delta = translation - m_previousTranslation;
        m_previousTranslation = translation;
        if (m_onChange)
            m_onChange(delta);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_pressPosition) {
            end();
            return true;
        }
        break;
    case QEvent::Hide:
    case QEvent::UngrabMouse: end(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantile
