/*
 * Shows a short message on a card that springs in and fades out, both driven by one animated
 * presence value from 0 to 1. present() and dismiss() set the target and the m_presented flag;
 * each step of the animation comes back through presenceChanged(), which repaints or finally hides
 * the widget. The flag also tells paintEvent() which of the two scales to use.
 */
#include "settings/SettingsToast.h"

#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include <cmath>

namespace vantile {

namespace {

constexpr double kSymbolPoints = 11;
constexpr double kTextPoints = 10;
constexpr double kSpacing = 8;
constexpr double kPaddingX = 12;
constexpr double kPaddingY = 8;
constexpr double kRadius = 8;

QFont messageFont()
{
    return Fonts::system(kTextPoints, FontWeight::Medium);
}

} // namespace

SettingsToast::SettingsToast(QWidget* parent)
    : QWidget(parent)
    , m_symbol(SymbolIcon::named("checkmark.circle.fill"))
    , m_presence(0.0, [this](double value) { presenceChanged(value); })
{
    setObjectName(QStringLiteral("settingsToast"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Black at 25 %, 6 pt of blur, 3 pt down; it fades with what is drawn.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 64));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    setGraphicsEffect(shadow);
    hide();
}

QSize SettingsToast::sizeHint() const
{
    // Adds the shadow margin around the card on all sides, which paintEvent() takes off again. For
    // a message 100.2 wide: 24 + 11 + 8 + 100.2 + 20 = 163.2, hence 164.
    const QFontMetricsF metrics(messageFont());
    const double width = kPaddingX * 2 + kSymbolPoints + kSpacing + metrics.horizontalAdvance(m_message);
    const double height = kPaddingY * 2 + std::max(kSymbolPoints, metrics.height());
    return {int(std::ceil(width + 2 * kShadowMargin)), int(std::ceil(height + 2 * kShadowMargin))};
}

void SettingsToast::present(const QString& message)
{
    // The text has to be in place before resize(), because sizeHint() measures it. The flag must
    // be up before the animation starts, or a first step at 0 would hide the toast.
    m_message = message;
    setAccessibleName(message);
    m_presented = true;
    resize(sizeHint());
    show();
    raise();
    update();
    // The settings window's animations ignore reduce motion.
    m_presence.animateTo(1.0, MotionCurve::spring(0.3, 0.7), Motion::ReduceMotion::Ignore);
}

void SettingsToast::dismiss()
{
    // A second call during the fade returns here and does not start the animation anew.
    if (!m_presented)
        return;
    m_presented = false;
    m_presence.animateTo(0.0, MotionCurve::easeOut(0.3), Motion::ReduceMotion::Ignore);
}

void SettingsToast::presenceChanged(double value)
{
    // Presence 0 alone is not enough to hide: a toast on its way in starts there too.
    if (!m_presented && value <= 0.0) {
        hide();
        return;
    }
    update();
}

void SettingsToast::paintEvent(QPaintEvent*)
{
    const double presence = std::clamp(m_presence.value(), 0.0, 1.0);
    if (presence <= 0.0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(presence);
    // The spring may overshoot: the scale follows it, the opacity does not.
    const double scale = m_presented ? 0.85 + 0.15 * m_presence.value() : 0.9 + 0.1 * presence;
    // Moves the middle of the card's top edge to the origin, scales and moves back, so that point
    // stays put while the card grows downward and sideways. Coming in, presence 0 gives 0.85 and
    // an overshoot to 1.1 gives 1.015; leaving, the scale runs from 1 to 0.9.
    painter.translate(width() / 2.0, kShadowMargin);
    painter.scale(scale, scale);
    painter.translate(-width() / 2.0, -kShadowMargin);

    const QRectF card = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    const bool light = AppTheme::isLightMode();
    painter.setPen(Qt::NoPen);
    painter.setBrush(toQColor(light ? AppTheme::lightCardBackground : AppTheme::darkCardBackground));
    painter.drawRoundedRect(card, kRadius, kRadius);
    painter.setPen(QPen(toQColor(AppTheme::border()), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a unit inward keeps the whole 1-unit outline on the filled card.
    painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);

    const double middle = card.center().y();
    const double left = card.left() + kPaddingX;
    m_symbol.paint(painter, QRectF(left, middle - kSymbolPoints / 2, kSymbolPoints, kSymbolPoints),
                   toQColor(accent(AppTheme::currentPreset())));
    painter.setFont(messageFont());
    painter.setPen(toQColor(AppTheme::textPrimary()));
    const double textLeft = left + kSymbolPoints + kSpacing;
    // The box runs to the card's edge, past the right padding, so rounding in the measured width
    // does not clip the last letter.
    painter.drawText(QRectF(textLeft, card.top(), card.right() - textLeft, card.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_message);
}

} // namespace vantile
