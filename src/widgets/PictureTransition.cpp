/*
 * Grabs a widget into a pixmap and moves that pixmap in a sibling laid over it, while the widget
 * itself is made transparent or hidden. start() creates the object and sets its motion going; the
 * motion's values come to step(), which asks for a repaint, and paintEvent() derives size and
 * opacity from that same motion. The last step gives the widget back, runs the callback and
 * schedules the deletion.
 */
#include "widgets/PictureTransition.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

#include <algorithm>

namespace vantile {

void PictureTransition::start(QWidget* widget, Direction direction, const MotionCurve& curve, double scale,
                              std::function<void()> finished)
{
    auto* transition = new PictureTransition(widget, direction, scale, std::move(finished));
    transition->m_motion.animateTo(1.0, curve);
}

PictureTransition::PictureTransition(QWidget* layer, Direction direction, double scale, std::function<void()> finished)
    : QWidget(layer->parentWidget())
    , m_layer(layer)
    , m_direction(direction)
    , m_scale(scale)
    , m_picture(layer->grab())
    , m_finished(std::move(finished))
    , m_motion(0.0, [this](double value) { step(value); })
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(layer->geometry());
    if (direction == Direction::In) {
        // There and holding the keyboard, but drawn only by the picture.
        m_hider = new QGraphicsOpacityEffect(layer);
        m_hider->setOpacity(0.0);
        layer->setGraphicsEffect(m_hider);
    } else {
        // The picture was grabbed in the initialiser list, so hiding the widget no longer affects
        // it.
        layer->hide();
    }
    show();
    raise();
}

double PictureTransition::scale() const
{
    const double p = m_motion.value();
    // At m_scale 0.9 and p 0.5 both directions give 0.95. Unlike in opacity(), p is not clamped,
    // so a curve that overshoots carries the size past its end.
    return m_direction == Direction::In ? m_scale + (1.0 - m_scale) * p : 1.0 + (m_scale - 1.0) * p;
}

double PictureTransition::opacity() const
{
    const double p = std::clamp(m_motion.value(), 0.0, 1.0);
    return m_direction == Direction::In ? p : 1.0 - p;
}

void PictureTransition::step(double value)
{
    update();
    // An overshooting curve can pass 1.0 in mid-motion, so the end also needs the motion to have
    // stopped.
    if (value < 1.0 || m_motion.isAnimating())
        return;
    if (m_layer && m_hider)
        m_layer->setGraphicsEffect(nullptr);
    if (m_finished)
        m_finished();
    hide();
    // Not a plain delete: this runs in the callback of m_motion, a member of this object.
    deleteLater();
}

void PictureTransition::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity());
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale(), scale());
    painter.translate(-centre);
    painter.drawPixmap(rect(), m_picture);
}

} // namespace vantile
