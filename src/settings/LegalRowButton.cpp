/*
 * Lays out and paints a fixed-height row by hand on QAbstractButton, with no child widgets. The
 * constructor sets the text and font that sizeHint measures and paintEvent draws, and both use the
 * same spacing constants, so a change to the layout has to be made in both. Pressing, clicking and
 * focus come from the base class; painting only reads that state.
 */
#include "settings/LegalRowButton.h"

#include "model/QtColor.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/PointingHandCursor.h"
#include "theme/AppTheme.h"
#include "widgets/KeyboardFocusRing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace vantile {

namespace {

constexpr double kSymbolPoints = 11;
constexpr double kSymbolFrame = 16;
constexpr double kSpacing = 10;
constexpr double kChevronPoints = 8;
constexpr int kHeight = 22;

} // namespace

LegalRowButton::LegalRowButton(const char* symbolName, const QString& title, std::function<QColor()> rowColor,
                               QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(SymbolIcon::named(symbolName))
    , m_rowColor(std::move(rowColor))
{
    setText(title);
    setAccessibleName(title);
    setFont(Fonts::system(11));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    usePointingHandCursor(this);
    useKeyboardFocusRing(this);
}

QSize LegalRowButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The fixed parts add up to 16 + 2 * 10 + 8 = 44, the same 44 that paintEvent takes off the
    // width for the title, so the title fits uncut at the hinted width.
    return {int(std::ceil(kSymbolFrame + 2 * kSpacing + metrics.horizontalAdvance(text()) + kChevronPoints)), kHeight};
}

void LegalRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so that symbol, title and chevron fade together.
    if (isDown())
        painter.setOpacity(0.6);
    const double middle = height() / 2.0;
    m_symbol.paint(painter,
                   QRectF((kSymbolFrame - kSymbolPoints) / 2, middle - kSymbolPoints / 2, kSymbolPoints, kSymbolPoints),
                   m_rowColor());
    painter.setFont(font());
    painter.setPen(toQColor(AppTheme::textPrimary()));
    const double left = kSymbolFrame + kSpacing;
    painter.drawText(QRectF(left, 0, width() - left - kChevronPoints - kSpacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    SymbolIcon::named("chevron.right")
        .paint(painter, QRectF(width() - kChevronPoints, middle - kChevronPoints / 2, kChevronPoints, kChevronPoints),
               toQColor(AppTheme::textMuted()));
    paintKeyboardFocusRing(painter, this, QRectF(rect()).adjusted(1, 1, -1, -1), 4);
}

} // namespace vantile
