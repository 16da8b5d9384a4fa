#pragma once

#include <QMainWindow>

namespace vantile {

// The program's one main window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace vantile
