/*
 * Checks how a note's text becomes rows of a MarkdownPreviewView, by reading the view's
 * QTextDocument back. A parameterised table covers single lines, and separate tests cover
 * character styles, clicks on links, line splitting and the building of long notes in batches.
 * Rows are compared as whole lists, so an extra or missing row fails as surely as a wrong one. The
 * long-note test depends on when the event loop runs, since rows past the first batch are added on
 * later turns.
 */
#include "widgets/MarkdownPreviewView.h"

#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "theme/AppTheme.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vantile;
using Kind = MarkdownPreviewView::RowKind;

namespace {

// One row is one text block, so walking the blocks gives the rows in order, empty ones included.
QStringList rowTexts(const MarkdownPreviewView& view)
{
    QStringList rows;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
        rows.append(b.text());
    return rows;
}

// The character format of the first occurrence of `needle` in the document.
QTextCharFormat formatOf(const MarkdownPreviewView& view, const QString& needle)
{
    const QTextCursor found = view.document()->find(needle);
    // A non-fatal check, because the fatal ASSERT macros cannot be used in a function that returns
    // a value.
    EXPECT_FALSE(found.isNull()) << needle.toStdString();
    QTextCursor at(view.document());
    // charFormat() describes the character before the cursor, so the cursor goes one past the
    // start of the match. For "site" in "see site" the match starts at 4, and position 5 gives the
    // format of the "s"; position 4 would give that of the space.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

struct LineCase {
    const char* line;
    Kind kind;
    const char* shown; // the row's text
};

class PreviewLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(PreviewLines, EachLineTakesItsRuleAndShowsItsText)
{
    const LineCase c = GetParam();
    const QString line = QString::fromUtf8(c.line);
    EXPECT_EQ(MarkdownPreviewView::rowKind(line), c.kind);
    MarkdownPreviewView view(line);
    // Comparing with a list of one also proves that the line gave exactly one row.
    EXPECT_EQ(rowTexts(view), QStringList{QString::fromUtf8(c.shown)});
    // The line is checked fragment by fragment, since one row can hold several character formats
    // and an anchor could sit in just one of them.
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            EXPECT_FALSE(it.fragment().charFormat().isAnchor()) << c.line;
}

// The near misses matter as much as the matches. "#### x", "#Notes" and "  - x" stay plain and
// keep their markers: there is no rule for four hashes, a heading needs the space, and a bullet
// must start the line. Runs of spaces survive, HTML tags and entities are shown as typed, and an
// image shows its alternative text alone.
INSTANTIATE_TEST_SUITE_P(
    Table, PreviewLines,
    ::testing::Values(LineCase{"### Notes", Kind::Heading3, "Notes"}, LineCase{"## Notes", Kind::Heading2, "Notes"},
                      LineCase{"# Notes", Kind::Heading1, "Notes"}, LineCase{"#### x", Kind::Plain, "#### x"},
                      LineCase{"1. item", Kind::Plain, "1. item"}, LineCase{"+ x", Kind::Plain, "+ x"},
                      LineCase{"---", Kind::Plain, "---"}, LineCase{"[a]: /b", Kind::Plain, "[a]: /b"},
                      LineCase{"  - x", Kind::Plain, "  - x"}, LineCase{"#Notes", Kind::Plain, "#Notes"},
                      LineCase{"- ", Kind::Bullet, "•\u2002 "}, LineCase{"* item", Kind::Bullet, "•\u2002item"},
                      LineCase{"> **hi**", Kind::Quote, "hi"},
                      LineCase{"[site](https://example.com)", Kind::Plain, "site"},
                      LineCase{"<b>x</b>", Kind::Plain, "<b>x</b>"},
                      LineCase{"![a](/etc/passwd)", Kind::Plain, "a"},
                      LineCase{"a   b  *c*  ", Kind::Plain, "a   b  c  "},
                      LineCase{"    indented", Kind::Plain, "    indented"},
                      LineCase{"`x  y` &amp;", Kind::Plain, "x  y &amp;"}));

TEST(MarkdownPreviewView, HeadingsQuotesAndLinksCarryTheirStyles)
{
    MarkdownPreviewView view(QStringLiteral("### Three\n## Two\n# One\n> **hi** there\nsee [site](https://example.com)"));
    const struct {
        const char* word;
        double points;
        FontWeight weight;
    } headings[] = {{"Three", 13, FontWeight::Semibold}, {"Two", 14, FontWeight::Bold}, {"One", 17, FontWeight::Heavy}};
    for (const auto& h : headings) {
        const QTextCharFormat f = formatOf(view, QString::fromUtf8(h.word));
        EXPECT_DOUBLE_EQ(Fonts::points(f.font()), h.points) << h.word;
        EXPECT_EQ(f.fontWeight(), Fonts::qtWeight(h.weight)) << h.word;
    }
    const QTextCharFormat hi = formatOf(view, QStringLiteral("hi"));
    EXPECT_EQ(hi.fontWeight(), QFont::Bold);
    EXPECT_EQ(hi.foreground().color(), toQColor(AppTheme::textSecondary()));
    // "there" shares the quote row with "hi", so this shows that the bold ends with its markup and
    // does not spread over the row.
    EXPECT_EQ(formatOf(view, QStringLiteral("there")).fontWeight(), Fonts::qtWeight(FontWeight::Regular));
    const QTextCharFormat link = formatOf(view, QStringLiteral("site"));
    EXPECT_TRUE(link.fontUnderline());
    // The link is underlined like a link but carries neither an anchor flag nor an address, so the
    // document gives Qt nothing to open.
    EXPECT_FALSE(link.isAnchor());
    EXPECT_TRUE(link.anchorHref().isEmpty());
}

// Whatever a note holds, a click on a link opens nothing.
class UrlSpy : public QObject {
    Q_OBJECT
public:
    int opened = 0;
public slots:
    // Called by name through setUrlHandler, so it must remain a slot that takes one QUrl, in a
    // class that moc processes.
    void open(const QUrl&) { ++opened; }
};

TEST(MarkdownPreviewView, AClickOnALinkOpensNothing)
{
    UrlSpy spy;
    // With a handler set, QDesktopServices calls the spy instead of the desktop for that scheme.
    // The note has one https address and one file path, so both schemes are caught.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &spy, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &spy, "open");
    MarkdownPreviewView view(QStringLiteral("[site](https://example.com) ![a](/etc/passwd)"));
    view.resize(240, 120);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QTextCursor found = view.document()->find(QStringLiteral("site"));
    // The found cursor stands at the end of "site", so its rectangle lies just after the last
    // letter. The clicks go 4 pixels to the left to land on the word itself.
    const QRect at = view.cursorRect(found);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at.center() - QPoint(4, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, at.center() - QPoint(4, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.opened, 0);
    EXPECT_FALSE(view.textInteractionFlags() & Qt::LinksAccessibleByMouse);
    // Handlers are set for the whole process, while the spy is local to this test, so they are
    // removed before it goes out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST(MarkdownPreviewView, LinesBreakAtEveryBreakCharacterAndTheCacheFollowsTheNote)
{
    // Carriage return and line feed each break a line, so a CRLF pair leaves an empty line between
    // "a" and "b".
    EXPECT_EQ(splitNoteLines(QStringLiteral("a\r\nb")), (QStringList{"a", "", "b"}));
    EXPECT_EQ(splitNoteLines(QString::fromUtf8("a\u2028b\u0085c\n")), (QStringList{"a", "b", "c", ""}));

    MarkdownPreviewView crlf(QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(rowTexts(crlf), (QStringList{"one", "", "two"}));
    // The second block is the empty row from the CRLF pair, which gets its own line height.
    EXPECT_EQ(crlf.document()->begin().next().blockFormat().lineHeight(), 4);

    MarkdownPreviewView empty(QString{});
    EXPECT_TRUE(empty.lines().isEmpty());

    MarkdownPreviewView emptied(QStringLiteral("text"));
    EXPECT_EQ(emptied.lines().size(), 1);
    emptied.setNoteText(QString{});
    // Emptying a view that held text leaves one empty line, whereas a view built from an empty
    // string has no lines.
    EXPECT_EQ(emptied.lines(), QStringList{QString()});
    EXPECT_EQ(emptied.document()->blockCount(), 1);
}


// A long note shows its first rows at once and gets the rest on later turns;
// a new note in the middle of that starts over with its own rows only.
TEST(MarkdownPreviewView, ALongNoteIsBuiltOverSeveralTurns)
{
    const auto note = [](const char* word, int count) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines.append(QStringLiteral("- %1 %2").arg(QString::fromUtf8(word)).arg(i));
        return lines;
    };
    // Two full batches and 7 rows remain after the first rows, so the note is still incomplete
    // after one more turn and ends on a partial batch.
    const int count = MarkdownPreviewView::kFirstRows + 2 * MarkdownPreviewView::kRowsPerTurn + 7;
    MarkdownPreviewView view(note("old", count).join(u'\n'));
    EXPECT_EQ(view.document()->blockCount(), MarkdownPreviewView::kFirstRows);
    EXPECT_FALSE(view.isComplete());
    QCoreApplication::processEvents();
    EXPECT_EQ(view.document()->blockCount(), MarkdownPreviewView::kFirstRows + MarkdownPreviewView::kRowsPerTurn);
    // Replaces the note while rows of the old one are still waiting. A batch left over from "old"
    // would show in the final comparison.
    view.setNoteText(note("new", count).join(u'\n'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isComplete(); }));
    QStringList expected;
    // mid(2) drops the "- " marker: "- new 0" becomes a bullet, an en space and "new 0".
    for (const QString& line : note("new", count))
        expected.append(QStringLiteral("•\u2002") + line.mid(2));
    EXPECT_EQ(rowTexts(view), expected);
}

} // namespace

#include "MarkdownPreviewViewTest.moc"
