#include "emulation/CharsetTranslator.h"
#include "emulation/ByteSearch.h"

#include "emulation/SequenceFramer.h"
#include "platform/Unicode.h"

#include <array>

namespace vantile {

namespace {

// DEC special graphics for 0x5F ... 0x7E.
constexpr std::array<char32_t, 32> kDecSpecialGraphics = {
    0x00A0, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

constexpr unsigned char kSO = 0x0E;
constexpr unsigned char kSI = 0x0F;

} // namespace

char32_t inCharset(Charset charset, char32_t scalar)
{
    if (charset == Charset::decSpecialGraphics && scalar >= 0x5F && scalar <= 0x7E)
        return kDecSpecialGraphics[scalar - 0x5F];
    if (charset == Charset::uk && scalar == '#')
        return 0xA3;
    return scalar;
}

bool CharsetTranslator::frame(unsigned char c)
{
    using namespace framing;
    // The framing the screen models use, as far as telling text from
    // sequences goes: CAN and SUB end anything, ESC begins a sequence (and
    // ends a string), a control inside a control sequence acts there.
    if (c == kCan || c == kSub) {
        m_state = State::ground;
        return true;
    }
    switch (m_state) {
    case State::ground:
        if (c == kEsc) {
            m_state = State::escape;
        } else if (c == kSO || c == kSI) {
            m_shiftedOut = c == kSO;
        } else {
            return false;
        }
        return true;
    case State::escape:
        if (c == '[') {
            m_state = State::controlSequence;
        } else if (isStringIntroducer(c)) {
            m_state = State::string;
        } else if (c == '(' || c == ')') {
            m_designator = static_cast<char>(c);
            m_state = State::designate;
        } else if (isIntermediate(c)) {
            m_state = State::escapeIntermediate;
        } else if (c < 0x20 || c >= 0x7F) {
            // The ESC is dropped and the byte read on its own.
            m_state = State::ground;
            return c == kEsc ? (m_state = State::escape, true) : frame(c);
        } else {
            m_state = State::ground;
            if (c == 'c')
                reset(); // RIS
        }
        return true;
    case State::designate:
        if (isEscapeFinal(c)) {
            (m_designator == '(' ? m_g0 : m_g1) = charsetOf(c);
            m_state = State::ground;
        } else if (isIntermediate(c)) {
            // A set named by more bytes: none we know, so ASCII at its final,
            // as the alternate screen takes it.
        } else {
            m_state = State::ground;
            return c == kEsc ? (m_state = State::escape, true) : frame(c);
        }
        return true;
    case State::escapeIntermediate:
        if (!isIntermediate(c)) {
            m_state = State::ground;
            if (!isEscapeFinal(c))
                return c == kEsc ? (m_state = State::escape, true) : frame(c);
        }
        return true;
    case State::controlSequence:
        if (c == kEsc)
            m_state = State::escape;
        else if (isFinal(c) || c >= 0x80)
            m_state = State::ground;
        return true;
    case State::string:
        if (c == kEsc)
            m_state = State::stringEscape;
        else if (c == kBel)
            m_state = State::ground;
        return true;
    case State::stringEscape:
        if (c == '\\') {
            m_state = State::ground;
            return true;
        }
        m_state = State::escape;
        return frame(c);
    }
    return false;
}

std::string_view CharsetTranslator::translate(std::string_view text, std::string& buffer)
{
    // Most output never designates a set: while nothing is designated and no
    // sequence is under way, only an ESC ( or ESC ) can change that (and SO
    // or SI, which shift between the two), so the text is searched for those.
    std::size_t at = 0;
    if (m_state == State::ground && m_g0 == Charset::ascii && m_g1 == Charset::ascii) {
        at = ByteSearch::findCharsetShift(text);
        if (at == std::string_view::npos)
            return text;
    }
    // From `at` on, byte by byte; everything before it is plain or
    // sequences in ASCII, which no set changes.
    buffer.assign(text.substr(0, at));
    bool changed = false;
    for (; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (frame(c) || c < 0x20 || c >= 0x7F) {
            buffer.push_back(static_cast<char>(c));
            continue;
        }
        const char32_t shown = inCharset(active(), c);
        if (shown == c) {
            buffer.push_back(static_cast<char>(c));
        } else {
            Unicode::appendUtf8(buffer, shown);
            changed = true;
        }
    }
    return changed ? std::string_view(buffer) : text;
}

} // namespace vantile
