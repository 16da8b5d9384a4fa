#pragma once

#include <QFont>
#include <QString>

namespace vantile {

// The weights interface text is given in, lightest first.
enum class FontWeight { UltraLight, Thin, Light, Regular, Medium, Semibold, Bold, Heavy, Black };

// The system font, or its monospaced design (commands, paths, sizes, key labels).
enum class FontDesign { Default, Monospaced };

// Interface fonts at the sizes the views are drawn in. A point is one
// device-independent pixel, whatever resolution the screen reports.
// GUI thread only (fonts).
namespace Fonts {

QFont system(double points, FontWeight weight = FontWeight::Regular, FontDesign design = FontDesign::Default);
QFont::Weight qtWeight(FontWeight weight);
// The installed family standing in for the system's monospaced design:
// JetBrains Mono, then DejaVu Sans Mono, else Qt's fixed font.
QString monospacedFamily();
// The size in points (device-independent pixels) that a font is drawn at.
double points(const QFont& font);
// Qt's point size for a size in device-independent pixels.
double qtPointSize(double points);

} // namespace Fonts
} // namespace vantile
