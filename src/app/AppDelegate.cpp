#include "app/AppDelegate.h"

#include "app/TrayMenu.h"
#include "model/AppState.h"
#include "sessions/MemoryPressureHandler.h"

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
    m_keyMonitor = std::make_unique<KeyMonitor>();
    m_tray = new TrayMenu([this] { m_quit.requestQuit(); }, this);
    m_quit.installTerminationSignalHandlers();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_quit.willTerminate(); });
}

void AppDelegate::attachMainWindow(QWidget& window, std::shared_ptr<AppState> state)
{
    m_window = &window;
    m_pendingState = state;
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
