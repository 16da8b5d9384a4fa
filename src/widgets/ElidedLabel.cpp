/*
 * Keeps the full text apart from the cut text that the QLabel holds, and cuts it anew at
 * construction and on each resize. The size hint measures the full text: measured on the cut one,
 * a narrowed label would ask for no more than its cut width.
 */
#include "widgets/ElidedLabel.h"

#include "platform/qt/PlainText.h"

#include <QFontMetrics>

namespace vantile {

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent)
    , m_fullText(text)
    , m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setAccessibleName(text);
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QFontMetrics(font()).height()};
}

QSize ElidedLabel::sizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(m_fullText) + 1, QFontMetrics(font()).height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // Modes other than ElideMiddle cut the end.
    const QString shown = m_mode == Qt::ElideMiddle ? elideMiddle(m_fullText, font(), width())
                                                    : elideTail(m_fullText, font(), width());
    setPlainLabelText(this, shown);
}

} // namespace vantile
