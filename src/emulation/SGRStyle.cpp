#include "emulation/SGRStyle.h"

#include "emulation/SGR.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace vantile {

namespace {

// A decimal integer with an optional sign, as a whole; none for an empty
// text, any other character, or a value beyond 64 bits.
std::optional<std::int64_t> parseInteger(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    if (text[0] == '+') {
        text.remove_prefix(1);
        if (text.empty() || text[0] < '0' || text[0] > '9')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int clampComponent(std::optional<std::int64_t> value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value.value_or(0), 0, 255));
}

// Parameter texts are split at ";" with empty parts kept; this walks them
// without materialising the list.
struct Part {
    std::string_view text;
    std::size_t next = 0; // offset of the following part
    bool isLast = true;
};

Part partAt(std::string_view text, std::size_t pos)
{
    const auto semicolon = text.find(';', pos);
    if (semicolon == std::string_view::npos)
        return Part{text.substr(pos), text.size(), true};
    return Part{text.substr(pos, semicolon - pos), semicolon + 1, false};
}

// A part with sub-parameters, "4:3" or "38:2::1:2:3".
void applySubParameters(SGRStyle& style, std::string_view part)
{
    std::optional<std::int64_t> head[3];
    std::optional<std::int64_t> tail[3]; // the last three, oldest first
    std::size_t count = 0;
    std::size_t pos = 0;
    while (true) {
        const auto colon = part.find(':', pos);
        const auto element = parseInteger(
            part.substr(pos, colon == std::string_view::npos ? std::string_view::npos : colon - pos));
        if (count < 3)
            head[count] = element;
        tail[0] = tail[1];
        tail[1] = tail[2];
        tail[2] = element;
        ++count;
        if (colon == std::string_view::npos)
            break;
        pos = colon + 1;
    }

    const auto selector = head[0];
    if (selector == 4) {
        style.underline = !head[1] || *head[1] != 0;
        return;
    }
    if (selector != 38 && selector != 48)
        return;
    if (count < 3 || !head[1])
        return;
    std::optional<SGRStyle::ColorSpec> color;
    if (*head[1] == 5 && head[2])
        color = SGRStyle::ColorSpec::indexed(clampComponent(head[2]));
    else if (count >= 5 && *head[1] == 2)
        color = SGRStyle::ColorSpec::rgb(clampComponent(tail[0]), clampComponent(tail[1]), clampComponent(tail[2]));
    if (!color)
        return;
    (*selector == 38 ? style.foreground : style.background) = *color;
}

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

void appendParameters(std::string& out, const SGRStyle& style)
{
    bool first = true;
    auto flag = [&](bool on, char code) {
        if (!on)
            return;
        if (!first)
            out += ';';
        out += code;
        first = false;
    };
    flag(style.dim, '2');
    flag(style.bold, '1');
    flag(style.italic, '3');
    flag(style.underline, '4');
    flag(style.blink, '5');
    flag(style.inverse, '7');
    flag(style.hidden, '8');
    flag(style.strikethrough, '9');
    appendColor(out, style.foreground, false, first);
    appendColor(out, style.background, true, first);
}

} // namespace

void SGRStyle::apply(std::string_view text)
{
    if (text.empty()) {
        *this = SGRStyle();
        return;
    }

    std::size_t pos = 0;
    while (pos <= text.size()) {
        const Part part = partAt(text, pos);
        // Where the walk goes on unless a code consumes more parts.
        std::size_t next = part.isLast ? text.size() + 1 : part.next;

        if (part.text.find(':') != std::string_view::npos) {
            applySubParameters(*this, part.text);
            pos = next;
            continue;
        }

        const auto parsed = parseInteger(part.text);
        if (!parsed) {
            // An empty or malformed part resets, exactly as code 0 does.
            *this = SGRStyle();
            pos = next;
            continue;
        }

        const std::int64_t code = *parsed;
        switch (code) {
        case 0: *this = SGRStyle(); break;
        case 1: bold = true; break;
        case 2: dim = true; break;
        case 3: italic = true; break;
        case 4:
        case 21: underline = true; break;
        case 5:
        case 6: blink = true; break;
        case 7: inverse = true; break;
        case 8: hidden = true; break;
        case 9: strikethrough = true; break;
        case 22: bold = dim = false; break;
        case 23: italic = false; break;
        case 24: underline = false; break;
        case 25: blink = false; break;
        case 27: inverse = false; break;
        case 28: hidden = false; break;
        case 29: strikethrough = false; break;
        case 39: foreground = ColorSpec::none(); break;
        case 49: background = ColorSpec::none(); break;
        case 38:
        case 48:
        case 58: {
            if (part.isLast)
                break;
            const Part selectorPart = partAt(text, part.next);
            const auto selector = parseInteger(selectorPart.text);
            if (!selector)
                break; // the selector part is read again on its own
            next = selectorPart.isLast ? text.size() + 1 : selectorPart.next;
            std::optional<ColorSpec> color;
            if (*selector == 2 && !selectorPart.isLast) {
                const Part r = partAt(text, selectorPart.next);
                if (!r.isLast) {
                    const Part g = partAt(text, r.next);
                    if (!g.isLast) {
                        const Part b = partAt(text, g.next);
                        color = ColorSpec::rgb(clampComponent(parseInteger(r.text)),
                                               clampComponent(parseInteger(g.text)),
                                               clampComponent(parseInteger(b.text)));
                        next = b.isLast ? text.size() + 1 : b.next;
                    }
                }
            } else if (*selector == 5 && !selectorPart.isLast) {
                const Part n = partAt(text, selectorPart.next);
                color = ColorSpec::indexed(clampComponent(parseInteger(n.text)));
                next = n.isLast ? text.size() + 1 : n.next;
            }
            if (color && code == 38)
                foreground = *color;
            else if (color && code == 48)
                background = *color;
            break;
        }
        default:
            if (code >= 30 && code <= 37)
                foreground = ColorSpec::palette(static_cast<int>(code - 30));
            else if (code >= 40 && code <= 47)
                background = ColorSpec::palette(static_cast<int>(code - 40));
            else if (code >= 90 && code <= 97)
                foreground = ColorSpec::palette(static_cast<int>(code - 82));
            else if (code >= 100 && code <= 107)
                background = ColorSpec::palette(static_cast<int>(code - 92));
            break;
        }
        pos = next;
    }
}

void SGRStyle::applyParameters(const SGR::ParameterList& list)
{
    for (std::size_t index = 0; index < list.size(); ++index) {
        const auto group = list[index];
        // An empty or absent first element counts as 0.
        const int code = group.first().value_or(0);
        switch (code) {
        case 4:
            // 4:0 ends underlining; the other styles (4:3 curly...) underline.
            underline = group.size() < 2 || (group[1] && *group[1] != 0);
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
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            code = std::min(code * 10 + (c - '0'), kMaxParameterValue);
        } else if (c != ';' || !SGR::applyPlainCode(pen, code)) {
            pen = saved;
            return false;
        } else {
            code = 0;
        }
    }
    if (!SGR::applyPlainCode(pen, code)) {
        pen = saved;
        return false;
    }
    return true;
}

} // namespace SGR

std::string SGRStyle::parameters() const
{
    std::string out;
    appendParameters(out, *this);
    return out;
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
    appendParameters(out, *this);
    out += 'm';
}

} // namespace vantile
