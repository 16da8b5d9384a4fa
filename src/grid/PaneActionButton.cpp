/*
 * Draws a symbol as a clickable button and runs a stored callback on click. The setters keep the
 * strings and schedule a repaint or refresh the tooltip, while the enter and leave handlers flip a
 * hover flag. Painting reads the symbol name, the flag and the theme colours afresh each time.
 */
#include "grid/PaneActionButton.h"

#include "theme/AppTheme.h"
#include "output/ViewColors.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "widgets/SymbolIcon.h"

#include <QEnterEvent>
#include <QPainter>

namespace vantile {

PaneActionButton::PaneActionButton(const QString& systemName, std::function<void()> action, const QString& help,
                                   QWidget* parent)
    : QAbstractButton(parent)
    , m_action(std::move(action))
{
    setFocusPolicy(Qt::NoFocus);
    setSystemName(systemName);
    setHelp(help);
    usePointingHandCursor(this);
    // The lambda reads the member at click time, so an action set later takes effect without
    // reconnecting; an empty one makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void PaneActionButton::setSystemName(const QString& systemName)
{
    m_systemName = systemName;
    setAccessibleName(systemName);
    update();
}

void PaneActionButton::setHelp(const QString& help)
{
    m_help = help;
    setToolTip(plainToolTip(help));
}

QSize PaneActionButton::sizeHint() const
{
    // Room for the enlarged symbol, so hovering never moves the row.
    const int side = int(std::ceil(kSymbolPoints * kHoverScale)) + 4;
    // 10 points times 1.15 is 11.5, rounded up to 12, plus 4 gives a 16 by 16 button.
    return {side, side};
}

void PaneActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = kSymbolPoints * (m_isHovered ? kHoverScale : 1.0);
    // Centred on the widget, so the symbol grows evenly on hover: in a 16 wide button its left
    // edge moves from 3 to 2.25.
    const QRectF box(QPointF(width() / 2.0 - side / 2, height() / 2.0 - side / 2), QSizeF(side, side));
    const QColor color = m_isHovered ? ViewColors::textPrimary() : toQColor(AppTheme::textSecondary());
    SymbolIcon::named(m_systemName).paint(painter, box, color);
}

void PaneActionButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_isHovered = true;
    update();
}

void PaneActionButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_isHovered = false;
    update();
}

} // namespace vantile
