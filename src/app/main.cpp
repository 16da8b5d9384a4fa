#include "app/MainWindow.h"
#include "model/AppState.h"
#include "platform/qt/AppIdentity.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/CrashReporter.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    vantile::configureApplicationIdentity();
    vantile::CrashReporter::shared().setup();
    vantile::CrashReporter::shared().logBreadcrumb("App launched");

    auto state = vantile::AppState::create(vantile::DefaultsStore::standard());
    vantile::MainWindow window(state);
    window.show();
    return app.exec();
}
