#include "emulation/SessionEscapes.h"

#include "emulation/ByteSearch.h"
#include "emulation/EscapeScanner.h"
#include "platform/TextUtil.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <array>

namespace vantile::SessionEscapes {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal integer: an optional sign (when allowed), then digits. Values
// beyond any mode or shape number saturate instead of wrapping, so that no
// long digit string aliases a small number.
std::optional<long> decimal(std::string_view text, bool allowSign)
{
    bool negative = false;
    if (allowSign && !text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    constexpr long kSaturated = 1'000'000'000;
    long value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = std::min(value * 10 + (c - '0'), kSaturated);
    }
    return negative ? -value : value;
}

// Where a control sequence stops reading as one: its first byte that is
// neither a parameter, an intermediate nor a final (a control, DEL, ESC or
// non-ASCII byte); npos when it has none. A cut-off sequence (`complete`
// false) leaves `valid` unset, so the bytes are looked at.
std::size_t firstForeignByte(std::string_view text, const EscapeToken& token)
{
    if (token.complete && token.valid)
        return std::string_view::npos;
    for (std::size_t k = token.begin + 2; k < token.end; ++k) {
        if (framing::kCSIByteClasses[static_cast<unsigned char>(text[k])] == framing::kForeignByte)
            return k;
    }
    return std::string_view::npos;
}

// Hands a complete, valid control sequence to `visit` with its parameter
// bytes (0x30-0x3F) and intermediates (0x20-0x2F) apart, as they are
// collected. Only sequences that mix the two in between need a copy.
template <typename Visit> void visitControlSequence(const EscapeToken& token, Visit&& visit)
{
    const std::string_view body = token.parameters;
    if (token.plainParameters) {
        visit(body, std::string_view{}, token.final);
        return;
    }
    std::size_t firstIntermediate = 0;
    while (firstIntermediate < body.size()
           && framing::kCSIByteClasses[static_cast<unsigned char>(body[firstIntermediate])] != framing::kIntermediateByte)
        ++firstIntermediate;
    bool trailing = true;
    for (std::size_t k = firstIntermediate; k < body.size() && trailing; ++k)
        trailing = framing::kCSIByteClasses[static_cast<unsigned char>(body[k])] == framing::kIntermediateByte;
    if (trailing) {
        visit(body.substr(0, firstIntermediate), body.substr(firstIntermediate), token.final);
        return;
    }
    std::string params;
    std::string intermediates;
    for (char c : body)
        (framing::kCSIByteClasses[static_cast<unsigned char>(c)] == framing::kIntermediateByte ? intermediates
                                                                                             : params) += c;
    visit(std::string_view(params), std::string_view(intermediates), token.final);
}

// The mode list of a private-mode sequence: ESC "[?", digits and ";" only,
// then "h" or "l". Empty when the token is none.
std::string_view privateModeList(const EscapeToken& token)
{
    if (token.kind != EscapeToken::Kind::CSI || !token.complete || (token.final != 'h' && token.final != 'l'))
        return {};
    const std::string_view body = token.parameters;
    if (body.empty() || body[0] != '?')
        return {};
    for (std::size_t k = 1; k < body.size(); ++k) {
        if (!isDigit(body[k]) && body[k] != ';')
            return {};
    }
    // "?" alone still is a sequence, with no modes.
    return body;
}

// Each non-empty piece of a mode list ("?1;;2004" gives "1", "2004").
template <typename Visit> void forEachModePiece(std::string_view list, Visit&& visit)
{
    std::size_t pos = 1; // after "?"
    while (pos <= list.size()) {
        std::size_t end = list.find(';', pos);
        if (end == std::string_view::npos)
            end = list.size();
        if (end > pos)
            visit(list.substr(pos, end - pos));
        pos = end + 1;
    }
}

struct OSCFrame {
    std::string_view content;
    std::size_t end; // after the terminator
};

// The OSC whose ESC is at `at`: its content runs to the first BEL or ESC "\";
// an ESC before that is part of the content. Nothing when unterminated.
std::optional<OSCFrame> oscAt(std::string_view text, std::size_t at)
{
    const std::size_t from = at + 2;
    std::size_t pos = from;
    while (true) {
        const std::size_t k = ByteSearch::findAny(text, pos, kBel, kEsc);
        if (k == ByteSearch::npos)
            return std::nullopt;
        if (text[k] == kBel)
            return OSCFrame{text.substr(from, k - from), k + 1};
        if (k + 1 < text.size() && text[k + 1] == '\\')
            return OSCFrame{text.substr(from, k - from), k + 2};
        pos = k + 1;
    }
}

// Code before the first ";", payload after it; content without ";" is all
// code ("104" of the colour resets), so it is never read as a title.
std::pair<std::string_view, std::string_view> splitOSC(std::string_view content)
{
    const std::size_t semicolon = content.find(';');
    if (semicolon == std::string_view::npos)
        return {content, std::string_view{}};
    return {content.substr(0, semicolon), content.substr(semicolon + 1)};
}

// The end of the character (extended grapheme cluster) that starts at `pos`.
std::size_t characterEnd(std::string_view text, std::size_t pos)
{
    const std::size_t n = text.size();
    if (static_cast<unsigned char>(text[pos]) < 0x80
        && (pos + 1 == n
            || (static_cast<unsigned char>(text[pos + 1]) < 0x80 && !(text[pos] == '\r' && text[pos + 1] == '\n'))))
        return pos + 1;
    return Unicode::nextGraphemeBoundary(text, pos);
}

char32_t firstScalar(std::string_view text, std::size_t pos)
{
    return Unicode::decodeUtf8(text, pos).scalar;
}

bool isTitleControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isBidiControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        char x = a[k];
        char y = b[k];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const int length = Unicode::scanUtf8(reinterpret_cast<const unsigned char*>(text.data() + pos),
                                             text.size() - pos);
        if (length < 0)
            return false;
        pos += static_cast<std::size_t>(length);
    }
    return true;
}

// Percent escapes decoded; nothing when one is malformed or the result is
// not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '%') {
            out += text[k];
            continue;
        }
        if (k + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigitValue(text[k + 1]);
        const int low = hexDigitValue(text[k + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        k += 2;
    }
    if (!isValidUtf8(out))
        return std::nullopt;
    return out;
}

// The modes a committed line may change, in the order the line state keeps
// them; the mouse modes last, in their order.
} // namespace

std::string applyingPrivateModes(std::span<const int> modes, std::string_view text,
                                 const std::function<void(int mode, bool set)>& apply)
{
    if (text.find("\x1b[?") == std::string_view::npos)
        return std::string(text);

    // -1 not seen, else the last value; a mode listed twice is reported once.
    std::vector<signed char> values(modes.size(), -1);
    auto indexOf = [&](long mode) -> std::size_t {
        for (std::size_t k = 0; k < modes.size(); ++k) {
            if (modes[k] == mode)
                return k;
        }
        return modes.size();
    };

    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    EscapeScanner scanner(text, {});
    EscapeToken token;
    std::string kept;
    while (scanner.next(token)) {
        if (token.kind != EscapeToken::Kind::CSI)
            continue;
        const std::size_t foreign = firstForeignByte(text, token);
        if (foreign != std::string_view::npos) {
            // The sequence ends there; a new one may begin at that very byte.
            scanner.seek(foreign);
            continue;
        }
        const std::string_view list = privateModeList(token);
        if (list.empty())
            continue;
        kept.clear();
        bool removed = false;
        forEachModePiece(list, [&](std::string_view piece) {
            const auto mode = decimal(piece, false);
            const std::size_t index = mode ? indexOf(*mode) : modes.size();
            if (index < modes.size()) {
                values[index] = token.final == 'h' ? 1 : 0;
                removed = true;
            } else {
                if (!kept.empty())
                    kept += ';';
                kept.append(piece);
            }
        });
        if (!removed)
            continue;
        result.append(text.substr(copied, token.begin - copied));
        if (!kept.empty())
            result.append("\x1b[?").append(kept).append(1, token.final);
        copied = token.end;
    }
    result.append(text.substr(copied));

    for (std::size_t k = 0; k < modes.size(); ++k) {
        if (values[k] >= 0)
            apply(modes[k], values[k] == 1);
    }
    return result;
}

std::string applyingPrivateMode(int mode, std::string_view text, const std::function<void(bool set)>& apply)
{
    const int modes[] = {mode};
    return applyingPrivateModes(modes, text, [&](int, bool set) { apply(set); });
}

void forEachCSI(std::string_view text,
                const std::function<void(std::string_view params, std::string_view intermediates, char final)>& visit)
{
    // The scanner frames a control sequence exactly as this walk reads it
    // while it holds only parameters and intermediates; one with any other
    // byte, or without a final, ends the walk.
    EscapeScanner scanner(text, {});
    EscapeToken token;
    while (scanner.next(token)) {
        if (token.kind != EscapeToken::Kind::CSI)
            continue;
        if (!token.complete || !token.valid)
            return;
        visitControlSequence(token, visit);
    }
}

void forEachOSC(std::string_view text,
                const std::function<void(std::string_view code, std::string_view payload)>& visit)
{
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = ByteSearch::findAny(text, pos, kEsc);
        if (at == ByteSearch::npos)
            return;
        if (at + 1 < text.size() && text[at + 1] == ']') {
            const auto frame = oscAt(text, at);
            if (!frame)
                return;
            const auto [code, payload] = splitOSC(frame->content);
            visit(code, payload);
            pos = frame->end;
        } else {
            pos = at + 1;
        }
    }
}

std::string strippingBareEscapes(std::string_view text)
{
    std::size_t at = ByteSearch::findAny(text, 0, kEsc);
    if (at == ByteSearch::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    const std::size_t n = text.size();
    // ESC is a control, so it is a character of its own and the one after it
    // starts at the next byte.
    while (at != ByteSearch::npos) {
        std::size_t resume = at + 1;
        if (at + 1 < n) {
            const std::size_t nextEnd = characterEnd(text, at + 1);
            const std::string_view next = text.substr(at + 1, nextEnd - at - 1);
            if (next != "[" && next != "]" && next != "\\") {
                std::size_t k = at + 1;
                while (k < n) {
                    const char32_t c = firstScalar(text, k);
                    if (c < 0x20 || c > 0x2F)
                        break;
                    k = characterEnd(text, k);
                }
                if (k < n) {
                    const char32_t c = firstScalar(text, k);
                    if (c >= 0x30 && c <= 0x7E) {
                        out.append(text.substr(copied, at - copied));
                        copied = characterEnd(text, k);
                        resume = copied;
                    }
                }
            }
        }
        at = resume < n ? ByteSearch::findAny(text, resume, kEsc) : ByteSearch::npos;
    }
    out.append(text.substr(copied));
    return out;
}

std::optional<int> cursorStyle(std::string_view params, std::string_view intermediates)
{
    if (!intermediates.empty() && intermediates != " ")
        return std::nullopt;
    const auto value = decimal(params, true);
    if (!value || *value < 0 || *value > 6)
        return std::nullopt;
    return static_cast<int>(*value);
}

std::string sanitizedTitle(std::string_view payload)
{
    std::string cleaned;
    cleaned.reserve(std::min(payload.size(), kMaxTitleBytes));
    // Cleaning stops once more bytes than a title may hold are kept: the cut
    // below never reaches past them.
    for (std::size_t pos = 0; pos < payload.size() && cleaned.size() <= kMaxTitleBytes;) {
        const auto decoded = Unicode::decodeUtf8(payload, pos);
        if (!isTitleControl(decoded.scalar) && !isBidiControl(decoded.scalar)) {
            if (decoded.scalar == Unicode::kReplacementCharacter)
                Unicode::appendUtf8(cleaned, decoded.scalar);
            else
                cleaned.append(payload.substr(pos, decoded.length));
        }
        pos += decoded.length;
    }

    std::size_t end = 0;
    std::size_t characters = 0;
    Unicode::GraphemeIterator it(cleaned);
    std::string_view cluster;
    while (characters < kMaxTitleCharacters && it.next(cluster)) {
        if (end + cluster.size() > kMaxTitleBytes)
            break;
        end += cluster.size();
        ++characters;
    }
    cleaned.resize(end);
    return cleaned;
}

std::optional<std::string> directoryFromFileURL(std::string_view payload, std::string_view localHostName)
{
    constexpr std::string_view kScheme = "file:";
    if (payload.substr(0, kScheme.size()) != kScheme)
        return std::nullopt;
    std::string_view rest = payload.substr(kScheme.size());
    std::string_view host;
    if (rest.substr(0, 2) == "//") {
        const std::size_t hostEnd = rest.find_first_of("/?#", 2);
        host = rest.substr(2, hostEnd == std::string_view::npos ? std::string_view::npos : hostEnd - 2);
        rest = hostEnd == std::string_view::npos ? std::string_view{} : rest.substr(hostEnd);
    }
    if (!host.empty() && !equalsIgnoringASCIICase(host, "localhost")
        && !(!localHostName.empty() && equalsIgnoringASCIICase(host, localHostName)))
        return std::nullopt;

    const std::string_view path = rest.substr(0, rest.find_first_of("?#"));
    // A relative path names no directory; controls and broken UTF-8 make no URL.
    if (path.empty() || path[0] != '/' || !isValidUtf8(path))
        return std::nullopt;
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt;
    }
    std::string directory = percentDecoded(path).value_or(std::string(path));
    // A NUL would cut the path short where the shell is started.
    if (directory.find('\0') != std::string::npos)
        return std::nullopt;
    return directory;
}

} // namespace vantile::SessionEscapes
