/*
 * Lays the toast out at several sizes, clicks on and around it in a real window, and reads its
 * accessible name. The clicks are aimed at the window rather than at a widget, so Qt's own hit
 * testing picks the receiver.
 */
#include "output/CopiedToastView.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace vantile {
namespace {

class ClickTarget final : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

TEST(CopiedToastView, SitsTwelvePointsAboveTheBottomEdgeCentred)
{
    for (const QSize size : {QSize(400, 300), QSize(300, 2000), QSize(801, 120)}) {
        SCOPED_TRACE(size.width() * 10000 + size.height());
        CopiedToastView view;
        view.resize(size);
        const QRect toast = view.toastGeometry();
        // y() + height() is the edge just past the toast; QRect::bottom() would be one pixel less.
        // For a height of 300 it must be 288.
        EXPECT_EQ(toast.y() + toast.height(), size.height() - 12);
        // center() rounds to whole pixels, hence the half added and the tolerance of one: width
        // 801 has its middle at 400.5.
        EXPECT_NEAR(toast.center().x() + 0.5, size.width() / 2.0, 1.0);
        EXPECT_GT(toast.width(), toast.height());
        EXPECT_GE(toast.height(), 11 + 14);
    }
}

TEST(CopiedToastView, ClicksAboveTheToastReachTheOutputBelow)
{
    QWidget window;
    window.resize(400, 300);
    auto* output = new ClickTarget(&window);
    output->setGeometry(0, 0, 400, 300);
    // Made after the target, the view is stacked above it and covers it fully, so each press the
    // target counts has passed through the view.
    auto* view = new CopiedToastView(&window);
    view->setGeometry(0, 0, 400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QRect toast = view->toastGeometry();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(toast.center().x(), toast.top() - 30));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(output->presses, 2);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, toast.center());
    EXPECT_EQ(output->presses, 2);
}

TEST(CopiedToastView, TheToastReadsAsCopied)
{
    CopiedToastView view;
    view.resize(300, 200);
    EXPECT_EQ(view.toast()->accessibleName(), QStringLiteral("Copied"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view.toast());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Copied"));
}

} // namespace
} // namespace vantile
