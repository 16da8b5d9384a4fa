/*
 * Builds a row of symbol buttons that pass markdown insertions to a single callback. The toolbar
 * changes no text itself: a click calls the action with the wrapper, prefix and placeholder fixed
 * when that button was built. The buttons refuse keyboard focus, so the selection the action works
 * on is still there after the click. Enter and leave events keep a hover flag, and each change
 * asks for a repaint that reads it.
 */
#include "widgets/FormatToolbar.h"

#include "model/QtColor.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"

#include <QHBoxLayout>
#include <QPainter>

namespace vantile {

FormatButton::FormatButton(const SymbolIcon& icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setToolTip(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::NoFocus); // the editor keeps focus and selection
    // sizeHint() is virtual, but the class is final, so this call from the constructor already
    // gives 22 × 20.
    setFixedSize(sizeHint());
    usePointingHandCursor(this);
}

void FormatButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FormatButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FormatButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(toQColor(AppTheme::border(), 0.4));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    const QColor color = toQColor(m_hovered ? AppTheme::textPrimary() : AppTheme::textSecondary());
    // Centres the 10 × 10 symbol: in a 22 × 20 button the box starts at x 6, y 5.
    const QRectF box((width() - 10) / 2.0, (height() - 10) / 2.0, 10, 10);
    m_icon.paint(painter, box, color, FontWeight::Semibold);
}

FormatToolbar::FormatToolbar(Action action, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("formatToolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(2);
    const auto add = [&](const SymbolIcon& icon, const QString& label, const QString& wrapper, const QString& prefix,
                         const QString& placeholder) {
        auto* button = new FormatButton(icon, label, this);
        // The click handler outlives the constructor, so it copies the action and the strings.
        // `add` itself may hold references because it runs only in here.
        connect(button, &QAbstractButton::clicked, this,
                [action, wrapper, prefix, placeholder] { action(wrapper, prefix, placeholder); });
        row->addWidget(button);
    };
    const auto separator = [&] {
        auto* line = new QFrame(this);
        line->setFixedSize(1, 12);
        // A frame without a shape draws nothing, so the visible line is this background, filled
        // with the Window colour set below.
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, toQColor(AppTheme::border()));
        line->setPalette(palette);
        row->addWidget(line);
    };
    add(SymbolIcon::named("bold"), QStringLiteral("Bold"), QStringLiteral("**"), {}, QStringLiteral("bold text"));
    add(SymbolIcon::named("italic"), QStringLiteral("Italic"), QStringLiteral("*"), {}, QStringLiteral("italic text"));
    add(SymbolIcon::named("chevron.left.forwardslash.chevron.right"), QStringLiteral("Code"), QStringLiteral("`"), {},
        QStringLiteral("code"));
    separator();
    add(SymbolIcon::named("number"), QStringLiteral("Heading 1"), {}, QStringLiteral("# "), QStringLiteral("Heading"));
    add(SymbolIcon::named("textformat.size"), QStringLiteral("Heading 2"), {}, QStringLiteral("## "),
        QStringLiteral("Heading"));
    add(SymbolIcon::named("textformat.size.smaller"), QStringLiteral("Heading 3"), {}, QStringLiteral("### "),
        QStringLiteral("Heading"));
    separator();
    add(SymbolIcon::named("list.bullet"), QStringLiteral("Bullet List"), {}, QStringLiteral("- "),
        QStringLiteral("list item"));
    // The stretch takes the spare width, which keeps the buttons packed together at the start of
    // the row.
    row->addStretch(1);
}

FormatButton* FormatToolbar::button(const QString& label) const
{
    for (auto* b : findChildren<FormatButton*>())
        if (b->toolTip() == label)
            return b;
    return nullptr;
}

void FormatToolbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(toQColor(AppTheme::border()), 1));
    painter.setBrush(toQColor(AppTheme::cardBackground(), 0.5));
    // A 1-pixel pen straddles its path, so the half-pixel inset keeps the whole stroke inside: at
    // width 100 the path runs from 0.5 to 99.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace vantile
