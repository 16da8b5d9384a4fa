// vantile-pane: the pane's views in a window of their own, for looking at and
// measuring them outside the program.
//   vantile-pane --gallery                     every symbol, the chip and the toast
//   vantile-pane --chrome [--size WxH]          title strip and status bar over the store
//   vantile-pane --sidebar [--defaults FILE]   the left sidebar over a real store
//   vantile-pane [--panes N] [--run CMD] [--size WxH] [--shell PATH] [--bare]
//                                              pane views over real shells
//                                              (--bare: the output views alone)
//   vantile-pane --panes N --picker K          pane K (1-based) shows the layout picker
//   vantile-pane --grid [--standins] [--custom RxC] [--size WxH] [--shell PATH]
//                                              the pane grid over a real model

#include "ChromeWindow.h"
#include "Gallery.h"
#include "GridWindow.h"
#include "PaneViewsWindow.h"
#include "PaneWindow.h"
#include "SidebarWindow.h"

#include "platform/HeapReuse.h"
#include "platform/qt/FramePacer.h"
#include "platform/qt/RasterFillThreads.h"
#include "platform/qt/X11Images.h"
#include "platform/qt/SystemAppearance.h"
#include "platform/qt/SystemStats.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <cstdio>

// The modes are tried in a fixed order: sidebar, chrome, gallery, grid, then the pane windows when
// none of those is given. The first match wins, so --grid together with --sidebar opens the
// sidebar. An option that the chosen mode does not read is ignored without a message. Only the
// pane windows check their values here and end with status 2 on a bad one; the other modes return
// what their window or the event loop returns.
int main(int argc, char** argv)
{
    // Paints, and keeps its memory, as the program does.
    vantile::keepFreedHeapForReuse();
    // Stays ahead of the QApplication constructor, because that loads the platform plugin and
    // opens the display connection.
    vantile::sendX11ImagesOverTheConnection();
    QApplication app(argc, argv);
    vantile::limitRasterFillThreads();
    // Called once, after the application object exists and before a mode is chosen, so that it
    // covers whichever window opens below.
    vantile::FramePacer::paceApplicationWindows();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The pane's views in a window of their own."));
    parser.addHelpOption();
    const QCommandLineOption gallery(
        QStringLiteral("gallery"),
        QStringLiteral("Every symbol, the statistics chip and the copied toast (press A to "
                       "switch light and dark; VANTILE_APPEARANCE picks the first)."));
    // Option values are text, defaults included. The default "1" therefore goes through the same
    // number and range check as a typed value.
    const QCommandLineOption panes(QStringLiteral("panes"), QStringLiteral("Number of panes (default 1)."),
                                   QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption run(QStringLiteral("run"), QStringLiteral("Command typed into every pane's shell."),
                                 QStringLiteral("CMD"));
    // Because of this default, value(size) is never empty when the option is left out. A mode with
    // a default size of its own has to ask isSet() first; the pane windows take 960x640 from here.
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size (default 960x640)."),
                                  QStringLiteral("WxH"), QStringLiteral("960x640"));
    const QCommandLineOption shell(QStringLiteral("shell"), QStringLiteral("Shell to start (default $SHELL)."),
                                   QStringLiteral("PATH"));
    const QCommandLineOption chrome(QStringLiteral("chrome"),
                                    QStringLiteral("The title strip and the status bar around a stand-in grid."));
    const QCommandLineOption geometryOut(QStringLiteral("geometry-out"),
                                         QStringLiteral("With --chrome: write the controls' centres to FILE."),
                                         QStringLiteral("FILE"));
    const QCommandLineOption opacity(QStringLiteral("opacity"),
                                     QStringLiteral("With --chrome: the terminal opacity to start with."),
                                     QStringLiteral("O"), QStringLiteral("1.0"));
    const QCommandLineOption sidebar(QStringLiteral("sidebar"),
                                     QStringLiteral("The left sidebar beside a stand-in for the grid."));
    const QCommandLineOption sidebarDefaults(QStringLiteral("defaults"),
                                             QStringLiteral("Defaults file of --sidebar (default: a fresh one)."),
                                             QStringLiteral("FILE"));
    const QCommandLineOption bare(QStringLiteral("bare"),
                                  QStringLiteral("Output views without their panes' header and frame."));
    const QCommandLineOption grid(QStringLiteral("grid"),
                                  QStringLiteral("The pane grid over a real application model, with a layout picker."));
    const QCommandLineOption standins(QStringLiteral("standins"),
                                      QStringLiteral("With --grid: stand-in panes, no shells."));
    const QCommandLineOption custom(QStringLiteral("custom"),
                                    QStringLiteral("With --grid: the custom grid's size to start with."),
                                    QStringLiteral("RxC"));
    const QCommandLineOption frames(QStringLiteral("frames"),
                                    QStringLiteral("Time every window frame; print fps, median and p99 frame time and "
                                                   "CPU time at exit."));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"), QStringLiteral("Quit after SECONDS."),
                                       QStringLiteral("SECONDS"), QStringLiteral("0"));
    const QCommandLineOption picker(QStringLiteral("picker"),
                                    QStringLiteral("With the pane views: pane K (1 = first) waits for its layout."),
                                    QStringLiteral("K"), QStringLiteral("0"));
    // Every option has to be added before process() reads the arguments, here or in the calls
    // below. A new option left out of these lists would be refused as unknown.
    parser.addOptions({gallery, panes, run, size, shell, chrome, geometryOut, opacity, sidebar, sidebarDefaults, bare,
                       grid, standins, custom, frames, quitAfter});
    parser.addOption(picker);
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("With --run: the first N panes run nothing."), QStringLiteral("N"),
                                   QStringLiteral("0"));
    const QCommandLineOption probeTyping(
        QStringLiteral("probe-typing"),
        QStringLiteral("Type K keys into the first pane, then Ctrl-C into each other pane; print the time each "
                       "took to show and the resident memory over time, then quit."),
        QStringLiteral("K"), QStringLiteral("0"));
    parser.addOptions({quiet, probeTyping});
    // Ends the program itself for --help and for an unknown option or a missing value, so the code
    // below sees only arguments that parsed.
    parser.process(app);

    if (parser.isSet(sidebar))
        return vantile::runSidebarWindow({parser.value(sidebarDefaults)});

    if (parser.isSet(chrome)) {
        vantile::ChromeWindowOptions options;
        const QStringList wh = parser.value(size).split(QLatin1Char('x'));
        // Without the isSet() test the 960x640 default would replace the window's own size on each
        // run. Text that does not split into exactly two parts, such as "800", also leaves that
        // size alone.
        if (parser.isSet(size) && wh.size() == 2)
            options.size = QSize(wh[0].toInt(), wh[1].toInt());
        options.shell = parser.value(shell);
        options.geometryOut = parser.value(geometryOut);
        // Without the option this reads the default text "1.0".
        options.opacity = parser.value(opacity).toDouble();
        return vantile::runChromeWindow(options);
    }

    if (parser.isSet(gallery)) {
        // The window lives on the stack for the whole of exec() and is destroyed before the
        // application object, as Qt requires of widgets.
        vantile::Gallery window(vantile::SharedSystemStats::shared(), vantile::SystemAppearance::isLight());
        window.show();
        return app.exec();
    }

    if (parser.isSet(grid)) {
        vantile::GridWindowOptions gridOptions;
        // The anchors let through digits on both sides and nothing else: "800x600" gives 800 by
        // 600, while "800x600px" or "-1x5" does not match and the grid window keeps its own size.
        const QRegularExpressionMatch sized =
            QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(parser.value(size));
        if (parser.isSet(size) && sized.hasMatch())
            gridOptions.size = QSize(sized.captured(1).toInt(), sized.captured(2).toInt());
        gridOptions.shell = parser.value(shell);
        gridOptions.standIns = parser.isSet(standins);
        // One digit for each side, rows first: "3x4" gives 3 rows and 4 columns, and "10x2" does
        // not match. The option has no default, so no isSet() test is needed; when it is absent
        // the custom size stays as GridWindowOptions sets it.
        const QRegularExpressionMatch customSize =
            QRegularExpression(QStringLiteral("^(\\d)x(\\d)$")).match(parser.value(custom));
        if (customSize.hasMatch()) {
            gridOptions.customRows = customSize.captured(1).toInt();
            gridOptions.customColumns = customSize.captured(2).toInt();
        }
        return vantile::runGridWindow(gridOptions);
    }

    vantile::PaneWindowOptions options;
    bool ok = false;
    // toInt() returns 0 for text that is no number, and the flag tells that apart from a typed 0.
    // Both are refused: "abc" by the flag, "0" by the range.
    options.panes = parser.value(panes).toInt(&ok);
    if (!ok || options.panes < 1 || options.panes > 64) {
        std::fprintf(stderr, "vantile-pane: --panes takes 1 to 64\n");
        return 2;
    }
    // No isSet() test here, since the default itself matches the pattern. Unlike --grid, which
    // falls back to its own size, a malformed size ends the program.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(parser.value(size));
    if (!match.hasMatch()) {
        std::fprintf(stderr, "vantile-pane: --size takes WxH\n");
        return 2;
    }
    options.size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    options.run = parser.value(run);
    options.shell = parser.value(shell);
    options.frames = parser.isSet(frames);
    // From here to the probe's key count, text that is no number reads as 0, which is also each
    // option's default, so it acts as if the option had not been given.
    options.quitAfter = parser.value(quitAfter).toDouble();
    options.layoutPicker = parser.value(picker).toInt();
    options.quiet = parser.value(quiet).toInt();
    // A count above 0 also picks the window below: --probe-typing 20 opens the output views alone
    // even without --bare. With 0 the choice rests with --bare and --frames. The conditional
    // operator binds loosest, so all three tests are joined before it chooses.
    options.probeKeys = parser.value(probeTyping).toInt();
    // Frame timing measures the output views alone.
    return parser.isSet(bare) || options.frames || options.probeKeys > 0 ? vantile::runPaneWindow(options)
                                                                         : vantile::runPaneViewsWindow(options);
}
