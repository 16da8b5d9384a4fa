/*
 * Checks the look and behaviour shared by sidebar cards: the rounded fill, the title, the padding,
 * and the dismiss button with its two looks. A small subclass makes the card's inherited members
 * public, so a test can set it up as a widget would. Colours are read from rendered pixels or from
 * the button itself, while a hand-moved clock steps the hover animation. The light or dark setting
 * is shared by the whole program, so the fixture puts it back to dark after each test.
 */
#include "widgets/SidebarWidgetCard.h"

#include "common/PointerEvents.h"
#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Clock.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "theme/AppTheme.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

// A widget's card as a subclass sees it.
class TestCard final : public SidebarWidgetCard {
public:
    using SidebarWidgetCard::addHeaderItem;
    using SidebarWidgetCard::rows;
    using SidebarWidgetCard::setDismissLook;
    using SidebarWidgetCard::setHeader;
    using SidebarWidgetCard::SidebarWidgetCard;
};

class SidebarWidgetCardTest : public ::testing::Test {
protected:
    SidebarWidgetCardTest()
        : m_scope(m_clock)
    {
    }
    ~SidebarWidgetCardTest() override { AppTheme::setLightMode(false); }
    ManualClock m_clock;
    // Built from m_clock, so it must stay declared after it; members are built in order of
    // declaration and destroyed in reverse.
    ScopedClock m_scope;
};

TEST_F(SidebarWidgetCardTest, TheCardIsARoundedFillOfTheAppearancesCardBackground)
{
    TestCard card(WidgetType::systemStats, [] {});
    card.setHeader("chart.bar", QStringLiteral("SYSTEM"));
    card.resize(170, 120);
    card.show();
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("SYSTEM"));
    EXPECT_EQ(card.titleLabel()->font().weight(), Fonts::qtWeight(FontWeight::Bold));
    EXPECT_EQ(Fonts::points(card.titleLabel()->font()), 10);
    EXPECT_EQ(card.rows()->contentsMargins(), QMargins(12, 12, 12, 12));
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        AppTheme::setLightMode(light);
        // Changing the mode is followed by a notice, which is how the card already on screen
        // learns of it; the same card is then rendered in both modes.
        AppearanceNotifier::shared().notify(AppearanceNotifier::Change::Appearance);
        QImage picture(card.size(), QImage::Format_ARGB32_Premultiplied);
        // A clear background makes the cut corners show up as low alpha.
        picture.fill(Qt::transparent);
        card.render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
        // Row 110 lies in the bottom padding, which starts at 120 - 12 = 108, so no text can cover
        // the fill there.
        EXPECT_EQ(picture.pixelColor(85, 110),
                  toQColor(light ? AppTheme::lightCardBackground : AppTheme::darkCardBackground));
        // The 12 pt corners are cut away.
        EXPECT_LT(picture.pixelColor(1, 1).alpha(), 40);
        EXPECT_EQ(picture.pixelColor(6, 60).alpha(), 255);
        EXPECT_EQ(card.titleLabel()->palette().color(QPalette::WindowText), toQColor(AppTheme::textSecondary()));
    }
}

TEST_F(SidebarWidgetCardTest, TheDismissButtonLooksAndActsAsEachWidgetAsks)
{
    int dismissed = 0;
    TestCard card(WidgetType::shortcuts, [&] { ++dismissed; });
    card.setDismissLook(CardDismissButton::Look::HoverSquare, {}, QStringLiteral("Dismiss shortcuts"));
    card.show();
    CardDismissButton* dismiss = card.dismissButton();
    EXPECT_EQ(dismiss->size(), QSize(18, 18));
    EXPECT_TRUE(dismiss->toolTip().isEmpty());
    EXPECT_EQ(dismiss->accessibleName(), QStringLiteral("Dismiss shortcuts"));

    // At rest: a muted cross on nothing; hovered: the primary cross on the
    // border colour at 0.4, after a quick spring, and back on leaving.
    EXPECT_EQ(dismiss->backgroundColor().alpha(), 0);
    EXPECT_EQ(dismiss->symbolColor(), toQColor(AppTheme::textMuted()));
    test::sendEnter(dismiss);
    EXPECT_EQ(dismiss->cursor().shape(), Qt::PointingHandCursor);
    // Short enough to catch the spring between its ends; the 500 ms below let it settle.
    m_clock.advance(30ms);
    EXPECT_GT(dismiss->hoverProgress(), 0.0);
    EXPECT_LT(dismiss->hoverProgress(), 1.0);
    m_clock.advance(500ms);
    EXPECT_EQ(dismiss->backgroundColor(), toQColor(AppTheme::border(), 0.4));
    EXPECT_EQ(dismiss->symbolColor(), toQColor(AppTheme::textPrimary()));
    test::sendLeave(dismiss);
    m_clock.advance(500ms);
    EXPECT_EQ(dismiss->backgroundColor().alpha(), 0);

    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);

    // The always-shown circle, whatever the pointer does.
    card.setDismissLook(CardDismissButton::Look::Circle, QStringLiteral("Hide recent commands"),
                        QStringLiteral("Dismiss recent commands"));
    EXPECT_EQ(dismiss->toolTip(), plainToolTip(QStringLiteral("Hide recent commands")));
    EXPECT_EQ(dismiss->backgroundColor(), toQColor(AppTheme::border(), 0.3));
    // The same enter event that lit up the square must leave the circle's colours as they were.
    test::sendEnter(dismiss);
    m_clock.advance(500ms);
    EXPECT_EQ(dismiss->backgroundColor(), toQColor(AppTheme::border(), 0.3));
    EXPECT_EQ(dismiss->symbolColor(), toQColor(AppTheme::textMuted()));

    // Header controls go just before the dismiss button.
    auto* extra = new QLabel(QStringLiteral("extra"));
    card.addHeaderItem(extra);
    // Geometry is read below, so the layout must have placed the new label first.
    QCoreApplication::processEvents();
    card.layout()->activate();
    EXPECT_LT(extra->geometry().right(), dismiss->geometry().left());
    EXPECT_GT(extra->geometry().left(), card.titleLabel()->geometry().right());
}

} // namespace
