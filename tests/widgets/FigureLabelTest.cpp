/*
 * Checks FigureLabel against a plain QLabel and against the event traffic around it. The first
 * test compares size hints and fixed sizes. The next two put the label in shown layouts and check
 * which events a new figure causes and where the neighbouring widgets end up, while the last
 * compares grabbed pixels with and without a backdrop. Events are observed through filters
 * installed once the window is exposed, so the paints and layout passes of the first show stay out
 * of the counts. Queued events are then delivered by hand before the counts are read.
 */
#include "widgets/FigureLabel.h"

#include "platform/qt/Fonts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPalette>
#include <QVBoxLayout>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace vantile {
namespace {

// Counts the events of each type its widgets receive.
class EventCounter final : public QObject {
public:
    // An entry appears when the first event of its type arrives, so an empty map means that no
    // event came at all.
    std::map<QEvent::Type, int> counts;
    // A type that never arrived reads as 0. The lookup goes through at() because operator[] would
    // insert an entry, which would spoil a later check for an empty map.
    int count(QEvent::Type type) const { return counts.contains(type) ? counts.at(type) : 0; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false passes the event on to the widget, so counting does not change what is
        // being measured.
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
        // Both labels live through the whole list of texts, so each text replaces the one before
        // it. A size left over from "12.3 / 16 GB" would show up at "1.6 / 24 GB" or at the empty
        // text.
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
            // Minimum and maximum both equal the plain label's hint, which fixes the size: a
            // layout can neither squeeze nor stretch the figure.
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
    // The stretch takes the spare width, so the three labels keep their own widths and a wider
    // figure pushes the last one to the right.
    layout->addStretch(1);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    QCoreApplication::processEvents();

    EventCounter events;
    // The row is watched as well as its labels because a layout request goes to the widget that
    // owns the layout, not to the label whose size changed.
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
    // The follower moves by exactly the growth of the figure: if the figure goes from 24 to 31
    // pixels, a label at x 80 must now be at 87.
    EXPECT_EQ(after->x(), afterAt.x() + figure->width() - narrow);
    // QRect::right() is left plus width minus one, hence the + 1. A figure at x 40 that is 30 wide
    // has right() 69, so with a spacing of 6 the next label starts at 76.
    EXPECT_EQ(figure->geometry().right() + 1 + layout->spacing(), after->x()) << "the label lies where its layout put it";

    // The same text again changes nothing at all.
    events.counts.clear();
    figure->setFigure(QStringLiteral("100%"));
    QCoreApplication::processEvents();
    // This is stricter than counting paints: not even an update request may reach the row or its
    // labels.
    EXPECT_TRUE(events.counts.empty());
}

TEST(FigureLabelTest, AFigureOfAnotherSizeInANestedLayoutIsPaintedOnceWhereItsLayoutsPutIt)
{
    // A pane's strip: the figure beside its symbol in a group, the group
    // between other items of the strip, the strip under the pane's content.
    QWidget pane;
    auto* column = new QVBoxLayout(&pane);
    column->addWidget(new QLabel(QStringLiteral("output"), &pane), 1);
    auto* strip = new QWidget(&pane);
    auto* row = new QHBoxLayout(strip);
    auto* group = new QWidget(strip);
    auto* groupRow = new QHBoxLayout(group);
    // Without margins the figure's right edge is also the group's right edge, which the width
    // check in the loop relies on.
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->addWidget(new QLabel(QStringLiteral("cpu"), group));
    auto* figure = new FigureLabel(group);
    figure->setFont(Fonts::system(9, FontWeight::Medium));
    figure->setFigure(QStringLiteral("9%"));
    groupRow->addWidget(figure);
    auto* after = new QLabel(QStringLiteral("RAM"), strip);
    row->addWidget(new QLabel(QStringLiteral("zsh"), strip));
    row->addWidget(group);
    row->addWidget(after);
    row->addStretch(1);
    column->addWidget(strip);
    pane.resize(400, 200);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QCoreApplication::processEvents();

    // Where the item after the figure lies at each paint of the figure.
    struct Painted : QObject {
        QLabel* after = nullptr;
        std::vector<int> afterAt;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The position is read while the paint event is being delivered, before the figure
            // handles it, so it records the layout as it stood for that picture and not after
            // later corrections.
            if (event->type() == QEvent::Paint)
                afterAt.push_back(after->x());
            return false;
        }
    } painted;
    painted.after = after;
    figure->installEventFilter(&painted);
    for (const char* text : {"100%", "7%", "12%"}) {
        SCOPED_TRACE(text);
        painted.afterAt.clear();
        figure->setFigure(QString::fromUtf8(text));
        // Each layout's request is posted while its child's is handled.
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        // The inner layout has settled when the group is exactly as wide as its content. The next
        // line checks the outer layout in the same way.
        EXPECT_EQ(figure->geometry().right() + 1, group->width());
        EXPECT_EQ(group->geometry().right() + 1 + row->spacing(), after->x());
        // One picture, with everything in place: a layout that caught up
        // after it would cost a second one (the frame pacer's, a wake-up
        // later) and show the figure clipped or overlapping meanwhile.
        EXPECT_EQ(painted.afterAt, std::vector<int>{after->x()});
    }
}

TEST(FigureLabelTest, OnABackdropItShowsThePixelsOfASeeThroughLabelAndRepaintsItselfAlone)
{
    // Two strips of one colour, each with its figure (the panes' strips show
    // the same one), over a window of another colour.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // A child widget does not fill itself with its palette's window colour unless
    // autoFillBackground is set, so both are needed for a strip to cover the window's red.
    const auto filled = [](QWidget* widget, const QColor& color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, color);
        widget->setPalette(palette);
        widget->setAutoFillBackground(true);
    };
    filled(&window, QColor(200, 30, 30));
    std::vector<FigureLabel*> figures;
    std::vector<QWidget*> strips;
    for (int i = 0; i < 2; ++i) {
        auto* strip = new QWidget(&window);
        auto* row = new QHBoxLayout(strip);
        figures.push_back(new FigureLabel(strip));
        row->addWidget(figures.back());
        row->addStretch(1);
        column->addWidget(strip);
        strips.push_back(strip);
    }
    window.resize(240, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case {
        const char* text;
        QFont font;
        QColor strip;
        QColor ink;
    };
    const Case cases[] = {
        {"42%", Fonts::system(9, FontWeight::Medium), QColor(30, 31, 36), QColor(150, 150, 160)},
        {"12.3 / 16 GB", Fonts::system(9, FontWeight::Medium), QColor(30, 31, 36), QColor(150, 150, 160)},
        {"8.0 / 16 GB", Fonts::system(8), QColor(246, 246, 248), QColor(90, 90, 100, 200)},
        {"100%", Fonts::system(12, FontWeight::Bold), QColor(246, 246, 248), QColor(220, 60, 60)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (std::size_t i = 0; i < figures.size(); ++i) {
            filled(strips[i], c.strip);
            figures[i]->setFont(c.font);
            QPalette palette = figures[i]->palette();
            palette.setColor(QPalette::WindowText, c.ink);
            figures[i]->setPalette(palette);
            figures[i]->setFigure(QString::fromUtf8(c.text));
        }
        QCoreApplication::processEvents();
        const auto shown = [&](FigureLabel* figure) {
            // The window is grabbed and cropped to the label, because a grab of the label alone
            // would leave out the strip that shows through it.
            return window.grab().toImage().copy(QRect(figure->mapTo(&window, QPoint()), figure->size()));
        };
        // The reference is taken before a backdrop is set. One picture serves both labels, as
        // their strips, fonts, inks and texts are the same.
        const QImage seeThrough = shown(figures[0]);
        for (FigureLabel* figure : figures)
            figure->setBackdrop(c.strip);
        for (FigureLabel* figure : figures) {
            // The attribute tells Qt that the label paints all its own pixels, so Qt need not
            // paint the widgets beneath it first. The pixel comparison that follows shows that the
            // label keeps this promise.
            EXPECT_TRUE(figure->testAttribute(Qt::WA_OpaquePaintEvent));
            EXPECT_EQ(shown(figure), seeThrough);
        }

        // A new figure repaints the labels and nothing beneath them.
        EventCounter beneath;
        EventCounter labels;
        for (QWidget* widget : std::initializer_list<QWidget*>{&window, strips[0], strips[1]})
            widget->installEventFilter(&beneath);
        for (FigureLabel* figure : figures)
            figure->installEventFilter(&labels);
        // Setting the same text again would change nothing, so a space is added: the text is new
        // but has no more ink.
        for (FigureLabel* figure : figures)
            figure->setFigure(figure->text() + QStringLiteral(" "));
        QCoreApplication::processEvents();
        // Two labels with one paint each. A repaint of a strip or of the window would show in the
        // other counter.
        EXPECT_EQ(labels.count(QEvent::Paint), 2);
        EXPECT_EQ(beneath.count(QEvent::Paint), 0);
        for (QWidget* widget : std::initializer_list<QWidget*>{&window, strips[0], strips[1]})
            widget->removeEventFilter(&beneath);

        // A translucent backdrop leaves the label see-through.
        for (FigureLabel* figure : figures) {
            figure->removeEventFilter(&labels);
            // This also resets the labels for the next case, whose reference picture must be taken
            // without a backdrop.
            figure->setBackdrop(QColor(0, 0, 0, 128));
            EXPECT_FALSE(figure->testAttribute(Qt::WA_OpaquePaintEvent));
            EXPECT_FALSE(figure->backdrop().isValid());
        }
    }
}

} // namespace
} // namespace vantile
