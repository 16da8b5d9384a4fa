/*
 * Opens a window of output views in an even grid, each over a session created here without an
 * application model. For each pane the view's size signal sets the session's size in cells, and
 * its focus signal moves the active mark. Commands are typed by timers once the event loop runs. A
 * frame meter and a typing probe can be attached before the window shows; they print after the
 * loop ends, and then the shells are terminated. The shell choice and the delayed typing are
 * functions that other pane windows can call too.
 */
#include "PaneWindow.h"

#include "input/TerminalCellMetrics.h"
#include "input/TerminalFocusRouter.h"
#include "output/TerminalOutputView.h"
#include "platform/qt/SystemAppearance.h"
#include "sessions/PTYSession.h"
#include "theme/AppTheme.h"

#include "FrameMeter.h"
#include "TypingProbe.h"

#include <QApplication>
#include <QGridLayout>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <cmath>
#include <memory>
#include <vector>

namespace vantile {

std::string paneShellPath(const PaneWindowOptions& options)
{
    if (!options.shell.isEmpty())
        return options.shell.toStdString();
    // A variable that is unset and one set to nothing both come back empty, so both end in the
    // fallback.
    const QByteArray shell = qgetenv("SHELL");
    return shell.isEmpty() ? std::string("/bin/bash") : shell.toStdString();
}

void typeWhenReady(const std::shared_ptr<PTYSession>& session, const QString& command, QObject* context)
{
    if (command.isEmpty() || !session)
        return;
    // Two timers may try to type. They run copies of the same lambda, so the flag is shared
    // between the copies and lets only the first one through.
    auto typed = std::make_shared<bool>(false);
    // A waiting timer must not keep a closed session alive; if it is gone by then, nothing is
    // typed.
    std::weak_ptr<PTYSession> weak = session;
    auto type = [weak, typed, command] {
        const auto s = weak.lock();
        if (!s || *typed)
            return;
        *typed = true;
        s->writeInput((command + QLatin1Char('\r')).toStdString(), true);
    };
    // The wait runs from the first line change. With that at 300 ms the command goes in at 700 ms;
    // with it at 1800 ms the fallback at 2000 ms comes first. If the context is destroyed, neither
    // timer fires.
    auto soon = [context, type] { QTimer::singleShot(400, context, type); };
    QObject::connect(session.get(), &PTYSession::currentLineChanged, context, soon, Qt::SingleShotConnection);
    QTimer::singleShot(2000, context, type);
}

int runPaneWindow(const PaneWindowOptions& options)
{
    AppTheme::setLightMode(SystemAppearance::isLight());
    const int count = std::max(1, options.panes);
    // The columns are the square root rounded up, the rows the panes divided by that, rounded up.
    // Five panes give 3 columns and (5 + 2) / 3 = 2 rows, and pane 4 stands in row 1, column 1,
    // counted from 0.
    const int columns = int(std::ceil(std::sqrt(double(count))));
    const int rows = (count + columns - 1) / columns;

    QWidget window;
    window.setWindowTitle(QStringLiteral("vantile-pane"));
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const std::string shell = paneShellPath(options);
    // The program's default text colour, in both appearances.
    const std::string textColor = "#FFFFFF";

    std::vector<std::shared_ptr<PTYSession>> sessions;
    std::vector<TerminalOutputView*> views;
    for (int i = 0; i < count; ++i) {
        PTYSession::Options sessionOptions;
        sessionOptions.shellPath = shell;
        const QUuid paneID = QUuid::createUuid();
        auto session = PTYSession::create(sessionOptions);
        session->outputRoad().setRenderingSettings(textColor, "SF Mono", 12);
        session->outputRoad().flushNow();
        session->setDisplayed(true);
        session->outputRoad().reparseIfNeeded();
        // Kept beside the views so that the shells can be terminated after the loop.
        sessions.push_back(session);

        TerminalInputView bridge;
        bridge.paneID = paneID;
        // Must agree with setActive below: the first pane starts with both the focus and the
        // active mark.
        bridge.isFocused = i == 0;
        auto* view = new TerminalOutputView(session, bridge, &window);
        view->setObjectName(QStringLiteral("pane%1").arg(i));
        views.push_back(view);
        // The pane's part: size the pseudo-terminal by whole cells.
        QObject::connect(view, &TerminalOutputView::outputAreaSizeChanged, view, [view](QSizeF area) {
            const auto cells = TerminalCellMetrics::gridSize(area, QSizeF(view->cellWidth(), view->rowHeight()),
                                                             TerminalOutputView::kContentInset);
            view->setTerminalSize(cells.cols, cells.rows);
            if (view->session())
                view->session()->setWindowSize(cells.rows, cells.cols);
        });
        view->setActive(i == 0);
        // The views are looked up when the signal comes, not now, so panes added later in this
        // loop are covered and exactly one ends up active.
        QObject::connect(view, &TerminalOutputView::focusRequested, view, [paneID, view, &window] {
            TerminalFocusRouter::shared().setActivePaneID(paneID);
            for (auto* other : window.findChildren<TerminalOutputView*>())
                other->setActive(other == view);
        });
        grid->addWidget(view, i / columns, i % columns);
        // With quiet at 1 and three panes, pane 0 stays idle and panes 1 and 2 get the command.
        if (i >= options.quiet)
            typeWhenReady(session, options.run, view);
    }
    for (int r = 0; r < rows; ++r)
        grid->setRowStretch(r, 1);
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    window.resize(options.size.isValid() ? options.size : QSize(960, 640));
    std::unique_ptr<FrameMeter> meter;
    if (options.frames)
        meter = std::make_unique<FrameMeter>(&window);
    // Leaves out three seconds at each end: quitting after 10 measures from 3 to 7. At 6 or less
    // no time would remain between the two.
    if (meter && options.quitAfter > 6)
        meter->setSteadySpan(3, options.quitAfter - 3);
    if (meter && count > 1) {
        std::vector<QWidget*> viewports;
        for (TerminalOutputView* view : views)
            viewports.push_back(view->viewport());
        meter->watchPanes(viewports);
    }
    // Declared after the sessions and the window, so it is destroyed before them; its destructor
    // still uses the first session.
    std::unique_ptr<TypingProbe> probe;
    if (options.probeKeys > 0) {
        std::vector<TypingProbe::Pane> busy;
        // Pane 0 is the one typed into, so it is never in this list, even with quiet at 0. With
        // quiet at 2 and four panes, panes 2 and 3 are busy.
        for (int i = std::max(1, options.quiet); i < count; ++i)
            busy.push_back({views[std::size_t(i)], sessions[std::size_t(i)]});
        // The floods are well under way after a few seconds.
        probe = std::make_unique<TypingProbe>(TypingProbe::Pane{views[0], sessions[0]}, std::move(busy), 4.0,
                                              options.probeKeys, 100);
    }
    window.show();
    if (options.quitAfter > 0)
        QTimer::singleShot(int(options.quitAfter * 1000), &window, [] { QApplication::quit(); });
    const int result = QApplication::exec();
    // Printed while the window and its views still exist.
    if (meter)
        meter->print(stdout);
    if (probe)
        probe->print(stdout);
    for (const auto& session : sessions)
        session->shell().terminate();
    return result;
}

} // namespace vantile
