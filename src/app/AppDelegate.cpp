#include "app/AppDelegate.h"

#include "app/NativePalette.h"
#include "app/TrayMenu.h"
#include "theme/AppTheme.h"
#include "model/AppState.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/SystemAppearance.h"
#include "sessions/MemoryPressureHandler.h"
#include "sessions/PTYSessionManager.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

namespace vantile {

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::willFinishLaunching()
{
    // Our own image; a missing or unreadable one leaves the platform's icon.
    const QIcon icon(QStringLiteral(":/vantile/AppIcon.svg"));
    if (!icon.pixmap(64).isNull())
        QApplication::setWindowIcon(icon);
    MemoryPressureHandler::shared().setup();
    followSystemAppearance();
    m_keyMonitor = std::make_unique<KeyMonitor>();
    m_tray = new TrayMenu([this] { m_quit.requestQuit(); }, this);
    m_quit.installTerminationSignalHandlers();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quit.willTerminate(); });
}

void AppDelegate::followSystemAppearance()
{
    // The terminals, cards and texts take the light or dark family with the
    // desktop; lines already rendered are rendered again in the new colours.
    // The native parts (menus, dialogs, tooltips) follow through the
    // application palette, which also carries the accent.
    AppTheme::setLightMode(SystemAppearance::isLight());
    applyNativePalette();
    connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this,
            [this](AppearanceNotifier::Changes what) {
                if (what & AppearanceNotifier::Change::AccentPreset)
                    applyNativePalette();
                if (!(what & AppearanceNotifier::Change::Appearance))
                    return;
                const bool light = SystemAppearance::isLight();
                if (light == AppTheme::isLightMode())
                    return;
                AppTheme::setLightMode(light);
                applyNativePalette();
                if (const auto state = m_pendingState.lock())
                    state->sessionManager().repropagateSettingsToAllSessions();
            });
}

void AppDelegate::attachMainWindow(QWidget& window, std::shared_ptr<AppState> state)
{
    m_window = &window;
    m_pendingState = state;
    // The store has put the stored accent in force by now.
    applyNativePalette();
    window.installEventFilter(this);
    m_quit.watchWindow(window);
}

void AppDelegate::setAppState(const std::shared_ptr<AppState>& state)
{
    m_quit.setAppState(state);
    if (m_keyMonitor)
        m_keyMonitor->setAppState(state);
}

bool AppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Show) {
        if (const auto state = m_pendingState.lock()) {
            setAppState(state);
            // After the first frame's own show handlers; later calls do nothing.
            std::weak_ptr<AppState> weak = state;
            QMetaObject::invokeMethod(
                this,
                [weak] {
                    if (auto live = weak.lock())
                        live->completeLaunchAfterFirstFrame();
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantile
