#include "widgets/FigureLabel.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>

#include <array>
#include <cstddef>

namespace vantile {

namespace {

QSize measuredText(const QFont& font, const QString& text)
{
    // A few recent figures: the panes' strips ask for the same one in turn.
    struct Entry {
        QFont font;
        QString text;
        QSize size;
    };
    static std::array<Entry, 8> recent;
    static std::size_t next = 0;
    for (const Entry& entry : recent)
        if (entry.size.isValid() && entry.text == text && entry.font == font)
            return entry.size;
    // As QLabel measures a line of plain text: its bounds, left aligned.
    const QSize size = QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
    recent[next] = {font, text, size};
    next = (next + 1) % recent.size();
    return size;
}

} // namespace

FigureLabel::FigureLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    fitText();
}

void FigureLabel::setFigure(const QString& text)
{
    if (text == this->text())
        return;
    // Held at the old size, the new text asks the layouts for nothing;
    // fitText asks them only when the size changes.
    setText(text);
    fitText();
}

void FigureLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ContentsRectChange)
        fitText();
}

void FigureLabel::fitText()
{
    const int extra = 2 * margin();
    m_size = (measuredText(font(), text()) + QSize(extra, extra)).grownBy(contentsMargins());
    if (minimumSize() != m_size || maximumSize() != m_size)
        setFixedSize(m_size);
}

} // namespace vantile
