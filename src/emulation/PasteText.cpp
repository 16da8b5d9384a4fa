#include "emulation/PasteText.h"

#include "platform/TextUtil.h"
#include "platform/Unicode.h"

namespace vantile::PasteText {

namespace {

bool isShellSpecial(char c)
{
    switch (c) {
    case '\\':
    case ' ':
    case '"':
    case '\'':
    case '$':
    case '`':
    case '!':
    case '|':
    case '&':
    case ';':
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '*':
    case '?':
    case '#':
    case '~': return true;
    default: return false;
    }
}

// Scalars that a paste never carries: they drive the terminal, or hide or
// reorder what the user sees they are pasting.
bool isDropped(char32_t s)
{
    if (s < 0x20)
        return s != '\t' && s != '\n' && s != '\r';
    return s == 0x7F || (s >= 0x80 && s <= 0x9F) || s == 0xAD || s == 0x200B || s == 0x200E || s == 0x200F
        || (s >= 0x2028 && s <= 0x202E) || (s >= 0x2060 && s <= 0x2063) || (s >= 0x2066 && s <= 0x2069)
        || (s >= 0x2580 && s <= 0x259F) || s == 0xFEFF;
}

} // namespace

std::string escapeForShell(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // CR LF is one line break, like a lone CR or LF.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\\\n";
        } else {
            if (isShellSpecial(c))
                out += '\\';
            out += c;
        }
    }
    return out;
}

std::string sanitizePaste(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool afterKeptCR = false;
    for (std::size_t i = 0; i < text.size();) {
        const Unicode::DecodedScalar decoded = Unicode::decodeUtf8(text, i);
        const char32_t s = decoded.scalar;
        i += decoded.length;
        if (s == '\n' && afterKeptCR)
            out.pop_back();
        if (!isDropped(s))
            Unicode::appendUtf8(out, s);
        afterKeptCR = s == '\r';
    }
    return out;
}

std::string textToSend(std::string_view text, bool escapeShell, bool bracketedPaste)
{
    std::string t = sanitizePaste(escapeShell ? escapeForShell(text) : std::string(text));
    t = trimmingTrailingNewlines(t);
    // A CR before a CR LF survives the sanitising as CR LF, one character
    // that the trimming keeps; the shell would still run the line.
    while (t.ends_with("\r\n")) {
        t.resize(t.size() - 2);
        t = trimmingTrailingNewlines(t);
    }
    if (!bracketedPaste)
        return t;
    std::string out;
    out.reserve(t.size() + kBracketStart.size() + kBracketEnd.size());
    out += kBracketStart;
    out += t;
    out += kBracketEnd;
    return out;
}

} // namespace vantile::PasteText
