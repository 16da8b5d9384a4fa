/*
 * Sends each beep to the installed handler, or else to QApplication. With neither a handler nor a
 * QApplication, a beep does nothing.
 */
#include "platform/qt/SystemBeep.h"

#include <QApplication>

namespace vantile::SystemBeep {

namespace {
std::function<void()>& handler()
{
    static std::function<void()> instance;
    return instance;
}
} // namespace

void beep()
{
    if (handler())
        handler()();
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

void setHandler(std::function<void()> newHandler)
{
    handler() = std::move(newHandler);
}

} // namespace vantile::SystemBeep
