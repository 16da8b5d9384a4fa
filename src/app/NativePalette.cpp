#include "app/NativePalette.h"

#include "theme/AppTheme.h"
#include "theme/ThemePreset.h"
#include "model/QtColor.h"
#include "platform/qt/SystemAppearance.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace vantile {

QPalette nativePalette()
{
    const bool light = AppTheme::isLightMode();
    const QColor window = toQColor(AppTheme::windowBackground());
    const QColor card = toQColor(light ? AppTheme::lightCardBackground : AppTheme::darkCardBackground);
    const QColor text = toQColor(AppTheme::textPrimary());
    const QColor muted = toQColor(AppTheme::textMuted());
    const QColor border = toQColor(AppTheme::border());
    const QColor accent = toQColor(vantile::accent(AppTheme::currentPreset()));
    // Buttons stand a little off the window: lighter in the dark, white in the light.
    const QColor button = light ? card : card.lighter(135);

    QPalette palette(button, window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, card);
    palette.setColor(QPalette::AlternateBase, light ? window : card.lighter(115));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, toQColor(AppTheme::ansiRed));
    palette.setColor(QPalette::ToolTipBase, card);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, muted);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::LinkVisited, accent.darker(120));
    // The bevels and frames of the style.
    palette.setColor(QPalette::Light, light ? Qt::white : button.lighter(130));
    palette.setColor(QPalette::Midlight, light ? window.lighter(102) : button.lighter(115));
    palette.setColor(QPalette::Mid, border);
    palette.setColor(QPalette::Dark, light ? border.darker(120) : window.darker(130));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, muted);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, border);
    return palette;
}

void applyNativePalette()
{
    // Fusion draws every part from the palette; other styles keep colours of
    // their own (a light menu in the dark appearance).
    if (auto* style = QApplication::style();
        style && style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    SystemAppearance::installApplicationPalette(nativePalette());
    // Qt tells only the widgets inside shown windows: a menu or dialog not
    // yet shown would open in the palette of before.
    QEvent change(QEvent::ApplicationPaletteChange);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (!window->windowHandle())
            QCoreApplication::sendEvent(window, &change);
}

} // namespace vantile
