/*
 * Draws the dots from one animated number, m_position, counted in pages. setPage sends it towards
 * the new page, its callback asks for a repaint, and paintEvent derives each dot's width and
 * colour from its distance to that number.
 */
#include "onboarding/PageDots.h"

#include "model/QtColor.h"
#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vantile {

PageDots::PageDots(int count, QWidget* parent)
    : QWidget(parent)
    , m_count(count)
    , m_position(0.0, [this](double) { update(); })
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // m_page is already 0; the call is needed for the accessible name.
    setPage(0);
}

void PageDots::setPage(int page)
{
    m_page = page;
    setAccessibleName(QStringLiteral("Page %1 of %2").arg(page + 1).arg(m_count));
    m_position.animateTo(page, MotionCurve::easeInOut(0.3));
}

double PageDots::dotWidth(int index) const
{
    // Full width on the page the dot stands for, narrowing linearly to the
    // small dot one page away.
    const double nearness = std::max(0.0, 1.0 - std::abs(index - m_position.value()));
    // At position 0.25, dot 0 is 7 + 13 × 0.75 = 16.75 wide and dot 1 is 10.25. Together they stay
    // 27, so the row keeps its length while moving.
    return kDot + (kWideDot - kDot) * nearness;
}

QSize PageDots::sizeHint() const
{
    // One wide dot, then a small dot and a gap for each further page: four pages need 20 + 3 × 15
    // = 65.
    return {int(std::ceil(kWideDot + (m_count - 1) * (kDot + kSpacing))), int(kDot)};
}

void PageDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor accentColor = toQColor(accent(AppTheme::currentPreset()));
    QColor faint = toQColor(AppTheme::border());
    faint.setAlphaF(0.6f);
    double x = (width() - sizeHint().width()) / 2.0;
    for (int i = 0; i < m_count; ++i) {
        const double w = dotWidth(i);
        const double nearness = (w - kDot) / (kWideDot - kDot);
        QColor color = faint;
        // The colour travels with the width, so the moving dot blends.
        color.setRgbF(faint.redF() + (accentColor.redF() - faint.redF()) * float(nearness),
                      faint.greenF() + (accentColor.greenF() - faint.greenF()) * float(nearness),
                      faint.blueF() + (accentColor.blueF() - faint.blueF()) * float(nearness),
                      faint.alphaF() + (1.0f - faint.alphaF()) * float(nearness));
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(x, (height() - kDot) / 2, w, kDot), kDot / 2, kDot / 2);
        x += w + kSpacing;
    }
}

} // namespace vantile
