/*
 * Paints the frame, header and dismiss button shared by the sidebar's cards. The constructor gives
 * the header defaults from the widget type, which a subclass then replaces through the protected
 * setters before adding its rows to the same column. An appearance change recolours the header,
 * calls the subclass's refreshColors() and repaints; the card's background and the button's
 * colours are read from the theme while painting. The button keeps its own hover state and reports
 * only the click, which the card passes to the dismiss callback.
 */
#include "widgets/SidebarWidgetCard.h"

#include "model/QtColor.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PlainText.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/SymbolIcon.h"
#include "widgets/WidgetColors.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace vantile {

namespace {

constexpr double kDismissSymbolPoints = 9;

// Mixes each channel on a straight line, alpha included: red 0.4 to 0.8 at t = 0.25 gives 0.5. `t`
// must lie in 0 to 1, so callers clamp it.
QColor blend(const QColor& from, const QColor& to, double t)
{
    const auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

} // namespace

QString widgetDisplayName(WidgetType type)
{
    switch (type) {
    case WidgetType::systemStats: return QStringLiteral("System Stats");
    case WidgetType::shortcuts: return QStringLiteral("Shortcuts");
    case WidgetType::notes: return QStringLiteral("Notes");
    case WidgetType::calendar: return QStringLiteral("Calendar");
    case WidgetType::recentCommands: return QStringLiteral("Recent Commands");
    }
    // Reached only by a value outside the enumerators. Without a default case, a compiler can warn
    // when a new type has no name here.
    return {};
}

// The dismiss button

CardDismissButton::CardDismissButton(QWidget* parent)
    : QToolButton(parent)
    , m_hover(0.0, [this](double) { update(); })
{
    setObjectName(QStringLiteral("dismissButton"));
    // Tab can reach the button, but clicking it leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(kSide, kSide);
    usePointingHandCursor(this);
}

void CardDismissButton::setLook(Look look)
{
    m_look = look;
    update();
}

QColor CardDismissButton::symbolColor() const
{
    const QColor muted = toQColor(AppTheme::textMuted());
    if (m_look == Look::Circle)
        return muted;
    // A spring may run past its target, and blending beyond 0 to 1 could give channel values
    // QColor rejects.
    return blend(muted, toQColor(AppTheme::textPrimary()), std::clamp(m_hover.value(), 0.0, 1.0));
}

QColor CardDismissButton::backgroundColor() const
{
    if (m_look == Look::Circle)
        return toQColor(AppTheme::border(), 0.3);
    // Follows the hover value: nothing at rest, alpha 0.2 halfway, 0.4 when fully hovered.
    return toQColor(AppTheme::border(), 0.4 * std::clamp(m_hover.value(), 0.0, 1.0));
}

void CardDismissButton::setHovered(bool hovered)
{
    // A repeated state must not restart the spring.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // The circle looks the same hovered or not, so its value jumps and no frames are spent on it.
    if (m_look == Look::HoverSquare)
        m_hover.animateTo(hovered ? 1.0 : 0.0, MotionCurve::spring(0.12, 0.85));
    else
        m_hover.jumpTo(hovered ? 1.0 : 0.0);
}

void CardDismissButton::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    setHovered(true);
}

void CardDismissButton::leaveEvent(QEvent* event)
{
    QToolButton::leaveEvent(event);
    setHovered(false);
}

void CardDismissButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, kSide, kSide);
    const QColor background = backgroundColor();
    // A HoverSquare at rest has zero alpha, so only the cross is drawn.
    if (background.alphaF() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        if (m_look == Look::Circle)
            painter.drawEllipse(box);
        else
            painter.drawRoundedRect(box, 4, 4);
    }
    QColor symbol = symbolColor();
    if (isDown())
        symbol.setAlphaF(symbol.alphaF() * 0.6f);
    // (18 - 9) / 2 leaves 4.5 on each side, a centred 9 by 9 box for the cross.
    const double inset = (kSide - kDismissSymbolPoints) / 2;
    SymbolIcon::named("xmark").paint(painter, box.adjusted(inset, inset, -inset, -inset), symbol, FontWeight::Medium);
}

// The card

SidebarWidgetCard::SidebarWidgetCard(WidgetType type, std::function<void()> onDismiss, QWidget* parent)
    : QFrame(parent)
    , m_type(type)
    , m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("SidebarWidgetCard"));
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_rows->setSpacing(8);
    m_rows->setAlignment(Qt::AlignTop);

    // Created without a parent; addLayout() below hands it to the card's column, which then owns
    // it.
    m_header = new QHBoxLayout;
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setSpacing(8);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    m_title->setFont(Fonts::system(10, FontWeight::Bold));
    m_dismiss = new CardDismissButton(this);
    connect(m_dismiss, &QToolButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    // The title takes the free width itself: a spacer beside it would cost
    // one more gap, and a long title such as "Recent Commands" would be cut.
    m_header->addWidget(m_title, 1);
    m_header->addWidget(m_dismiss);
    m_rows->addLayout(m_header);

    // Until a widget names its own, the header is its name.
    setHeader(nullptr, widgetDisplayName(type).toUpper());
    setDismissLook(CardDismissButton::Look::HoverSquare, QStringLiteral("Hide"),
                   QStringLiteral("Dismiss ") + widgetDisplayName(type));

    // With the card as context object, Qt drops the connection when the card is destroyed.
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] {
        refreshHeaderColors();
        refreshColors();
        update();
    });
    // Only the header is coloured here: refreshColors() called from this constructor would run the
    // base's empty version, so a subclass colours its own rows as it builds them.
    refreshHeaderColors();
}

void SidebarWidgetCard::setHeader(const char* symbol, const QString& title)
{
    setPlainLabelText(m_title, title);
    // Deleting the view also takes it out of the header layout. The pointer is cleared at once
    // because refreshHeaderColors() tests it, and a null `symbol` leaves it that way.
    delete m_symbol;
    m_symbol = nullptr;
    if (symbol) {
        m_symbol = new SymbolIconView(SymbolIcon::named(symbol), 10, toQColor(AppTheme::textSecondary()),
                                      FontWeight::Regular, this);
        m_header->insertWidget(0, m_symbol);
    }
}

void SidebarWidgetCard::setHeaderSpacing(int spacing)
{
    m_header->setSpacing(spacing);
}

void SidebarWidgetCard::addHeaderItem(QWidget* item)
{
    // Looked up on each call, since a symbol or earlier items shift the button's index. Items
    // added as A, then B, stand in that order before the cross.
    m_header->insertWidget(m_header->indexOf(m_dismiss), item);
}

void SidebarWidgetCard::setDismissLook(CardDismissButton::Look look, const QString& toolTip,
                                       const QString& accessibleName)
{
    m_dismiss->setLook(look);
    m_dismiss->setToolTip(plainToolTip(toolTip));
    m_dismiss->setAccessibleName(accessibleName);
}

void SidebarWidgetCard::setRowSpacing(int spacing)
{
    // The header is the column's first item, so this also sets the gap between it and the first
    // row.
    m_rows->setSpacing(spacing);
}

void SidebarWidgetCard::refreshHeaderColors()
{
    const QColor secondary = toQColor(AppTheme::textSecondary());
    setTextColor(m_title, secondary);
    if (m_symbol)
        m_symbol->setColor(secondary);
}

QColor SidebarWidgetCard::backgroundColor()
{
    return toQColor(AppTheme::cardBackground());
}

void SidebarWidgetCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

void SidebarWidgetCard::resetState()
{
    // A menu or dialog runs its own event loop: close it and let it return
    // before anything of the card changes underneath it.
    for (auto* menu : findChildren<QMenu*>())
        if (menu->isVisible())
            menu->close();
    // Rejecting ends a dialog as a cancel, so code waiting on its result does not take it for
    // accepted. The search covers all descendants, so dialogs opened by a row's child widgets are
    // found too.
    for (auto* dialog : findChildren<QDialog*>())
        if (dialog->isVisible())
            dialog->reject();
    // Counted after the clearing, so a higher count means the view state has already been dropped.
    clearViewState();
    ++m_resetCount;
}

} // namespace vantile
