#pragma once

#include <QPainterPath>
#include <QRectF>

#include <string_view>

namespace vantile {

// Box-drawing characters (U+2500-257F) and block elements (U+2580-259F) are
// drawn as shapes that reach their cell's edges, not as font glyphs: a font's
// glyph rarely fills a cell of the terminal's own size, and rows of them
// would show seams between cells.
struct CellShape {
    QPainterPath path; // filled with the text colour
    double opacity = 1; // the shades draw the colour part way
    bool smooth = false; // curves and diagonals are antialiased; edges are not
};

// The character when a cluster is one of those drawn as a shape; 0 otherwise.
char32_t shapedCharacter(std::string_view cluster);

// The shape of `c` filling `cell`; lines are `lineWidth` thick (twice that
// for heavy ones). False for a character not drawn as a shape.
bool cellShape(char32_t c, const QRectF& cell, double lineWidth, CellShape& out);

} // namespace vantile
