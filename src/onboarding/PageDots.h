#pragma once

#include "platform/qt/Motion.h"

#include <QWidget>

namespace vantile {

// The tour's page dots: one capsule a page, the current one wide and in the
// accent, the others small and faint. A page change stretches and moves the
// wide dot over 0.3 s (at once under reduce motion). Screen readers read one
// element, "Page 2 of 4".
class PageDots final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDot = 7;
    static constexpr double kWideDot = 20;
    static constexpr double kSpacing = 8;

    explicit PageDots(int count, QWidget* parent = nullptr);

    int page() const { return m_page; }
    void setPage(int page);
    // The width dot `index` is drawn with now.
    double dotWidth(int index) const;
    bool isAnimating() const { return m_position.isAnimating(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count;
    int m_page = 0;
    // Where the wide dot is, in pages; between two pages while it moves.
    Motion m_position;
};

} // namespace vantile
