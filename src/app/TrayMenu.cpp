/*
 * Puts an icon in the desktop's tray whose single menu item runs the caller's quit callback;
 * without a tray the constructor returns early and both members stay null.
 */
#include "app/TrayMenu.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace vantile {

std::unique_ptr<QMenu> makeTrayMenu(std::function<void()> quit)
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("Vantile"));
    menu->addAction(QStringLiteral("Quit"), [quit = std::move(quit)] {
        if (quit)
            quit();
    });
    return menu;
}

TrayMenu::TrayMenu(std::function<void()> quit, QObject* parent)
    : QObject(parent)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_menu = makeTrayMenu(std::move(quit));
    m_icon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_icon->setToolTip(QStringLiteral("Vantile"));
    m_icon->setContextMenu(m_menu.get());
    m_icon->show();
}

TrayMenu::~TrayMenu()
{
    // The icon only borrows the menu, so it must go first: m_menu is destroyed after this body.
    delete m_icon;
}

} // namespace vantile
