#include "emulation/EscapeScanner.h"

namespace vantile {

namespace {

constexpr char kBel = static_cast<char>(framing::kBel);
constexpr char kCr = 0x0D;

bool isIntermediate(char c)
{
    return framing::isIntermediate(static_cast<unsigned char>(c));
}

bool isEscapeFinal(char c)
{
    return framing::isEscapeFinal(static_cast<unsigned char>(c));
}

} // namespace

void EscapeScanner::readString(EscapeToken& token)
{
    token.kind = EscapeToken::Kind::String;
    const std::size_t n = m_text.size();
    const std::size_t from = token.begin + 2;
    const std::size_t k = m_options.crCutsSequences ? ByteSearch::findAny(m_text, from, kBel, kEsc, kCr)
                                                    : ByteSearch::findAny(m_text, from, kBel, kEsc);
    token.complete = false;
    token.final = 0;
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
    token.final = 0;
    token.intermediates = m_text.substr(token.begin + 1, k - token.begin - 1);
    token.end = k;
}

} // namespace vantile
