#include "app/MainWindow.h"
#include "platform/qt/AppIdentity.h"
#include "sessions/CrashReporter.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    vantile::configureApplicationIdentity();
    vantile::CrashReporter::shared().setup();
    vantile::CrashReporter::shared().logBreadcrumb("App launched");

    vantile::MainWindow window;
    window.show();
    return app.exec();
}
