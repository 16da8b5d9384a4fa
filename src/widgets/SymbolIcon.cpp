/*
 * Turns symbol names into drawings, from a glyph of the icon font or a small painter function,
 * with a dashed circle when neither can be had. A name is looked up once, in a sorted table, and
 * the icon then carries the index of its entry; what to draw is decided anew at each paint. Glyphs
 * and painters share one 24-unit square, which paint() maps onto the caller's box, so pixmaps,
 * icons and the view widget all go through that method. The font is one state shared by all icons,
 * loaded when first needed unless loadFont() was called before.
 */
#include "widgets/SymbolIcon.h"

#include "platform/Log.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QSet>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace vantile {

namespace {

// Painters draw in a 24 × 24 unit square, the grid the icon font is designed on.
constexpr double kUnits = 24.0;

using Painter = void (*)(QPainter&, const QColor&, double stroke);

QPen pen(const QColor& color, double stroke, Qt::PenStyle style = Qt::SolidLine)
{
    QPen p(color, stroke, style, Qt::RoundCap, Qt::RoundJoin);
    // Dash lengths count in pen widths, so the pattern scales with the weight. The round caps add
    // half a width at both ends of a dash: 1.6 on and 1.6 off looks like 2.6 on and 0.6 off.
    if (style == Qt::CustomDashLine)
        p.setDashPattern({1.6, 1.6});
    return p;
}

void outline(QPainter& p, const QColor& c, double s, const QRectF& r, double radius, bool dashed = false)
{
    p.setPen(pen(c, s, dashed ? Qt::CustomDashLine : Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, radius, radius);
}

void filled(QPainter& p, const QColor& c, const QRectF& r, double radius)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r, radius, radius);
}

void line(QPainter& p, const QColor& c, double s, QPointF a, QPointF b)
{
    p.setPen(pen(c, s));
    p.drawLine(a, b);
}

// Frames shared by several painters, both centred on (12, 12). They are the middle line of the
// stroke: the widest one, 3.1 units, reaches 1.55 further out, to 0.95 at the left of kWide, and
// so stays inside the 24-unit square.
const QRectF kWide(2.5, 4.5, 19, 15);
const QRectF kSquare(3.5, 3.5, 17, 17);

void sidebar(QPainter& p, const QColor& c, double s, bool leading, bool shown)
{
    outline(p, c, s, kWide, 3);
    const double x = leading ? 9.0 : 15.0;
    line(p, c, s, {x, kWide.top()}, {x, kWide.bottom()});
    if (shown) {
        const QRectF pane = leading ? QRectF(kWide.left(), kWide.top(), x - kWide.left(), kWide.height())
                                    : QRectF(x, kWide.top(), kWide.right() - x, kWide.height());
        // The pane is a plain rectangle, so it is clipped to the frame's rounded corners. The save
        // and restore keep that clip from the list lines drawn next and from whatever the caller
        // paints later.
        QPainterPath clip;
        clip.addRoundedRect(kWide, 3, 3);
        p.save();
        p.setClipPath(clip);
        // Two fifths of the colour's own alpha, so the tint follows a translucent colour: 255
        // gives 102.
        p.fillRect(pane, QColor(c.red(), c.green(), c.blue(), c.alpha() * 2 / 5));
        p.restore();
    }
    // The list lines of the side pane.
    const double left = leading ? 4.8 : 16.7;
    for (double y : {8.0, 10.8, 13.6})
        line(p, c, s * 0.7, {left, y}, {left + 2.5, y});
}

void splitColumns(QPainter& p, const QColor& c, double s, int columns)
{
    outline(p, c, s, kWide, 3);
    for (int i = 1; i < columns; ++i) {
        // Dividers at equal parts of the width: two columns split at 12, three at about 8.83 and
        // 15.17.
        const double x = kWide.left() + kWide.width() * i / columns;
        line(p, c, s, {x, kWide.top()}, {x, kWide.bottom()});
    }
}

void squareGrid(QPainter& p, const QColor& c, double s, int n, bool fill)
{
    const double gap = n == 2 ? 3.0 : 2.0;
    // The cells and their gaps together fill the 17 units of kSquare: n = 2 gives cells of 7 with
    // a gap of 3, n = 3 cells of about 4.33 with gaps of 2.
    const double cell = (17.0 - gap * (n - 1)) / n;
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const QRectF r(3.5 + col * (cell + gap), 3.5 + row * (cell + gap), cell, cell);
            // A filled cell has no pen, so it grows by half a stroke on each side to take the room
            // an outline would, and still gets heavier with the weight. The gap shrinks by a whole
            // stroke: at 1.5 units, from 2 to 0.5.
            if (fill)
                filled(p, c, r.adjusted(-s / 2, -s / 2, s / 2, s / 2), 1.5);
            else
                outline(p, c, s * 0.85, r, 1.5);
        }
    }
}

void plusMark(QPainter& p, const QColor& c, double s)
{
    line(p, c, s, {12, 8}, {12, 16});
    line(p, c, s, {8, 12}, {16, 12});
}

QPainterPath fourPointStar(QPointF centre, double radius)
{
    QPainterPath path;
    // The control points lie close to the centre and pull the four sides inwards. Halfway between
    // two tips a side passes 0.36 of the radius from the centre on both axes, where a straight
    // side would pass at 0.5; a smaller factor makes a thinner star.
    const double waist = radius * 0.22;
    path.moveTo(centre.x(), centre.y() - radius);
    path.quadTo(centre.x() + waist, centre.y() - waist, centre.x() + radius, centre.y());
    path.quadTo(centre.x() + waist, centre.y() + waist, centre.x(), centre.y() + radius);
    path.quadTo(centre.x() - waist, centre.y() + waist, centre.x() - radius, centre.y());
    path.quadTo(centre.x() - waist, centre.y() - waist, centre.x(), centre.y() - radius);
    path.closeSubpath();
    return path;
}

void fillPath(QPainter& p, const QColor& c, const QPainterPath& path)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

// One row of the symbol table. A painter takes precedence over the code point, and a row without a
// painter depends on the icon font.
struct Entry {
    const char* name;
    char32_t codepoint; // a glyph of the icon font, or 0 for a painter of ours
    Painter painter;
};

// Glyphs of Material Design Icons 1.6 (the Debian package's version); names
// whose look the font has nothing close to are painted here.
const std::array kEntries = std::to_array<Entry>({
    {"app.dashed", 0, [](QPainter& p, const QColor& c, double s) { outline(p, c, s, kSquare, 4.5, true); }},
    {"arrow.clockwise", 0xF450, nullptr},
    {"arrow.counterclockwise", 0xF465, nullptr},
    {"arrow.counterclockwise.circle.fill", 0xF06F, nullptr},
    {"arrow.down.circle", 0xF048, nullptr},
    {"arrow.left.arrow.right", 0xF4E1, nullptr},
    {"arrow.right", 0xF054, nullptr},
    {"arrow.triangle.branch", 0xF62C, nullptr},
    {"arrow.up.forward.app", 0xF3CC, nullptr},
    {"arrow.up.heart.fill", 0xF5F6, nullptr},
    {"bird", 0xF544, nullptr},
    {"bold", 0xF264, nullptr},
    {"bolt.circle", 0xF241, nullptr},
    {"bookmark", 0xF0C3, nullptr},
    {"calendar", 0xF0ED, nullptr},
    {"chart.bar", 0xF128, nullptr},
    {"chart.bar.fill", 0xF128, nullptr},
    {"checkmark", 0xF12C, nullptr},
    {"checkmark.circle.fill", 0xF5E0, nullptr},
    {"chevron.down", 0xF140, nullptr},
    {"chevron.left", 0xF141, nullptr},
    {"chevron.left.forwardslash.chevron.right", 0xF174, nullptr},
    {"chevron.right", 0xF142, nullptr},
    {"chevron.right.2", 0xF13E, nullptr},
    {"chevron.up", 0xF143, nullptr},
    {"circle.fill", 0xF12F, nullptr},
    {"circle.hexagongrid.fill", 0,
     [](QPainter& p, const QColor& c, double s) {
         p.setPen(pen(c, s));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(12, 12), 9, 9);
         p.setPen(Qt::NoPen);
         p.setBrush(c);
         p.drawEllipse(QPointF(12, 12), 1.6, 1.6);
         // Six dots at the corners of a hexagon around the middle one. Neighbours are 4.4 apart,
         // as far as each is from the centre, which leaves 1.2 between dots of radius 1.6.
         for (int i = 0; i < 6; ++i) {
             const double a = qDegreesToRadians(60.0 * i);
             p.drawEllipse(QPointF(12 + 4.4 * std::cos(a), 12 + 4.4 * std::sin(a)), 1.6, 1.6);
         }
     }},
    {"circle.lefthalf.filled", 0xF197, nullptr},
    {"clock.arrow.circlepath", 0xF2DA, nullptr},
    {"command", 0xF633, nullptr},
    {"cpu", 0xF61A, nullptr},
    {"desktopcomputer", 0xF1C4, nullptr},
    {"doc.circle", 0xF224, nullptr},
    {"doc.on.doc", 0xF18F, nullptr},
    {"doc.text", 0xF219, nullptr},
    {"doc.text.fill", 0xF21A, nullptr},
    {"drop.fill", 0xF58C, nullptr},
    {"exclamationmark.triangle", 0xF02A, nullptr},
    {"exclamationmark.triangle.fill", 0xF026, nullptr},
    {"externaldrive.fill", 0xF2CA, nullptr},
    {"eye", 0xF208, nullptr},
    {"film", 0xF230, nullptr},
    {"flame.fill", 0xF238, nullptr},
    {"folder", 0xF256, nullptr},
    {"folder.circle", 0xF24B, nullptr},
    {"gearshape", 0xF493, nullptr},
    {"globe", 0xF1E7, nullptr},
    {"gorilla", 0xF3E9, nullptr},
    {"hand.raised.fill", 0,
     [](QPainter& p, const QColor& c, double) {
         QPainterPath hand;
         // Palm, fingers and thumb overlap. The default odd-even rule would cut holes where two of
         // them meet; the winding rule joins them.
         hand.setFillRule(Qt::WindingFill);
         hand.addRoundedRect(QRectF(6.5, 10, 12, 11.5), 4.5, 4.5);
         // Left edge, top and length of each finger. The 4 units added below push it into the
         // palm, so its rounded lower end does not show: all four end at y = 16, and the palm
         // begins at 10.
         const std::array<std::array<double, 3>, 4> fingers{{{7.0, 5.5, 6.5}, {10.0, 3.0, 9}, {13.0, 3.5, 8.5}, {16.0, 6.0, 6}}};
         for (const auto& f : fingers)
             hand.addRoundedRect(QRectF(f[0], f[1], 2.6, f[2] + 4), 1.3, 1.3);
         QPainterPath thumb;
         // The thumb is built around the origin so that it can be turned there. The transform
         // rotates it first, its tip to the left, and then moves it to the edge of the palm.
         thumb.addRoundedRect(QRectF(-1.3, -5.5, 2.6, 8), 1.3, 1.3);
         QTransform t;
         t.translate(6.2, 15.5);
         t.rotate(-35);
         hand.addPath(t.map(thumb));
         fillPath(p, c, hand.simplified());
     }},
    {"heart.fill", 0xF2D1, nullptr},
    {"info.circle", 0xF2FD, nullptr},
    {"info.circle.fill", 0xF2FC, nullptr},
    {"italic", 0xF277, nullptr},
    {"keyboard", 0xF30C, nullptr},
    {"laptopcomputer", 0xF322, nullptr},
    {"leaf.fill", 0xF32A, nullptr},
    {"line.3.horizontal", 0xF35C, nullptr},
    {"list.bullet", 0xF279, nullptr},
    {"lock.fill", 0xF33E, nullptr},
    {"lock.shield", 0xF483, nullptr},
    {"macwindow", 0xF614, nullptr},
    {"magnifyingglass", 0xF349, nullptr},
    {"memorychip", 0xF35B, nullptr},
    {"minus", 0xF374, nullptr},
    {"moon.stars.fill", 0xF594, nullptr},
    {"music.note", 0xF387, nullptr},
    {"network", 0xF317, nullptr},
    {"note.text", 0xF39E, nullptr},
    {"number", 0xF423, nullptr},
    {"paintpalette.fill", 0xF3D8, nullptr},
    {"pencil", 0xF3EB, nullptr},
    {"photo", 0xF2E9, nullptr},
    {"pin.fill", 0xF403, nullptr},
    {"plus", 0xF415, nullptr},
    {"plus.circle.fill", 0xF417, nullptr},
    {"plus.square", 0,
     [](QPainter& p, const QColor& c, double s) {
         outline(p, c, s, kSquare, 4);
         plusMark(p, c, s);
     }},
    {"plus.square.dashed", 0,
     [](QPainter& p, const QColor& c, double s) {
         outline(p, c, s, kSquare, 4, true);
         plusMark(p, c, s);
     }},
    {"rectangle.3.group", 0,
     [](QPainter& p, const QColor& c, double s) {
         outline(p, c, s, QRectF(2.5, 4.5, 10, 15), 2.5);
         outline(p, c, s, QRectF(14.5, 4.5, 7, 6.5), 2);
         outline(p, c, s, QRectF(14.5, 13, 7, 6.5), 2);
     }},
    {"rectangle.fill", 0, [](QPainter& p, const QColor& c, double) { filled(p, c, QRectF(2, 5, 20, 14), 3); }},
    {"rectangle.split.1x2", 0,
     [](QPainter& p, const QColor& c, double s) {
         outline(p, c, s, kWide, 3);
         line(p, c, s, {kWide.left(), 12}, {kWide.right(), 12});
     }},
    {"rectangle.split.2x1", 0, [](QPainter& p, const QColor& c, double s) { splitColumns(p, c, s, 2); }},
    {"rectangle.split.3x1", 0, [](QPainter& p, const QColor& c, double s) { splitColumns(p, c, s, 3); }},
    {"scale.3d", 0xF1A7, nullptr},
    {"server.rack", 0xF48B, nullptr},
    {"sidebar.leading", 0, [](QPainter& p, const QColor& c, double s) { sidebar(p, c, s, true, false); }},
    {"sidebar.left", 0, [](QPainter& p, const QColor& c, double s) { sidebar(p, c, s, true, true); }},
    {"sidebar.right", 0, [](QPainter& p, const QColor& c, double s) { sidebar(p, c, s, false, true); }},
    {"sidebar.trailing", 0, [](QPainter& p, const QColor& c, double s) { sidebar(p, c, s, false, false); }},
    {"sparkle", 0, [](QPainter& p, const QColor& c, double) { fillPath(p, c, fourPointStar({12, 12}, 9.5)); }},
    {"sparkles", 0,
     [](QPainter& p, const QColor& c, double) {
         QPainterPath stars = fourPointStar({10, 13}, 8);
         // The three stars are far enough apart not to overlap, so one path with the default
         // odd-even fill paints each of them whole.
         stars.addPath(fourPointStar({18.5, 5.5}, 3.5));
         stars.addPath(fourPointStar({19, 18.5}, 2.5));
         fillPath(p, c, stars);
     }},
    {"square.and.arrow.down", 0xF1DA, nullptr},
    {"square.and.arrow.up", 0xF552, nullptr},
    {"square.grid.2x2", 0, [](QPainter& p, const QColor& c, double s) { squareGrid(p, c, s, 2, false); }},
    {"square.grid.3x3", 0, [](QPainter& p, const QColor& c, double s) { squareGrid(p, c, s, 3, false); }},
    {"square.grid.3x3.fill", 0, [](QPainter& p, const QColor& c, double s) { squareGrid(p, c, s, 3, true); }},
    {"square.split.2x2", 0,
     [](QPainter& p, const QColor& c, double s) {
         outline(p, c, s, kSquare, 3.5);
         line(p, c, s, {12, kSquare.top()}, {12, kSquare.bottom()});
         line(p, c, s, {kSquare.left(), 12}, {kSquare.right(), 12});
     }},
    {"sun.max.fill", 0xF5A8, nullptr},
    {"terminal", 0xF18D, nullptr},
    {"terminal.fill", 0xF18D, nullptr},
    {"textformat", 0xF284, nullptr},
    {"textformat.size", 0xF27F, nullptr},
    {"textformat.size.larger", 0xF27F, nullptr},
    {"textformat.size.smaller", 0xF27F, nullptr},
    {"trash", 0xF1C0, nullptr},
    {"triangle.fill", 0xF536, nullptr},
    {"wrench", 0xF5B7, nullptr},
    {"xmark", 0xF156, nullptr},
    {"xmark.circle.fill", 0xF159, nullptr},
});

// Index of the name in kEntries, or -1 when it is not there. The binary search needs the table
// sorted by the bytes of its names, a prefix before the longer name ("chevron.left" before
// "chevron.left.forwardslash.chevron.right"); a row put in the wrong place can make names
// impossible to find.
int indexOf(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    const auto it = std::lower_bound(kEntries.begin(), kEntries.end(), utf8,
                                     [](const Entry& e, const QByteArray& n) { return QByteArray(e.name) < n; });
    if (it != kEntries.end() && QByteArray(it->name) == utf8)
        return int(it - kEntries.begin());
    return -1;
}

double strokeUnits(FontWeight weight)
{
    // Stroke widths in units of the 24-unit square, indexed directly by the weight. The
    // enumerators must therefore have values from 0 to 8; a change to the enum needs a matching
    // change here.
    static constexpr std::array<double, 9> kStrokes = {1.0, 1.2, 1.5, 1.8, 2.0, 2.2, 2.5, 2.8, 3.1};
    return kStrokes[std::size_t(weight)];
}

// What is known of the icon font. An empty family means that no font is usable, and `attempted`
// tells a failed load from one not yet tried, so that a missing file is not looked up and logged
// again at each paint.
struct FontState {
    int id = -1;
    QString family;
    QRawFont raw;
    bool attempted = false;
};

FontState& fontState()
{
    static FontState state;
    return state;
}

const FontState& loadedFont()
{
    // The first use loads the default font. After an explicit loadFont(), even a failed one, the
    // state is taken as it is.
    FontState& state = fontState();
    if (!state.attempted)
        SymbolIcon::loadFont(SymbolIcon::defaultFontPath());
    return state;
}

const Logger& symbolLog()
{
    static const Logger log("com.vantile", "Symbols");
    return log;
}

void paintPlaceholder(QPainter& p, const QColor& color)
{
    QColor c = color;
    c.setAlphaF(c.alphaF() * 0.6f);
    p.setPen(pen(c, 1.6, Qt::CustomDashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(12, 12), 8, 8);
}

void paintGlyph(QPainter& p, const QColor& color, double stroke, char32_t codepoint, const QString& family)
{
    QFont font(family);
    // The pixel size equals the unit square, so the painter's scale alone decides the final size.
    // The glyph is drawn as a path and stays sharp when scaled or turned.
    font.setPixelSize(int(kUnits));
    QPainterPath glyph;
    glyph.addText(0, 0, font, QString::fromUcs4(&codepoint, 1));
    // Centres the drawn shape by its bounding box, not by its baseline or advance, so symbols sit
    // in the middle whatever the font's metrics are.
    glyph.translate(QPointF(12, 12) - glyph.boundingRect().center());
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(glyph);
    // The font has one weight: heavier weights thicken the outline, lighter
    // ones keep the glyph as drawn.
    const double extra = (stroke - strokeUnits(FontWeight::Regular)) * 0.6;
    // The pen runs along the outline, so half of it falls outside the glyph: a weight whose stroke
    // is 1 unit wider than Regular gets a pen of 0.6 and grows by 0.3 on each side.
    if (extra > 0) {
        p.setPen(pen(color, extra));
        p.setBrush(Qt::NoBrush);
        p.drawPath(glyph);
    }
}

} // namespace

SymbolIcon SymbolIcon::named(std::string_view name)
{
    return named(QString::fromUtf8(name.data(), qsizetype(name.size())));
}

SymbolIcon SymbolIcon::named(const QString& name)
{
    const int entry = indexOf(name);
    // An unknown name still gives an icon that keeps its name and paints the placeholder. It is
    // logged once per name, as a widget may ask for it again and again; the lock covers the lookup
    // and the insertion together, so two threads cannot both report it.
    if (entry < 0) {
        static std::mutex mutex;
        static QSet<QString> reported;
        const std::lock_guard lock(mutex);
        if (!reported.contains(name)) {
            reported.insert(name);
            symbolLog().error(("Unknown symbol name: " + name).toStdString());
        }
    }
    return SymbolIcon(name, entry);
}

// Decides what paint() draws. Painters are checked before the font, so symbols painted here
// neither load it nor depend on it. A font that loads but lacks the code point gives the
// placeholder instead of a missing-glyph box.
SymbolIcon::Source SymbolIcon::source() const
{
    if (m_entry < 0)
        return Source::Placeholder;
    const Entry& e = kEntries[std::size_t(m_entry)];
    if (e.painter)
        return Source::Painter;
    const FontState& font = loadedFont();
    if (font.family.isEmpty() || !font.raw.supportsCharacter(e.codepoint))
        return Source::Placeholder;
    return Source::Font;
}

char32_t SymbolIcon::codepoint() const
{
    return m_entry < 0 ? 0 : kEntries[std::size_t(m_entry)].codepoint;
}

void SymbolIcon::paint(QPainter& painter, const QRectF& box, const QColor& color, FontWeight weight,
                       double rotationDegrees) const
{
    // The symbol stays square and takes the shorter side; an empty box draws nothing.
    const double side = std::min(box.width(), box.height());
    if (!(side > 0))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // These steps apply to the drawing from last to first: the unit square is centred on the
    // origin, scaled, rotated, then moved to the middle of the box. Turning therefore happens
    // around the symbol's centre. A box of 48 × 36 gives a scale of 1.5 and a square of 36 in its
    // middle.
    painter.translate(box.center());
    if (rotationDegrees != 0)
        painter.rotate(rotationDegrees);
    painter.scale(side / kUnits, side / kUnits);
    painter.translate(-kUnits / 2, -kUnits / 2);
    const double stroke = strokeUnits(weight);
    switch (source()) {
    case Source::Painter: kEntries[std::size_t(m_entry)].painter(painter, color, stroke); break;
    case Source::Font: paintGlyph(painter, color, stroke, codepoint(), loadedFont().family); break;
    case Source::Placeholder: paintPlaceholder(painter, color); break;
    }
    painter.restore();
}

QPixmap SymbolIcon::pixmap(double points, const QColor& color, FontWeight weight, double rotationDegrees,
                           double devicePixelRatio) const
{
    // Whole device pixels, rounded up, and at least one so that the pixmap is not null: 13.5
    // points need 14 pixels at ratio 1 and 27 at ratio 2.
    const int side = std::max(1, int(std::ceil(points * devicePixelRatio)));
    QPixmap image(side, side);
    image.fill(Qt::transparent);
    // Set before the painter is opened, so that it works in points from the start. The box below
    // is the pixel side converted back to points and covers the whole pixmap, rounding included.
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, side / devicePixelRatio, side / devicePixelRatio), color, weight, rotationDegrees);
    return image;
}

QIcon SymbolIcon::icon(double points, const QColor& color, FontWeight weight) const
{
    // One pixmap for ordinary and one for double-density screens, from which QIcon picks by the
    // device pixel ratio. The colour is fixed in both, so a new colour needs a new icon.
    QIcon icon;
    icon.addPixmap(pixmap(points, color, weight, 0, 1));
    icon.addPixmap(pixmap(points, color, weight, 0, 2));
    return icon;
}

QStringList SymbolIcon::registeredNames()
{
    QStringList names;
    for (const Entry& e : kEntries)
        names << QString::fromLatin1(e.name);
    return names;
}

QStringList SymbolIcon::paintedNames()
{
    QStringList names;
    for (const Entry& e : kEntries)
        if (e.painter)
            names << QString::fromLatin1(e.name);
    return names;
}

QString SymbolIcon::defaultFontPath()
{
    return QStringLiteral("/usr/share/fonts/truetype/materialdesignicons-webfont/materialdesignicons-webfont.ttf");
}

// Replaces the font for all icons, including those already made, since they ask for it when
// painting. Widgets on screen are not told to repaint.
bool SymbolIcon::loadFont(const QString& path)
{
    FontState& state = fontState();
    state.attempted = true;
    if (state.id >= 0)
        QFontDatabase::removeApplicationFont(state.id);
    // Clears the old family and raw font as well: if the new file fails, icons fall back to the
    // placeholder rather than name a font that was just removed.
    state = FontState{-1, {}, {}, true};
    if (QFile::exists(path))
        state.id = QFontDatabase::addApplicationFont(path);
    // A file without any family gives an empty string here and counts as a failure below; its id
    // is kept, so the next load can still remove it.
    if (state.id >= 0)
        state.family = QFontDatabase::applicationFontFamilies(state.id).value(0);
    if (state.family.isEmpty()) {
        symbolLog().error(("Symbol font not loaded, drawing placeholders: " + path).toStdString());
        return false;
    }
    QFont font(state.family);
    font.setPixelSize(int(kUnits));
    // Only asked whether it has a code point; the drawing goes through the family name.
    state.raw = QRawFont::fromFont(font);
    return true;
}

bool SymbolIcon::isFontAvailable()
{
    return !loadedFont().family.isEmpty();
}

QString SymbolIcon::fontFamily()
{
    return loadedFont().family;
}

SymbolIconView::SymbolIconView(const SymbolIcon& symbol, double points, const QColor& color, FontWeight weight,
                               QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_points(points)
    , m_color(color)
    , m_weight(weight)
{
    // The view carries no text, so the symbol's name stands in as its accessible name; a caller
    // with a better description can set it afterwards, but setSymbol() with another symbol
    // overwrites it.
    setAccessibleName(m_symbol.name());
    setAttribute(Qt::WA_TranslucentBackground);
    const int side = int(std::ceil(points));
    setFixedSize(side, side);
}

void SymbolIconView::setSymbol(const SymbolIcon& symbol)
{
    // The name alone determines the table entry, so equal names mean the same drawing and need no
    // repaint.
    if (symbol.name() == m_symbol.name())
        return;
    m_symbol = symbol;
    setAccessibleName(m_symbol.name());
    update();
}

void SymbolIconView::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void SymbolIconView::setRotation(double degrees)
{
    if (degrees == m_rotation)
        return;
    m_rotation = degrees;
    update();
}

void SymbolIconView::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QSize SymbolIconView::sizeHint() const
{
    const int side = int(std::ceil(m_points));
    return {side, side};
}

void SymbolIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    // The symbol keeps its exact size while the widget is rounded up to whole points, so the
    // square is moved to the middle: 13.5 in a widget of 14 starts at 0.25. The painter's opacity
    // multiplies with the colour's own alpha.
    const QRectF square(QPointF(0, 0), QSizeF(m_points, m_points));
    m_symbol.paint(painter, square.translated(QRectF(rect()).center() - square.center()), m_color, m_weight,
                   m_rotation);
}

} // namespace vantile
