#include "app/AppCommands.h"
#include "app/AppDelegate.h"
#include "app/AppMenus.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/MainWindowView.h"
#include "model/AppState.h"
#include "platform/HeapReuse.h"
#include "platform/qt/AppIdentity.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/FramePacer.h"
#include "platform/qt/RasterFillThreads.h"
#include "platform/qt/X11Images.h"
#include "sessions/CrashReporter.h"

#include <QApplication>
#include <QMenuBar>

#include <optional>

int main(int argc, char** argv)
{
    // Before the application object, which needs a display.
    if (const std::optional<int> status = vantile::CommandLine::answer(argc, argv))
        return *status;
    // Before the application object starts its threads.
    vantile::keepFreedHeapForReuse();
    vantile::sendX11ImagesOverTheConnection();
    QApplication app(argc, argv);
    vantile::configureApplicationIdentity();
    vantile::limitRasterFillThreads();
    vantile::FramePacer::paceApplicationWindows();
    // Before the settings file or any log is opened in them.
    vantile::Paths::tightenPrivateDirectories();
    vantile::CrashReporter::shared().setup();
    vantile::CrashReporter::shared().logBreadcrumb("App launched");
    // Quitting is the quit flow's decision, never the last window's.
    QApplication::setQuitOnLastWindowClosed(false);

    vantile::AppDelegate delegate;
    // Before the store starts its shells: it sets the palette's appearance.
    delegate.willFinishLaunching();
    const std::shared_ptr<vantile::AppState> state = vantile::AppState::create(vantile::DefaultsStore::standard());

    vantile::AppCommands commands(state);
    commands.setQuitHandler([&delegate] { delegate.quitController().requestQuit(); });

    vantile::MainWindow window(state);
    commands.setOpenSettingsHandler([&window] { window.view()->openSettingsWindow(); });
    new vantile::AppMenus(commands, *window.menuBar());
    delegate.attachMainWindow(window, state);
    window.show();
    return app.exec();
}
