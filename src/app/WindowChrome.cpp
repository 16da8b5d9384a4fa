/*
 * Decides whether a window can be see-through and gives it the matching palette and fill.
 * applyWindowChrome() asks compositorIsRunning(), which takes the override if one is set and else
 * a cached look at the display, and keeps its result in a ChromeRecord child of the window. Later
 * calls and windowChromeState() read that record back, so the first call must come before the
 * native window exists if translucency is ever wanted.
 */
#include "app/WindowChrome.h"

#include "theme/AppTheme.h"
#include "platform/Log.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#ifdef VANTILE_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <string>

namespace vantile {

namespace {

const Logger& chromeLog()
{
    static const Logger log("com.vantile", "WindowChrome");
    return log;
}

std::optional<bool>& compositorOverride()
{
    static std::optional<bool> value;
    return value;
}

#ifdef VANTILE_HAVE_XCB
// A compositing manager owns the selection _NET_WM_CM_S<n> of the screen it
// composites (EWMH). A connection of our own keeps this apart from Qt's.
bool x11CompositorOwnsSelection()
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    // A failed connection still comes back as an object that has to be released.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    bool owned = false;
    // The 1 means "only if it exists": an atom nobody has interned comes back as none, so no
    // manager can own it. Screen 0 gives the name _NET_WM_CM_S0.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_WINDOW_NONE;
        free(owner);
    }
    free(atom);
    xcb_disconnect(connection);
    return owned;
}
#endif

bool detectCompositor()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
#ifdef VANTILE_HAVE_XCB
    if (platform == QLatin1String("xcb"))
        return x11CompositorOwnsSelection();
#endif
    return false;
}

QColor opaqueBackground()
{
    const Color c = AppTheme::isLightMode() ? AppTheme::lightBackground : AppTheme::darkBackground;
    return QColor::fromRgbF(c.red, c.green, c.blue, 1.0);
}

// Holds the state on the window itself, so it dies with it.
class ChromeRecord : public QObject {
public:
    explicit ChromeRecord(QWidget* window)
        : QObject(window)
    {
        setObjectName(QStringLiteral("vantileWindowChrome"));
    }
    WindowChromeState state;
};

ChromeRecord* recordOf(const QWidget* window)
{
    // ChromeRecord has no Q_OBJECT, so the type test accepts any QObject and the name alone
    // identifies the record; it must match the constructor's.
    return window ? window->findChild<ChromeRecord*>(QStringLiteral("vantileWindowChrome"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

bool windowShouldBeTransparent(double terminalOpacity, bool reduceTransparency)
{
    // The limit itself counts as opaque: 0.98 gives true, 0.99 gives false.
    return terminalOpacity < 0.99 && !reduceTransparency;
}

bool compositorIsRunning()
{
    // Checked before the static below, so an overridden call neither runs nor caches the
    // detection.
    if (compositorOverride())
        return *compositorOverride();
    static const bool running = detectCompositor();
    return running;
}

void overrideCompositorIsRunning(std::optional<bool> running)
{
    compositorOverride() = running;
}

WindowChromeState applyWindowChrome(QWidget* window, bool isTransparent)
{
    if (!window)
        return {};
    window = window->window();
    ChromeRecord* record = recordOf(window);
    if (!record)
        record = new ChromeRecord(window);
    WindowChromeState& state = record->state;

    // The surface's alpha channel is fixed when the native window is made.
    if (!state.configured && !window->testAttribute(Qt::WA_WState_Created) && compositorIsRunning()) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        state.hasTranslucentSurface = true;
    }
    if (isTransparent && !state.hasTranslucentSurface) {
        // Shared by all windows, so the line is logged once per process.
        static bool said = false;
        if (!said) {
            said = true;
            chromeLog().info(compositorIsRunning()
                                 ? "The window was shown before its translucency was set up: it stays opaque"
                                 : "No compositor is running: the window stays opaque");
        }
    }

    state.configured = true;
    state.isTransparent = isTransparent;
    // Asked for without a translucent surface, the window still ends up opaque, while
    // isTransparent keeps the request.
    state.isOpaque = !(isTransparent && state.hasTranslucentSurface);
    state.backgroundColor = state.isOpaque ? opaqueBackground() : QColor(0, 0, 0, 0);

    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, state.backgroundColor);
    window->setPalette(palette);
    // A translucent surface shows whatever is not painted, so the opaque look depends on this
    // fill.
    window->setAutoFillBackground(state.isOpaque);
    window->update();
    return state;
}

WindowChromeState windowChromeState(const QWidget* window)
{
    if (const ChromeRecord* record = recordOf(window ? window->window() : nullptr))
        return record->state;
    return {};
}

} // namespace vantile
