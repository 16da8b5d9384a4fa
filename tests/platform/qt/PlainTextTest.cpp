/*
 * Passes awkward strings through the helpers that hand plain text to Qt widgets, which would
 * otherwise read markup or mnemonics into it. Labels, tool tips and action texts each need a
 * different treatment, so each result is checked through Qt's own reading of it. The elision
 * helpers are measured with the same font they are given.
 */
#include "platform/qt/PlainText.h"

#include <QAction>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace vantile;

namespace {
// Texts a shell title, a directory or a preset name may well carry.
const QString kHostileTexts[] = {
    QStringLiteral("<b>x</b>"),
    QStringLiteral("<img src=x>"),
    QStringLiteral("R&D"),
    QStringLiteral("a && b; echo &amp;"),
    QStringLiteral("<!DOCTYPE html><p>hi</p>"),
    QStringLiteral("~/src/<project>"),
    QStringLiteral("  two  spaces  "),
    QStringLiteral("line one\nline two"),
    QStringLiteral("caf\u00e9 \u6f22\u5b57 \U0001F600"),
};
} // namespace

TEST(PlainTextTest, LabelShowsMarkupAsTyped)
{
    for (const QString& text : kHostileTexts) {
        SCOPED_TRACE(text.toStdString());
        QLabel label;
        // The label starts out with markup, so the helper has to replace earlier rich content as
        // well as set the format.
        label.setText(QStringLiteral("<i>earlier rich text</i>"));
        setPlainLabelText(&label, text);
        EXPECT_EQ(label.text(), text);
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
    }
    // Drawn as typed: as wide as the literal characters, not as the single "x"
    // that markup would leave.
    QLabel label;
    // Under automatic detection this string would be drawn as one bold "x", and the size hint
    // would be far narrower than the eight literal characters.
    setPlainLabelText(&label, QStringLiteral("<b>x</b>"));
    const QFontMetricsF metrics(label.font());
    EXPECT_GE(label.sizeHint().width(), static_cast<int>(metrics.horizontalAdvance(QStringLiteral("<b>x</b>"))));
    setPlainLabelText(nullptr, QStringLiteral("x")); // no crash
}

TEST(PlainTextTest, ToolTipIsReadAsMarkupThatShowsTheTextAsTyped)
{
    for (const QString& text : kHostileTexts) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = plainToolTip(text);
        // QToolTip guesses the format; the result must be taken as markup...
        EXPECT_TRUE(Qt::mightBeRichText(tip));
        // ...whose rendering is exactly the text.
        QTextDocument document;
        // The round trip also covers white space: HTML would normally collapse the doubled spaces
        // and turn the newline into a space, so the tip has to preserve both.
        document.setHtml(tip);
        EXPECT_EQ(document.toPlainText(), text);
    }
    // An empty tip must stay empty rather than become bare markup, because Qt shows no tool tip
    // for an empty string.
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
}

TEST(PlainTextTest, ActionTextShowsAmpersandsAndHasNoMnemonic)
{
    const struct {
        QString typed;
        QString shown;
    } cases[] = {
        {QStringLiteral("R&D"), QStringLiteral("R&D")},
        {QStringLiteral("&&"), QStringLiteral("&&")},
        {QStringLiteral("&"), QStringLiteral("&")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QStringLiteral("a & b &c"), QStringLiteral("a & b &c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QAction action;
        // In an action text a single ampersand marks the next letter as a shortcut, and a doubled
        // one is drawn as one. "R&D" therefore has to reach the action as "R&&D" to be shown as
        // typed.
        action.setText(plainActionText(c.typed));
        // iconText() is the text with mnemonic markers resolved, as menus draw it.
        EXPECT_EQ(action.iconText(), c.shown);
        EXPECT_TRUE(QKeySequence::mnemonic(action.text()).isEmpty());
    }
}

TEST(PlainTextTest, ElisionFitsTheWidthAndKeepsTheRightEnd)
{
    QFont font;
    font.setPointSizeF(12);
    const QFontMetricsF metrics(font);
    const QString path = QStringLiteral("/home/user/projects/some-long-folder-name/src/deep/leaf");
    const qreal full = metrics.horizontalAdvance(path);

    // One unit more than the measured width leaves room for rounding, so the path must come back
    // untouched.
    EXPECT_EQ(elideMiddle(path, font, full + 1), path);
    EXPECT_EQ(elideTail(path, font, full + 1), path);
    // With no room at all, not even the ellipsis is returned, and a negative width counts as none.
    EXPECT_TRUE(elideMiddle(path, font, 0).isEmpty());
    EXPECT_TRUE(elideTail(path, font, -5).isEmpty());
    EXPECT_TRUE(elideMiddle(QString(), font, 100).isEmpty());

    const qreal narrow = full / 2;
    const QString middle = elideMiddle(path, font, narrow);
    const QString tail = elideTail(path, font, narrow);
    for (const QString& elided : {middle, tail}) {
        // The ellipsis has a width of its own, so the limit applies to the finished string and not
        // just to the characters kept.
        EXPECT_LE(metrics.horizontalAdvance(elided), narrow);
        EXPECT_TRUE(elided.contains(QChar(0x2026)));
    }
    EXPECT_TRUE(middle.startsWith(QStringLiteral("/home")));
    EXPECT_TRUE(middle.endsWith(QStringLiteral("leaf")));
    EXPECT_TRUE(tail.startsWith(QStringLiteral("/home")));
    EXPECT_TRUE(tail.endsWith(QChar(0x2026)));
}
