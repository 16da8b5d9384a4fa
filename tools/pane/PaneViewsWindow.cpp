#include "PaneViewsWindow.h"

#include "theme/AppTheme.h"
#include "grid/TerminalPaneView.h"
#include "model/AppState.h"
#include "output/TerminalOutputView.h"
#include "output/ViewColors.h"
#include "platform/qt/DefaultsStore.h"
#include "platform/qt/SystemAppearance.h"
#include "sessions/PTYSession.h"
#include "sessions/PTYSessionManager.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <memory>
#include <unordered_set>

namespace vantile {

namespace {

// The layout that holds `count` panes: the fixed ones where they fit, else a
// custom grid of nearly square shape.
void chooseLayout(AppState& state, int count)
{
    switch (count) {
    case 2: state.layouts().selectLayout(LayoutType::twoColumns, false); return;
    case 3: state.layouts().selectLayout(LayoutType::threeColumns, false); return;
    case 4: state.layouts().selectLayout(LayoutType::grid4, false); return;
    default: break;
    }
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const int rows = (count + columns - 1) / columns;
    state.layouts().selectLayout(LayoutType::custom, true);
    state.layouts().requestCustomGridSize(rows, columns);
    state.layouts().confirmPendingLayoutSwitch();
}

// For the screenshot scripts, until the pane's own search lands:
// VANTILE_PANE_FIND opens the first pane's find bar with that query and
// dims the lines that lack it; VANTILE_PANE_COMPOSE shows that text as
// being composed in the last pane.
void driveFindBarAndComposition(const std::vector<TerminalPaneView*>& views, QTimer& timer)
{
    const QString query = qEnvironmentVariable("VANTILE_PANE_FIND");
    const QString composing = qEnvironmentVariable("VANTILE_PANE_COMPOSE");
    if (views.empty() || (query.isEmpty() && composing.isEmpty()))
        return;
    TerminalPaneView* first = views.front();
    TerminalPaneView* last = views.back();
    QObject::connect(&timer, &QTimer::timeout, first, [first, last, query, composing] {
        TerminalOutputView* output = first->outputView();
        // Opened and typed into as the user would, so the pane's own search
        // runs and the terminal gives the keyboard up.
        if (!query.isEmpty() && output && output->session() && !first->showSearch()) {
            first->openSearch();
            QTimer::singleShot(0, output, [output, query] {
                if (QLineEdit* field = output->findField())
                    field->setText(query);
            });
        }
        if (!composing.isEmpty() && last->outputView())
            last->outputView()->setImeMarkedText(composing);
    });
    timer.start(500);
}

} // namespace

int runPaneViewsWindow(const PaneWindowOptions& options)
{
    AppTheme::setLightMode(SystemAppearance::isLight());
    // A private profile: nothing of the user's settings is read or written.
    QTemporaryDir profile;
    DefaultsStore defaults(profile.path() + QStringLiteral("/defaults.json"));
    AppState::Options stateOptions;
    stateOptions.warmPoolTargetSize = 0;
    auto state = AppState::create(defaults, stateOptions);
    state->sessionManager().setDefaultShell(paneShellPath(options));
    chooseLayout(*state, std::max(1, options.panes));

    if (options.layoutPicker > 0 && options.layoutPicker <= int(state->layouts().paneList().size())) {
        std::vector<PaneInfo> flagged = state->layouts().paneList();
        flagged[std::size_t(options.layoutPicker - 1)].needsLayoutPicker = true;
        state->layouts().setPanes(std::move(flagged));
    }
    const std::vector<PaneInfo> panes = state->layouts().displayedPanes();
    const int count = int(panes.size());
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const int rows = (count + columns - 1) / columns;

    QWidget window;
    window.setWindowTitle(QStringLiteral("vantile-pane"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window,
                     toQColor(AppTheme::isLightMode() ? AppTheme::lightBackground : AppTheme::darkBackground));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(8);
    std::vector<TerminalPaneView*> views;
    QTimer searchDriver;
    for (int i = 0; i < count; ++i) {
        auto* view = new TerminalPaneView(state, panes[std::size_t(i)].id, &window);
        view->setObjectName(QStringLiteral("pane%1").arg(i));
        view->setPaneIndex(i);
        grid->addWidget(view, i / columns, i % columns);
        views.push_back(view);
    }
    for (int r = 0; r < rows; ++r)
        grid->setRowStretch(r, 1);
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    if (!panes.empty())
        state->layouts().setActivePaneID(panes.front().id);
    window.resize(options.size.isValid() ? options.size : QSize(960, 640));
    window.show();
    for (TerminalPaneView* view : views)
        typeWhenReady(view->session(), options.run, view);
    // For scripts: each pane's grid as last sent to its shell, "ROWS COLS"
    // per line as `stty size` prints it, rewritten while the window runs.
    const QString report = qEnvironmentVariable("VANTILE_PANE_GRID_REPORT");
    QTimer reporter;
    if (!report.isEmpty()) {
        QObject::connect(&reporter, &QTimer::timeout, &window, [&views, report] {
            QFile file(report);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return;
            for (TerminalPaneView* view : views) {
                const auto sent = view->sizeSync().lastSentSize();
                file.write(sent ? QStringLiteral("%1 %2\n").arg(sent->rows).arg(sent->cols).toUtf8()
                                : QByteArray("none\n"));
            }
        });
        reporter.start(200);
    }
    driveFindBarAndComposition(views, searchDriver);
    const int result = QApplication::exec();
    state->sessionManager().releaseAll();
    return result;
}

} // namespace vantile
