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
    return std::nullopt;
}
} // namespace

bool isLight()
{
    const QByteArray forced = qgetenv("VANTILE_APPEARANCE").trimmed().toLower();
    if (forced == "light")
        return true;
    if (forced == "dark")
        return false;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::palette().color(QPalette::Window).lightnessF() > 0.5;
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
