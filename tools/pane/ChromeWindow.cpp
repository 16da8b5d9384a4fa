/*
 * Shows the window chrome around placeholder content, driven by a real application store. The
 * theme and accessibility settings are taken from the system first, then a store is built on a
 * temporary defaults file, and then the widgets are built on that store. From there control goes
 * in a circle: the controls change the store, its signals call small functions here, and these
 * read the store again to set sidebar sizes, window transparency and the file of control
 * positions. When the event loop ends, the temporary folder is removed.
 */
#include "ChromeWindow.h"

#include "app/SidebarResizeHandle.h"
#include "app/StatusBarView.h"
#include "app/TitleBarControls.h"
#include "app/TitleBarView.h"
#include "app/WindowChrome.h"
#include "theme/AppTheme.h"
#include "model/AppState.h"
#include "model/QtColor.h"
#include "platform/AccessibilityEnvironment.h"
#include "platform/qt/AppearanceNotifier.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/Fonts.h"
#include "platform/qt/SystemAppearance.h"
#include "widgets/VisualEffectView.h"
#include "sessions/PTYSessionManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace vantile {

namespace {

// Where the pane grid will stand: one rounded tile per pane of the layout.
class GridPlaceholder : public QWidget {
public:
    // The connections just ask for a repaint; paintEvent reads the pane count, opacity and colours
    // afresh, so no copy of them can go stale. The shared pointer keeps the store alive as long as
    // this widget.
    explicit GridPlaceholder(std::shared_ptr<AppState> state, QWidget* parent)
        : QWidget(parent)
        , m_state(std::move(state))
    {
        connect(&m_state->layouts(), &LayoutStore::panesChanged, this, [this] { update(); });
        connect(&m_state->terminalSettings(), &TerminalSettingsStore::terminalOpacityChanged, this,
                [this] { update(); });
        connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // An empty layout still draws one tile, which also keeps the division below away from
        // zero.
        const int count = std::max<int>(1, int(m_state->layouts().paneList().size()));
        const QRectF area = QRectF(rect()).adjusted(10, 10, -10, -10);
        const double gap = 8;
        // The gaps are taken off before the rest is shared out. A widget 636 wide leaves an area
        // of 616; three tiles have two gaps of 8, so a tile is 200 wide and they start at 10, 218
        // and 426.
        const double width = (area.width() - gap * (count - 1)) / count;
        const double opacity = m_state->terminalSettings().terminalOpacity();
        // From 0.99 up the fill counts as fully opaque, so a value just short of 1 does not leave
        // a faint see-through tile.
        const QColor fill = toQColor(AppTheme::terminalBackground(), opacity >= 0.99 ? 1.0 : opacity);
        for (int i = 0; i < count; ++i) {
            const QRectF tile(area.left() + i * (width + gap), area.top(), width, area.height());
            QPainterPath path;
            path.addRoundedRect(tile, 8, 8);
            painter.fillPath(path, fill);
            painter.strokePath(path, QPen(toQColor(AppTheme::border()), 1));
            painter.setPen(toQColor(AppTheme::textMuted()));
            painter.setFont(Fonts::system(12));
            painter.drawText(tile, Qt::AlignCenter, QStringLiteral("Pane %1").arg(i + 1));
        }
    }

private:
    std::shared_ptr<AppState> m_state;
};

// A sidebar stand-in: the sidebar material behind a caption.
QWidget* sidebarPlaceholder(const QString& caption, QWidget* parent)
{
    // The widgets and the layout made here get Qt parents, so the window they end up in owns them
    // and the caller has nothing to delete.
    auto* sidebar = new QWidget(parent);
    SidebarBackgroundModifier::apply(sidebar);
    auto* column = new QVBoxLayout(sidebar);
    auto* label = new QLabel(caption, sidebar);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toQColor(AppTheme::textMuted()));
    label->setPalette(palette);
    column->addWidget(label);
    return sidebar;
}

// Writes the whole set anew on each call, replacing the former contents. If the file cannot be
// opened, the call returns without a message and the window carries on.
void writeGeometry(const QString& path, TitleBarView* bar, QWidget* window)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // Declared after the file so that it is destroyed first and flushes its text while the file is
    // still open.
    QTextStream out(&file);
    auto centre = [&](const char* name, QWidget* widget) {
        // mapTo needs the window to be an ancestor of the widget, which holds for the controls
        // inside the title bar.
        const QPoint c = widget->mapTo(window, widget->rect().center());
        out << name << ' ' << c.x() << ' ' << c.y() << '\n';
    };
    centre("left-toggle", bar->leftSidebarToggle());
    centre("right-toggle", bar->rightSidebarToggle());
    centre("accent", bar->accentButton());
    centre("transparency", bar->transparencyControl()->toggleButton());
    centre("settings", bar->settingsButton());
    centre("fullscreen", bar->fullScreenButton());
    // This point is not the centre of a widget but a fixed spot on the bar itself: 40 pixels past
    // the leading space and half way down.
    const QPoint empty = bar->mapTo(window, QPoint(TitleBarView::kLeadingSpace + 40, TitleBarView::kHeight / 2));
    out << "empty " << empty.x() << ' ' << empty.y() << '\n';
}

} // namespace

int runChromeWindow(const ChromeWindowOptions& options)
{
    // Has to come before the widgets are built, because the placeholders read theme colours while
    // they are being made.
    AppTheme::setLightMode(SystemAppearance::isLight());
    AppearanceNotifier::shared().storeAccessibility(SystemAppearance::accessibility());

    // A private defaults file, so looking at the chrome never changes the
    // user's settings.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation)
        + QStringLiteral("/vantile-pane-chrome-%1").arg(QCoreApplication::applicationPid());
    // The process id in the folder name keeps two windows running at the same time from sharing a
    // defaults file. The folder has to exist before the store writes into it.
    QDir().mkpath(folder);
    DefaultsStore defaults(folder + QStringLiteral("/defaults.json"));
    AppState::Options stateOptions;
    stateOptions.warmPoolTargetSize = 0;
    auto state = AppState::create(defaults, stateOptions);
    // Set before the loop below asks for the sessions, so that they find the chosen shell.
    state->terminalSettings().setDefaultShell(
        (options.shell.isEmpty() ? QStringLiteral("/bin/sh") : options.shell).toStdString());
    state->terminalSettings().setTerminalOpacity(options.opacity);
    for (const QUuid& id : state->layouts().currentPaneIDs())
        state->sessionManager().session(id, std::nullopt);
    // front() on an empty list is undefined, hence the test.
    if (!state->layouts().currentPaneIDs().empty())
        state->layouts().setActivePaneID(state->layouts().currentPaneIDs().front());

    // Declared after the store and the defaults, so it is destroyed before them; the child widgets
    // hold references into the store.
    QWidget window;
    window.setWindowTitle(QStringLiteral("vantile-pane"));
    window.resize(options.size);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The lambdas below hold this plain pointer. It stays valid because the shared pointer above
    // lives until the function returns.
    AppState* store = state.get();
    auto* bar = new TitleBarView(
        store->sidebars(), store->appearance(), store->terminalSettings(), [store] { store->setShowSettings(true); },
        &window);
    column->addWidget(bar);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    QWidget* left = sidebarPlaceholder(QStringLiteral("Left sidebar"), &window);
    left->setFixedWidth(int(state->sidebars().leftSidebarWidth()));
    // The handle is given one function to read the width and one to write it, so the store stays
    // the single owner of the value. A drag goes to the store, and the store's change signal then
    // resizes the sidebar through layoutSidebars.
    auto* handle = new SidebarResizeHandle([store] { return store->sidebars().leftSidebarWidth(); },
                                           [store](double width) { store->sidebars().setLeftSidebarWidth(width); }, 210,
                                           380, &window);
    middle->addWidget(left);
    middle->addWidget(handle);
    // With a stretch of 1 the grid takes the width that the fixed sidebars and the handle leave
    // over.
    middle->addWidget(new GridPlaceholder(state, &window), 1);
    QWidget* right = sidebarPlaceholder(QStringLiteral("Right sidebar"), &window);
    right->setFixedWidth(260);
    middle->addWidget(right);
    column->addLayout(middle, 1);
    column->addWidget(
        new StatusBarView(store->layouts(), store->sidebars(), store->appearance(), store->sessionManager(), &window));

    // Sets everything from the store whichever signal called it, so the order of signals does not
    // matter. The handle is hidden together with the left sidebar, since it would have nothing to
    // resize. Fractions are cut off: a width of 250.7 gives 250 pixels.
    auto layoutSidebars = [store, left, right, handle] {
        left->setFixedWidth(int(store->sidebars().leftSidebarWidth()));
        left->setVisible(store->sidebars().showLeftSidebar());
        handle->setVisible(store->sidebars().showLeftSidebar());
        right->setVisible(store->sidebars().showRightSidebar());
    };
    QObject::connect(&store->sidebars(), &SidebarStore::leftSidebarWidthChanged, &window, layoutSidebars);
    QObject::connect(&store->sidebars(), &SidebarStore::showLeftSidebarChanged, &window, layoutSidebars);
    QObject::connect(&store->sidebars(), &SidebarStore::showRightSidebarChanged, &window, layoutSidebars);
    // The signals report changes alone, so the starting state has to be applied once by hand.
    layoutSidebars();

    // Both inputs, the opacity and the reduce-transparency setting, are read at the time of the
    // call, so one function serves either kind of change.
    auto applyChrome = [store, &window] {
        applyWindowChrome(&window,
                          windowShouldBeTransparent(store->terminalSettings().terminalOpacity(),
                                                    AccessibilityEnvironment::shared().reduceTransparency()));
    };
    QObject::connect(&store->terminalSettings(), &TerminalSettingsStore::terminalOpacityChanged, &window, applyChrome);
    QObject::connect(&AppearanceNotifier::shared(), &AppearanceNotifier::changed, &window, applyChrome);
    // Before the first show: the translucent surface can only be had now.
    applyChrome();
    window.show();
    if (!options.geometryOut.isEmpty()) {
        // Written again after every change that moves the controls, so a
        // script clicking them reads where they are now.
        auto rewrite = [&] {
            // The delay gives the layout time to settle before positions are read. The captured
            // references are to the options, the bar and the window, which outlive the event loop
            // below; with the window as context, a timer still pending is dropped when the window
            // goes.
            QTimer::singleShot(50, &window, [&] { writeGeometry(options.geometryOut, bar, &window); });
        };
        QObject::connect(&store->terminalSettings(), &TerminalSettingsStore::terminalOpacityChanged, &window, rewrite);
        QObject::connect(&store->appearance(), &AppearanceStore::accentPresetChanged, &window, rewrite);
        QObject::connect(&store->sidebars(), &SidebarStore::showLeftSidebarChanged, &window, rewrite);
        QObject::connect(&store->sidebars(), &SidebarStore::showRightSidebarChanged, &window, rewrite);
        // The first write, for a script that starts before anything has changed.
        rewrite();
    }

    const int code = QApplication::exec();
    QDir(folder).removeRecursively();
    return code;
}

} // namespace vantile
