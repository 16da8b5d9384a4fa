#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace vantile {

// The tray's menu: titled "Vantile", one item "Quit" without a shortcut.
std::unique_ptr<QMenu> makeTrayMenu(std::function<void()> quit);

// The tray icon with that menu, where the desktop has a tray; nothing
// otherwise.
class TrayMenu final : public QObject {
    Q_OBJECT
public:
    explicit TrayMenu(std::function<void()> quit, QObject* parent = nullptr);
    ~TrayMenu() override;
    bool isShown() const { return m_icon != nullptr; }

private:
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_icon = nullptr;
};

} // namespace vantile
