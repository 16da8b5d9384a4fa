/*
 * Caps Qt's global thread pool at one thread, process-wide.
 */
#include "platform/qt/RasterFillThreads.h"

#include <QThreadPool>

namespace vantile {

void limitRasterFillThreads()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace vantile
