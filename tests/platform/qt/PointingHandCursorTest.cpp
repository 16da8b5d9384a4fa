/*
 * Moves a simulated pointer over a real window and checks which cursor shape the hand widget
 * carries. HoverWindow supplies the window, and usePointingHandCursor puts a watcher on the widget
 * that switches the shape on entering and leaving. The pointer has to start at a known place,
 * because the helper also acts on a widget that is already hovered.
 */
#include "platform/qt/PointingHandCursor.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace vantile;

namespace {

// A window with the hand widget in its top-left corner and room beside it.
struct HoverWindow {
    // Waits until the window is exposed, since mouse moves sent before that might not reach the
    // widgets.
    HoverWindow()
    {
        window->resize(300, 200);
        hand->setGeometry(0, 0, 100, 50);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void moveTo(QPoint point) { QTest::mouseMove(window->windowHandle(), point); }

    // Must be declared before hand, whose initializer passes this window as parent. The window
    // owns the hand widget and deletes it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* hand = new QWidget(window.get());
};

TEST(PointingHandCursorTest, HoverShowsTheHandAndLeavingShowsTheArrowWhateverWasSetBefore)
{
    const std::optional<Qt::CursorShape> before[] = {std::nullopt, Qt::SizeHorCursor, Qt::SplitVCursor,
                                                     Qt::IBeamCursor};
    for (const auto& shape : before) {
        SCOPED_TRACE(shape ? int(*shape) : -1);
        HoverWindow view;
        // Parks the pointer outside the 100 by 50 hand area, so the later move to (20, 20) is a
        // real entry.
        view.moveTo({250, 150});
        if (shape)
            view.hand->setCursor(*shape);
        usePointingHandCursor(view.hand);
        usePointingHandCursor(view.hand); // twice is once

        view.moveTo({20, 20});
        ASSERT_TRUE(view.hand->underMouse());
        EXPECT_EQ(view.hand->cursor().shape(), Qt::PointingHandCursor);
        view.moveTo({250, 150});
        ASSERT_FALSE(view.hand->underMouse());
        // Leaving gives the arrow, not the shape set beforehand: a widget that had the I-beam does
        // not get it back.
        EXPECT_EQ(view.hand->cursor().shape(), Qt::ArrowCursor);
        view.moveTo({60, 40});
        EXPECT_EQ(view.hand->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "set on the widget, never pushed";
        EXPECT_EQ(view.hand->children().size(), 1) << "one watcher however often it is asked";
    }
}

TEST(PointingHandCursorTest, AWidgetAlreadyUnderThePointerShowsTheHandAtOnce)
{
    HoverWindow view;
    view.hand->setCursor(Qt::SizeHorCursor);
    view.moveTo({20, 20});
    ASSERT_TRUE(view.hand->underMouse());
    // No enter event follows this call, so the helper has to look at the hover state itself.
    usePointingHandCursor(view.hand);
    EXPECT_EQ(view.hand->cursor().shape(), Qt::PointingHandCursor);
    usePointingHandCursor(nullptr);
}

} // namespace
