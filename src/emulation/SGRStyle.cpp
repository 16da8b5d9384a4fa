#include "emulation/SGRStyle.h"

#include "emulation/SGR.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace vantile {

namespace {

void appendNumber(std::string& out, int value)
{
    char buffer[12];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendColor(std::string& out, const SGRStyle::ColorSpec& color, bool background, bool& first)
{
    using Kind = SGRStyle::ColorSpec::Kind;
    if (color.kind() == Kind::none)
        return;
    if (!first)
        out += ';';
    first = false;
    switch (color.kind()) {
    case Kind::palette: {
        const int n = color.index();
        appendNumber(out, background ? (n <= 7 ? 40 + n : 92 + n) : (n <= 7 ? 30 + n : 82 + n));
        break;
    }
    case Kind::indexed:
        out += background ? "48;5;" : "38;5;";
        appendNumber(out, color.index());
        break;
    case Kind::rgb:
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, color.red());
        out += ';';
        appendNumber(out, color.green());
        out += ';';
        appendNumber(out, color.blue());
        break;
    case Kind::none: break;
    }
}

void appendStyleParameters(std::string& out, const SGRStyle& style)
{
    bool first = true;
    auto flag = [&](bool on, std::string_view code) {
        if (!on)
            return;
        if (!first)
            out += ';';
        out += code;
        first = false;
    };
    flag(style.dim, "2");
    flag(style.bold, "1");
    flag(style.italic, "3");
    flag(style.underline && !style.doubleUnderline, "4");
    flag(style.underline && style.doubleUnderline, "21");
    flag(style.blink, "5");
    flag(style.inverse, "7");
    flag(style.hidden, "8");
    flag(style.strikethrough, "9");
    flag(style.overline, "53");
    appendColor(out, style.foreground, false, first);
    appendColor(out, style.background, true, first);
}

} // namespace

void SGRStyle::apply(std::string_view text)
{
    // The one reading every model shares: a pen carried from line to line
    // must come out as the styler saw the line end.
    SGR::ParameterList scratch;
    SGR::applyToPen(*this, text, scratch);
}

void SGRStyle::applyParameters(const SGR::ParameterList& list)
{
    for (std::size_t index = 0; index < list.size(); ++index) {
        const auto group = list[index];
        // An empty or absent first element counts as 0.
        const int code = group.first().value_or(0);
        // Sub-parameters belong to the underline style and the extended
        // colours; any other code that carries them ("1:2", ":") is not one
        // this reader knows, and is passed over whole.
        if (group.size() > 1 && code != 4 && code != 38 && code != 48 && code != 58)
            continue;
        switch (code) {
        case 4:
            // 4:0 ends underlining, 4:2 is the double line; the other styles
            // (4:3 curly...) underline once, and so does an absent style
            // ("4:"), read as the default single.
            underline = group.size() < 2 || !group[1] || *group[1] != 0;
            doubleUnderline = group.size() >= 2 && group[1] && *group[1] == 2;
            break;
        case 38:
            if (const auto color = SGR::extendedColorSpec(list, index))
                foreground = *color;
            break;
        case 48:
            if (const auto color = SGR::extendedColorSpec(list, index))
                background = *color;
            break;
        case 58:
            // Underline colour: its groups are consumed, the colour unused.
            SGR::extendedColorSpec(list, index);
            break;
        default: SGR::applyPlainCode(*this, code); break;
        }
    }
}

namespace SGR {

bool applySimpleParameters(SGRStyle& pen, std::string_view text)
{
    // Written in place and put back on failure: a copy to work on would be
    // taken apart field by field on every call.
    const SGRStyle saved = pen;
    int code = 0; // an empty code counts as 0
    bool digits = false;
    // A 256-colour pick in the semicolon form ("38;5;N", "48;5;N"), the most
    // common extended colour, is read in the same walk: the colour it sets
    // and where its selector and index stand. Any other form goes the long way.
    SGRStyle::ColorSpec* extended = nullptr;
    enum class Stage : std::uint8_t { plain, selector, index } stage = Stage::plain;
    const auto endCode = [&] {
        switch (stage) {
        case Stage::plain:
            if (code == 38 || code == 48) {
                extended = code == 38 ? &pen.foreground : &pen.background;
                stage = Stage::selector;
                return true;
            }
            return SGR::applyPlainCode(pen, code);
        case Stage::selector:
            stage = Stage::index;
            return digits && code == 5;
        case Stage::index:
            stage = Stage::plain;
            if (!digits || code > 255)
                return false;
            *extended = SGRStyle::ColorSpec::indexed(code);
            return true;
        }
        return false;
    };
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            code = std::min(code * 10 + (c - '0'), kMaxParameterValue);
            digits = true;
        } else if (c != ';' || !endCode()) {
            pen = saved;
            return false;
        } else {
            code = 0;
            digits = false;
        }
    }
    if (!endCode() || stage != Stage::plain) {
        pen = saved;
        return false;
    }
    return true;
}

} // namespace SGR

std::string SGRStyle::parameters() const
{
    std::string out;
    appendStyleParameters(out, *this);
    return out;
}

void SGRStyle::appendParameters(std::string& out) const
{
    appendStyleParameters(out, *this);
}

std::string SGRStyle::serialization() const
{
    std::string out;
    appendSerialization(out);
    return out;
}

void SGRStyle::appendSerialization(std::string& out) const
{
    if (isDefault())
        return;
    out += "\x1b[";
    appendStyleParameters(out, *this);
    out += 'm';
}

} // namespace vantile
