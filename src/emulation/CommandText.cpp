#include "emulation/CommandText.h"

#include "emulation/EscapeScanner.h"
#include "platform/TextUtil.h"
#include "platform/Unicode.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vantile::ANSIParser {

namespace {

using Unicode::GeneralCategory;

constexpr char kEsc = '\x1b';

constexpr std::array<std::string_view, 6> kPromptMarkers = {"%", "$", "#", "\u276F", "\u279C", "\u03BB"};

bool isHorizontalSpace(char32_t c)
{
    if (c < 0x80)
        return c == U' ' || c == U'\t';
    return Unicode::generalCategory(c) == GeneralCategory::Zs;
}

bool isLineBreak(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The Unicode White_Space property: exactly the horizontal spaces and the line breaks.
bool isSpaceOrLineBreak(char32_t c)
{
    return isHorizontalSpace(c) || isLineBreak(c);
}

char32_t firstScalar(std::string_view text)
{
    return text.empty() ? 0 : Unicode::decodeUtf8(text, 0).scalar;
}

std::string joinWords(const std::vector<std::string_view>& words, std::size_t from)
{
    std::string joined;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (i > from)
            joined += ' ';
        joined += words[i];
    }
    return joined;
}

bool isPromptMarker(std::string_view text)
{
    for (auto marker : kPromptMarkers) {
        if (text == marker)
            return true;
    }
    return false;
}

bool isEndOfLineMark(std::string_view text)
{
    return text == "%" || text == "$" || text == "#";
}

struct LastCharacters {
    std::string_view last;
    std::string_view beforeLast;
    std::size_t count = 0;
};

LastCharacters lastCharacters(std::string_view text)
{
    LastCharacters result;
    Unicode::forEachGrapheme(text, [&](std::string_view cluster) {
        result.beforeLast = result.last;
        result.last = cluster;
        ++result.count;
    });
    return result;
}

bool namesDirectory(std::string_view word)
{
    // "." is always a directory, but as a first word it is the shell's source
    // command (". venv/bin/activate"), never a prompt.
    if (word == ".")
        return false;
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(std::string(word)), error);
}

// Text with malformed UTF-8 repaired, each broken piece one U+FFFD.
void appendRepaired(std::string& out, std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t ascii = pos;
        while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80)
            ++ascii;
        out.append(text.substr(pos, ascii - pos));
        pos = ascii;
        while (pos < text.size() && static_cast<unsigned char>(text[pos]) >= 0x80) {
            const int length = Unicode::scanUtf8(reinterpret_cast<const unsigned char*>(text.data() + pos),
                                                 text.size() - pos);
            if (length > 0)
                out.append(text.substr(pos, static_cast<std::size_t>(length)));
            else
                Unicode::appendUtf8(out, Unicode::kReplacementCharacter);
            pos += static_cast<std::size_t>(length > 0 ? length : -length);
        }
    }
}

// Every C0 control and DEL leaves the text or is kept by the caller.
constexpr EscapeScanner::Options kStripOptions{.controls = 0xFFFFFFFFu, .del = true};

enum class Framing {
    // As the line styler frames sequences: what the user saw is what is left.
    styler,
    // ESC takes only the one scalar after it, except for CSI and OSC.
    escapePlusOne,
};

// With `keepBreaks`, TAB and the line feeds (LF, VT, FF) survive so that the
// caller can still split words and lines at them instead of gluing them.
std::string stripEscapes(std::string_view text, Framing framing, bool keepBreaks)
{
    std::string out;
    out.reserve(text.size());
    EscapeScanner scanner(text, kStripOptions);
    EscapeToken token;
    while (scanner.next(token)) {
        switch (token.kind) {
        case EscapeToken::Kind::Text: appendRepaired(out, text.substr(token.begin, token.end - token.begin)); break;
        case EscapeToken::Kind::Control: {
            const char c = text[token.begin];
            if (keepBreaks && (c == '\t' || (c >= 0x0A && c <= 0x0C)))
                out += c;
            break;
        }
        default:
            if (framing == Framing::escapePlusOne && token.introducer != '[' && token.introducer != ']') {
                const std::size_t next = token.begin + 1;
                scanner.seek(next < text.size() ? next + Unicode::decodeUtf8(text, next).length : next);
            } else if (framing == Framing::styler && token.kind == EscapeToken::Kind::Escape && !token.complete
                       && token.end > token.begin + 1) {
                // Intermediates that reach no final lose only their ESC.
                scanner.seek(token.begin + 1);
            }
            break;
        }
    }
    return out;
}

} // namespace

std::string stripEscapeSequences(std::string_view text)
{
    return stripEscapes(text, Framing::escapePlusOne, false);
}

std::string stripBareSGRResidue(std::string_view text)
{
    // '[', digits, ';' and 'm' are ASCII and never occur inside a multi-byte
    // scalar, so bytes can be scanned directly.
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '[') {
            std::size_t end = pos + 1;
            while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';'))
                ++end;
            if (end < text.size() && text[end] == 'm') {
                pos = end + 1;
                continue;
            }
        }
        out += text[pos];
        ++pos;
    }
    return out;
}

std::string commandFromEchoedLine(std::string_view line)
{
    const std::string cleaned = stripBareSGRResidue(stripEscapes(line, Framing::styler, true));
    const std::string_view text = Unicode::trimmed(cleaned, isSpaceOrLineBreak);

    std::string_view lastLine;
    std::size_t lineStart = 0;
    for (std::size_t pos = 0; pos <= text.size();) {
        char32_t c = 0;
        std::size_t length = 1;
        if (pos < text.size()) {
            const auto decoded = Unicode::decodeUtf8(text, pos);
            c = decoded.scalar;
            length = decoded.length;
        }
        if (pos == text.size() || isLineBreak(c)) {
            const std::string_view candidate = text.substr(lineStart, pos - lineStart);
            if (!Unicode::trimmed(candidate, isHorizontalSpace).empty())
                lastLine = candidate;
            lineStart = pos + length;
        }
        pos += length;
    }

    return detail::stripDirectoryPromptPrefixes(detail::strippingPromptPrefix(lastLine));
}

bool isPlausibleCommand(std::string_view text)
{
    const std::string cleaned = stripBareSGRResidue(stripEscapes(text, Framing::styler, false));
    const std::string_view command = Unicode::trimmed(cleaned, isSpaceOrLineBreak);
    if (command.empty() || command.find(kEsc) != std::string_view::npos)
        return false;

    bool found = false;
    Unicode::forEachGrapheme(command, [&](std::string_view cluster) {
        if (found)
            return;
        switch (Unicode::generalCategory(firstScalar(cluster))) {
        case GeneralCategory::Lu:
        case GeneralCategory::Ll:
        case GeneralCategory::Lt:
        case GeneralCategory::Lm:
        case GeneralCategory::Lo:
        case GeneralCategory::Nd:
        case GeneralCategory::Nl:
        case GeneralCategory::No: found = true; break;
        default: break;
        }
    });
    return found;
}

namespace detail {

std::string trailingEOLMarkStripped(std::string_view text)
{
    const LastCharacters chars = lastCharacters(text);
    // The mark is one byte, so the rest ends with the character before it.
    if (!isEndOfLineMark(chars.last) || chars.count < 2 || !isSpaceOrLineBreak(firstScalar(chars.beforeLast)))
        return std::string(text);
    return std::string(Unicode::trimmed(text.substr(0, text.size() - 1), isHorizontalSpace));
}

std::string strippingPromptPrefix(std::string_view text)
{
    const std::vector<std::string_view> words = splitWords(text);

    // The rightmost marker word that still has a non-marker word after it.
    std::size_t start = 0;
    bool markerFound = false;
    bool nonMarkerToTheRight = false;
    for (std::size_t i = words.size(); i-- > 0;) {
        if (!isPromptMarker(words[i])) {
            nonMarkerToTheRight = true;
        } else if (nonMarkerToTheRight) {
            start = i + 1;
            markerFound = true;
            break;
        }
    }

    if (markerFound) {
        while (start < words.size() && (isPromptMarker(words[start]) || words[start] == "~"))
            ++start;
    } else if (words.size() >= 2) {
        // A prompt glued to its marker, such as "box:~$".
        const LastCharacters chars = lastCharacters(words[0]);
        if (chars.count >= 2 && isPromptMarker(chars.last))
            start = 1;
    }

    const std::string joined = joinWords(words, start);
    return trailingEOLMarkStripped(Unicode::trimmed(joined, isHorizontalSpace));
}

std::string stripDirectoryPromptPrefixes(std::string_view text)
{
    const std::vector<std::string_view> words = splitWords(text);
    std::size_t start = 0;
    while (words.size() - start > 1 && namesDirectory(words[start]))
        ++start;
    return joinWords(words, start);
}

} // namespace detail

} // namespace vantile::ANSIParser
