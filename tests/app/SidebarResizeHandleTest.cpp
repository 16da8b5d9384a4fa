#include "app/SidebarResizeHandle.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "platform/qt/PlainText.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantile;

namespace {

// A handle over a width the test owns, as the main window passes it.
struct HandleRig {
    double width = 230;
    std::vector<double> calls;
    QWidget host;
    SidebarResizeHandle* handle;

    HandleRig()
    {
        handle = new SidebarResizeHandle([this] { return width; },
                                         [this](double next) {
                                             calls.push_back(next);
                                             width = next;
                                         },
                                         210, 380, &host);
        host.resize(100, 300);
        handle->setGeometry(40, 0, SidebarResizeHandle::kStripWidth, 300);
        host.show();
    }

    void send(QEvent::Type type, double screenX, Qt::MouseButtons buttons, double screenY = 100)
    {
        // The pointer's place on the screen, as a position in the handle
        // (which the resize may have moved since the press).
        const QPointF local = QPointF(screenX, screenY) - QPointF(handle->mapToGlobal(QPoint(0, 0)));
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, QPointF(screenX, screenY), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    }
    void press(double x) { send(QEvent::MouseButtonPress, x, Qt::LeftButton); }
    void moveTo(double x, double y = 100) { send(QEvent::MouseMove, x, Qt::LeftButton, y); }
    void release(double x) { send(QEvent::MouseButtonRelease, x, Qt::NoButton); }
};

TEST(SidebarResizeHandleTest, DragsAddEachMoveToTheWidthWithinTheRangeAndTurnBackWithoutADeadZone)
{
    struct Step {
        double pointerX; // screen x; the press is at 500
        double width; // the width after the move
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"50 left in one move stops at the minimum, further left keeps it, 10 back gives 220 at once",
         {{450, 210}, {430, 210}, {440, 220}}},
        {"50 left point by point", {{499, 229}, {490, 220}, {480, 210}, {460, 210}, {450, 210}, {460, 220}}},
        {"right beyond the maximum keeps 380", {{600, 330}, {700, 380}, {900, 380}, {890, 370}}},
    };
    for (const auto& c : cases) {
        HandleRig rig;
        rig.press(500);
        for (const auto& step : c.steps) {
            rig.moveTo(step.pointerX);
            EXPECT_DOUBLE_EQ(rig.width, step.width) << c.name << " at " << step.pointerX;
        }
        rig.release(c.steps.back().pointerX);
        // A new drag starts from nothing: its first point moves by its own distance.
        rig.press(500);
        const double before = rig.width;
        rig.moveTo(495);
        EXPECT_DOUBLE_EQ(rig.width, std::max(210.0, before - 5)) << c.name;
    }
}

TEST(SidebarResizeHandleTest, MovementsBelowOnePointAreNotADrag)
{
    HandleRig rig;
    rig.press(500);
    rig.moveTo(500.6, 100.5);
    rig.moveTo(499.4);
    rig.release(499.4);
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_DOUBLE_EQ(rig.width, 230);
    // Once the pointer is a point away the whole movement counts.
    rig.press(500);
    rig.moveTo(501);
    ASSERT_EQ(rig.calls.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.calls.back(), 231);
    // Moves with no button held are hover, never a drag.
    rig.release(501);
    rig.send(QEvent::MouseMove, 560, Qt::NoButton);
    EXPECT_EQ(rig.calls.size(), 1u);
}

TEST(SidebarResizeHandleTest, HoverShowsTheResizeCursorAndTheArrowComesBackOnLeaveAndWhenHidden)
{
    HandleRig rig;
    EXPECT_EQ(rig.handle->toolTip(), plainToolTip(QStringLiteral("Drag to resize the sidebar")));
    EXPECT_EQ(rig.handle->width(), 6);
    EXPECT_DOUBLE_EQ(rig.handle->lineWidth(), 1);

    QEnterEvent enter(QPointF(3, 10), QPointF(3, 10), QPointF(43, 10));
    QApplication::sendEvent(rig.handle, &enter);
    EXPECT_TRUE(rig.handle->isHovered());
    EXPECT_EQ(rig.handle->cursor().shape(), Qt::SplitHCursor);
    EXPECT_DOUBLE_EQ(rig.handle->lineWidth(), 2);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(rig.handle, &leave);
    EXPECT_FALSE(rig.handle->isHovered());
    EXPECT_EQ(rig.handle->cursor().shape(), Qt::ArrowCursor);

    // Hovered, then the sidebar (and its handle) goes away under the pointer.
    QApplication::sendEvent(rig.handle, &enter);
    ASSERT_EQ(rig.handle->cursor().shape(), Qt::SplitHCursor);
    rig.host.hide();
    EXPECT_FALSE(rig.handle->isHovered());
    EXPECT_EQ(rig.handle->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
