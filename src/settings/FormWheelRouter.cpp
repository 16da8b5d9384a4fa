#include "settings/FormWheelRouter.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace vantile {

FormWheelRouter::FormWheelRouter(QAbstractScrollArea* form)
    : QObject(form)
    , m_form(form)
{
    adopt(form->viewport());
}

bool FormWheelRouter::isValueControl(const QObject* widget)
{
    return (qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget))
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

void FormWheelRouter::adopt(QWidget* root)
{
    QList<QWidget*> tree = root->findChildren<QWidget*>();
    tree.prepend(root);
    for (QWidget* widget : tree) {
        // Once each, however often a subtree is polished again.
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
        // A control given the focus by the wheel would be the next notch's.
        if (isValueControl(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
}

bool FormWheelRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        // A row added after the form was built: watched from the start, and
        // looked at again once it is whole (polished), when it knows its type.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            adopt(static_cast<QWidget*>(child));
        return false;
    }
    if (event->type() != QEvent::Wheel || !isValueControl(watched))
        return false;
    // Handed to the form itself rather than left to travel up: a wheel sent
    // by a program (or a test) goes to its receiver only.
    const auto* wheel = static_cast<QWheelEvent*>(event);
    QWidget* viewport = m_form->viewport();
    QWheelEvent scroll(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                       wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source());
    QCoreApplication::sendEvent(viewport, &scroll);
    event->accept();
    return true;
}

} // namespace vantile
