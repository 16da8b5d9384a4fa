#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

#include <cstdint>

namespace vantile {

// The one cell size that everything drawing or measuring the terminal grid
// agrees on. Sizes are points, one point being one device-independent pixel.
// GUI thread only (fonts).
struct TerminalCellMetrics {
    struct GridSize {
        std::uint16_t cols = 0;
        std::uint16_t rows = 0;
        bool operator==(const GridSize&) const = default;
    };

    static constexpr std::uint16_t kMinCols = 20;
    static constexpr std::uint16_t kMinRows = 5;
    static constexpr std::uint16_t kMaxCells = 999;

    // "SF Mono", and a name that is no installed family, give the monospaced
    // family; looked up anew on every call.
    static QFont font(const QString& name, double size);
    // The monospaced family standing in for the system's monospaced design.
    static QString monospacedFamily();
    // The size in points that font() was given.
    static double pointSize(const QFont& font);

    // Above 0.
    static double cellWidth(const QFont& font);
    // At least 1.
    static double lineHeight(const QFont& font);
    // Columns 20 to 999 and rows 5 to 999 whatever the inputs, NaN included.
    static GridSize gridSize(QSizeF area, QSizeF cellSize, double padding);
};

} // namespace vantile
