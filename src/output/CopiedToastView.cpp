/*
 * Draws a small confirmation capsule near the bottom of a larger view. ToastCapsule measures and
 * paints itself, while CopiedToastView positions it and masks the rest of its own area away. Both
 * steps happen in place(), which runs at construction and again on each resize, so the mask
 * follows the capsule.
 */
#include "output/CopiedToastView.h"

#include "output/ViewColors.h"
#include "platform/qt/Fonts.h"
#include "widgets/SymbolIcon.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vantile {

namespace {

constexpr double kSymbolPoints = 11;
constexpr double kTextPoints = 11;
constexpr double kSpacing = 6;
constexpr double kPaddingX = 14;
constexpr double kPaddingY = 7;
// Room the shadow (radius 6, 3 down) needs around the capsule.
constexpr int kShadowMargin = 10;

// The capsule with its symbol and label. Its size depends only on the font and the constants
// above, so the parent can ask for sizeHint() at any time.
class ToastCapsule final : public QWidget {
public:
    explicit ToastCapsule(QWidget* parent)
        : QWidget(parent)
        , m_symbol(SymbolIcon::named("checkmark.circle.fill"))
        , m_font(Fonts::system(kTextPoints, FontWeight::Semibold))
    {
        setAccessibleName(text());
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 64));
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 3);
        setGraphicsEffect(shadow);
        resize(sizeHint());
    }

    static QString text() { return QStringLiteral("Copied"); }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_font);
        // The taller of symbol and text sets the height. Across, a label 40 wide gives 28 + 11 + 6
        // + 40 = 85.
        const double content = std::max(kSymbolPoints, metrics.height());
        const double width = kPaddingX * 2 + kSymbolPoints + kSpacing + metrics.horizontalAdvance(text());
        return {int(std::ceil(width)), int(std::ceil(content + kPaddingY * 2))};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height as radius makes both ends full semicircles.
        const double radius = capsule.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewColors::cardBackground());
        painter.drawRoundedRect(capsule, radius, radius);
        QColor stroke = ViewColors::accent();
        stroke.setAlphaF(0.35f);
        painter.setPen(QPen(stroke, 1));
        // Without this the second pass would fill the capsule again instead of only outlining it.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(capsule, radius, radius);

        const double middle = height() / 2.0;
        m_symbol.paint(painter, QRectF(kPaddingX, middle - kSymbolPoints / 2, kSymbolPoints, kSymbolPoints),
                       ViewColors::accent());
        painter.setFont(m_font);
        painter.setPen(ViewColors::textPrimary());
        // The text starts past the padding, symbol and gap: 14 + 11 + 6 = 31, matching the sum in
        // sizeHint().
        const double left = kPaddingX + kSymbolPoints + kSpacing;
        painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    SymbolIcon m_symbol;
    QFont m_font;
};

} // namespace

CopiedToastView::CopiedToastView(QWidget* parent)
    : QWidget(parent)
    , m_toast(new ToastCapsule(this))
{
    setAccessibleName(ToastCapsule::text());
    place();
}

QRect CopiedToastView::toastGeometry() const
{
    const QSize size = m_toast->sizeHint();
    // In a 400 by 300 view, an 85 by 28 toast sits at x = 315 / 2 = 157 (whole pixels) and y = 300
    // - 12 - 28 = 260.
    return {(width() - size.width()) / 2, height() - kBottomPadding - size.height(), size.width(), size.height()};
}

void CopiedToastView::refreshColors()
{
    // The colours are read from ViewColors on each paint, so a repaint is enough.
    m_toast->update();
}

void CopiedToastView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void CopiedToastView::place()
{
    // The geometry must be set first, since the mask is built from it. The 10-pixel shadow margin
    // fits within the 12 pixels left under the toast.
    m_toast->setGeometry(toastGeometry());
    // The view is as large as the output area; its mask keeps only the toast
    // and its shadow, so clicks elsewhere fall through to the output below.
    setMask(QRegion(m_toast->geometry().adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin)));
}

} // namespace vantile
