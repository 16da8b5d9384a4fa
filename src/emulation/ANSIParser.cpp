#include "emulation/ANSIParser.h"

#include "emulation/ByteSearch.h"
#include "emulation/EscapeScanner.h"
#include "emulation/PenTransitions.h"
#include "emulation/SGR.h"
#include "emulation/SGRStyle.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantile::ANSIParser {

namespace {

constexpr char kBEL = 0x07;
constexpr char kESC = 0x1B;
constexpr char kBS = 0x08;
constexpr char kCR = 0x0D;
constexpr char kSO = 0x0E;
constexpr char kSI = 0x0F;
constexpr char kDEL = 0x7F;

// The controls that edit or leave the line; every other byte, non-ASCII
// included, is text.
constexpr EscapeScanner::Options kScannerOptions{
    .controls = EscapeScanner::bit(kBEL) | EscapeScanner::bit(kBS) | EscapeScanner::bit(kCR) | EscapeScanner::bit(kSO)
        | EscapeScanner::bit(kSI),
    .del = true,
};

constexpr float kDimOpacity = 0.6f;

// The run style of a pen. The pen is held in terminal terms, as the carried
// pen is, and read by the same code, so the two cannot disagree.
TextStyle styleOf(const SGRStyle& pen, const Color& defaultColor, const Color& defaultBackground,
                  bool renderBackgrounds)
{
    TextStyle style;
    const Color foreground = SGR::toColor(pen.foreground, defaultColor);
    const bool hasBackground = pen.background.kind() != SGRStyle::ColorSpec::Kind::none;
    if (pen.inverse && renderBackgrounds) {
        style.foreground = hasBackground ? SGR::toColor(pen.background, defaultBackground) : defaultBackground;
        style.background = foreground;
    } else {
        style.foreground = foreground;
        if (renderBackgrounds && hasBackground)
            style.background = SGR::toColor(pen.background, defaultBackground);
    }
    if (pen.dim)
        style.foreground = style.foreground.withOpacity(kDimOpacity);
    style.strong = pen.bold;
    style.italic = pen.italic;
    style.underline = pen.underline;
    style.doubleUnderline = pen.underline && pen.doubleUnderline;
    style.overline = pen.overline;
    style.strikethrough = pen.strikethrough;
    style.concealed = pen.hidden;
    return style;
}

// A style with its number in the program-wide table.
struct PooledStyle {
    TextStyle style;
    std::uint32_t id = StylePool::kNone;
};

// The default pen's style for the defaults it was last worked out for.
class DefaultStyle {
public:
    const PooledStyle& get(const Color& defaultColor, const Color& defaultBackground, bool renderBackgrounds)
    {
        if (!m_valid || !(m_color == defaultColor) || !(m_background == defaultBackground)
            || m_renderBackgrounds != renderBackgrounds) {
            m_style.style = styleOf(SGRStyle(), defaultColor, defaultBackground, renderBackgrounds);
            m_style.id = StylePool::find(m_style.style);
            m_color = defaultColor;
            m_background = defaultBackground;
            m_renderBackgrounds = renderBackgrounds;
            m_valid = true;
        }
        return m_style;
    }

private:
    PooledStyle m_style;
    Color m_color;
    Color m_background;
    bool m_renderBackgrounds = false;
    bool m_valid = false;
};

// Coloured output repeats a handful of sequences ("01;34", "0") on a handful
// of pens. What a short SGR does to a pen, and the style a pen renders in,
// are kept aside per thread, so that each is worked out once rather than at
// every sequence. Both are pure functions of their keys; the styles are
// dropped when the defaults they were made for change.
class PenCache {
public:
    void prepare(const Color& defaultColor, const Color& defaultBackground, bool renderBackgrounds)
    {
        if (m_valid && m_color == defaultColor && m_background == defaultBackground
            && m_renderBackgrounds == renderBackgrounds)
            return;
        for (auto& entry : m_styles)
            entry.used = false;
        for (auto& page : m_pairs)
            page.reset();
        m_color = defaultColor;
        m_background = defaultBackground;
        m_renderBackgrounds = renderBackgrounds;
        m_valid = true;
    }

    // Valid until the next call.
    const PooledStyle& style(const SGRStyle& pen)
    {
        std::uint32_t* pair = pairSlot(pen);
        if (pair && *pair != 0) {
            m_pair.id = *pair - 1;
            m_pair.style = StylePool::get(m_pair.id);
            return m_pair;
        }
        const PooledStyle& found = hashedStyle(pen);
        if (pair)
            *pair = found.id + 1; // none when the table is full: looked up again
        return found;
    }

    void apply(SGRStyle& pen, std::string_view text, std::uint64_t packed, SGR::ParameterList& parameters)
    {
        m_transitions.apply(pen, text, packed, parameters);
    }

private:
    using PenKey = SGR::PenTransitions::PenKey;
    static PenKey keyOf(const SGRStyle& pen) { return SGR::PenTransitions::keyOf(pen); }
    static std::size_t slot(std::uint64_t hash, unsigned bits) { return SGR::PenTransitions::slot(hash, bits); }

    // Pens of two colours and nothing else, the cells of coloured output,
    // are found by their colours in pages of numbers made as the colours
    // come: output that gives every cell its own pair of the 256 meets tens
    // of thousands of them, far more than the hashed entries hold.
    static constexpr std::size_t kColourCodes = 1 + 16 + 256;
    static std::size_t colourCode(const SGRStyle::ColorSpec& colour)
    {
        using Kind = SGRStyle::ColorSpec::Kind;
        switch (colour.kind()) {
        case Kind::none: return 0;
        case Kind::palette: return 1 + std::size_t(colour.index() & 15);
        case Kind::indexed: return 17 + std::size_t(colour.index());
        case Kind::rgb: break;
        }
        return kColourCodes;
    }
    // The pen's number + 1 (0 while unknown), or null for another pen.
    std::uint32_t* pairSlot(const SGRStyle& pen)
    {
        SGRStyle colours;
        colours.foreground = pen.foreground;
        colours.background = pen.background;
        const std::size_t foreground = colourCode(pen.foreground);
        const std::size_t background = colourCode(pen.background);
        if (foreground == kColourCodes || background == kColourCodes || !(colours == pen))
            return nullptr;
        auto& page = m_pairs[foreground];
        if (!page)
            page = std::make_unique<std::array<std::uint32_t, kColourCodes>>();
        return &(*page)[background];
    }

    // Two ways a slot: two pens that a line goes back and forth between may
    // well hash alike.
    const PooledStyle& hashedStyle(const SGRStyle& pen)
    {
        const PenKey key = keyOf(pen);
        const std::size_t at = slot(key.low * 0x9E3779B97F4A7C15ULL ^ SGR::PenTransitions::hashHigh(key) * 0xC2B2AE3D27D4EB4FULL, kStyleBits)
            & ~std::size_t(1);
        StyleEntry& first = m_styles[at];
        if (first.used && first.pen == key)
            return first.style;
        StyleEntry& second = m_styles[at + 1];
        if (second.used && second.pen == key)
            return second.style;
        // The newest goes first, the one it pushes out second.
        if (first.used)
            second = first;
        first.pen = key;
        first.style.style = styleOf(pen, m_color, m_background, m_renderBackgrounds);
        first.style.id = StylePool::find(first.style.style);
        first.used = true;
        return first.style;
    }

    // Output that gives every cell its own colour cycles through the 256
    // of the palette: a smaller table would have let each go before it
    // comes back.
    static constexpr unsigned kStyleBits = 9;

    struct StyleEntry {
        PenKey pen;
        PooledStyle style;
        bool used = false;
    };
    std::array<StyleEntry, std::size_t(1) << kStyleBits> m_styles{};
    std::array<std::unique_ptr<std::array<std::uint32_t, kColourCodes>>, kColourCodes> m_pairs{};
    PooledStyle m_pair;
    SGR::PenTransitions m_transitions;
    Color m_color;
    Color m_background;
    bool m_renderBackgrounds = false;
    bool m_valid = false;
};

// One for each way of rendering backgrounds: a thread that styles the live
// line (without them) between committed lines (with them) would otherwise
// empty its cache at every switch.
PenCache& penCache(bool renderBackgrounds)
{
    thread_local PenCache withBackgrounds;
    thread_local PenCache withoutBackgrounds;
    return renderBackgrounds ? withBackgrounds : withoutBackgrounds;
}

// The default pen's style is kept apart from the cache, where it would share
// slots with the pens that coloured output goes back and forth with.
const PooledStyle& defaultPenStyle(const Color& defaultColor, const Color& defaultBackground, bool renderBackgrounds)
{
    thread_local DefaultStyle plain;
    return plain.get(defaultColor, defaultBackground, renderBackgrounds);
}

// Where a line of many runs is built before it is copied out at its exact
// sizes: one allocation for the text and one for the runs after the first
// (copied as bytes), none wasted on growing them, and no slack kept for as
// long as the line is.
StyledText& scratchText()
{
    thread_local StyledText scratch;
    return scratch;
}

// The default pen's style, for lines that are one run of it.
StyledText plainLine(std::string_view text, const Color& defaultColor, const Color& defaultBackground,
                     std::string_view fontName, double fontSize, bool renderBackgrounds)
{
    StyledText out;
    out.setFont(fontName, fontSize);
    const PooledStyle& style = defaultPenStyle(defaultColor, defaultBackground, renderBackgrounds);
    out.appendPending(text);
    out.commitPending(style.id, style.style);
    return out;
}

} // namespace

void parseInto(StyledText& out, std::string_view line, const Color& defaultColor, const Color& defaultBackground,
               std::string_view fontName, double fontSize, bool renderBackgrounds)
{
    out.clear();
    out.setFont(fontName, fontSize);
    // Styling only removes bytes, so one reservation holds the whole line.
    out.reserve(line.size());

    PenCache& cache = penCache(renderBackgrounds);
    cache.prepare(defaultColor, defaultBackground, renderBackgrounds);
    SGRStyle pen;
    SGR::ParameterList parameters;
    // Runs break at every sequence, mostly with the pen unchanged: the style
    // is looked up again only when the pen moved. Coloured output mostly
    // goes back and forth between some pen and the default, whose style is
    // kept at hand.
    // A pen's entry in the cache stays valid until the next lookup, which
    // only a change of pen makes.
    SGRStyle styledPen;
    const PooledStyle& defaultStyle = defaultPenStyle(defaultColor, defaultBackground, renderBackgrounds);
    const PooledStyle* style = &defaultStyle;
    auto flush = [&] {
        if (out.pendingText().empty())
            return;
        if (!(pen == styledPen)) {
            styledPen = pen;
            style = pen.isDefault() ? &defaultStyle : &cache.style(pen);
        }
        out.commitPending(style->id, style->style);
    };

    // Text runs up to the next control or ESC are taken whole, and a CSI of
    // plain parameters (the SGR of coloured output) is framed here in one
    // look at its bytes, exactly as the scanner frames it; the scanner
    // frames every other sequence and control.
    constexpr std::uint32_t kStops = kScannerOptions.controls | EscapeScanner::bit(kESC);
    const std::size_t n = line.size();
    const auto classOf = [&](std::size_t k) { return framing::kCSIByteClasses[static_cast<unsigned char>(line[k])]; };
    EscapeScanner scanner(line, kScannerOptions);
    EscapeToken token;
    std::size_t pos = 0;
    while (pos < n) {
        std::size_t stop = ByteSearch::findControl(line, pos, kStops, kScannerOptions.del);
        if (stop == ByteSearch::npos)
            stop = n;
        if (stop > pos)
            out.appendPending(line.substr(pos, stop - pos));
        if (stop == n)
            break;
        if (line[stop] == kESC && stop + 1 < n && line[stop + 1] == '[') {
            std::uint64_t packed = 0;
            const std::size_t k = SGR::plainParametersEnd(line, stop + 2, packed);
            if (k < n && classOf(k) == framing::kFinalByte) {
                flush();
                if (line[k] == 'm')
                    cache.apply(pen, line.substr(stop + 2, k - stop - 2), packed, parameters);
                pos = k + 1;
                continue;
            }
        }
        scanner.seek(stop);
        scanner.next(token);
        switch (token.kind) {
        case EscapeToken::Kind::Text: out.appendPending(line.substr(token.begin, token.end - token.begin)); break;
        case EscapeToken::Kind::Control:
            switch (line[token.begin]) {
            case kBS:
            case kDEL:
                if (!out.pendingText().empty())
                    out.removeLastPendingCharacter();
                else
                    out.removeLastCharacter();
                break;
            case kCR: {
                flush();
                // A run of CRs is skipped at once; text after it overwrites the line.
                std::size_t k = token.end;
                while (k < line.size() && line[k] == kCR)
                    ++k;
                if (k < line.size())
                    out.clear();
                scanner.seek(k);
                break;
            }
            default: break; // BEL, SO and SI show nothing
            }
            break;
        case EscapeToken::Kind::CSI:
            flush();
            if (token.isSGR())
                SGR::applyToPen(pen, token.parameters, parameters);
            break;
        case EscapeToken::Kind::String: flush(); break;
        case EscapeToken::Kind::Escape:
            flush();
            // Charset designations ("ESC ( B" from tput sgr0), cursor saves
            // and keypad modes show nothing. Intermediates that reach no
            // final lose only their ESC.
            if (!token.complete && token.end > token.begin + 1)
                scanner.seek(token.begin + 1);
            break;
        }
        pos = scanner.position();
    }
    flush();
}

StyledText parse(std::string_view line, const Color& defaultColor, const Color& defaultBackground,
                 std::string_view fontName, double fontSize, bool renderBackgrounds)
{
    // Most lines have nothing to interpret: one run of the whole text, in
    // the default pen's style, which stays the same from line to line.
    if (ByteSearch::findControl(line, 0, kScannerOptions.controls | EscapeScanner::bit(kESC), kScannerOptions.del)
        == ByteSearch::npos)
        return plainLine(line, defaultColor, defaultBackground, fontName, fontSize, renderBackgrounds);
    StyledText& scratch = scratchText();
    parseInto(scratch, line, defaultColor, defaultBackground, fontName, fontSize, renderBackgrounds);
    return scratch;
}

namespace {

// parsePieces() over any list of pieces: `pen(i)` gives piece i's pen, and
// `samePen(i, j)` says, where it can tell cheaply, that two pieces have one.
template <class Pieces, class SamePen>
StyledText parsePiecesOf(std::string_view line, const Pieces& pieces, SamePen samePen, const Color& defaultColor,
                         const Color& defaultBackground, std::string_view fontName, double fontSize,
                         bool renderBackgrounds)
{
    // Built as parse() builds it, so that it holds as much memory: a plain
    // line in place, any other in the scratch text and copied out.
    if (pieces.size() == 1 && pieces[0].pen.isDefault() && pieces[0].begin == 0 && pieces[0].end == line.size())
        return plainLine(line, defaultColor, defaultBackground, fontName, fontSize, renderBackgrounds);
    StyledText& scratch = scratchText();
    scratch.clear();
    scratch.setFont(fontName, fontSize);
    scratch.reserve(line.size());
    PenCache& cache = penCache(renderBackgrounds);
    cache.prepare(defaultColor, defaultBackground, renderBackgrounds);
    SGRStyle styledPen;
    const PooledStyle& defaultStyle = defaultPenStyle(defaultColor, defaultBackground, renderBackgrounds);
    const PooledStyle* style = &defaultStyle;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const LinePiece piece = pieces[i];
        if ((i == 0 || !samePen(i - 1, i)) && !(piece.pen == styledPen)) {
            styledPen = piece.pen;
            style = styledPen.isDefault() ? &defaultStyle : &cache.style(styledPen);
        }
        scratch.appendPending(line.substr(piece.begin, piece.end - piece.begin));
        scratch.commitPending(style->id, style->style);
    }
    return scratch;
}

} // namespace

StyledText parsePieces(std::string_view line, std::span<const LinePiece> pieces, const Color& defaultColor,
                       const Color& defaultBackground, std::string_view fontName, double fontSize,
                       bool renderBackgrounds)
{
    return parsePiecesOf(
        line, pieces, [](std::size_t, std::size_t) { return false; }, defaultColor, defaultBackground, fontName,
        fontSize, renderBackgrounds);
}

StyledText parsePieces(std::string_view line, const LineBatch::Pieces& pieces, const Color& defaultColor,
                       const Color& defaultBackground, std::string_view fontName, double fontSize,
                       bool renderBackgrounds)
{
    return parsePiecesOf(
        line, pieces, [&](std::size_t a, std::size_t b) { return pieces.penIndex(a) == pieces.penIndex(b); },
        defaultColor, defaultBackground, fontName, fontSize, renderBackgrounds);
}

} // namespace vantile::ANSIParser
