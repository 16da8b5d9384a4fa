#pragma once

#include <QColor>

#include <optional>

class QWidget;

namespace vantile {

// What the chrome configuration did to a window, for tests and the log.
struct WindowChromeState {
    bool configured = false;
    // The translucency asked for.
    bool isTransparent = false;
    // Whether the window paints an opaque background (false only when
    // translucency was asked for and the window could be made translucent).
    bool isOpaque = true;
    // Clear while translucent; else the light or dark window background.
    QColor backgroundColor;
    // WA_TranslucentBackground was set before the window was first shown.
    bool hasTranslucentSurface = false;
};

// True when the terminals (and so the window) are to be translucent: an
// opacity below 0.99 while reduce transparency is off.
bool windowShouldBeTransparent(double terminalOpacity, bool reduceTransparency);

// Whether a compositing manager runs on the display, decided once, on the
// first call: on X11 the owner of the _NET_WM_CM_S<screen> selection; Wayland
// always composites; any other platform (offscreen, a bare X server without
// the xcb interface) counts as none.
bool compositorIsRunning();
// Tests and tools decide instead of the display (nullopt: ask the display).
void overrideCompositorIsRunning(std::optional<bool> running);

// Configures the top-level window holding the main content: the native title
// bar and frame stay (the window manager owns them); the window is translucent
// while `isTransparent` and a compositor runs, else it paints its own opaque
// background in the light or dark colour. The translucent surface can only be
// asked for before the window is first shown, so the first call made before
// then sets it up whenever a compositor runs; later calls switch between the
// opaque fill and a clear one. Calling it again with the same flag changes
// nothing. Without a compositor the window stays opaque and one line is logged.
WindowChromeState applyWindowChrome(QWidget* window, bool isTransparent);
// The state the last call left on the window (configured false before any).
WindowChromeState windowChromeState(const QWidget* window);

} // namespace vantile
