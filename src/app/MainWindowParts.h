#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace vantile {

class AppState;

// The parts of the main window built elsewhere, each made in one place so
// the window does not depend on how they are built.
QWidget* makeTitleBar(std::shared_ptr<AppState> state, QWidget* parent);
QWidget* makeStatusBar(std::shared_ptr<AppState> state, QWidget* parent);
QWidget* makeLeftSidebar(std::shared_ptr<AppState> state, QWidget* parent);
QWidget* makeSidebarResizeHandle(std::function<double()> width, std::function<void(double)> setWidth, double minimum,
                                 double maximum, QWidget* parent);
QWidget* makeGrid(std::shared_ptr<AppState> state, QWidget* parent);
// The blurred material behind a translucent window.
QWidget* makeWindowBackdrop(QWidget* parent);
// Makes the window translucent or opaque to match the content.
void applyMainWindowChrome(QWidget* window, bool isTransparent);

} // namespace vantile
