#include "app/AppCommands.h"
#include "app/AppDelegate.h"
#include "app/AppMenus.h"
#include "app/MainWindow.h"
#include "model/AppState.h"
#include "platform/qt/AppIdentity.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/CrashReporter.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The settings scene: one non-modal window, raised when asked again.
void openSettingsWindow(QPointer<QWidget>& window)
{
    if (!window) {
        window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Settings"));
        window->setObjectName(QStringLiteral("SettingsWindow"));
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(new QLabel(QStringLiteral("Settings"), window));
        window->resize(600, 420);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    vantile::configureApplicationIdentity();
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
    QPointer<QWidget> settings;
    commands.setOpenSettingsHandler([&settings] { openSettingsWindow(settings); });
    commands.setQuitHandler([&delegate] { delegate.quitController().requestQuit(); });

    vantile::MainWindow window(state);
    new vantile::AppMenus(commands, *window.menuBar());
    delegate.attachMainWindow(window, state);
    window.show();
    const int result = app.exec();
    delete settings;
    return result;
}
