// vantile-pane: output views over real shells in a window, for looking at
// and measuring them outside the program.
//   vantile-pane [--panes N] [--run CMD] [--size WxH]

#include "PaneWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Output views over real shells."));
    parser.addHelpOption();
    const QCommandLineOption panes(QStringLiteral("panes"), QStringLiteral("Number of panes (default 1)."),
                                   QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption run(QStringLiteral("run"), QStringLiteral("Command typed into every pane's shell."),
                                 QStringLiteral("CMD"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size (default 960x640)."),
                                  QStringLiteral("WxH"), QStringLiteral("960x640"));
    const QCommandLineOption shell(QStringLiteral("shell"), QStringLiteral("Shell to start (default $SHELL)."),
                                   QStringLiteral("PATH"));
    parser.addOptions({panes, run, size, shell});
    parser.process(app);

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
    return vantile::runPaneWindow(options);
}
