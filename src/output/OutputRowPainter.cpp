/*
 * Turns styled terminal text into rows of ready paint data, then draws them. A glyph cache shapes
 * a cluster once per font variant. A row builder walks the placed clusters and collects background
 * fills, cell shapes, glyph runs and line strokes, merging neighbours so a row takes few draw
 * calls. Positions are kept relative to the row's left edge, with glyph heights measured from the
 * baseline. Painting reads the baseline and line width from the cache again, so a row must be
 * painted with the cache it was built with, or one of equal metrics.
 */
#include "output/OutputRowPainter.h"

#include "output/CellShapes.h"
#include "output/PTYOutputLine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vantile {

namespace {

// NaN and both infinities give 0, so an infinite channel turns off rather than full. The finite
// test comes first because std::clamp would hand NaN through.
float clamped(float value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

// The two flags combine as bits into an index from 0 to 3, which picks the font, the ASCII slots
// and the cache key. No style means regular.
int variantOf(const TextStyle* style)
{
    if (!style)
        return OutputGlyphCache::Regular;
    return (style->strong ? OutputGlyphCache::Bold : 0) | (style->italic ? OutputGlyphCache::Italic : 0);
}

// Space, the control characters and DEL: they have no ink, so the cache never shapes them.
bool isBlankAscii(unsigned char c)
{
    return c <= 0x20 || c == 0x7F;
}

} // namespace

// Each channel is clamped on its own, so one bad channel leaves the other three as they were.
QColor toQColor(const Color& color)
{
    return QColor::fromRgbF(clamped(color.red), clamped(color.green), clamped(color.blue), clamped(color.alpha));
}

// Derives four fonts and one set of line positions. The metrics come from the font as handed in,
// not from each variant, so bold and italic clusters share the baseline and underline of the
// regular ones.
OutputGlyphCache::OutputGlyphCache(const QFont& font, double cellWidth, double rowHeight)
    : m_cellWidth(cellWidth)
    , m_rowHeight(rowHeight)
{
    for (int variant = 0; variant < 4; ++variant) {
        QFont f = font;
        // Set both ways, so variant 0 is regular even when the font passed in is bold.
        f.setBold(variant & Bold);
        f.setItalic(variant & Italic);
        // Ligatures would merge clusters that each own a cell.
        f.setStyleStrategy(QFont::PreferAntialias);
        m_fonts[std::size_t(variant)] = f;
    }
    const QFontMetricsF metrics(font);
    const double textHeight = metrics.ascent() + metrics.descent();
    // Centres the text in the row and rounds to a whole unit. With a row of 20, ascent 12 and
    // descent 4, it is (20 - 16) / 2 + 12 = 14. Text taller than the row starts at the top instead
    // of above it.
    m_baseline = std::round(std::max(0.0, (rowHeight - textHeight) / 2) + metrics.ascent());
    // An offset below the baseline, held inside the row: with a row of 20 and the baseline at 14
    // it is at most 5. The inner max keeps that limit at 1 or more when the row leaves no room.
    m_underline = std::min(metrics.underlinePos(), std::max(1.0, rowHeight - m_baseline - 1));
    // Qt gives the strike-out position as a distance above the baseline; negated, it adds to the
    // baseline like the underline offsets.
    m_strike = -metrics.strikeOutPos();
    m_lineWidth = std::max(1.0, metrics.lineWidth());
    // The second line of a double underline one line's width below the
    // first, both kept inside the row.
    const double lowest = rowHeight - m_baseline - m_lineWidth / 2;
    // The lower line is placed first and the upper one measured back from it. With the underline
    // at 2, a line width of 1 and room to spare, the centres fall at 3 and 1, leaving a gap one
    // line wide.
    m_doubleUnderline[1] = std::min(m_underline + m_lineWidth, lowest);
    m_doubleUnderline[0] = m_doubleUnderline[1] - 2 * m_lineWidth;
}

// Views with the same font and cell size share one cache. The map holds weak references only, so a
// cache lives as long as some caller keeps the returned pointer. The map has no lock: calls must
// not overlap.
std::shared_ptr<OutputGlyphCache> OutputGlyphCache::shared(const QFont& font, double cellWidth, double rowHeight)
{
    static std::unordered_map<std::string, std::weak_ptr<OutputGlyphCache>> caches;
    const std::string key = font.key().toStdString() + "|" + std::to_string(cellWidth) + "|"
        + std::to_string(rowHeight);
    // make_shared puts the object and its control block in one allocation, which a weak reference
    // keeps alive, so dropping dead entries is what gives that memory back. It also means a key
    // found below still has a live cache.
    std::erase_if(caches, [](const auto& entry) { return entry.second.expired(); });
    if (auto found = caches.find(key); found != caches.end())
        return found->second.lock();
    auto cache = std::make_shared<OutputGlyphCache>(font, cellWidth, rowHeight);
    caches[key] = cache;
    return cache;
}

// Clusters store this index in place of a font. Fonts are only appended here, so an index handed
// out earlier stays valid. The search is linear, but runs only while a new cluster is shaped.
int OutputGlyphCache::fontIndex(const QRawFont& font)
{
    for (std::size_t i = 0; i < m_rawFonts.size(); ++i) {
        if (m_rawFonts[i] == font)
            return int(i);
    }
    m_rawFonts.push_back(font);
    return int(m_rawFonts.size() - 1);
}

// Lays the text out as a single unwrapped line and copies out its glyphs. Font fallback can split
// one cluster into several runs, hence a list of parts, each with its own font index.
std::unique_ptr<OutputGlyphCache::Cluster> OutputGlyphCache::shape(const QString& text, int variant)
{
    auto cluster = std::make_unique<Cluster>();
    QTextLayout layout(text, m_fonts[std::size_t(variant)]);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return cluster;
    cluster->advance = line.horizontalAdvance();
    // Qt measures glyph positions from the top of the line. Taking the ascent off makes them
    // relative to the baseline, so a fallback font with a taller ascent still sits on the row's
    // own baseline.
    const double ascent = line.ascent();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        Part part;
        part.fontIndex = fontIndex(run.rawFont());
        part.glyphs = run.glyphIndexes();
        part.positions = run.positions();
        for (QPointF& position : part.positions)
            position.ry() -= ascent;
        if (!part.glyphs.isEmpty())
            cluster->parts.push_back(std::move(part));
    }
    cluster->blank = cluster->parts.empty();
    return cluster;
}

// Shapes on first use and answers from the cache afterwards. The clusters are held by pointer, so
// growth of the map does not move one that a caller still refers to.
const OutputGlyphCache::Cluster& OutputGlyphCache::cluster(std::string_view text, int variant)
{
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
        const auto c = static_cast<unsigned char>(text[0]);
        // Each variant has 128 slots: 'A' (65) in variant 2 is slot 2 * 128 + 65 = 321. Single
        // ASCII bytes thus need no key string and no hashing.
        std::unique_ptr<Cluster>& slot = m_ascii[std::size_t(variant) * 128 + c];
        if (!slot) {
            if (isBlankAscii(c)) {
                slot = std::make_unique<Cluster>();
                slot->blank = true;
                slot->advance = m_cellWidth;
            } else {
                slot = shape(QString(QLatin1Char(char(c))), variant);
            }
        }
        return *slot;
    }
    std::string key;
    key.reserve(text.size() + 1);
    // The variant leads the key as a digit, so the same text in bold and in regular gets separate
    // entries.
    key.push_back(char('0' + variant));
    key.append(text);
    auto found = m_other.find(key);
    if (found == m_other.end())
        found = m_other.emplace(std::move(key), shape(QString::fromUtf8(text.data(), qsizetype(text.size())), variant))
                    .first;
    return *found->second;
}

namespace {

// Glyphs of one font and colour gathered for a row: drawn as one run.
struct GlyphGroup {
    // An index into the cache's raw fonts; with the colour below it identifies the group.
    int fontIndex = 0;
    QRgb color = 0;
    QColor qcolor;
    qsizetype count = 0;
};

// A glyph placed in a row, in the group it is drawn with.
struct PlacedGlyph {
    std::uint32_t group;
    quint32 glyph;
    QPointF position;
};

// Collects the paint of one row at a time: place() for each cluster from left to right, then
// finish(), which hands the row over and readies the builder for the next. The converted
// foreground colour is kept across rows.
class RowBuilder {
public:
    RowBuilder(OutputGlyphCache& cache, std::optional<Color> omittedBackground)
        : m_cache(cache)
        , m_omittedBackground(omittedBackground)
    {
    }

    // Adds one cluster in a fixed order: background, lines, then a cell shape or font glyphs. A
    // width of 0 marks a cluster with no cell of its own, which gets neither background nor lines,
    // as the cell it joins has had them.
    void place(std::string_view cluster, const TextStyle* style, int cell, int width)
    {
        const double cw = m_cache.cellWidth();
        const double h = m_cache.rowHeight();
        // A mark standing alone joins the cell before it.
        const int cells = width > 0 ? width : (m_lastCells > 0 ? m_lastCells : 1);
        const double x = width > 0 ? cell * cw : m_lastX;
        if (width > 0) {
            m_lastX = x;
            m_lastCells = width;
        }
        // Runs hold many clusters: their colour is converted once. Compared by
        // value: the placement hands each run's style from a temporary, so
        // one address can stand for every run of a row.
        const Color foregroundColor = style ? style->foreground : Color::white();
        if (!m_hasForeground || !(foregroundColor == m_lastForeground)) {
            m_lastForeground = foregroundColor;
            m_hasForeground = true;
            m_foreground = toQColor(foregroundColor);
        }
        const QColor& foreground = m_foreground;
        // A background equal to the omitted one yields no fill, so whatever lies beneath the row
        // shows there. Touching fills of one colour are widened into one, which also avoids seams
        // between cells at fractional widths.
        if (style && style->background && width > 0 && style->background != m_omittedBackground) {
            const QColor background = toQColor(*style->background);
            auto& fills = m_paint.fills;
            if (!fills.empty() && fills.back().color == background && std::abs(fills.back().rect.right() - x) < 0.01)
                fills.back().rect.setRight(x + width * cw);
            else
                fills.push_back({QRectF(x, 0, width * cw, h), background});
        }
        // Concealed text keeps its background and its place, nothing more.
        if (style && style->concealed)
            return;
        // Done before the glyph lookup, so an underlined space, which returns below as blank,
        // still gets its line.
        if (style && width > 0)
            addLines(*style, x, width * cw, foreground);
        // Characters with a cell shape are drawn as paths fitted to the cell. If no shape results,
        // the cluster falls through to the font's glyphs.
        if (const char32_t shaped = shapedCharacter(cluster)) {
            CellShape shape;
            if (cellShape(shaped, QRectF(x, 0, cells * cw, h), m_cache.lineWidth(), shape)) {
                addShape(std::move(shape), foreground);
                return;
            }
        }
        const OutputGlyphCache::Cluster& glyphs = m_cache.cluster(cluster, variantOf(style));
        if (glyphs.blank)
            return;
        const double room = cells * cw;
        // Centres the cluster in its cells: an advance of 6 in a cell of 8 at x 16 starts at 17. A
        // cluster that is too wide gets a negative margin and overhangs both sides equally.
        const double dx = x + (room - glyphs.advance) / 2;
        if (glyphs.advance > room + 0.5) {
            // Wider than its cells: drawn on its own, clipped to them.
            for (const auto& part : glyphs.parts) {
                // A copy, since the cached positions serve every other cell that shows this
                // cluster.
                QList<QPointF> positions = part.positions;
                for (QPointF& p : positions)
                    p.rx() += dx;
                QGlyphRun run;
                run.setRawFont(m_cache.rawFont(part.fontIndex));
                run.setGlyphIndexes(part.glyphs);
                run.setPositions(positions);
                m_paint.runs.push_back({std::move(run), foreground, QRectF(x, 0, room, h)});
            }
            return;
        }
        const QRgb rgba = foreground.rgba();
        for (const auto& part : glyphs.parts) {
            const std::uint32_t group = groupFor(part.fontIndex, rgba, foreground);
            // The shorter of the two lists counts, so a glyph without a position is never read.
            const qsizetype count = std::min(part.glyphs.size(), part.positions.size());
            m_groups[group].count += count;
            for (qsizetype i = 0; i < count; ++i) {
                const QPointF& p = part.positions[i];
                m_placed.push_back(PlacedGlyph{group, part.glyphs[i], QPointF(p.x() + dx, p.y())});
            }
        }
    }

    // The groups' glyphs are laid out group after group in one store the row
    // keeps, and each group's run reads its stretch of it: a row of coloured
    // cells has a group per cell, and two lists of its own for each cost two
    // allocations a cell.
    OutputRowPaint finish()
    {
        // A counting sort by group. Counts of 2, 1 and 3 give starts of 0, 2 and 3 in a store of
        // 6; each glyph then goes to its group's next free place, keeping the order of placement
        // within the group.
        if (!m_placed.empty()) {
            std::vector<qsizetype> at(m_groups.size());
            qsizetype total = 0;
            for (std::size_t g = 0; g < m_groups.size(); ++g) {
                at[g] = total;
                total += m_groups[g].count;
            }
            QList<quint32> glyphs(total);
            QList<QPointF> positions(total);
            for (const PlacedGlyph& placed : m_placed) {
                const qsizetype i = at[placed.group]++;
                glyphs[i] = placed.glyph;
                positions[i] = placed.position;
            }
            // Moved into the row before any pointer is taken. setRawData copies nothing, so the
            // runs read these lists directly: they must not be altered while the runs are in use.
            // Moving the row is fine, as a moved QList keeps its buffer.
            m_paint.glyphStore = std::move(glyphs);
            m_paint.positionStore = std::move(positions);
            qsizetype start = 0;
            for (const GlyphGroup& group : m_groups) {
                QGlyphRun run;
                run.setRawFont(m_cache.rawFont(group.fontIndex));
                run.setRawData(m_paint.glyphStore.constData() + start, m_paint.positionStore.constData() + start,
                               int(group.count));
                start += group.count;
                m_paint.runs.push_back({std::move(run), group.qcolor, std::nullopt});
            }
        }
        m_groups.clear();
        m_placed.clear();
        // Slots refer to groups by index, so they must be cleared together with the groups.
        // Resetting the last cell keeps a mark at the start of the next row from joining a cell of
        // this one.
        m_groupSlots.fill(0);
        m_lastX = 0;
        m_lastCells = 0;
        return std::move(m_paint);
    }

    OutputRowPaint& paint() { return m_paint; }

private:
    // A group found by its font and colour through a small table of slots,
    // probed in turn; a row with more groups than the table holds well
    // searches them all.
    std::uint32_t groupFor(int fontIndex, QRgb rgba, const QColor& color)
    {
        const auto matches = [&](const GlyphGroup& group) {
            return group.fontIndex == fontIndex && group.color == rgba;
        };
        // From 256 groups on the table takes no more entries, so it is at most half full and the
        // probing below always meets a match or a free slot. Later groups are found only by this
        // search.
        if (m_groups.size() >= kGroupSlots / 2) {
            for (std::size_t g = 0; g < m_groups.size(); ++g)
                if (matches(m_groups[g]))
                    return std::uint32_t(g);
            m_groups.push_back(GlyphGroup{fontIndex, rgba, color, 0});
            return std::uint32_t(m_groups.size() - 1);
        }
        const std::uint32_t hash = (rgba ^ std::uint32_t(fontIndex) * 0x9E3779B9u) * 0x85EBCA6Bu;
        // The top 9 bits of the hash give a slot from 0 to 511; the shift has to change along with
        // kGroupSlots.
        for (std::size_t slot = hash >> 23;; slot = (slot + 1) % kGroupSlots) {
            std::uint32_t& held = m_groupSlots[slot];
            if (held == 0) {
                m_groups.push_back(GlyphGroup{fontIndex, rgba, color, 0});
                held = std::uint32_t(m_groups.size());
                return held - 1;
            }
            if (matches(m_groups[held - 1]))
                return held - 1;
        }
    }

    // Underline and strike offsets count from the baseline, while the overline's position counts
    // from the top of the row. The double flag has no effect unless underline is set too.
    void addLines(const TextStyle& style, double x, double width, const QColor& color)
    {
        const double baseline = m_cache.baseline();
        if (style.underline && style.doubleUnderline) {
            addStroke(x, width, baseline + m_cache.doubleUnderlineOffset(0), color);
            addStroke(x, width, baseline + m_cache.doubleUnderlineOffset(1), color);
        } else if (style.underline) {
            addStroke(x, width, baseline + m_cache.underlineOffset(), color);
        }
        if (style.overline)
            addStroke(x, width, m_cache.overlineY(), color);
        if (style.strikethrough)
            addStroke(x, width, baseline + m_cache.strikeOffset(), color);
    }

    // Shapes of one colour are filled as one path: where two cells' shapes
    // meet, or overlap in a translucent colour, no edge shows.
    void addShape(CellShape shape, QColor color)
    {
        // The shape's opacity is folded into the colour, so shapes of different opacity fail the
        // colour test below and stay separate.
        if (shape.opacity < 1)
            color.setAlphaF(float(color.alphaF() * shape.opacity));
        auto& shapes = m_paint.shapes;
        if (!shapes.empty() && shapes.back().color == color && shapes.back().smooth == shape.smooth) {
            shapes.back().path.addPath(shape.path);
            return;
        }
        shapes.push_back({std::move(shape.path), color, shape.smooth});
    }

    // Extends the last stroke when this one continues it at the same height. Only the last is
    // tried, so the two lines of a double underline, added in turn, stay one stroke per cluster.
    void addStroke(double x, double width, double y, const QColor& color)
    {
        auto& strokes = m_paint.strokes;
        if (!strokes.empty() && strokes.back().color == color && std::abs(strokes.back().line.y1() - y) < 0.01
            && std::abs(strokes.back().line.x2() - x) < 0.01) {
            strokes.back().line.setP2(QPointF(x + width, y));
            return;
        }
        strokes.push_back({QLineF(x, y, x + width, y), color});
    }

    OutputGlyphCache& m_cache;
    std::optional<Color> m_omittedBackground;
    OutputRowPaint m_paint;
    std::vector<GlyphGroup> m_groups;
    std::vector<PlacedGlyph> m_placed;
    static constexpr std::size_t kGroupSlots = 512;
    // Per slot, a group's index plus one; 0 when free.
    std::array<std::uint32_t, kGroupSlots> m_groupSlots{};
    double m_lastX = 0;
    int m_lastCells = 0;
    Color m_lastForeground;
    // Needed for the first cluster, whose colour may equal the default of m_lastForeground before
    // m_foreground has been converted.
    bool m_hasForeground = false;
    QColor m_foreground;
};

} // namespace

// Returns one entry per row from firstRow to lastRow, both included: for 2 to 4 there are three,
// and row 3 is at index 1. A range that ends before it starts gives an empty list, and rows the
// text does not reach stay empty.
std::vector<OutputRowPaint> buildOutputRows(OutputGlyphCache& cache, const StyledText& line, int wrapCols, int clipCols,
                                            int firstRow, int lastRow, std::optional<Color> omittedBackground)
{
    std::vector<OutputRowPaint> rows(std::size_t(std::max(0, lastRow - firstRow + 1)));
    if (rows.empty())
        return rows;
    RowBuilder builder(cache, omittedBackground);
    int currentRow = -1;
    const std::string_view text = line.text();
    // Stores the finished row if it lies in the range. It runs at each change of row and once
    // after the walk, since no later cluster would close the last row.
    auto flush = [&] {
        if (currentRow >= firstRow && currentRow <= lastRow)
            rows[std::size_t(currentRow - firstRow)] = builder.finish();
    };
    forEachPlacedCluster(line, wrapCols, [&](const PlacedCluster& placed) {
        if (placed.row > lastRow)
            return false;
        if (placed.row != currentRow) {
            flush();
            currentRow = placed.row;
            builder.paint().startColumn = placed.column;
            builder.paint().endColumn = placed.column;
        }
        // Earlier rows are walked but not placed, so the builder's paint is still empty when
        // firstRow begins.
        if (placed.row < firstRow)
            return true;
        // Clipping applies only to unwrapped text. It tests where a cluster starts: with clipCols
        // 80, a two-cell cluster at cell 79 is still placed whole.
        if (wrapCols <= 0 && clipCols > 0 && placed.cell >= clipCols)
            return false;
        builder.place(text.substr(placed.offset, placed.length), placed.style, placed.cell, placed.width);
        builder.paint().endColumn = placed.column + placed.width;
        return true;
    });
    flush();
    return rows;
}

namespace {

// Draws shapes, then glyphs, then lines on top. A given ink replaces every colour, including the
// opacity folded into a shape's colour.
void paintGlyphsAndStrokes(QPainter& painter, const OutputRowPaint& row, QPointF origin, const OutputGlyphCache& cache,
                           const QColor* ink)
{
    for (const auto& shape : row.shapes) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, shape.smooth);
        painter.translate(origin);
        painter.fillPath(shape.path, ink ? *ink : shape.color);
        painter.restore();
    }
    const QPointF baseline = origin + QPointF(0, cache.baseline());
    for (const auto& run : row.runs) {
        painter.setPen(ink ? *ink : run.color);
        if (run.clip) {
            painter.save();
            // Intersecting keeps the clip the painter already has; replacing it could let the
            // glyphs draw outside that area.
            painter.setClipRect(run.clip->translated(origin), Qt::IntersectClip);
            painter.drawGlyphRun(baseline, run.glyphs);
            painter.restore();
        } else {
            painter.drawGlyphRun(baseline, run.glyphs);
        }
    }
    // A filled band, not a pen: no pen change per cell, and the band ends
    // at the cell's edge where a pen's square cap would reach past it.
    const double width = cache.lineWidth();
    for (const auto& stroke : row.strokes) {
        const QLineF line = stroke.line.translated(origin);
        painter.fillRect(QRectF(line.x1(), line.y1() - width / 2, line.dx(), width), ink ? *ink : stroke.color);
    }
}

} // namespace

// Fills go first, over the whole row, so a glyph reaching into the next cell is not covered by
// that cell's background.
void paintOutputRow(QPainter& painter, const OutputRowPaint& row, QPointF origin, const OutputGlyphCache& cache)
{
    for (const auto& fill : row.fills)
        painter.fillRect(fill.rect.translated(origin), fill.color);
    paintGlyphsAndStrokes(painter, row, origin, cache, nullptr);
}

// Paints the row in a single colour without its backgrounds, so what is already painted beneath
// stays visible.
void paintOutputRowInk(QPainter& painter, const OutputRowPaint& row, QPointF origin, const OutputGlyphCache& cache,
                       const QColor& ink)
{
    paintGlyphsAndStrokes(painter, row, origin, cache, &ink);
}

} // namespace vantile
