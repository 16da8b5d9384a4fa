#pragma once

#include "platform/qt/Motion.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;

namespace vantile {

// The coming and going of a layer that covers the window (the welcome tour):
// a picture of it fades in while it settles from 102 % to its size, or fades
// out while it shrinks to 98 %, about its centre, on a spring. The layer
// itself is there at once when it comes (so it has the keyboard from the
// start) and gone at once when it goes; the picture only draws the motion
// and takes no clicks. Reduce motion skips it. It deletes itself when done.
class LayerTransition final : public QWidget {
    Q_OBJECT
public:
    enum class Direction { In, Out };
    static constexpr double kInScale = 1.02;
    static constexpr double kOutScale = 0.98;

    // `layer` is laid out at its place, shown for In and still shown for Out
    // (it is hidden here). `finished` runs once the motion ends.
    static void start(QWidget* layer, Direction direction, std::function<void()> finished = {});

    double progress() const { return m_motion.value(); }
    double scale() const;
    double opacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayerTransition(QWidget* layer, Direction direction, std::function<void()> finished);
    void step(double value);

    QPointer<QWidget> m_layer;
    QPointer<QGraphicsOpacityEffect> m_hider;
    Direction m_direction;
    QPixmap m_picture;
    std::function<void()> m_finished;
    Motion m_motion;
};

} // namespace vantile
