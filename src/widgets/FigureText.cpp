#include "widgets/FigureText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vantile {

namespace {

// What the engine says of one font's characters and pairs.
class FontFigures {
public:
    explicit FontFigures(const QFont& font)
        : m_font(font)
        , m_raw(QRawFont::fromFont(font))
        , m_metrics(font)
    {
        learnFigurePairs();
    }

    const QFont& font() const { return m_font; }
    const QRawFont& raw() const { return m_raw; }
    const QFontMetricsF& metrics() const { return m_metrics; }

    struct Glyph {
        quint32 index = 0;
        qreal advance = 0;
        // How far the glyph's ink reaches past its advance (a negative
        // right bearing): a line ending in it is that much wider.
        qreal overhang = 0;
        bool usable = false;
    };

    const Glyph& glyph(char16_t c)
    {
        auto [at, added] = m_glyphs.try_emplace(c);
        if (added && composable(c)) {
            const QString single(QChar{c});
            const QList<quint32> indexes = m_raw.glyphIndexesForString(single);
            if (indexes.size() == 1 && indexes.front() != 0)
                at->second = {indexes.front(), m_metrics.horizontalAdvance(single),
                              std::max(-m_metrics.rightBearing(QChar{c}), 0.0), true};
        }
        return at->second;
    }

    // How much the pair's advance differs from its two characters' own:
    // the font's kerning, as shaping the pair applies it.
    qreal kerning(char16_t first, char16_t second)
    {
        const std::uint32_t key = std::uint32_t(first) << 16 | second;
        auto [at, added] = m_kerning.try_emplace(key, 0.0);
        if (added) {
            const QChar pair[] = {QChar{first}, QChar{second}};
            at->second = m_metrics.horizontalAdvance(QString(pair, 2)) - glyph(first).advance - glyph(second).advance;
        }
        return at->second;
    }

private:
    // The kerning of every pair of the characters figures are made of, from
    // one line that holds each pair once: learnt one at a time, every new
    // pair of digits would be shaped in turn over the program's first
    // minutes, each at the cost of a whole figure.
    void learnFigurePairs()
    {
        static const QString alphabet = QStringLiteral("0123456789%./ GB\u2014");
        const qsizetype n = alphabet.size();
        for (const QChar c : alphabet)
            if (!glyph(c.unicode()).usable)
                return;
        // An Euler circuit of the complete graph on the characters, loops
        // included: each ordered pair follows once.
        std::vector<qsizetype> next(std::size_t(n), 0);
        std::vector<qsizetype> stack{0};
        QString line;
        while (!stack.empty()) {
            const qsizetype at = stack.back();
            if (next[std::size_t(at)] < n) {
                stack.push_back(next[std::size_t(at)]++);
            } else {
                line.prepend(alphabet.at(at));
                stack.pop_back();
            }
        }
        QTextLayout layout(line, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // One glyph a character, as the line was given.
        if (runs.size() != 1 || runs.front().positions().size() != line.size())
            return;
        const QList<QPointF> positions = runs.front().positions();
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            const char16_t first = line.at(i).unicode();
            const std::uint32_t key = std::uint32_t(first) << 16 | line.at(i + 1).unicode();
            m_kerning[key] = positions.at(i + 1).x() - positions.at(i).x() - glyph(first).advance;
        }
    }

    // Characters that the text engine lays out alone, one glyph each, in
    // the script the figures are in: printable ASCII, the em dash of a
    // missing figure and the middle dot.
    static bool composable(char16_t c) { return (c >= 0x20 && c < 0x7F) || c == 0x2014 || c == 0xB7; }

    QFont m_font;
    QRawFont m_raw;
    QFontMetricsF m_metrics;
    std::unordered_map<char16_t, Glyph> m_glyphs;
    std::unordered_map<std::uint32_t, qreal> m_kerning;
};

FontFigures& figuresOf(const QFont& font)
{
    // The few fonts figures are shown in; the oldest gives way.
    static std::array<std::unique_ptr<FontFigures>, 8> fonts;
    static std::size_t next = 0;
    // Equal fonts of screens of other resolutions measure otherwise.
    const qreal dpi = QFontMetricsF(font).fontDpi();
    for (const auto& figures : fonts)
        if (figures && figures->font() == font && figures->font().resolveMask() == font.resolveMask()
            && figures->metrics().fontDpi() == dpi)
            return *figures;
    auto& slot = fonts[next];
    next = (next + 1) % fonts.size();
    slot = std::make_unique<FontFigures>(font);
    return *slot;
}

} // namespace

std::optional<FigureText::Layout> FigureText::layout(const QFont& font, const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    FontFigures& figures = figuresOf(font);
    if (!figures.raw().isValid())
        return std::nullopt;
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const FontFigures::Glyph& glyph = figures.glyph(c);
        if (!glyph.usable)
            return std::nullopt;
        indexes.append(glyph.index);
        positions.append(QPointF(x, 0));
        x += glyph.advance;
        if (i + 1 < text.size()) {
            const char16_t following = text.at(i + 1).unicode();
            if (!figures.glyph(following).usable)
                return std::nullopt;
            x += figures.kerning(c, following);
        }
    }
    Layout layout;
    layout.glyphs.setRawFont(figures.raw());
    layout.glyphs.setGlyphIndexes(indexes);
    layout.glyphs.setPositions(positions);
    layout.width = x;
    layout.extent = x + figures.glyph(text.back().unicode()).overhang;
    layout.ascent = figures.metrics().ascent();
    layout.descent = figures.metrics().descent();
    return layout;
}

QSize FigureText::boundingSize(const Layout& layout)
{
    return QRectF(0, 0, layout.extent, layout.ascent + layout.descent).toAlignedRect().size();
}

bool FigureText::draw(QPainter& painter, const QRectF& rect, int flags, const Layout& layout)
{
    // A line wider than the rect is placed otherwise; shaping it does.
    if (!(flags & Qt::AlignLeft) && layout.extent > rect.width())
        return false;
    const qreal height = layout.ascent + layout.descent;
    // Aligned by its advance, as a layout's line is.
    qreal x = rect.left();
    if (flags & Qt::AlignRight)
        x = rect.right() - layout.width;
    else if (flags & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - layout.width) / 2;
    qreal y = rect.top();
    if (flags & Qt::AlignBottom)
        y = rect.bottom() - height;
    else if (flags & Qt::AlignVCenter)
        y = rect.top() + (rect.height() - height) / 2;
    // Clipped to the rect, as drawText clips.
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawGlyphRun(QPointF(x, y + layout.ascent), layout.glyphs);
    painter.restore();
    return true;
}

} // namespace vantile
