#include "emulation/ANSIParser.h"

#include "emulation/SGR.h"

#include <array>
#include <cstdint>

namespace vantile::ANSIParser {

namespace {

constexpr char kBEL = 0x07;
constexpr char kBS = 0x08;
constexpr char kCR = 0x0D;
constexpr char kSO = 0x0E;
constexpr char kSI = 0x0F;
constexpr char kESC = 0x1B;
constexpr char kDEL = 0x7F;

// Bytes that stop the copy of plain text. Everything else, non-ASCII bytes
// included, is text.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> table{};
    for (char c : {kBEL, kBS, kCR, kSO, kSI, kESC, kDEL})
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

bool isSpecial(char c)
{
    return kSpecial[static_cast<unsigned char>(c)];
}

bool isFinalByte(char c)
{
    return c >= 0x40 && c <= 0x7E;
}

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

    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j < n && !isSpecial(line[j]))
            ++j;
        if (j > i)
            out.appendPending(line.substr(i, j - i));
        if (j == n)
            break;

        switch (line[j]) {
        case kBEL:
        case kSO:
        case kSI: i = j + 1; break;
        case kBS:
        case kDEL:
            if (!out.pendingText().empty())
                out.removeLastPendingCharacter();
            else
                out.removeLastCharacter();
            i = j + 1;
            break;
        case kCR: {
            flush();
            // A run of CRs is skipped at once; text after it overwrites the line.
            std::size_t k = j + 1;
            while (k < n && line[k] == kCR)
                ++k;
            if (k < n)
                out.clear();
            i = k;
            break;
        }
        case kESC: {
            flush();
            if (j + 1 >= n) {
                i = n;
                break;
            }
            const char introducer = line[j + 1];
            if (introducer == '[') {
                std::size_t k = j + 2;
                while (k < n && !isFinalByte(line[k]))
                    ++k;
                if (k >= n) {
                    i = n; // unterminated: the rest of the line goes
                    break;
                }
                if (line[k] == 'm' && SGR::parseParameters(line.substr(j + 2, k - j - 2), parameters))
                    applyList(pen, parameters, defaultColor);
                i = k + 1;
            } else if (introducer == ']' || introducer == 'P' || introducer == 'X' || introducer == '^'
                       || introducer == '_') {
                // OSC, DCS, SOS, PM and APC strings run to BEL or ST.
                std::size_t k = j + 2;
                while (k < n && line[k] != kBEL && line[k] != kESC)
                    ++k;
                if (k >= n) {
                    i = n;
                    break;
                }
                // ST (ESC \) ends the string; any other ESC both ends it and
                // begins the next sequence, as terminals read it.
                if (line[k] == kBEL)
                    i = k + 1;
                else if (k + 1 < n && line[k + 1] == '\\')
                    i = k + 2;
                else
                    i = k;
            } else {
                // ESC, intermediates (0x20-0x2F), then a final (0x30-0x7E):
                // charset designations ("ESC ( B" from tput sgr0), cursor
                // save and keypad modes show nothing. Anything else loses
                // only the ESC.
                std::size_t k = j + 1;
                while (k < n && line[k] >= 0x20 && line[k] <= 0x2F)
                    ++k;
                i = (k < n && line[k] >= 0x30 && line[k] <= 0x7E) ? k + 1 : j + 1;
            }
            break;
        }
        default: i = j + 1; break;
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
