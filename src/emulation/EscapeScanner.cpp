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

namespace {

bool hasFinalByte(std::string_view text, std::size_t from, std::size_t to)
{
    for (std::size_t k = from; k < to; ++k)
        if (framing::kCSIByteClasses[static_cast<unsigned char>(text[k])] == framing::kFinalByte)
            return true;
    return false;
}

} // namespace

std::size_t cutSequenceStart(std::string_view text)
{
    constexpr char kEscape = static_cast<char>(framing::kEsc);
    const std::size_t last = text.rfind(kEscape);
    if (last == std::string_view::npos)
        return text.size();
    // The last ESC begins a sequence when nothing before it is open: no ESC
    // at all, or an ESC [ whose control sequence ended before it. (Were that
    // ESC itself inside an earlier control sequence, its '[' would end that
    // one, and what follows would be text.) Strings and other escapes are
    // left to the full framing.
    bool ground = true;
    if (last > 0) {
        const std::size_t before = text.rfind(kEscape, last - 1);
        if (before != std::string_view::npos)
            ground = text[before + 1] == '[' && hasFinalByte(text, before + 2, last);
    }
    if (ground) {
        if (last + 1 == text.size())
            return last; // a lone ESC
        if (text[last + 1] == '[')
            return hasFinalByte(text, last + 2, text.size()) ? text.size() : last;
    }
    return cutSequenceStartByFraming(text);
}

std::size_t cutSequenceStartByFraming(std::string_view text)
{
    if (text.find(static_cast<char>(framing::kEsc)) == std::string_view::npos)
        return text.size();
    // Framed from the start, as a reader will frame it: a sequence may hold
    // an ESC of its own (the first half of a string's ST, a stray one in a
    // control sequence).
    EscapeScanner scanner(text, {});
    EscapeToken token;
    std::size_t previousBegin = 0;
    bool previousBrokenString = false;
    bool lastBrokenString = false;
    std::size_t lastBegin = 0;
    bool lastUnfinished = false;
    while (scanner.next(token)) {
        previousBegin = lastBegin;
        previousBrokenString = lastBrokenString;
        lastBegin = token.begin;
        lastUnfinished = !token.complete && token.end == text.size() && token.kind != EscapeToken::Kind::Text;
        lastBrokenString = token.kind == EscapeToken::Kind::String && !token.complete && token.end < text.size();
    }
    if (!lastUnfinished)
        return text.size();
    // A string that the unfinished sequence broke off waits with it: the
    // ESC may be the first half of its ST.
    return previousBrokenString ? previousBegin : lastBegin;
}

} // namespace vantile
