#include "app/MainWindow.h"

namespace vantile {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vantile"));
    setObjectName(QStringLiteral("MainWindow"));
    resize(1200, 760);
}

} // namespace vantile
