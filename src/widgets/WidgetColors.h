#pragma once

#include "model/QtColor.h"
#include "theme/AppTheme.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vantile {

// Colours a label's (or any widget's) text through its palette, leaving its
// font and style sheet alone.
inline void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The accent of the preset in force, read when drawn.
inline QColor currentAccentColor(double opacity = 1.0)
{
    return toQColor(accent(AppTheme::currentPreset()), opacity);
}

// The contrast ratio of two opaque colours, 1 to 21, as WCAG measures it.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `text` kept in its hue and saturation, darkened on a light background (or
// lightened on a dark one) just as far as `minimum` contrast asks; unchanged
// when it reads well already.
inline QColor readableOn(const QColor& text, const QColor& background, double minimum = 4.5)
{
    if (contrastRatio(text, background) >= minimum)
        return text;
    const bool darken = background.lightnessF() >= 0.5;
    const QColor hsl = text.toHsl();
    QColor candidate = text;
    for (int step = 1; step <= 100; ++step) {
        const double lightness = std::clamp(hsl.lightnessF() + (darken ? -0.01 : 0.01) * step, 0.0, 1.0);
        candidate = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(lightness), text.alphaF());
        if (contrastRatio(candidate, background) >= minimum)
            break;
    }
    return candidate.toRgb();
}

// `top` at its opacity laid over the opaque `bottom`.
inline QColor blendedOver(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

} // namespace vantile
