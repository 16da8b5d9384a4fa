#include "app/MainWindow.h"

#include "app/MainWindowView.h"
#include "model/AppState.h"
#include "platform/qt/DefaultsStore.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

namespace vantile {

MainWindow::MainWindow(std::shared_ptr<AppState> state, QWidget* parent)
    : QMainWindow(parent)
    , m_state(std::move(state))
{
    setWindowTitle(QStringLiteral("Vantile"));
    setObjectName(QStringLiteral("MainWindow"));
    // The menu bar sits inside the window here; the content's minimum is the
    // view's, so the window's minimum adds the menu bar's height.
    menuBar();
    m_view = new MainWindowView(m_state, this);
    setCentralWidget(m_view);

    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kFrameSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &MainWindow::saveFrame);
    if (auto* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &MainWindow::saveFrame);
    restoreFrame();
}

MainWindow::~MainWindow() = default;

int MainWindow::menuBarHeight() const
{
    auto* bar = menuWidget();
    return bar ? bar->sizeHint().height() : 0;
}

void MainWindow::placeAsFirstWindow()
{
    resize(kFirstContentWidth, kFirstContentHeight + menuBarHeight());
    if (auto* screen = QGuiApplication::primaryScreen()) {
        // A window already made has its frame around it, and move() places the frame.
        QRect frame(QPoint(), frameGeometry().size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

bool MainWindow::restoreFrame()
{
    const auto stored = m_state->defaults().stringValue(QString::fromLatin1(kFrameKey));
    bool restored = false;
    if (stored) {
        const QByteArray bytes = QByteArray::fromBase64(stored->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        m_restoring = true;
        restored = !bytes.isEmpty() && restoreGeometry(bytes);
        m_restoring = false;
        if (restored) {
            // A frame that lies on no screen (a display since removed) is
            // as good as none.
            const QRect frame = geometry();
            bool onScreen = false;
            for (auto* screen : QGuiApplication::screens())
                onScreen = onScreen || screen->availableGeometry().intersects(frame);
            restored = onScreen;
        }
    }
    if (!restored)
        placeAsFirstWindow();
    m_placeAgainWhenShown = !restored;
    m_saveTimer.stop();
    return restored;
}

void MainWindow::saveFrame()
{
    m_saveTimer.stop();
    m_state->defaults().setValue(QString::fromLatin1(kFrameKey), QString::fromLatin1(saveGeometry().toBase64()));
}

void MainWindow::frameChanged()
{
    if (m_restoring || !isVisible())
        return;
    m_saveTimer.start();
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Still before the window is mapped. An empty menu bar is shorter than
    // one holding menus, so the height counted at construction took rows
    // from the content.
    if (m_placeAgainWhenShown) {
        m_placeAgainWhenShown = false;
        m_restoring = true;
        placeAsFirstWindow();
        m_restoring = false;
    }
    QMainWindow::showEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    frameChanged();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    frameChanged();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    saveFrame();
    QMainWindow::closeEvent(event);
}

} // namespace vantile
