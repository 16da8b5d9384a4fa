// Developer window for the pane's views: `vantile-pane --gallery` shows every
// symbol, the statistics chip and the copied toast.
#include "Gallery.h"

#include "model/SystemStats.h"
#include "platform/qt/SystemAppearance.h"

#include <QApplication>

#include <cstdio>

namespace {

struct PaneOptions {
    enum class Mode { None, Gallery };
    Mode mode = Mode::None;
    bool help = false;
    QString error;

    static PaneOptions parse(const QStringList& arguments)
    {
        PaneOptions options;
        for (int i = 1; i < arguments.size(); ++i) {
            const QString& argument = arguments[i];
            if (argument == QLatin1String("--gallery"))
                options.mode = Mode::Gallery;
            else if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
                options.help = true;
            else
                options.error = QStringLiteral("unknown option: ") + argument;
        }
        return options;
    }
};

constexpr const char* kUsage = "usage: vantile-pane --gallery\n"
                               "  --gallery   every symbol, the statistics chip and the copied toast\n"
                               "              (press A to switch light and dark; VANTILE_APPEARANCE picks the first)\n";

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const PaneOptions options = PaneOptions::parse(QApplication::arguments());
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!options.error.isEmpty() || options.mode == PaneOptions::Mode::None) {
        if (!options.error.isEmpty())
            std::fprintf(stderr, "vantile-pane: %s\n", qPrintable(options.error));
        std::fputs(kUsage, stderr);
        return 2;
    }
    vantile::Gallery gallery(vantile::SharedSystemStats::shared(), vantile::SystemAppearance::isLight());
    gallery.show();
    return app.exec();
}
