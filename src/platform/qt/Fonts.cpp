/*
 * Builds fonts from sizes in device-independent pixels and reads such sizes back. system() picks
 * the family, then sets weight and size through qtPointSize(); points() goes the other way. Both
 * read the primary screen's resolution at the time of the call, so a round trip agrees only while
 * that stays the same.
 */
#include "platform/qt/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace vantile::Fonts {

namespace {

// Qt measures point sizes at the screen's logical resolution; ours are
// device-independent pixels, so sizes are scaled by it.
double logicalDpi()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const double dpi = screen->logicalDotsPerInchY();
        if (std::isfinite(dpi) && dpi > 0)
            return dpi;
    }
    // Used without a screen or with an unusable resolution; one pixel is then 0.75 Qt points.
    return 96.0;
}

} // namespace

QFont::Weight qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::UltraLight: return QFont::ExtraLight;
    case FontWeight::Thin: return QFont::Thin;
    case FontWeight::Light: return QFont::Light;
    case FontWeight::Regular: return QFont::Normal;
    case FontWeight::Medium: return QFont::Medium;
    case FontWeight::Semibold: return QFont::DemiBold;
    case FontWeight::Bold: return QFont::Bold;
    case FontWeight::Heavy: return QFont::ExtraBold;
    case FontWeight::Black: return QFont::Black;
    }
    // Reached only by a value outside the enum.
    return QFont::Normal;
}

QString monospacedFamily()
{
    for (const char* family : {"JetBrains Mono", "DejaVu Sans Mono"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(family)))
            return QString::fromLatin1(family);
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

double qtPointSize(double points)
{
    // A size of 16 gives 12 at 96 dpi and 6 at 192 dpi.
    return points * 72.0 / logicalDpi();
}

double points(const QFont& font)
{
    // pixelSize() is -1 for a font sized in points.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    return font.pointSizeF() * logicalDpi() / 72.0;
}

QFont system(double size, FontWeight weight, FontDesign design)
{
    QFont font = design == FontDesign::Monospaced ? QFont(monospacedFamily())
                                                  : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (design == FontDesign::Monospaced) {
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    font.setWeight(qtWeight(weight));
    // A zero, negative or non-finite size leaves the font's default, since Qt requires a positive
    // point size.
    if (std::isfinite(size) && size > 0)
        font.setPointSizeF(qtPointSize(size));
    return font;
}

} // namespace vantile::Fonts
