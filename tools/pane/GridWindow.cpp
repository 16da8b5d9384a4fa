#include "GridWindow.h"

#include "theme/AppTheme.h"
#include "grid/TerminalGridView.h"
#include "input/TerminalCellMetrics.h"
#include "input/TerminalFocusRouter.h"
#include "model/AppState.h"
#include "output/TerminalOutputView.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/SystemAppearance.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

namespace vantile {

namespace {

// An output view over the pane's session from the manager, sized by whole
// cells like the pane does it, holding the session displayed while it lives.
QWidget* makeOutputCell(const std::shared_ptr<AppState>& state, const QUuid& id, QWidget* parent)
{
    // Stays empty when no pane in the list has this id; the manager is then asked for the session
    // without a directory.
    std::optional<std::string> directory;
    for (const PaneInfo& pane : state->layouts().paneList())
        if (pane.id == id)
            directory = pane.workingDirectory;
    auto session = state->sessionManager().session(id, directory);
    TerminalInputView bridge;
    bridge.paneID = id;
    auto* view = new TerminalOutputView(session, bridge, parent);
    // Without a session the view is still made and returned; only the display set-up is skipped.
    if (session) {
        session->outputRoad().flushNow();
        // Once this block ends, the lambda below holds the remaining reference, so the token lives
        // until the view is destroyed and is given up there.
        auto token = std::make_shared<PTYSession::DisplayToken>(session);
        session->outputRoad().reparseIfNeeded();
        QObject::connect(view, &QObject::destroyed, [token]() mutable { token.reset(); });
    }
    QObject::connect(view, &TerminalOutputView::outputAreaSizeChanged, view, [view](QSizeF area) {
        const auto cells = TerminalCellMetrics::gridSize(area, QSizeF(view->cellWidth(), view->rowHeight()),
                                                         TerminalOutputView::kContentInset);
        // Mind the argument order: the view takes columns then rows, the session rows then
        // columns. Both need the same counts, or the shell would lay out its lines for another
        // width than the one drawn.
        view->setTerminalSize(cells.cols, cells.rows);
        if (view->session())
            view->session()->setWindowSize(cells.rows, cells.cols);
    });
    // The weak pointer keeps a view from holding the application state alive. The router is told
    // in either case, the layout store only while the state exists.
    QObject::connect(view, &TerminalOutputView::focusRequested, view, [weak = std::weak_ptr<AppState>(state), id] {
        TerminalFocusRouter::shared().setActivePaneID(id);
        if (auto s = weak.lock())
            s->layouts().setActivePaneID(id);
    });
    return view;
}

// Alt and a key, application-wide.
class KeyCatcher final : public QObject {
public:
    explicit KeyCatcher(std::function<bool(int key)> handle)
        : m_handle(std::move(handle))
    {
    }

protected:
    // Returning true ends the delivery of the key, so no widget gets it; false lets it go on to
    // the terminal or control it was meant for.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(watched, event);
        auto* key = static_cast<QKeyEvent*>(event);
        // The comparison is exact: Alt+Shift+N is not caught and goes on as usual.
        if (key->modifiers() != Qt::AltModifier)
            return false;
        // Qt can send a ShortcutOverride ahead of the KeyPress for the same key. Acting on the
        // press alone keeps one Alt+N from adding two panes.
        if (event->type() == QEvent::ShortcutOverride)
            return false;
        // A held key acts once, because its repeats never reach the handler.
        if (!key->isAutoRepeat() && m_handle(key->key()))
            return true;
        return false;
    }

private:
    std::function<bool(int)> m_handle;
};

} // namespace

int runGridWindow(const GridWindowOptions& options)
{
    AppTheme::setLightMode(SystemAppearance::isLight());
    // A private settings file: the tool never touches the user's own.
    QTemporaryDir dir;
    // The order of these locals matters: on return they go in reverse, so this function's hold on
    // the state ends first, then the store, and last the folder with the settings file.
    DefaultsStore defaults(dir.path() + QStringLiteral("/defaults.json"));
    AppState::Options stateOptions;
    stateOptions.warmPoolTargetSize = 0;
    auto state = AppState::create(defaults, stateOptions);
    if (!options.shell.isEmpty())
        state->terminalSettings().setDefaultShell(options.shell.toStdString());
    if (options.standIns)
        state->sessionManager().setSpawnsShells(false);
    // Both sides must be given: 3 rows with 0 columns leaves the store's own size in place.
    if (options.customRows > 0 && options.customColumns > 0)
        state->layouts().requestCustomGridSize(options.customRows, options.customColumns);

    QWidget window;
    window.setWindowTitle(QStringLiteral("vantile-pane grid"));
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    auto* bar = new QHBoxLayout;
    auto* layouts = new QComboBox(&window);
    layouts->setObjectName(QStringLiteral("layoutPicker"));
    // Items are added in the order of kAllLayoutTypes, so a combo index is also an index into that
    // array. showModel goes the other way by casting the layout to int, which holds only while the
    // enum's values follow the same order.
    for (LayoutType layout : kAllLayoutTypes)
        layouts->addItem(QString::fromUtf8(toString(layout).data(), qsizetype(toString(layout).size())));
    auto* rows = new QSpinBox(&window);
    auto* columns = new QSpinBox(&window);
    for (QSpinBox* box : {rows, columns})
        box->setRange(1, LayoutStore::kMaxGridSide);
    auto* newTab = new QPushButton(QStringLiteral("New Tab"), &window);
    bar->addWidget(new QLabel(QStringLiteral("Layout"), &window));
    bar->addWidget(layouts);
    bar->addWidget(new QLabel(QStringLiteral("Custom rows"), &window));
    bar->addWidget(rows);
    bar->addWidget(new QLabel(QStringLiteral("columns"), &window));
    bar->addWidget(columns);
    bar->addWidget(newTab);
    bar->addStretch(1);
    column->addLayout(bar);

    TerminalGridView::PaneFactory factory;
    // An empty factory leaves the cells to the grid. Otherwise the factory returns a widget even
    // when the state is gone, so the grid gets no null from it.
    if (!options.standIns)
        factory = [weak = std::weak_ptr<AppState>(state)](const QUuid& id, QWidget* parent) -> QWidget* {
            auto s = weak.lock();
            return s ? makeOutputCell(s, id, parent) : new QWidget(parent);
        };
    auto* grid = new TerminalGridView(state, factory, &window);
    column->addWidget(grid, 1);

    const auto showModel = [&] {
        // Without the blockers, setting one box would call resizeCustom with the other still old:
        // going from 2 by 3 to 4 by 5, the new row value would request 4 by 3 before the columns
        // were set.
        const QSignalBlocker a(layouts), b(rows), c(columns);
        layouts->setCurrentIndex(int(state->layouts().currentLayout()));
        rows->setValue(state->layouts().customGridRows());
        columns->setValue(state->layouts().customGridColumns());
    };
    showModel();
    QObject::connect(&state->layouts(), &LayoutStore::currentLayoutChanged, &window, showModel);
    QObject::connect(&state->layouts(), &LayoutStore::customGridRowsChanged, &window, showModel);
    QObject::connect(&state->layouts(), &LayoutStore::customGridColumnsChanged, &window, showModel);
    // The tool confirms layout switches at once: it has no alert.
    QObject::connect(&state->layouts(), &LayoutStore::showLayoutSwitchAlertChanged, &window, [&] {
        // The signal reports a change either way, so the flag is read first and nothing is
        // confirmed when the alert goes away.
        if (state->layouts().showLayoutSwitchAlert())
            state->layouts().confirmPendingLayoutSwitch();
    });
    // activated comes only from a choice made by the user, not from the setCurrentIndex in
    // showModel.
    QObject::connect(layouts, &QComboBox::activated, &window,
                     [&](int index) { state->layouts().selectLayout(kAllLayoutTypes[std::size_t(index)], false); });
    const auto resizeCustom = [&] { state->layouts().requestCustomGridSize(rows->value(), columns->value()); };
    QObject::connect(rows, &QSpinBox::valueChanged, &window, resizeCustom);
    QObject::connect(columns, &QSpinBox::valueChanged, &window, resizeCustom);
    QObject::connect(newTab, &QPushButton::clicked, &window, [&] { state->layouts().newTab(); });
    // The terminals take every key they are given, shortcuts included: the
    // tool's keys are caught before any widget sees them.
    KeyCatcher catcher([&](int key) {
        // Alt+1 gives index 0 and Alt+5 index 4, so kAllLayoutTypes must keep at least five
        // entries.
        if (key >= Qt::Key_1 && key <= Qt::Key_5) {
            state->layouts().selectLayout(kAllLayoutTypes[std::size_t(key - Qt::Key_1)], false);
        } else if (key == Qt::Key_N) {
            state->layouts().newTab();
        } else if (key == Qt::Key_W) {
            // back() needs a pane to exist. With an empty list nothing closes, yet the key still
            // counts as handled.
            if (!state->layouts().paneList().empty())
                state->layouts().closePane(state->layouts().paneList().back().id);
        } else if (key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            // The grid may have no scroll area; the key is then swallowed without effect.
            if (grid->verticalScrollArea())
                grid->verticalScrollArea()->verticalScrollBar()->triggerAction(
                    key == Qt::Key_PageDown ? QAbstractSlider::SliderPageStepAdd : QAbstractSlider::SliderPageStepSub);
        } else {
            return false;
        }
        return true;
    });
    // The catcher is the last of these locals, so it is destroyed first and its filter is gone
    // before the window and the state it refers to.
    qApp->installEventFilter(&catcher);

    window.resize(options.size.isValid() ? options.size : QSize(1100, 720));
    window.show();
    const int result = QApplication::exec();
    // Deleting the grid here also destroys its cells, which release their display tokens while the
    // state is still whole. The grid leaves its parent as it goes, so the window won't delete it
    // again.
    delete grid;
    state->sessionManager().sendTerminationSignalToAll();
    return result;
}

} // namespace vantile
