/*
 * Turns off Qt's shared-memory images through the process environment, unless the environment
 * already settles it.
 */
#include "platform/qt/X11Images.h"

#include <QString>
#include <QtGlobal>

namespace vantile {

void sendX11ImagesOverTheConnection()
{
    // Presence alone counts for QT_XCB_NO_MITSHM, whatever its value.
    if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM") || qEnvironmentVariable("VANTILE_X11_SHM") == QLatin1String("1"))
        return;
    qputenv("QT_XCB_NO_MITSHM", "1");
}

} // namespace vantile
