/*
 * Paints a one-line title in the longest of several forms that fits the label's width. The label's
 * own text is the first form, which drives the size hint and the tooltip, while painting goes
 * through shownText(). That choice depends on the width, so the tooltip is worked out again on
 * each resize.
 */
#include "widgets/MonthTitleLabel.h"

#include "platform/qt/PlainText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantile {

namespace {

// Room for antialiasing at either end of the text.
constexpr int kSlack = 1;

int textWidth(const QFont& font, const QString& text)
{
    // Rounds up before adding the slack: an advance of 60.2 counts as 62.
    return int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + kSlack;
}

} // namespace

MonthTitleLabel::MonthTitleLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignCenter);
    // It takes what is left beside the buttons and gives way first.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void MonthTitleLabel::setTitles(const QStringList& forms)
{
    setPlainLabelText(this, forms.value(0));
    m_forms = forms;
    updateGeometry();
    refreshToolTip();
    update();
}

QString MonthTitleLabel::shownText() const
{
    for (const QString& form : m_forms)
        if (textWidth(font(), form) <= width())
            return form;
    // With no forms, value(-1) gives an empty string where an index would fail.
    return elideTail(m_forms.value(m_forms.size() - 1), font(), width() - kSlack);
}

QSize MonthTitleLabel::sizeHint() const
{
    // Measures the full title, so showing a shorter form does not shrink the width asked for.
    return {textWidth(font(), text()), QFontMetrics(font()).height()};
}

QSize MonthTitleLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).height()};
}

void MonthTitleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, shownText());
}

void MonthTitleLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refreshToolTip();
}

void MonthTitleLabel::refreshToolTip()
{
    setToolTip(shownText() == text() ? QString() : plainToolTip(text()));
}

} // namespace vantile
