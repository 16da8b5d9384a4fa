#pragma once

#include <QAbstractButton>

namespace vantile {

// The "Scroll to Bottom" capsule an output view shows while its scroll lock
// holds: a padlock, a chevron and the label on the card colour, outlined in
// the accent. Sizes itself; the view places it in its bottom-trailing corner.
class ScrollToBottomCapsule final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kEdgeMargin = 12;

    explicit ScrollToBottomCapsule(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vantile
