#include "emulation/ANSIParser.h"

#include "emulation/EscapeScanner.h"
#include "emulation/SGR.h"

#include <cstdint>

namespace vantile::ANSIParser {

namespace {

constexpr char kBEL = 0x07;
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

struct Pen {
    explicit Pen(const Color& defaultColor)
        : foreground(defaultColor)
    {
    }

    void reset(const Color& defaultColor) { *this = Pen(defaultColor); }

    Color foreground;
    Color background; // meaningful only with hasBackground
    bool hasBackground = false;
    bool bold = false;
    bool dim = false;
    bool italic = false;
    bool underline = false;
    bool inverse = false;
    bool strikethrough = false;
};

constexpr float kDimOpacity = 0.6f;

void applyList(Pen& pen, const SGR::ParameterList& list, const Color& defaultColor)
{
    for (std::size_t index = 0; index < list.size(); ++index) {
        const auto group = list[index];
        const int code = group.first().value_or(0);
        switch (code) {
        case 0: pen.reset(defaultColor); break;
        case 1: pen.bold = true; break;
        case 2: pen.dim = true; break;
        case 3: pen.italic = true; break;
        case 4:
            // 4:0 ends underlining; the other styles (4:3 curly...) underline.
            pen.underline = group.size() < 2 || (group[1] && *group[1] != 0);
            break;
        case 7: pen.inverse = true; break;
        case 9: pen.strikethrough = true; break;
        case 21: pen.underline = true; break;
        case 22: pen.bold = pen.dim = false; break;
        case 23: pen.italic = false; break;
        case 24: pen.underline = false; break;
        case 27: pen.inverse = false; break;
        case 29: pen.strikethrough = false; break;
        case 38:
            if (const auto color = SGR::extendedColor(list, index))
                pen.foreground = *color;
            break;
        case 39: pen.foreground = defaultColor; break;
        case 48:
            if (const auto color = SGR::extendedColor(list, index)) {
                pen.background = *color;
                pen.hasBackground = true;
            }
            break;
        case 49: pen.hasBackground = false; break;
        case 58:
            // Underline colour: its groups are consumed, the colour unused.
            SGR::extendedColor(list, index);
            break;
        default:
            if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97))
                pen.foreground = *SGR::basicColor(code);
            else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
                pen.background = *SGR::basicColor(code);
                pen.hasBackground = true;
            }
            break;
        }
    }
}

TextStyle styleOf(const Pen& pen, const Color& defaultBackground, bool renderBackgrounds)
{
    TextStyle style;
    if (pen.inverse && renderBackgrounds) {
        style.foreground = pen.hasBackground ? pen.background : defaultBackground;
        style.background = pen.foreground;
    } else {
        style.foreground = pen.foreground;
        if (renderBackgrounds && pen.hasBackground)
            style.background = pen.background;
    }
    if (pen.dim)
        style.foreground = style.foreground.withOpacity(kDimOpacity);
    style.strong = pen.bold;
    style.italic = pen.italic;
    style.underline = pen.underline;
    style.strikethrough = pen.strikethrough;
    return style;
}

} // namespace

void parseInto(StyledText& out, std::string_view line, const Color& defaultColor, const Color& defaultBackground,
               std::string_view fontName, double fontSize, bool renderBackgrounds)
{
    out.clear();
    out.setFont(fontName, fontSize);
    // Styling only removes bytes, so one reservation holds the whole line.
    out.reserve(line.size());

    Pen pen(defaultColor);
    SGR::ParameterList parameters;
    auto flush = [&] {
        if (!out.pendingText().empty())
            out.commitPending(styleOf(pen, defaultBackground, renderBackgrounds));
    };

    EscapeScanner scanner(line, kScannerOptions);
    EscapeToken token;
    while (scanner.next(token)) {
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
            if (token.complete && token.final == 'm' && SGR::parseParameters(token.parameters, parameters))
                applyList(pen, parameters, defaultColor);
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
    }
    flush();
}

StyledText parse(std::string_view line, const Color& defaultColor, const Color& defaultBackground,
                 std::string_view fontName, double fontSize, bool renderBackgrounds)
{
    StyledText out;
    parseInto(out, line, defaultColor, defaultBackground, fontName, fontSize, renderBackgrounds);
    return out;
}

} // namespace vantile::ANSIParser
