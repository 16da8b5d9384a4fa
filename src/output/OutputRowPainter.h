#pragma once

#include "emulation/StyledText.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QLineF>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QPainter;

namespace vantile {

QColor toQColor(const Color& color);

// The glyphs of each grapheme cluster in the terminal font, shaped once (with
// the toolkit's font fallback) and kept: rows are then put together from
// glyph indexes alone, every cluster at its own cell whatever its advance.
class OutputGlyphCache {
public:
    enum Variant { Regular = 0, Bold = 1, Italic = 2 };

    struct Part {
        int fontIndex = 0;
        QList<quint32> glyphs;
        QList<QPointF> positions; // x from the cluster's pen position, y from the baseline
    };
    struct Cluster {
        double advance = 0;
        bool blank = false;
        std::vector<Part> parts;
    };

    OutputGlyphCache(const QFont& font, double cellWidth, double rowHeight);
    OutputGlyphCache(const OutputGlyphCache&) = delete;
    // One cache per font and cell size, shared by every pane using them
    // (GUI thread only).
    static std::shared_ptr<OutputGlyphCache> shared(const QFont& font, double cellWidth, double rowHeight);
    OutputGlyphCache& operator=(const OutputGlyphCache&) = delete;

    const Cluster& cluster(std::string_view text, int variant);
    const QRawFont& rawFont(int index) const { return m_rawFonts[std::size_t(index)]; }

    double cellWidth() const { return m_cellWidth; }
    double rowHeight() const { return m_rowHeight; }
    // From a row's top to its baseline: the font's ascent, with the row's
    // spare height shared above and below.
    double baseline() const { return m_baseline; }
    double underlineOffset() const { return m_underline; }
    // The two lines of a double underline, from the baseline.
    double doubleUnderlineOffset(int line) const { return m_doubleUnderline[std::size_t(line)]; }
    // An overline's middle, from the row's top.
    double overlineY() const { return m_lineWidth / 2; }
    double strikeOffset() const { return m_strike; }
    double lineWidth() const { return m_lineWidth; }
    const QFont& font() const { return m_fonts[0]; }
    std::size_t clusterCount() const { return m_other.size(); }

private:
    std::unique_ptr<Cluster> shape(const QString& text, int variant);
    int fontIndex(const QRawFont& font);

    std::array<QFont, 4> m_fonts;
    double m_cellWidth = 8;
    double m_rowHeight = 16;
    double m_baseline = 12;
    double m_underline = 2;
    std::array<double, 2> m_doubleUnderline{1, 3};
    double m_strike = -4;
    double m_lineWidth = 1;
    std::array<std::unique_ptr<Cluster>, 128 * 4> m_ascii;
    std::unordered_map<std::string, std::unique_ptr<Cluster>> m_other;
    std::vector<QRawFont> m_rawFonts;
};

// One row ready to draw, in points from the row's top-left corner.
struct OutputRowPaint {
    // The cells of the line the row shows, counted from the line's start.
    int startColumn = 0;
    int endColumn = 0;
    struct Fill {
        QRectF rect;
        QColor color;
    };
    struct Run {
        QGlyphRun glyphs;
        QColor color;
        std::optional<QRectF> clip; // a glyph wider than its cells
    };
    struct Stroke {
        QLineF line;
        QColor color;
    };
    // Block elements and box drawing, filled in the text's colour.
    struct Shape {
        QPainterPath path;
        QColor color;
        bool smooth = false;
    };
    std::vector<Fill> fills;
    std::vector<Run> runs;
    // What the runs of several glyphs read (QGlyphRun::setRawData): kept
    // here, never changed once built, so a copy of the row shares it.
    QList<quint32> glyphStore;
    QList<QPointF> positionStore;
    std::vector<Stroke> strokes;
    std::vector<Shape> shapes;
};

// Rows firstRow to lastRow of a line, one per entry. wrapCols > 0 wraps the
// line there; otherwise it is one row, cut after clipCols cells (none when
// clipCols <= 0). Runs whose background is `omittedBackground` get no fill
// (the row's own background shows).
std::vector<OutputRowPaint> buildOutputRows(OutputGlyphCache& cache, const StyledText& line, int wrapCols, int clipCols,
                                            int firstRow, int lastRow,
                                            std::optional<Color> omittedBackground = std::nullopt);

void paintOutputRow(QPainter& painter, const OutputRowPaint& row, QPointF origin, const OutputGlyphCache& cache);
// The row's glyphs and lines alone, all in one colour: the character under a
// block cursor, drawn inverse (the caller clips to the cursor).
void paintOutputRowInk(QPainter& painter, const OutputRowPaint& row, QPointF origin, const OutputGlyphCache& cache,
                       const QColor& ink);

} // namespace vantile
