/*
 * Works out light or dark and the accessibility settings from environment variables, falling back
 * on the application palette for the first and on standard values for the second. Installing a
 * palette of our own would make that fallback read our colours, so the desktop's answer is stored
 * beside the installed palette and returned while that palette is in force.
 */
#include "platform/qt/SystemAppearance.h"

#include <QGuiApplication>
#include <QPalette>

#include <optional>

namespace vantile::SystemAppearance {

namespace {
std::optional<bool> environmentFlag(const char* name)
{
    const QByteArray value = qgetenv(name).trimmed().toLower();
    if (value == "1" || value == "true" || value == "yes" || value == "on")
        return true;
    if (value == "0" || value == "false" || value == "no" || value == "off")
        return false;
    // Unset, empty and unrecognised values all end here, so the caller's default applies.
    return std::nullopt;
}

// Our palette while it is in force, and the desktop's appearance when it
// was installed.
struct InstalledPalette {
    QPalette palette;
    bool desktopIsLight = false;
};
std::optional<InstalledPalette> s_installed;
bool s_installing = false;

bool desktopIsLight()
{
    // Without a GUI application there is no palette to ask, and the answer is dark.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QPalette current = QGuiApplication::palette();
    // While setPalette runs, code reacting to the change may ask before the palette is read back,
    // so the flag alone settles it. Later a differing palette means someone else replaced ours,
    // and its colours count again.
    if (s_installed && (s_installing || s_installed->palette == current))
        return s_installed->desktopIsLight;
    return current.color(QPalette::Window).lightnessF() > 0.5;
}
} // namespace

bool isLight()
{
    const QByteArray forced = qgetenv("VANTILE_APPEARANCE").trimmed().toLower();
    if (forced == "light")
        return true;
    if (forced == "dark")
        return false;
    return desktopIsLight();
}

void installApplicationPalette(const QPalette& palette)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // desktopIsLight() runs before the assignment, so installing a second palette over our first
    // carries the stored answer along instead of measuring our own colours.
    s_installed = InstalledPalette{palette, desktopIsLight()};
    s_installing = true;
    QGuiApplication::setPalette(palette);
    s_installing = false;
    // Reads back what Qt made of the palette, since that is what later calls compare against.
    s_installed->palette = QGuiApplication::palette();
}

AccessibilityEnvironment::Snapshot accessibility()
{
    AccessibilityEnvironment::Snapshot snapshot;
    snapshot.reduceMotion = environmentFlag("VANTILE_REDUCE_MOTION").value_or(false);
    snapshot.reduceTransparency = environmentFlag("VANTILE_REDUCE_TRANSPARENCY").value_or(false);
    snapshot.legibilityWeight = environmentFlag("VANTILE_BOLD_TEXT").value_or(false) ? LegibilityWeight::Bold
                                                                                     : LegibilityWeight::Regular;
    snapshot.colorSchemeContrast = environmentFlag("VANTILE_HIGH_CONTRAST").value_or(false)
        ? ColorSchemeContrast::Increased
        : ColorSchemeContrast::Standard;
    return snapshot;
}

} // namespace vantile::SystemAppearance
