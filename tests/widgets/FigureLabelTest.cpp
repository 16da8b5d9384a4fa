#include "widgets/FigureLabel.h"

#include "platform/qt/Fonts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

namespace vantile {
namespace {

// Counts the events of each type its widgets receive.
class EventCounter final : public QObject {
public:
    std::map<QEvent::Type, int> counts;
    int count(QEvent::Type type) const { return counts.contains(type) ? counts.at(type) : 0; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        ++counts[event->type()];
        return false;
    }
};

TEST(FigureLabelTest, ItAsksForWhatAPlainLabelAsksForAndFollowsItsTextBothWays)
{
    const QFont fonts[] = {Fonts::system(9, FontWeight::Medium), Fonts::system(8),
                           Fonts::system(12, FontWeight::Bold, FontDesign::Monospaced)};
    // Longer, shorter, equal widths and back: the label shrinks as well as grows.
    const char* texts[] = {"7%", "100%", "5%", "12.3 / 16 GB", "1.6 / 24 GB", "", "\u2014 / \u2014 GB", "7%"};
    for (const QFont& font : fonts) {
        SCOPED_TRACE(font.toString().toStdString());
        FigureLabel figure;
        figure.setFont(font);
        QLabel plain;
        plain.setTextFormat(Qt::PlainText);
        plain.setFont(font);
        for (const char* text : texts) {
            SCOPED_TRACE(text);
            figure.setFigure(QString::fromUtf8(text));
            plain.setText(QString::fromUtf8(text));
            EXPECT_EQ(figure.text(), plain.text());
            EXPECT_EQ(figure.sizeHint(), plain.sizeHint());
            EXPECT_EQ(figure.minimumSize(), plain.sizeHint());
            EXPECT_EQ(figure.maximumSize(), plain.sizeHint());
        }
    }
}

TEST(FigureLabelTest, ANewFigureOfTheSameSizeRepaintsTheLabelAloneAndAnotherSizeIsPlacedAtOnce)
{
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* before = new QLabel(QStringLiteral("CPU"), &row);
    auto* figure = new FigureLabel(&row);
    auto* after = new QLabel(QStringLiteral("RAM"), &row);
    figure->setFont(Fonts::system(9, FontWeight::Medium));
    figure->setFigure(QStringLiteral("42%"));
    layout->addWidget(before);
    layout->addWidget(figure);
    layout->addWidget(after);
    layout->addStretch(1);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    QCoreApplication::processEvents();

    EventCounter events;
    for (QObject* watched : std::initializer_list<QObject*>{&row, before, figure, after})
        watched->installEventFilter(&events);
    const QPoint afterAt = after->pos();

    // Digits of one width: the label repaints, nothing is placed again.
    figure->setFigure(QStringLiteral("43%"));
    QCoreApplication::processEvents();
    EXPECT_EQ(events.count(QEvent::LayoutRequest), 0);
    EXPECT_EQ(events.count(QEvent::Move) + events.count(QEvent::Resize), 0);
    EXPECT_GE(events.count(QEvent::Paint), 1);
    EXPECT_EQ(after->pos(), afterAt);

    // A wider figure moves what follows it, before the next picture.
    events.counts.clear();
    const int narrow = figure->width();
    figure->setFigure(QStringLiteral("100%"));
    QCoreApplication::processEvents();
    EXPECT_GT(figure->width(), narrow);
    EXPECT_EQ(figure->width(), figure->sizeHint().width());
    EXPECT_EQ(after->x(), afterAt.x() + figure->width() - narrow);
    EXPECT_EQ(figure->geometry().right() + 1 + layout->spacing(), after->x()) << "the label lies where its layout put it";

    // The same text again changes nothing at all.
    events.counts.clear();
    figure->setFigure(QStringLiteral("100%"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.counts.empty());
}

} // namespace
} // namespace vantile
