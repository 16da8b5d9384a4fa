#include "platform/qt/AppearanceNotifier.h"

#include "platform/qt/SystemAppearance.h"

#include <QCoreApplication>
#include <QEvent>

namespace vantile {

AppearanceNotifier& AppearanceNotifier::shared()
{
    // Never destroyed: views may disconnect from it while the program ends.
    static AppearanceNotifier* notifier = new AppearanceNotifier;
    return *notifier;
}

AppearanceNotifier::AppearanceNotifier()
    : m_isLight(SystemAppearance::isLight())
{
    // The palette change reaches the application object itself; the filter
    // looks at that one event type only.
    if (auto* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

void AppearanceNotifier::notify(Change change)
{
    emit changed(change);
}

void AppearanceNotifier::storeAccessibility(const AccessibilityEnvironment::Snapshot& snapshot)
{
    auto& environment = AccessibilityEnvironment::shared();
    if (environment.snapshot() == snapshot)
        return;
    environment.store(snapshot);
    emit changed(Change::Accessibility);
}

void AppearanceNotifier::refreshAppearance()
{
    const bool light = SystemAppearance::isLight();
    if (light == m_isLight)
        return;
    m_isLight = light;
    emit changed(Change::Appearance);
}

bool AppearanceNotifier::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        refreshAppearance();
    return false;
}

} // namespace vantile
