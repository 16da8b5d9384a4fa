/*
 * Breaks a label's plain text into lines by hand, so that it takes no more than a set number of
 * them. One routine does the breaking for a given width; the height query counts its lines and the
 * painter draws them, so the height asked for matches what is drawn at the same width, font and
 * text. Nothing is cached: each query and each paint lays the text out again.
 */
#include "widgets/ClampedLabel.h"

#include "platform/qt/PlainText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>

namespace vantile {

ClampedLabel::ClampedLabel(int maxLines, QWidget* parent)
    : QLabel(parent)
    , m_maxLines(std::max(maxLines, 1))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ClampedLabel::shownLines(int width) const
{
    QStringList lines;
    if (width <= 0 || text().isEmpty())
        return lines;
    // A typed line break ends a line here too.
    QString flowing = text();
    // QTextLayout starts a new line at the Unicode line separator, not at '\n'. One character
    // replaces one, so the offsets used below still fit the text.
    flowing.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flowing, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With a limit of 2, one stored line makes 1 + 1 == 2: this line is the last.
        if (lines.size() + 1 == m_maxLines) {
            // The last line takes the rest of the text, cut where it runs out.
            QString rest = flowing.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines << elideTail(rest.trimmed(), font(), width);
            break;
        }
        lines << flowing.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator);
    }
    layout.endLayout();
    return lines;
}

int ClampedLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // Empty text or a width used up by the margins gives no lines; the label still keeps the
    // height of one.
    const auto count = std::max<qsizetype>(shownLines(width - margins.left() - margins.right()).size(), 1);
    return int(count) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ClampedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int oneLine = fontMetrics().horizontalAdvance(text()) + 1 + margins.left() + margins.right();
    return {oneLine, fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

QSize ClampedLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {0, fontMetrics().lineSpacing() + margins.top() + margins.bottom()};
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    const int lineHeight = fontMetrics().lineSpacing();
    int y = area.top();
    for (const QString& line : shownLines(area.width())) {
        painter.drawText(QRect(area.left(), y, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

} // namespace vantile
