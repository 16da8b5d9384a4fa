// vantile-pane: the pane's views in a window of their own, for looking at and
// measuring them outside the program.
//   vantile-pane --gallery                     every symbol, the chip and the toast
//   vantile-pane [--panes N] [--run CMD] [--size WxH] [--shell PATH]
//                                              output views over real shells

#include "Gallery.h"
#include "PaneWindow.h"

#include "model/SystemStats.h"
#include "platform/qt/SystemAppearance.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The pane's views in a window of their own."));
    parser.addHelpOption();
    const QCommandLineOption gallery(
        QStringLiteral("gallery"),
        QStringLiteral("Every symbol, the statistics chip and the copied toast (press A to "
                       "switch light and dark; VANTILE_APPEARANCE picks the first)."));
    const QCommandLineOption panes(QStringLiteral("panes"), QStringLiteral("Number of panes (default 1)."),
                                   QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption run(QStringLiteral("run"), QStringLiteral("Command typed into every pane's shell."),
                                 QStringLiteral("CMD"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size (default 960x640)."),
                                  QStringLiteral("WxH"), QStringLiteral("960x640"));
    const QCommandLineOption shell(QStringLiteral("shell"), QStringLiteral("Shell to start (default $SHELL)."),
                                   QStringLiteral("PATH"));
    const QCommandLineOption frames(QStringLiteral("frames"),
                                    QStringLiteral("Time every window frame; print fps, median and p99 frame time and "
                                                   "CPU time at exit."));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"), QStringLiteral("Quit after SECONDS."),
                                       QStringLiteral("SECONDS"), QStringLiteral("0"));
    parser.addOptions({gallery, panes, run, size, shell, frames, quitAfter});
    parser.process(app);

    if (parser.isSet(gallery)) {
        vantile::Gallery window(vantile::SharedSystemStats::shared(), vantile::SystemAppearance::isLight());
        window.show();
        return app.exec();
    }

    vantile::PaneWindowOptions options;
    bool ok = false;
    options.panes = parser.value(panes).toInt(&ok);
    if (!ok || options.panes < 1 || options.panes > 64) {
        std::fprintf(stderr, "vantile-pane: --panes takes 1 to 64\n");
        return 2;
    }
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
    options.quitAfter = parser.value(quitAfter).toDouble();
    return vantile::runPaneWindow(options);
}
