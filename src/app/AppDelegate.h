#pragma once

#include "app/KeyMonitor.h"
#include "app/QuitController.h"

#include <QObject>

#include <memory>

class QWidget;

namespace vantile {

class AppState;
class TrayMenu;

// The application's delegate: the launch set-up before any window shows, the
// tray menu and the quit flow. It learns the store when the main window is
// first shown; until then keys pass and a quit ends at once.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // In this order: the program's icon, the memory-pressure handler, the key
    // monitor; then the tray menu and the termination signals.
    void willFinishLaunching();
    // The main window: its first showing hands over the store and completes
    // the launch on the next turn; closing it asks to quit.
    void attachMainWindow(QWidget& window, std::shared_ptr<AppState> state);
    void setAppState(const std::shared_ptr<AppState>& state);

    QuitController& quitController() { return m_quit; }
    KeyMonitor* keyMonitor() const { return m_keyMonitor.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followSystemAppearance();

    QuitController m_quit;
    std::unique_ptr<KeyMonitor> m_keyMonitor;
    TrayMenu* m_tray = nullptr;
    QWidget* m_window = nullptr;
    std::weak_ptr<AppState> m_pendingState;
};

} // namespace vantile
