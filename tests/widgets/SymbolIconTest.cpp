/*
 * Checks that symbol names turn into visible drawings, whether they come from the icon font, a
 * painter or the placeholder. Symbols are rendered to small images, and the tests count inked
 * pixels, compare alpha or measure bounds instead of matching stored pictures. One test reads the
 * program's own sources to find names that are not registered. The loaded font is shared by the
 * whole process, so the test that takes it away must load it again before it ends.
 */
#include "widgets/SymbolIcon.h"

#include "platform/Log.h"

#include <QAccessible>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace vantile {
namespace {

constexpr int kSide = 32;

// Renders to plain ARGB, whose colour channels are not multiplied by alpha, so that colours can be
// compared directly.
QImage render(const SymbolIcon& symbol, FontWeight weight = FontWeight::Regular, double rotation = 0,
              QColor color = Qt::black)
{
    return symbol.pixmap(kSide, color, weight, rotation).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A pixel counts as ink above an alpha of 64, about a quarter of full cover, which leaves out
// faint edge smoothing.
int inkPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 64;
    return count;
}

// The union starts from a null rectangle, which takes on the first inked pixel; an image without
// ink gives a null result.
QRect inkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Compares alpha alone, so colour makes no difference. It walks the size of a, so b must be at
// least as large.
int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))) > 64;
    return count;
}

// The icon font's own missing-glyph box, drawn the way glyphs are drawn.
QImage missingGlyphBox()
{
    QFont font(SymbolIcon::fontFamily());
    font.setPixelSize(kSide);
    const QRawFont raw = QRawFont::fromFont(font);
    // Glyph 0 is the missing-glyph shape in TrueType and OpenType fonts.
    QPainterPath box = raw.pathForGlyph(0);
    QImage image(kSide, kSide, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!box.isEmpty()) {
        const QRectF b = box.boundingRect();
        // The longer side becomes 0.9 * 32 = 28.8 pixels, keeping the proportions.
        const double scale = 0.9 * kSide / std::max(b.width(), b.height());
        // The painter applies these to the path from the last to the first: centre to origin,
        // scale, then move to the middle of the image.
        painter.translate(kSide / 2.0, kSide / 2.0);
        painter.scale(scale, scale);
        painter.translate(-b.center());
        painter.fillPath(box, Qt::black);
    } else {
        // A font without a drawn .notdef: the box other fonts draw.
        painter.setPen(QPen(Qt::black, 2));
        painter.drawRect(QRectF(5, 3, kSide - 10, kSide - 6));
    }
    return image;
}

TEST(SymbolIcon, EveryNameUsedInTheSourceIsRegistered)
{
    const QString root = QString::fromUtf8(VANTILE_SOURCE_DIR);
    // Finds only calls with a literal name; white space, line breaks included, may surround the
    // name.
    const QRegularExpression call(QStringLiteral(R"re(SymbolIcon::named\(\s*"([^"]*)"\s*\))re"));
    QStringList used;
    for (const char* folder : {"src", "tools"}) {
        QDirIterator files(root + "/" + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (const auto& match : call.globalMatch(text))
                used << match.captured(1);
        }
    }
    // The walk sees the chip's and the toast's symbols, so it reads the tree.
    for (const char* known : {"cpu", "memorychip", "checkmark.circle.fill"})
        EXPECT_TRUE(used.contains(QString::fromLatin1(known))) << known;
    const QStringList registered = SymbolIcon::registeredNames();
    for (const QString& name : used)
        EXPECT_TRUE(registered.contains(name)) << name.toStdString();
}

TEST(SymbolIcon, EveryRegisteredNameDrawsInkThatIsNoMissingGlyphBox)
{
    ASSERT_TRUE(SymbolIcon::isFontAvailable()) << "the set-up script installs the icon font";
    const QImage box = missingGlyphBox();
    const QRawFont raw = QRawFont::fromFont(QFont(SymbolIcon::fontFamily()));
    const QStringList names = SymbolIcon::registeredNames();
    EXPECT_GT(names.size(), 100);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const SymbolIcon symbol = SymbolIcon::named(name);
        EXPECT_TRUE(symbol.isRegistered());
        EXPECT_NE(symbol.source(), SymbolIcon::Source::Placeholder);
        // Painted symbols have no glyph to look for, so the code point is checked only for those
        // drawn from the font.
        if (symbol.source() == SymbolIcon::Source::Font) {
            EXPECT_TRUE(raw.supportsCharacter(symbol.codepoint()));
        }
        const QImage image = render(symbol);
        EXPECT_GT(inkPixels(image), 12);
        EXPECT_GT(differingPixels(image, box), 40);
    }
}

TEST(SymbolIcon, UnknownNameDrawsAPlaceholderAndLogsOnce)
{
    LogCapture log;
    const SymbolIcon unknown = SymbolIcon::named("no.such.symbol.here");
    // The second lookup of the same name must not add a message.
    SymbolIcon::named("no.such.symbol.here");
    EXPECT_FALSE(unknown.isRegistered());
    EXPECT_EQ(unknown.source(), SymbolIcon::Source::Placeholder);
    EXPECT_EQ(unknown.name(), QStringLiteral("no.such.symbol.here"));
    const QImage image = render(unknown);
    EXPECT_GT(inkPixels(image), 12);
    EXPECT_GT(differingPixels(image, missingGlyphBox()), 40);
    const auto messages = log.messages("Symbols");
    // Stops here on a wrong count, since messages[0] is read next.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("no.such.symbol.here"), std::string::npos);
}

TEST(SymbolIcon, MissingFontFallsBackToPlaceholdersAndPainters)
{
    LogCapture log;
    // A failed load also drops the font that was in use, as the next line checks.
    EXPECT_FALSE(SymbolIcon::loadFont(QStringLiteral("/nonexistent/icons.ttf")));
    EXPECT_FALSE(SymbolIcon::isFontAvailable());
    for (const QString& name : SymbolIcon::registeredNames()) {
        SCOPED_TRACE(name.toStdString());
        const SymbolIcon symbol = SymbolIcon::named(name);
        EXPECT_EQ(symbol.source(),
                  SymbolIcon::paintedNames().contains(name) ? SymbolIcon::Source::Painter
                                                            : SymbolIcon::Source::Placeholder);
        EXPECT_GT(inkPixels(render(symbol)), 12);
    }
    // One message covers the failed load and the lookups of the whole registry.
    EXPECT_EQ(log.messages("Symbols").size(), 1u);
    // Later tests need the real font. The checks above do not end the test when they fail, so this
    // line is still reached.
    EXPECT_TRUE(SymbolIcon::loadFont(SymbolIcon::defaultFontPath()));
    EXPECT_EQ(SymbolIcon::named("xmark").source(), SymbolIcon::Source::Font);
}

TEST(SymbolIcon, RotationTurnsTheDrawingAboutItsCentre)
{
    for (const char* name : {"line.3.horizontal", "rectangle.split.1x2"}) {
        SCOPED_TRACE(name);
        const SymbolIcon symbol = SymbolIcon::named(QString::fromLatin1(name));
        const QRect flat = inkBounds(render(symbol));
        const QRect turned = inkBounds(render(symbol, FontWeight::Regular, 90));
        // Both symbols are wider than tall, so a quarter turn must swap the two.
        EXPECT_GT(flat.width(), flat.height());
        EXPECT_GT(turned.height(), turned.width());
        EXPECT_NEAR(turned.center().x(), flat.center().x(), 2);
        EXPECT_NEAR(turned.center().y(), flat.center().y(), 2);
    }
}

TEST(SymbolIcon, HeavierWeightsDrawMoreInkInTheColourGiven)
{
    for (const char* name : {"xmark", "sidebar.left", "chevron.down"}) {
        SCOPED_TRACE(name);
        const SymbolIcon symbol = SymbolIcon::named(QString::fromLatin1(name));
        EXPECT_LT(inkPixels(render(symbol, FontWeight::UltraLight)), inkPixels(render(symbol, FontWeight::Black)));
        const QImage red = render(symbol, FontWeight::Bold, 0, QColor(200, 30, 40));
        // Guards the loop, which would pass without a check if no pixel were fully opaque.
        bool sawOpaque = false;
        for (int y = 0; y < red.height(); ++y)
            for (int x = 0; x < red.width(); ++x)
                if (qAlpha(red.pixel(x, y)) == 255) {
                    sawOpaque = true;
                    // Blending may round a channel by one.
                    EXPECT_NEAR(qRed(red.pixel(x, y)), 200, 2);
                    EXPECT_NEAR(qGreen(red.pixel(x, y)), 30, 2);
                    EXPECT_NEAR(qBlue(red.pixel(x, y)), 40, 2);
                }
        EXPECT_TRUE(sawOpaque);
    }
}

TEST(SymbolIcon, ViewsExposeTheSymbolNameAsTheirAccessibleName)
{
    SymbolIconView view(SymbolIcon::named("sidebar.left"), 11, Qt::black);
    EXPECT_EQ(view.accessibleName(), QStringLiteral("sidebar.left"));
    EXPECT_EQ(view.sizeHint(), QSize(11, 11));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("sidebar.left"));
    // The interface was fetched before the change, so this shows that it follows the view's
    // current symbol.
    view.setSymbol(SymbolIcon::named("sidebar.leading"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("sidebar.leading"));
}

} // namespace
} // namespace vantile
