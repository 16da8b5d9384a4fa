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
// kArcStep. Frames come only as often as the arc moves by kArcStep, at most
// kMostFrames of them a move (the first with the call that starts it), and
// repaint only the part of the ring whose arc changed.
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
    // The most frames a move takes (the last lands on the value): a long
    // move takes longer steps instead of more wake-ups.
    static constexpr int kMostFrames = 4;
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
    // The part of the ring that a move of the arc between two spans (see
    // arcSpan) repaints: the stretch of the circle between their ends, with
    // the stroke and its round caps.
    QRect arcChangeRect(int fromSpan, int toSpan) const;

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
    // Everything but the arc (the backdrop, the track, the value and the
    // label), drawn once per change: a frame of the arc puts it back and
    // strokes the arc alone.
    const QPixmap& still(double devicePixelRatio);

    StatRingKind m_kind;
    QString m_label;
    QString m_value;
    Motion m_progress;
    // What m_track shows.
    struct TrackKey {
        QString label;
        QFont labelFont;
        QColor labelColor;
        QColor trackColor;
        QColor backdrop;
        QSize size;
        double devicePixelRatio = 0;
        bool operator==(const TrackKey&) const = default;
    };
    struct StillKey {
        TrackKey track;
        QString value;
        QFont valueFont;
        QColor valueColor;
        bool operator==(const StillKey&) const = default;
    };
    // The backdrop, the track and the label, under the value of m_still.
    QPixmap m_track;
    QPixmap m_still;
    StillKey m_stillKey;
    QColor m_backdrop;
    int m_drawnSpan = 0;
    // The least move of the arc's end that the move under way draws, in
    // points: kArcStep, or longer for a long move.
    double m_frameStep = kArcStep;
    int m_arcUpdates = 0;
    bool m_applicationActive = true;
};

} // namespace vantile
