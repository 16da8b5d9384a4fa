/*
 * Checks one cell of the grid preview on its own, without a popup or an AppState. The abbreviation
 * tests are plain string work, while the others build a PreviewCellView from an index, a side
 * length, a name, a populated flag and a click callback. Hover effects are animated, so a test
 * sends an enter or leave event and then advances m_clock before it reads the outline or the
 * scale.
 */
#include "SidebarViewFixture.h"

#include "theme/AppTheme.h"
#include "platform/Unicode.h"
#include "sidebars/PreviewCellView.h"
#include "sidebars/SidebarColors.h"

#include <QLabel>
#include <QTest>

#include <string>
#include <vector>

namespace vantile {
namespace {

using namespace std::chrono_literals;
using PreviewCellViewTest = test::SidebarViewTest;

// Up to four characters a name stays whole. Beyond that, several words give their first
// characters, and a word made up of digits is kept entire: "Terminal 10" gives T10, but "Terminal
// 12b" gives T1. A single long word is cut to four characters, so "notebook" gives note.
TEST(AbbreviatedNameTest, ShortNamesStayInitialsForWordsElseFourWholeCharacters)
{
    struct Case {
        std::string name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"zsh", "zsh"},
        {"node", "node"},
        {"", ""},
        {"notebook", "note"},
        {"web server", "ws"},
        {"Terminal 1", "T1"},
        {"Terminal 10", "T10"},
        {"Terminal 12b", "T1"},
        {"build 2024 logs", "b2024l"},
        {"my long  name", "mln"},
        {"Web Dev Server Logs Here", "WDSLH"}, // no limit on initials, case as typed
        {"  spaced   out  ", "so"},
        // Four characters of combining marks stay whole, also when longer in bytes.
        {"e\u0301e\u0301e\u0301e\u0301", "e\u0301e\u0301e\u0301e\u0301"},
        {"nai\u0308ve", "nai\u0308v"},
        {"\u00e9\u0301\u0323abcd", "\u00e9\u0301\u0323abc"},
        // Emoji with skin tones, joiners and flags are one character each.
        {"\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1EB\U0001F1F7xyz",
         "\U0001F44D\U0001F3FD\U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F1EB\U0001F1F7x"},
        {"\U0001F1EB\U0001F1F7 paris", "\U0001F1EB\U0001F1F7p"},
        {"\u00e9cole \u00e9t\u00e9", "\u00e9\u00e9"},
        {"\u6f22\u5b57\u30c6\u30b9\u30c8", "\u6f22\u5b57\u30c6\u30b9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PreviewCellView::abbreviatedName(c.name), c.expected);
        // The QString overload must agree with the std::string one on the same text, although the
        // two encodings differ in length.
        EXPECT_EQ(PreviewCellView::abbreviatedName(QString::fromStdString(c.name)), QString::fromStdString(c.expected));
    }
    // Bytes that are not UTF-8 cut nowhere in particular, but never crash.
    const std::string bad = "\xff\xfe\xfd\xfc\xfb\xc3";
    // The result is measured in characters and not bytes: six malformed bytes still come down to
    // four.
    EXPECT_EQ(Unicode::graphemeCount(PreviewCellView::abbreviatedName(bad)), 4u);
}

TEST_F(PreviewCellViewTest, NameLabelAndFontFollowTheCellSize)
{
    struct Case {
        double side;
        bool populated;
        bool label;
        double font;
    };
    // The step lies between 22 and 23 points. The font depends on the side alone, 7 below and 9
    // above, while the name label also needs a populated cell, so an empty 23-point cell has the
    // larger font and no label.
    const std::vector<Case> cases = {
        {22, true, false, 7}, {23, true, true, 9}, {23, false, false, 9}, {20, false, false, 7}, {28, true, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        PreviewCellView cell(2, c.side, QStringLiteral("web server"), c.populated, [] {});
        EXPECT_EQ(cell.showsNameLabel(), c.label);
        EXPECT_EQ(cell.findChildren<QLabel*>().size(), c.label ? 1 : 0);
        EXPECT_EQ(cell.cellFontPoints(), c.font);
        // The index counts from zero and the number shown from one, so an empty cell with index 2
        // reads 3.
        EXPECT_EQ(cell.cellText(), c.populated ? QStringLiteral("ws") : QStringLiteral("3"));
        EXPECT_EQ(cell.width(), int(std::ceil(c.side + 12)));
    }
}

TEST_F(PreviewCellViewTest, AnEmptyCellShowsItsNumberThickensOnHoverWithoutGrowingAndStillReportsClicks)
{
    int taps = 0;
    PreviewCellView cell(0, 28, QString(), false, [&] { ++taps; });
    cell.show();
    EXPECT_EQ(cell.cellText(), QStringLiteral("1"));
    EXPECT_EQ(cell.fillColor(), SidebarColors::withOpacity(SidebarColors::border(), 0.3));
    EXPECT_EQ(cell.outlineWidth(), 0.5);
    test::sendEnter(&cell);
    // The outline changes over time, so its final 1.5 can be read only after the clock has moved.
    m_clock.advance(500ms);
    EXPECT_TRUE(cell.isHovered());
    EXPECT_EQ(cell.outlineWidth(), 1.5);
    EXPECT_EQ(cell.scale(), 1.0);
    QTest::mouseClick(&cell, Qt::LeftButton, {}, cell.cellRect().center().toPoint());
    EXPECT_EQ(taps, 1);
}

TEST_F(PreviewCellViewTest, PopulatedCellsAlternateTheirFillAndGrowOnHover)
{
    // Even indices get opacity 0.6 and odd ones 0.35. The index 5 shows that the pattern goes by
    // parity and not by a short list.
    for (int index : {0, 1, 2, 5}) {
        SCOPED_TRACE(index);
        PreviewCellView cell(index, 20, QStringLiteral("zsh"), true, [] {});
        cell.show();
        EXPECT_EQ(cell.fillColor(), SidebarColors::withOpacity(SidebarColors::accent(), index % 2 == 0 ? 0.6 : 0.35));
        EXPECT_EQ(cell.cellText(), QStringLiteral("zsh"));
        test::sendEnter(&cell);
        m_clock.advance(1s);
        EXPECT_DOUBLE_EQ(cell.scale(), PreviewCellView::kHoverScale);
        // Leaving must undo the growth completely, or a cell would stay enlarged after the pointer
        // has passed over it.
        test::sendLeave(&cell);
        m_clock.advance(1s);
        EXPECT_DOUBLE_EQ(cell.scale(), 1.0);
    }
}

} // namespace
} // namespace vantile
