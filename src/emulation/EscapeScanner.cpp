#include "emulation/EscapeScanner.h"

#include "emulation/ByteSearch.h"

#include <array>
#include <bit>

namespace vantile {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kBel = 0x07;
constexpr char kCr = 0x0D;

// What a byte inside a control sequence is.
enum ByteClass : std::uint8_t {
    kPlain = 1, // digits, ":" and ";"
    kPrivate = 2, // "<", "=", ">", "?"
    kIntermediate = 4, // 0x20-0x2F
    kForeign = 8, // controls, DEL, ESC, non-ASCII
    kFinal = 16, // 0x40-0x7E
};

constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        if (b >= 0x30 && b <= 0x3B)
            table[b] = kPlain;
        else if (b >= 0x3C && b <= 0x3F)
            table[b] = kPrivate;
        else if (b >= 0x20 && b <= 0x2F)
            table[b] = kIntermediate;
        else if (b >= 0x40 && b <= 0x7E)
            table[b] = kFinal;
        else
            table[b] = kForeign;
    }
    return table;
}();

bool isStringIntroducer(char c)
{
    return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
}

bool isIntermediate(char c)
{
    return c >= 0x20 && c <= 0x2F;
}

bool isEscapeFinal(char c)
{
    return c >= 0x30 && c <= 0x7E;
}

} // namespace

EscapeScanner::EscapeScanner(std::string_view text, Options options)
    : m_text(text)
    , m_options(options)
{
    m_options.controls |= bit(kEsc);
}

std::size_t EscapeScanner::findTextEnd(std::size_t from) const
{
    // The common stop sets search for one or two bytes, the rest for controls.
    const std::uint32_t others = m_options.controls & ~bit(kEsc);
    std::size_t end;
    if (m_options.del || std::popcount(others) > 1)
        end = ByteSearch::findControl(m_text, from, m_options.controls, m_options.del);
    else if (others == 0)
        end = ByteSearch::findAny(m_text, from, kEsc);
    else
        end = ByteSearch::findAny(m_text, from, kEsc, static_cast<char>(std::countr_zero(others)));
    return end == ByteSearch::npos ? m_text.size() : end;
}

bool EscapeScanner::next(EscapeToken& token)
{
    const std::size_t n = m_text.size();
    if (m_pos >= n)
        return false;
    token = EscapeToken{};
    token.begin = m_pos;
    const auto b = static_cast<unsigned char>(m_text[m_pos]);
    if (b != kEsc) {
        const bool control = b < 0x20 ? ((m_options.controls >> b) & 1u) != 0 : (b == 0x7F && m_options.del);
        token.kind = control ? EscapeToken::Kind::Control : EscapeToken::Kind::Text;
        token.end = control ? m_pos + 1 : findTextEnd(m_pos + 1);
    } else if (m_pos + 1 >= n) {
        token.kind = EscapeToken::Kind::Escape;
        token.complete = false;
        token.end = n;
    } else {
        token.introducer = m_text[m_pos + 1];
        if (token.introducer == '[')
            readControlSequence(token);
        else if (isStringIntroducer(token.introducer))
            readString(token);
        else
            readEscape(token);
    }
    m_pos = token.end;
    return true;
}

void EscapeScanner::readControlSequence(EscapeToken& token)
{
    token.kind = EscapeToken::Kind::CSI;
    const std::size_t n = m_text.size();
    const std::size_t bodyStart = token.begin + 2;
    std::uint8_t seen = 0;
    for (std::size_t k = bodyStart; k < n; ++k) {
        const char c = m_text[k];
        const std::uint8_t cls = kClasses[static_cast<unsigned char>(c)];
        if (cls == kFinal) {
            token.end = k + 1;
            token.final = c;
            token.parameters = m_text.substr(bodyStart, k - bodyStart);
            std::size_t i = k;
            while (i > bodyStart && isIntermediate(m_text[i - 1]))
                --i;
            token.intermediates = m_text.substr(i, k - i);
            if (!token.parameters.empty() && kClasses[static_cast<unsigned char>(token.parameters[0])] == kPrivate)
                token.privateMarker = token.parameters[0];
            token.valid = (seen & kForeign) == 0;
            token.plainParameters = (seen & ~kPlain) == 0;
            return;
        }
        if (c == kCr && m_options.crCutsSequences) {
            token.complete = false;
            token.end = k;
            return;
        }
        seen |= cls;
    }
    token.complete = false;
    token.end = n;
}

void EscapeScanner::readString(EscapeToken& token)
{
    token.kind = EscapeToken::Kind::String;
    const std::size_t n = m_text.size();
    const std::size_t from = token.begin + 2;
    const std::size_t k = m_options.crCutsSequences ? ByteSearch::findAny(m_text, from, kBel, kEsc, kCr)
                                                    : ByteSearch::findAny(m_text, from, kBel, kEsc);
    token.complete = false;
    if (k == ByteSearch::npos) {
        token.end = n;
    } else if (m_text[k] == kBel) {
        token.complete = true;
        token.final = kBel;
        token.end = k + 1;
    } else if (m_text[k] == kEsc && k + 1 < n && m_text[k + 1] == '\\') {
        token.complete = true;
        token.final = '\\';
        token.end = k + 2;
    } else {
        // Any other ESC both ends the string and begins the next sequence, as
        // terminals read it; a CR (when CRs cut) stays for the reader.
        token.end = k;
    }
}

void EscapeScanner::readEscape(EscapeToken& token)
{
    token.kind = EscapeToken::Kind::Escape;
    const std::size_t n = m_text.size();
    std::size_t k = token.begin + 1;
    while (k < n && isIntermediate(m_text[k]))
        ++k;
    if (k < n && isEscapeFinal(m_text[k])) {
        token.final = m_text[k];
        token.intermediates = m_text.substr(token.begin + 1, k - token.begin - 1);
        token.end = k + 1;
        return;
    }
    // No final: a lone ESC, or an ESC with intermediates that lead nowhere.
    token.complete = false;
    token.intermediates = m_text.substr(token.begin + 1, k - token.begin - 1);
    token.end = k;
}

} // namespace vantile
