/*
 * Checks an icon button's names, its click signal and its keyboard focus ring. The ring test puts
 * a text field and the button in one active window, moves focus to the button in several ways and
 * expects the ring only after a Tab key press in either direction.
 */
#include "widgets/SymbolButton.h"
#include "widgets/KeyboardFocusRing.h"

#include "platform/qt/PlainText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace vantile {
namespace {

TEST(SymbolButtonTest, ItsLabelIsTheTooltipAndTheAccessibleName)
{
    SymbolButton button(SymbolIcon::named("xmark.circle.fill"), 18, QStringLiteral("Close <b>it</b>"));
    // The tooltip goes through plainToolTip because the label holds markup characters; the
    // accessible name is the string as given.
    EXPECT_EQ(button.toolTip(), plainToolTip(QStringLiteral("Close <b>it</b>")));
    EXPECT_EQ(button.accessibleName(), QStringLiteral("Close <b>it</b>"));
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor) << "the hand only while hovered";
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(SymbolButtonTest, OnlyFocusTheKeyboardBroughtShowsTheRing)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* button = new SymbolButton(SymbolIcon::named("xmark.circle.fill"), 18, QStringLiteral("Close"), &window);
    layout->addWidget(field);
    layout->addWidget(button);
    window.show();
    // Focus events reach only the widgets of the active window.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct {
        const char* how;
        std::function<void()> focus;
        bool ring;
    } cases[] = {
        {"a window's first focus", [&] { button->setFocus(Qt::ActiveWindowFocusReason); }, false},
        {"a click", [&] { button->setFocus(Qt::MouseFocusReason); }, false},
        {"Tab", [&] { QTest::keyClick(field, Qt::Key_Tab); }, true},
        {"Shift+Tab", [&] { QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case starts from the field, both to clear the button's focus and because the Tab
        // keys are sent to it. With two widgets in the focus chain, Tab and Shift+Tab both lead to
        // the button.
        field->setFocus(Qt::OtherFocusReason);
        EXPECT_FALSE(showsKeyboardFocus(button));
        c.focus();
        ASSERT_TRUE(button->hasFocus());
        EXPECT_EQ(showsKeyboardFocus(button), c.ring);
    }
}

} // namespace
} // namespace vantile
