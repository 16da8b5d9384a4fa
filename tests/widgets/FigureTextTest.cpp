#include "widgets/FigureText.h"

#include "platform/qt/Fonts.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace vantile {
namespace {

// The fonts the figures are shown in (strips, the card's sizes, a ring's
// value and label) and the figures they show.
std::vector<QFont> figureFonts()
{
    return {Fonts::system(9, FontWeight::Medium), Fonts::system(8), Fonts::system(10, FontWeight::Semibold),
            Fonts::system(9, FontWeight::Bold), Fonts::system(12, FontWeight::Bold, FontDesign::Monospaced)};
}

std::vector<QString> figures()
{
    std::vector<QString> texts;
    for (int percent = 0; percent <= 100; ++percent)
        texts.push_back(QString::number(percent) + QLatin1Char('%'));
    for (const char* text : {"12.3 / 16 GB", "1.6 / 24 GB", "0.0 / 8 GB", "412 / 931 GB", "\u2014 / \u2014 GB", "CPU",
                             "RAM", "DISK", "\u00B7", "Wy.,AV/7 T"})
        texts.push_back(QString::fromUtf8(text));
    return texts;
}

// The text as QPainter::drawText puts it in `rect`, or as FigureText does.
QImage drawn(const QFont& font, const QString& text, const QRect& rect, int flags, bool composed)
{
    QImage image(rect.size() + QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(30, 31, 36));
    QPainter painter(&image);
    painter.setPen(QColor(200, 200, 210));
    if (composed) {
        const auto layout = FigureText::layout(font, text);
        if (!layout)
            return {};
        if (FigureText::draw(painter, rect, flags, *layout))
            return image;
        // Too wide for the rect: shaped, as the views do then.
        EXPECT_GT(layout->extent, rect.width());
        composed = false;
    }
    if (!composed) {
        painter.setFont(font);
        painter.drawText(rect, flags, text);
    }
    return image;
}

TEST(FigureTextTest, AFigureIsMeasuredAndDrawnAsShapingItWouldBe)
{
    for (const QFont& font : figureFonts()) {
        SCOPED_TRACE(font.toString().toStdString());
        for (const QString& text : figures()) {
            SCOPED_TRACE(text.toStdString());
            const auto layout = FigureText::layout(font, text);
            ASSERT_TRUE(layout.has_value());
            const QSize size = QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
            EXPECT_EQ(FigureText::boundingSize(*layout), size);
            // A label's line (its own size, left aligned, centred
            // vertically) and a ring's value (centred in a square).
            const QRect labelRect(QPoint(3, 2), size);
            const QRect narrowRect(QPoint(3, 2), size - QSize(size.width() / 2, 0));
            const int flags = Qt::AlignLeft | Qt::AlignVCenter;
            EXPECT_EQ(drawn(font, text, labelRect, flags, true), drawn(font, text, labelRect, flags, false));
            EXPECT_EQ(drawn(font, text, narrowRect, flags, true), drawn(font, text, narrowRect, flags, false))
                << "cut at the rect's edge";
            const QRect ringRect(1, 1, 46, 46);
            EXPECT_EQ(drawn(font, text, ringRect, Qt::AlignCenter, true),
                      drawn(font, text, ringRect, Qt::AlignCenter, false));
        }
    }
}

TEST(FigureTextTest, TextItCannotComposeIsLeftToShaping)
{
    const QFont font = Fonts::system(9, FontWeight::Medium);
    for (const char* text : {"", "caf\u00E9", "\u65E5\u672C", "e\u0301", "tab\there", "\U0001F600"})
        EXPECT_FALSE(FigureText::layout(font, QString::fromUtf8(text)).has_value()) << text;
}

} // namespace
} // namespace vantile
