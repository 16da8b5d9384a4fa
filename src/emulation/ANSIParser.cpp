#include "emulation/ANSIParser.h"

#include "emulation/ByteSearch.h"
#include "emulation/EscapeScanner.h"
#include "emulation/SGR.h"
#include "emulation/SGRStyle.h"

#include <cstdint>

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
    style.strikethrough = pen.strikethrough;
    return style;
}

// The default pen's style for the defaults it was last worked out for.
class DefaultStyle {
public:
    const TextStyle& get(const Color& defaultColor, const Color& defaultBackground, bool renderBackgrounds)
    {
        if (!m_valid || !(m_color == defaultColor) || !(m_background == defaultBackground)
            || m_renderBackgrounds != renderBackgrounds) {
            m_style = styleOf(SGRStyle(), defaultColor, defaultBackground, renderBackgrounds);
            m_color = defaultColor;
            m_background = defaultBackground;
            m_renderBackgrounds = renderBackgrounds;
            m_valid = true;
        }
        return m_style;
    }

private:
    TextStyle m_style;
    Color m_color;
    Color m_background;
    bool m_renderBackgrounds = false;
    bool m_valid = false;
};

} // namespace

void parseInto(StyledText& out, std::string_view line, const Color& defaultColor, const Color& defaultBackground,
               std::string_view fontName, double fontSize, bool renderBackgrounds)
{
    out.clear();
    out.setFont(fontName, fontSize);
    // Styling only removes bytes, so one reservation holds the whole line.
    out.reserve(line.size());

    SGRStyle pen;
    SGR::ParameterList parameters;
    // Runs break at every sequence, mostly with the pen unchanged: the style
    // is worked out again only when the pen moved.
    // Coloured output mostly goes back and forth between some pen and the
    // default, whose style is kept aside.
    SGRStyle styledPen;
    const TextStyle defaultStyle = styleOf(styledPen, defaultColor, defaultBackground, renderBackgrounds);
    TextStyle style = defaultStyle;
    auto flush = [&] {
        if (out.pendingText().empty())
            return;
        if (!(pen == styledPen)) {
            styledPen = pen;
            style = pen.isDefault() ? defaultStyle : styleOf(pen, defaultColor, defaultBackground, renderBackgrounds);
        }
        out.commitPending(style);
    };

    // Text runs up to the next control or ESC are taken whole, and a CSI of
    // plain parameters (the SGR of coloured output) is framed here in one
    // look at its bytes, exactly as the scanner frames it; the scanner
    // frames every other sequence and control.
    constexpr std::uint32_t kStops = kScannerOptions.controls | EscapeScanner::bit(kESC);
    const std::size_t n = line.size();
    const auto classOf = [&](std::size_t k) { return detail::kCSIByteClasses[static_cast<unsigned char>(line[k])]; };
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
            std::size_t k = stop + 2;
            while (k < n && classOf(k) == detail::kPlainByte)
                ++k;
            if (k < n && classOf(k) == detail::kFinalByte) {
                flush();
                if (line[k] == 'm')
                    SGR::applyToPen(pen, line.substr(stop + 2, k - stop - 2), parameters);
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
        == ByteSearch::npos) {
        thread_local DefaultStyle plain;
        StyledText out;
        out.setFont(fontName, fontSize);
        out.append(line, plain.get(defaultColor, defaultBackground, renderBackgrounds));
        return out;
    }
    // Built in buffers that keep their capacity, then copied out at their
    // exact sizes: one allocation for the text and one for the runs, none
    // wasted on growing them, and no slack kept for as long as the line is.
    thread_local StyledText scratch;
    parseInto(scratch, line, defaultColor, defaultBackground, fontName, fontSize, renderBackgrounds);
    return scratch;
}

} // namespace vantile::ANSIParser
