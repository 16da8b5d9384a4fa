/*
 * Drives a TileSymbolButton through Qt's real focus handling and compares rendered pictures of it.
 * The first test tabs between two line edits with the tile in the middle, and the second changes
 * the colours behind a tile that already exists. Both look at pixels through one helper, so what
 * is checked is what reaches the screen.
 */
#include "widgets/TileSymbolButton.h"
#include "widgets/KeyboardFocusRing.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace vantile {
namespace {

// The empty render flags leave out the window background and the child widgets, so a pixel the
// widget does not paint itself stays transparent.
QImage picture(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::RenderFlags());
    return image;
}

TEST(TileSymbolButtonTest, TabStopsOnlyOnATileThatTakesTheFocusAndOnlyThereTheRingShows)
{
    using Focus = TileSymbolButton::Focus;
    // When the tile refuses the focus, one Tab from the first edit must land on the second, which
    // is why each line below compares with takes.
    for (const Focus focus : {Focus::tab, Focus::none}) {
        const bool takes = focus == Focus::tab;
        SCOPED_TRACE(takes ? "tab" : "none");
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        auto* tile = new TileSymbolButton(SymbolIcon::named("xmark"), {}, QStringLiteral("Delete"), {}, focus, &window);
        auto* after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(tile);
        layout->addWidget(after);
        window.show();
        // Focus events reach only the widgets of the active window.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::OtherFocusReason);
        // This reference picture has to be taken while the first edit holds the focus, since both
        // later comparisons look for a difference from it.
        const QImage unfocused = picture(*tile);

        QTest::keyClick(before, Qt::Key_Tab);
        EXPECT_EQ(tile->hasFocus(), takes);
        EXPECT_EQ(after->hasFocus(), !takes);
        EXPECT_EQ(showsKeyboardFocus(tile), takes);
        EXPECT_EQ(picture(*tile) != unfocused, takes) << "the ring is painted only with the focus";

        // Handed the focus as if by Tab, a tile that never takes it shows none.
        tile->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(picture(*tile) != unfocused, takes);
    }
}

TEST(TileSymbolButtonTest, ItsColoursAreReadAgainAtEveryPaint)
{
    // The tile's lambdas hold references to these two locals, so they are declared before it and a
    // plain assignment is all it takes to change its colours.
    QColor symbol = Qt::white;
    QColor fill = Qt::red;
    TileSymbolButton tile(SymbolIcon::named("xmark"), {}, QStringLiteral("Delete"),
                          {[&symbol] { return symbol; }, [&fill] { return fill; }}, TileSymbolButton::Focus::tab);
    ASSERT_EQ(tile.size(), QSize(16, 16));
    // The left edge's middle is the tile's own, clear of the symbol and the
    // rounded corners.
    const QPoint edge(1, 8);
    EXPECT_EQ(picture(tile).pixelColor(edge), QColor(Qt::red));
    fill = Qt::blue;
    symbol = Qt::yellow;
    EXPECT_EQ(picture(tile).pixelColor(edge), QColor(Qt::blue));
    EXPECT_EQ(tile.color(), QColor(Qt::yellow));
    EXPECT_EQ(tile.fillColor(), QColor(Qt::blue));
}

} // namespace
} // namespace vantile
