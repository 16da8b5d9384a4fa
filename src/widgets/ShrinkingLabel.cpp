/*
 * Fits one line of text into a width by trying the full font, then a smaller one, then a shortened
 * text at the smallest size. ShrinkingLabel keeps nothing of the result: it fits again at each
 * paint from its current text, font and width, so there is no cached state to refresh.
 */
#include "widgets/ShrinkingLabel.h"

#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace vantile {

namespace {

bool fits(const QString& text, const QFont& font, qreal width)
{
    return QFontMetricsF(font).horizontalAdvance(text) <= width;
}

} // namespace

FittedText fitText(const QString& text, const QFont& font, qreal width, qreal minimumScale, const QString& separator)
{
    if (fits(text, font, width))
        return {text, font};
    const double full = Fonts::points(font);
    QFont smallest = font;
    smallest.setPointSizeF(Fonts::qtPointSize(full * minimumScale));
    if (!fits(text, smallest, width))
        return {[&] {
                    // Whole items first, the tail only when none fits.
                    const QString ellipsis = QStringLiteral("…");
                    // Walks back over the separators: "a · b · c" with " · " tries "a · b…", then
                    // "a…". Stopping at 0 avoids a bare ellipsis and keeps `end - 1` from going
                    // negative, which lastIndexOf would count from the end of the text.
                    for (qsizetype end = text.lastIndexOf(separator); end > 0;
                         end = text.lastIndexOf(separator, end - 1)) {
                        const QString cut = text.left(end) + ellipsis;
                        if (fits(cut, smallest, width))
                            return cut;
                    }
                    return elideTail(text, smallest, width);
                }(),
                smallest};
    // The largest size, in tenths of a point, that fits.
    double low = full * minimumScale, high = full;
    // `low` is a size that fits and `high` one that doesn't, and each halving keeps it so. From 5
    // to 10 points, six rounds bring the gap down to about 0.08.
    while (high - low > 0.1) {
        const double middle = (low + high) / 2;
        QFont trial = font;
        trial.setPointSizeF(Fonts::qtPointSize(middle));
        (fits(text, trial, width) ? low : high) = middle;
    }
    QFont shrunk = font;
    // Rounded down, since rounding up could pass the size that was found to fit: 8.27 becomes 8.2.
    shrunk.setPointSizeF(Fonts::qtPointSize(std::floor(low * 10) / 10));
    return {text, shrunk};
}

ShrinkingLabel::ShrinkingLabel(qreal minimumScale, QString separator, QWidget* parent)
    : QLabel(parent)
    , m_minimumScale(minimumScale)
    , m_separator(std::move(separator))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored lets a layout make the label narrower than its size hint, which is what brings the
    // shrinking into play.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

FittedText ShrinkingLabel::shown() const
{
    return fitText(text(), font(), contentsRect().width(), m_minimumScale, m_separator);
}

QSize ShrinkingLabel::minimumSizeHint() const
{
    // The height is that of the unshrunk font, so a row keeps its height while the text shrinks.
    return {0, QFontMetrics(font()).height()};
}

QSize ShrinkingLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up with a pixel to spare, so a label given its hint shows the text at full size: an
    // advance of 40.2 asks for 42.
    return {int(std::ceil(metrics.horizontalAdvance(text()))) + 1, int(std::ceil(metrics.height()))};
}

void ShrinkingLabel::paintEvent(QPaintEvent*)
{
    const FittedText fitted = shown();
    QPainter painter(this);
    painter.setFont(fitted.font);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, fitted.text);
}

} // namespace vantile
