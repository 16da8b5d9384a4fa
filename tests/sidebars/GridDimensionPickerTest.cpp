/*
 * Drives a picker for a number from 1 to 8 with mouse clicks and checks what it shows, what it
 * reports and what a screen reader is told. A small recorder stands in for the picker's creator
 * and collects the reported values in order. The picker only reports a wanted value and keeps
 * showing the old one until setValue() hands the new one back, so successive clicks all count from
 * the same value.
 */
#include "SidebarViewFixture.h"

#include "theme/AppTheme.h"
#include "sidebars/GridDimensionPicker.h"
#include "sidebars/SidebarColors.h"

#include <QAccessible>
#include <QTest>

#include <vector>

namespace vantile {
namespace {

struct Picked {
    std::vector<int> values;
    // The callback holds a pointer to this object, so a Picked must stay where it is and outlive
    // the picker; the tests declare it first for that reason.
    std::function<void(int)> sink()
    {
        return [this](int value) { values.push_back(value); };
    }
};

TEST(GridDimensionPickerTest, StepperButtonsStopAtTheEndsOfTheRange)
{
    AppTheme::setLightMode(false);
    struct Case {
        int value;
        bool minusEnabled;
        bool plusEnabled;
        std::vector<int> afterMinusThenPlus;
    };
    // At 4 the clicks report 3 and then 5, not 3 and 4, because the first report does not change
    // the picker. At 1 and 8 the disabled button adds nothing to the list.
    const std::vector<Case> cases = {
        {1, false, true, {2}},
        {4, true, true, {3, 5}},
        {8, true, false, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Picked picked;
        GridDimensionPicker picker(QStringLiteral("Rows"), c.value, 1, 8, picked.sink());
        picker.show();
        EXPECT_EQ(picker.minusButton()->isEnabled(), c.minusEnabled);
        EXPECT_EQ(picker.plusButton()->isEnabled(), c.plusEnabled);
        EXPECT_EQ(picker.valueText(), QString::number(c.value));
        for (GridStepperButton* button : {picker.minusButton(), picker.plusButton()}) {
            // Disabled: muted symbol on no fill; enabled: primary text on the card.
            if (button->isEnabled()) {
                EXPECT_EQ(button->symbolColor(), SidebarColors::textPrimary());
                EXPECT_EQ(button->fillColor(), SidebarColors::cardBackground());
            } else {
                EXPECT_EQ(button->symbolColor(), SidebarColors::textMuted());
                EXPECT_EQ(button->fillColor().alpha(), 0);
            }
            QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_EQ(picked.values, c.afterMinusThenPlus);
    }
}

TEST(GridDimensionPickerTest, PillsReportTheirValueAlsoWhenSelectedAndReadAsTitleAndNumber)
{
    Picked picked;
    GridDimensionPicker picker(QStringLiteral("Columns"), 4, 1, 8, picked.sink());
    picker.show();
    ASSERT_EQ(picker.pills().size(), 8u);
    for (int n = 1; n <= 8; ++n) {
        // Pills are stored from index 0 but stand for values from 1, so value n sits at n - 1 and
        // the pill for 8 at index 7.
        GridDimensionPill* pill = picker.pills()[std::size_t(n - 1)];
        SCOPED_TRACE(n);
        EXPECT_EQ(pill->text(), QString::number(n));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pill);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Columns %1").arg(n));
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        EXPECT_EQ(bool(accessible->state().selected), n == 4);
        EXPECT_EQ(pill->fillColor(), n == 4 ? SidebarColors::accent() : QColor(Qt::transparent));
        EXPECT_EQ(pill->textColor(), n == 4 ? QColor(Qt::white) : SidebarColors::textSecondary());
    }
    // The current value's pill still reports it; the picker keeps no value of its own.
    QTest::mouseClick(picker.pills()[3], Qt::LeftButton);
    QTest::mouseClick(picker.pills()[7], Qt::LeftButton);
    EXPECT_EQ(picked.values, (std::vector<int>{4, 8}));
    EXPECT_EQ(picker.value(), 4);

    // The creator hands the new value back: the selection moves, also for screen readers.
    picker.setValue(8);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(picker.pills()[3])->state().selected);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(picker.pills()[7])->state().selected);
    EXPECT_FALSE(picker.plusButton()->isEnabled());
    EXPECT_EQ(picker.valueText(), QStringLiteral("8"));
}

} // namespace
} // namespace vantile
