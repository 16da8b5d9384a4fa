#include "widgets/FigureLabel.h"

#include "widgets/FigureText.h"
#include "widgets/OpaqueBackdrop.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <array>
#include <cstddef>
#include <optional>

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
    const std::optional<FigureText::Layout> layout = FigureText::layout(font, text);
    const QSize size = layout ? FigureText::boundingSize(*layout)
                              : QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, text).size();
    recent[next] = {font, text, size};
    next = (next + 1) % recent.size();
    return size;
}

// The label's text over its backdrop, drawn as QLabel draws plain text; the
// panes' strips ask for the same one in turn.
struct Picture {
    QString text;
    QFont font;
    QColor color;
    QColor backdrop;
    QSize size;
    QRect textRect;
    int flags = 0;
    bool enabled = true;
    double devicePixelRatio = 1;
    QPixmap pixmap;

    bool sameAs(const Picture& other) const
    {
        return text == other.text && font == other.font && color == other.color && backdrop == other.backdrop
            && size == other.size && textRect == other.textRect && flags == other.flags && enabled == other.enabled
            && devicePixelRatio == other.devicePixelRatio;
    }
};

} // namespace

FigureLabel::FigureLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    m_margins = contentsMargins();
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

void FigureLabel::setBackdrop(const QColor& color)
{
    setOpaqueBackdrop(*this, m_backdrop, color);
}

void FigureLabel::paintEvent(QPaintEvent* event)
{
    if (!m_backdrop.isValid()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // As QLabel::paintEvent places a line of plain text.
    Picture wanted;
    wanted.text = text();
    wanted.font = font();
    wanted.color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole());
    wanted.backdrop = m_backdrop;
    wanted.size = size();
    wanted.textRect = rect().marginsRemoved(m_margins).adjusted(margin(), margin(), -margin(), -margin());
    wanted.flags = QStyle::visualAlignment(layoutDirection(), alignment())
        | (layoutDirection() == Qt::RightToLeft ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
    wanted.enabled = isEnabled();
    wanted.devicePixelRatio = painter.device()->devicePixelRatioF();

    static std::array<Picture, 6> recent;
    static std::size_t next = 0;
    for (const Picture& picture : recent) {
        if (!picture.pixmap.isNull() && picture.sameAs(wanted)) {
            painter.drawPixmap(0, 0, picture.pixmap);
            return;
        }
    }
    wanted.pixmap = QPixmap((QSizeF(wanted.size) * wanted.devicePixelRatio).toSize());
    wanted.pixmap.setDevicePixelRatio(wanted.devicePixelRatio);
    wanted.pixmap.fill(m_backdrop);
    {
        QPainter picture(&wanted.pixmap);
        const std::optional<FigureText::Layout> layout
            = wanted.enabled && !(wanted.flags & Qt::TextForceRightToLeft) ? FigureText::layout(wanted.font, wanted.text)
                                                                            : std::nullopt;
        if (layout) {
            // The pen drawItemText gives an enabled label's text.
            picture.setPen(QPen(palette().brush(foregroundRole()), picture.pen().widthF()));
        }
        if (!layout || !FigureText::draw(picture, wanted.textRect, wanted.flags, *layout)) {
            picture.setFont(wanted.font);
            style()->drawItemText(&picture, wanted.textRect, wanted.flags, palette(), wanted.enabled, wanted.text,
                                  foregroundRole());
        }
    }
    painter.drawPixmap(0, 0, wanted.pixmap);
    recent[next] = std::move(wanted);
    next = (next + 1) % recent.size();
}

void FigureLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::ContentsRectChange)
        m_margins = contentsMargins();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ContentsRectChange)
        fitText();
}

void FigureLabel::fitText()
{
    const int extra = 2 * margin();
    m_size = (measuredText(font(), text()) + QSize(extra, extra)).grownBy(m_margins);
    if (minimumSize() == m_size && maximumSize() == m_size)
        return;
    setFixedSize(m_size);
    if (!isVisible())
        return;
    // The label takes its new size at once, but each layout above it would
    // place its items only when its own request comes round, after the
    // picture the new text asked for: the figure would show clipped or over
    // its neighbour, then the window paints again. The layouts, from the
    // nearest up, place their items now instead (as they would have), up to
    // the first that leaves its item where it was (a strip keeps its width
    // in its pane): what lies above changes nothing the picture shows.
    QWidget* item = this;
    for (QWidget* widget = parentWidget(); widget; item = widget, widget = widget->parentWidget()) {
        const QRect placed = item->geometry();
        if (QLayout* layout = widget->layout())
            layout->activate();
        if (widget->isWindow() || (item != this && item->geometry() == placed))
            break;
    }
}

} // namespace vantile
