/*
 * Checks the sidebar's layout row and quick action row on their own, outside any sidebar. The rows
 * report clicks and menu choices through callbacks given at construction, so the tests pass
 * lambdas that raise counters and compare the counts after each step. Hover is simulated with
 * enter and leave events, and its fades run on the fixture's clock, which the tests advance by
 * hand.
 */
#include "SidebarViewFixture.h"

#include "theme/AppTheme.h"
#include "model/LayoutType.h"
#include "platform/qt/PlainText.h"
#include "sidebars/LayoutRowView.h"
#include "sidebars/QuickActionRowView.h"
#include "sidebars/SidebarColors.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <memory>

namespace vantile {
namespace {

using namespace std::chrono_literals;
using RowViewsTest = test::SidebarViewTest;

TEST_F(RowViewsTest, OnlyTheSelectedLayoutRowHasTheAccentSymbolAndAClickSelects)
{
    // The preset is static and outlives the test, which is why green is set again at the end. The
    // expected colours are read after this call, so they belong to the purple preset.
    AppTheme::setCurrentPreset(ThemePreset::purple);
    for (LayoutType layout : kAllLayoutTypes) {
        const std::string name(toString(layout));
        SCOPED_TRACE(name);
        // Both rows raise the same counter, but just the plain one is clicked. It starts at 0 for
        // each layout.
        int selected = 0;
        LayoutRowView plain(layout, false, [&] { ++selected; });
        LayoutRowView current(layout, true, [&] { ++selected; });
        plain.show();
        current.show();
        EXPECT_EQ(current.symbolColor(), SidebarColors::accent());
        EXPECT_EQ(plain.symbolColor(), SidebarColors::textSecondary());
        // Nothing else tells them apart.
        EXPECT_EQ(plain.text(), QString::fromStdString(name));
        EXPECT_EQ(current.text(), plain.text());
        EXPECT_EQ(current.textColor(), plain.textColor());
        EXPECT_EQ(current.backgroundColor(), plain.backgroundColor());
        EXPECT_EQ(plain.toolTip(), plainToolTip(QString::fromStdString(name) + " layout"));

        // Three points from the right edge, well away from the symbol: the whole width of the row
        // has to take the click.
        QTest::mouseClick(&plain, Qt::LeftButton, {}, QPoint(plain.width() - 3, plain.height() / 2));
        EXPECT_EQ(selected, 1);
        // A press that ends outside the row is no click.
        QTest::mousePress(&plain, Qt::LeftButton, {}, QPoint(3, 3));
        QTest::mouseRelease(&plain, Qt::LeftButton, {}, QPoint(3, plain.height() + 20));
        EXPECT_EQ(selected, 1);
    }
    EXPECT_EQ(LayoutRowView::symbolName(LayoutType::grid4), QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(LayoutRowView::symbolName(LayoutType::custom), QStringLiteral("rectangle.3.group"));
    AppTheme::setCurrentPreset(ThemePreset::green);
}

TEST_F(RowViewsTest, HoverFadesTheBackdropInAndOutOverAFifteenthOfASecond)
{
    LayoutRowView row(LayoutType::twoRows, false, [] {});
    row.show();
    EXPECT_EQ(row.backgroundColor().alpha(), 0);
    test::sendEnter(&row);
    EXPECT_TRUE(row.isHovered());
    // Partway through the fade: progress must have started but not finished.
    m_clock.advance(70ms);
    EXPECT_GT(row.hoverProgress(), 0.3);
    EXPECT_LT(row.hoverProgress(), 1.0);
    // 170 milliseconds in total, by which time the fade must have reached exactly 1 and the
    // backdrop its full strength.
    m_clock.advance(100ms);
    EXPECT_EQ(row.hoverProgress(), 1.0);
    EXPECT_EQ(row.backgroundColor(), SidebarColors::withOpacity(SidebarColors::border(), 0.25));
    test::sendLeave(&row);
    EXPECT_FALSE(row.isHovered());
    m_clock.advance(200ms);
    EXPECT_EQ(row.backgroundColor().alpha(), 0);
}

TEST_F(RowViewsTest, QuickActionRowShowsItsArrowOnHoverAndItsMenuCallsEachCallbackOnce)
{
    int opened = 0;
    int terminals = 0;
    int removed = 0;
    // The callbacks are passed in the order open, terminal, remove. Separate counters reveal if
    // two of them are mixed up.
    QuickActionRowView row(
        QStringLiteral("folder"), QStringLiteral("<b>Projects</b> & co"), [&] { ++opened; }, [&] { ++terminals; },
        [&] { ++removed; });
    row.show();
    // Names from the user are shown as typed.
    const auto labels = row.findChildren<QLabel*>();
    // Exactly one label, so labels[0] is surely the one with the folder's name.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("<b>Projects</b> & co"));
    EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(QuickActionRowView::helpText(QStringLiteral("src")),
              QStringLiteral("Open src folder in the file manager \u2014 right\u2011click for Terminal Here"));
    EXPECT_EQ(row.toolTip(), plainToolTip(QuickActionRowView::helpText(QStringLiteral("<b>Projects</b> & co"))));
    // Qt guesses whether a tool tip is rich text, so a name containing tags must not arrive there
    // raw, or it would be shown in bold.
    EXPECT_FALSE(row.toolTip().contains(QStringLiteral("<b>Projects")));

    EXPECT_EQ(row.arrowOpacity(), 0.0);
    test::sendEnter(&row);
    m_clock.advance(200ms);
    EXPECT_EQ(row.arrowOpacity(), 1.0);
    test::sendLeave(&row);
    m_clock.advance(200ms);
    EXPECT_EQ(row.arrowOpacity(), 0.0);

    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_EQ(opened, 1);

    // The test takes ownership of the menu and deletes it. Its actions are triggered directly, so
    // the menu is not opened and no event loop blocks.
    std::unique_ptr<QMenu> menu(row.makeContextMenu());
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Open Terminal Here"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Remove from Quick Actions"));
    actions[0]->trigger();
    EXPECT_EQ(terminals, 1);
    // The other counters are checked after each action too, so an action that sets off a second
    // callback fails.
    EXPECT_EQ(removed, 0);
    actions[2]->trigger();
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(terminals, 1);
    EXPECT_EQ(opened, 1);
}

} // namespace
} // namespace vantile
