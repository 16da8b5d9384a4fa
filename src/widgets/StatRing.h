#pragma once

#include "model/RingColorPreset.h"
#include "platform/qt/Motion.h"

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace vantile {

// One gauge of the statistics card: a faint full circle, the arc of
// `progress` from the top clockwise with round caps in the ring's colour (the
// user's colour and ring opacity read at paint time), the value in the middle
// and the label below. A new progress eases out over 0.8 s from the arc on
// screen; reduce motion makes it jump, and so does a ring nobody watches (the
// program in the background, the ring hidden) and a move shorter than
// kArcStep. Frames come only as often as the arc moves by kArcStep, and
// repaint only when the drawn arc changes.
class StatRing final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDiameter = 46;
    static constexpr double kLineWidth = 4.5;
    static constexpr double kLabelSpacing = 5;
    static constexpr double kAnimationSeconds = 0.8;
    // The smallest move of the arc's end worth a frame, in points: each
    // frame costs the idle program a wake-up and a round trip to the display.
    static constexpr double kArcStep = 2.0;
    // The finest move of the arc's end that is drawn, in points.
    static constexpr double kArcQuantum = 0.25;

    StatRing(StatRingKind kind, const QString& label, QWidget* parent = nullptr);

    StatRingKind kind() const { return m_kind; }
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    // The progress asked for, and the one on screen (they differ while the
    // arc moves).
    double progress() const { return m_progress.target(); }
    double shownProgress() const { return m_progress.value(); }
    bool isAnimating() const { return m_progress.isAnimating(); }

    void setValue(const QString& value);
    // Animated unless `animated` is false (the first figures show at once)
    // or the change is too small for the arc to show.
    void setProgress(double progress, bool animated = true);

    // The opaque colour the ring lies on (its card's). With one, the ring
    // paints every pixel of its own, so a frame of the arc repaints the ring
    // alone instead of the card and the window beneath it as well. Without
    // one (the default) the ring is see-through.
    void setBackdrop(const QColor& color);
    QColor backdrop() const { return m_backdrop; }

    // What the rings are painted with now.
    QColor arcColor() const;
    QColor trackColor() const;
    // Where the circle lies (its stroke's middle line).
    QRectF circleRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Whether the program is the one the user works in; an arc under way
    // lands on its value when it goes to the background. Follows
    // QGuiApplication::applicationStateChanged.
    void setApplicationActive(bool isActive);
    // The arc's repaints since the ring was made (tests: unchanged arcs
    // repaint nothing).
    int arcUpdateCount() const { return m_arcUpdates; }

    // The arc as drawn: its span in sixteenths of a degree, in steps of
    // kArcQuantum along the arc (the full circle stays whole).
    static int arcSpan(double progress);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateAccessibleName();
    void progressShown(double progress);
    bool isWatched() const;
    QRect squareRect() const;
    const QPixmap& track(double devicePixelRatio);
    // The value and the label, drawn once per change.
    const QPixmap& texts(double devicePixelRatio);

    StatRingKind m_kind;
    QString m_label;
    QString m_value;
    Motion m_progress;
    // The faint full circle, drawn once per colour and scale: stroking it
    // at every frame of the arc cost more than the arc.
    QPixmap m_track;
    QColor m_trackColor;
    struct TextsKey {
        QString value;
        QString label;
        QFont valueFont;
        QFont labelFont;
        QColor valueColor;
        QColor labelColor;
        QSize size;
        double devicePixelRatio = 0;
        bool operator==(const TextsKey&) const = default;
    };
    QPixmap m_texts;
    TextsKey m_textsKey;
    QColor m_backdrop;
    int m_drawnSpan = 0;
    int m_arcUpdates = 0;
    bool m_applicationActive = true;
};

} // namespace vantile
