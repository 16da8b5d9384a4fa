#include "platform/qt/PlainText.h"

#include <QFontMetricsF>
#include <QLabel>

namespace vantile {

void setPlainLabelText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

QString plainToHtml(const QString& text)
{
    // Wrapped in a paragraph so it is always taken as markup (escaped text that
    // Qt then guessed to be plain would show its entities); pre-wrap keeps runs
    // of spaces and line breaks as typed.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString plainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : plainToHtml(text);
}

QString plainActionText(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('&'), QLatin1String("&&"));
    return doubled;
}

namespace {
QString elide(const QString& text, const QFont& font, qreal widthPt, Qt::TextElideMode mode)
{
    if (widthPt <= 0)
        return QString();
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= widthPt)
        return text;
    return metrics.elidedText(text, mode, widthPt);
}
} // namespace

QString elideMiddle(const QString& text, const QFont& font, qreal widthPt)
{
    return elide(text, font, widthPt, Qt::ElideMiddle);
}

QString elideTail(const QString& text, const QFont& font, qreal widthPt)
{
    return elide(text, font, widthPt, Qt::ElideRight);
}

} // namespace vantile
