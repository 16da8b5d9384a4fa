#pragma once

#include "platform/qt/Motion.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace vantile {

// What the sidebar's list rows share: a row of content padded 4 points all
// round, a rounded backdrop in the border colour that fades in over 0.15 s
// while the pointer is over the row, the pointing hand, and a left click
// anywhere on the row reported once.
class HoverRow : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHoverFadeSeconds = 0.15;
    static constexpr double kHoverOpacity = 0.25;
    static constexpr double kCornerRadius = 4;

    explicit HoverRow(QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    // How far the hover backdrop has faded in, 0 to 1.
    double hoverProgress() const { return m_hover.value(); }
    // The backdrop as drawn now (transparent when not hovered).
    QColor backgroundColor() const;

protected:
    QHBoxLayout* rowLayout() const { return m_layout; }
    virtual void clicked() = 0;
    // Called on every step of the fade, for rows that fade more than the backdrop.
    virtual void hoverProgressChanged(double) {}

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);

    QHBoxLayout* m_layout;
    bool m_hovered = false;
    bool m_pressed = false;
    Motion m_hover;
};

} // namespace vantile
