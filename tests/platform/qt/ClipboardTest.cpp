/*
 * Tests how Clipboard counts changes, reads and writes text, and keeps the primary selection
 * apart. The steps go through Clipboard and through Qt's QClipboard by turns, so changes made past
 * the wrapper are covered too. The clipboard belongs to the whole process, so counts are compared
 * with one read earlier in the test and not with fixed numbers.
 */
#include "platform/qt/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace vantile {
namespace {

TEST(ClipboardTest, CountsEveryChangeAndWritesPlainTextOnly)
{
    QClipboard* board = QGuiApplication::clipboard();
    long count = Clipboard::changeCount();

    // Our own write: once, plain text and nothing else.
    Clipboard::setText(QStringLiteral("a\nb"));
    EXPECT_EQ(Clipboard::changeCount(), count + 1);
    EXPECT_EQ(Clipboard::text(), QStringLiteral("a\nb"));
    EXPECT_EQ(board->mimeData()->formats(), QStringList{QStringLiteral("text/plain")});
    count = Clipboard::changeCount();

    // Someone else's rich copy counts too.
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>x</b>"));
    rich->setText(QStringLiteral("x"));
    // The clipboard takes ownership of the mime data, so the test must not delete it.
    board->setMimeData(rich);
    EXPECT_GT(Clipboard::changeCount(), count);
    count = Clipboard::changeCount();

    // Nothing textual: no string.
    auto* image = new QMimeData;
    image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    board->setMimeData(image);
    EXPECT_FALSE(Clipboard::hasText());
    EXPECT_GT(Clipboard::changeCount(), count);

    Clipboard::clear();
    EXPECT_FALSE(Clipboard::text());
}

TEST(ClipboardTest, ThePrimarySelectionIsApartFromTheClipboard)
{
    Clipboard::setText(QStringLiteral("copied"));
    const long count = Clipboard::changeCount();
    Clipboard::setSelectionText(QStringLiteral("selected"));
    EXPECT_EQ(Clipboard::selectionText(), QStringLiteral("selected"));
    EXPECT_EQ(Clipboard::text(), QStringLiteral("copied"));
    EXPECT_EQ(Clipboard::changeCount(), count);
    // Not every platform has a primary selection. The wrapper's own answer above is checked in
    // either case; only the look into Qt depends on support.
    if (QGuiApplication::clipboard()->supportsSelection()) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("selected"));
    }
}

} // namespace
} // namespace vantile
