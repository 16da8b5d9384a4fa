#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace vantile {

// A short figure ("42%", "12.3 / 16 GB") laid out from what the text engine
// says of its characters (each one's glyph and advance, and the kerning of
// each pair, learnt once per font) instead of shaping every new figure: the
// views show a new one every few seconds, and shaping it, and resolving the
// painter's font for it, cost more than the rest of its picture.
class FigureText {
public:
    struct Layout {
        // From the start of the baseline.
        QGlyphRun glyphs;
        // The advance of the whole text, and the width of its line (with
        // the last glyph's ink past its advance).
        qreal width = 0;
        qreal extent = 0;
        // The line's, as a layout of the text has them.
        qreal ascent = 0;
        qreal descent = 0;
    };

    // None when some character is not one the font's own glyphs show alone
    // (outside printable ASCII and a few marks, or missing from the font):
    // such a text is shaped as usual. Main thread.
    static std::optional<Layout> layout(const QFont& font, const QString& text);

    // What QFontMetrics::boundingRect gives for the text on one line at the
    // origin, left aligned.
    static QSize boundingSize(const Layout& layout);

    // Draws the text as QPainter::drawText(rect, flags, text) places a line
    // of it: `flags` may align it horizontally and vertically, no more. The
    // painter's pen is the text's colour. Draws nothing and returns false
    // for a line wider than a rect it is not left aligned in.
    static bool draw(QPainter& painter, const QRectF& rect, int flags, const Layout& layout);
};

} // namespace vantile
