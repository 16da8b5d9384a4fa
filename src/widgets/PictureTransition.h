#pragma once

#include "platform/qt/Motion.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;

namespace vantile {

// The coming and going of a widget drawn as a picture of it (the welcome
// layer, a dismissed sidebar card): the picture fades in while it settles
// from `scale` to its size, or fades out while it goes to `scale`, about its
// centre, along `curve`. The widget itself is there at once when it comes
// (so it has the keyboard from the start) and gone at once when it goes; the
// picture only draws the motion and takes no clicks. Reduce motion skips it.
// It deletes itself when done.
class PictureTransition final : public QWidget {
    Q_OBJECT
public:
    enum class Direction { In, Out };

    // `widget` is laid out at its place, shown for In and still shown for
    // Out (it is hidden here). `finished` runs once the motion ends.
    static void start(QWidget* widget, Direction direction, const MotionCurve& curve, double scale,
                      std::function<void()> finished = {});

    double progress() const { return m_motion.value(); }
    double scale() const;
    double opacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PictureTransition(QWidget* widget, Direction direction, double scale, std::function<void()> finished);
    void step(double value);

    QPointer<QWidget> m_layer;
    QPointer<QGraphicsOpacityEffect> m_hider;
    Direction m_direction;
    double m_scale;
    QPixmap m_picture;
    std::function<void()> m_finished;
    Motion m_motion;
};

} // namespace vantile
