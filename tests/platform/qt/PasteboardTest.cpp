/*
 * Runs Pasteboard against the application's real QClipboard, so it needs a QGuiApplication and
 * overwrites whatever the clipboard held. Change counts are compared with a value read earlier in
 * the same test, so neither test depends on the number it starts from.
 */
#include "platform/qt/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace vantile {
namespace {

TEST(PasteboardTest, CountsEveryChangeAndWritesPlainTextOnly)
{
    QClipboard* board = QGuiApplication::clipboard();
    long count = Pasteboard::changeCount();

    // Our own write: once, plain text and nothing else.
    Pasteboard::setString(QStringLiteral("a\nb"));
    EXPECT_EQ(Pasteboard::changeCount(), count + 1);
    EXPECT_EQ(Pasteboard::string(), QStringLiteral("a\nb"));
    EXPECT_EQ(board->mimeData()->formats(), QStringList{QStringLiteral("text/plain")});
    count = Pasteboard::changeCount();

    // Someone else's rich copy counts too.
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>x</b>"));
    rich->setText(QStringLiteral("x"));
    // The clipboard takes ownership of the QMimeData, so the test must not delete it or use it
    // afterwards.
    board->setMimeData(rich);
    EXPECT_GT(Pasteboard::changeCount(), count);
    count = Pasteboard::changeCount();

    // Nothing textual: no string.
    auto* image = new QMimeData;
    image->setData(QStringLiteral("image/png"), QByteArray("\x89PNG"));
    board->setMimeData(image);
    EXPECT_FALSE(Pasteboard::hasString());
    EXPECT_GT(Pasteboard::changeCount(), count);

    Pasteboard::clear();
    // An emptied clipboard gives no string at all, which callers can tell apart from a copied
    // text.
    EXPECT_FALSE(Pasteboard::string());
}

TEST(PasteboardTest, ThePrimarySelectionIsApartFromTheClipboard)
{
    Pasteboard::setString(QStringLiteral("copied"));
    const long count = Pasteboard::changeCount();
    Pasteboard::setSelectionString(QStringLiteral("selected"));
    EXPECT_EQ(Pasteboard::selectionString(), QStringLiteral("selected"));
    EXPECT_EQ(Pasteboard::string(), QStringLiteral("copied"));
    EXPECT_EQ(Pasteboard::changeCount(), count);
    // Not every platform has a primary selection. Pasteboard must return the selected text either
    // way, but QClipboard can be asked for it only where it is supported.
    if (QGuiApplication::clipboard()->supportsSelection()) {
        EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), QStringLiteral("selected"));
    }
}

} // namespace
} // namespace vantile
