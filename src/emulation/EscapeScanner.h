#pragma once

#include "emulation/ByteSearch.h"
#include "emulation/SequenceFramer.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The shared framing rules (SequenceFramer.h) applied to a whole text at a
// time. The readers of whole lines and texts (styling, carriage-return
// folding, the pen carried across lines, command cleaning, the session's
// escapes, the in-place region) take their sequences from here and keep only
// what they do with them; the alternate screen frames its byte stream with
// SequenceFramer, on the same rules.
namespace vantile {

struct EscapeToken {
    enum class Kind : std::uint8_t {
        Text, // bytes without ESC and without a control the reader asked for
        Control, // one control byte the reader asked for (CR, BS, ...)
        CSI, // ESC [ parameters intermediates final
        String, // ESC ] (OSC), P (DCS), X (SOS), ^ (PM), _ (APC) up to BEL or ST
        Escape, // ESC intermediates final: ESC 7, ESC =, ESC ( B...
    };

    Kind kind = Kind::Text;
    // A sequence cut off: by the end of the text, by a CR (when CRs cut), by a
    // byte that cannot go on an ESC (a lone ESC, `end` = `begin` + 1), or a
    // string broken off by the ESC of the next sequence.
    bool complete = true;
    // The byte after ESC ("[", "]", "(", "7"...); 0 for an ESC at the end.
    char introducer = 0;
    // CSI and Escape: the final byte. String: BEL or "\" (of ST).
    char final = 0;
    // CSI: "<", "=", ">" or "?" when the parameters begin with one.
    char privateMarker = 0;
    // CSI: only bytes 0x20-0x3F between "[" and the final (no control, DEL,
    // ESC or non-ASCII byte).
    bool valid = true;
    // CSI: only digits, ";" and ":" between "[" and the final.
    bool plainParameters = true;

    std::size_t begin = 0; // byte range in the text
    std::size_t end = 0;
    // CSI: everything between "[" and the final.
    std::string_view parameters;
    // CSI: the bytes 0x20-0x2F just before the final.
    std::string_view intermediates;

    // Select graphic rendition, as the line styler reads it: CSI, final "m",
    // parameters of digits, ";" and ":" only. A private "CSI > 4 ; 1 m", an
    // intermediate or a stray byte make it some other sequence.
    bool isSGR() const { return kind == Kind::CSI && complete && final == 'm' && plainParameters; }
};

class EscapeScanner {
public:
    struct Options {
        // C0 controls (bit n for byte n) that come out as Control tokens and
        // end text runs. ESC always begins a sequence.
        std::uint32_t controls = 0;
        // DEL (0x7F) comes out as a Control token.
        bool del = false;
        // A CR cuts the sequence it falls into (the sequence comes out
        // incomplete, the CR after it). Otherwise a CR inside a sequence is
        // one of its bytes, as for any other control.
        bool crCutsSequences = false;
    };

    static constexpr std::uint32_t bit(char control) { return std::uint32_t{1} << static_cast<unsigned>(control); }

    EscapeScanner(std::string_view text, Options options)
        : m_text(text)
        , m_options(options)
    {
        m_options.controls |= bit(kEsc);
        std::uint32_t others = m_options.controls & ~bit(kEsc);
        if (m_options.del || std::popcount(others) > 2) {
            m_search = Search::controls;
        } else if (others != 0) {
            m_search = std::popcount(others) == 1 ? Search::escapeOr : Search::escapeOrEither;
            m_other = static_cast<char>(std::countr_zero(others));
            others &= others - 1;
            m_third = others ? static_cast<char>(std::countr_zero(others)) : 0;
        }
    }

    // The next token, or false at the end of the text. Only the fields of
    // the token's kind are set.
    bool next(EscapeToken& token);

    // Goes on from byte `pos` instead: for readers that drop less than a
    // whole token (only the ESC of an escape without a final, say).
    void seek(std::size_t pos) { m_pos = pos; }
    std::size_t position() const { return m_pos; }

private:
    static constexpr char kEsc = static_cast<char>(framing::kEsc);

    std::size_t findTextEnd(std::size_t from) const;
    void readControlSequence(EscapeToken& token);
    void readString(EscapeToken& token);
    void readEscape(EscapeToken& token);

    // How text runs are searched: for ESC alone, ESC and one or two other
    // controls (the carriage-return fold asks for CR and TAB), or any of
    // the controls.
    enum class Search : std::uint8_t { escape, escapeOr, escapeOrEither, controls };

    std::string_view m_text;
    Options m_options;
    std::size_t m_pos = 0;
    Search m_search = Search::escape;
    char m_other = 0;
    char m_third = 0;
};

// Where the unfinished part at the end of a text begins: the sequence cut by
// its end (with the string that sequence broke off, whose ST it may begin),
// or text.size() when every sequence in it is whole. CRs are not looked at.
// A text ending inside a control sequence is the common case of a read cut
// anywhere: it is decided from the last two escapes alone; anything else is
// framed from the start.
std::size_t cutSequenceStart(std::string_view text);
// The same, always framed from the start: the reference for the above.
std::size_t cutSequenceStartByFraming(std::string_view text);

// The hot part is inline: every line of every pane goes through it, often
// a few bytes a token.

inline std::size_t EscapeScanner::findTextEnd(std::size_t from) const
{
    std::size_t end;
    switch (m_search) {
    case Search::escape: end = ByteSearch::findAny(m_text, from, kEsc); break;
    case Search::escapeOr: end = ByteSearch::findAny(m_text, from, kEsc, m_other); break;
    case Search::escapeOrEither: end = ByteSearch::findAny(m_text, from, kEsc, m_other, m_third); break;
    default: end = ByteSearch::findControl(m_text, from, m_options.controls, m_options.del); break;
    }
    return end == ByteSearch::npos ? m_text.size() : end;
}

inline bool EscapeScanner::next(EscapeToken& token)
{
    const std::size_t n = m_text.size();
    if (m_pos >= n)
        return false;
    token.begin = m_pos;
    token.complete = true;
    const auto b = static_cast<unsigned char>(m_text[m_pos]);
    if (b != kEsc) {
        const bool control = b < 0x20 ? ((m_options.controls >> b) & 1u) != 0 : (b == 0x7F && m_options.del);
        token.kind = control ? EscapeToken::Kind::Control : EscapeToken::Kind::Text;
        token.end = control ? m_pos + 1 : findTextEnd(m_pos + 1);
    } else if (m_pos + 1 >= n) {
        token.kind = EscapeToken::Kind::Escape;
        token.complete = false;
        token.introducer = 0;
        token.final = 0;
        token.intermediates = {};
        token.end = n;
    } else {
        token.introducer = m_text[m_pos + 1];
        if (token.introducer == '[')
            readControlSequence(token);
        else if (framing::isStringIntroducer(static_cast<unsigned char>(token.introducer)))
            readString(token);
        else
            readEscape(token);
    }
    m_pos = token.end;
    return true;
}

inline void EscapeScanner::readControlSequence(EscapeToken& token)
{
    token.kind = EscapeToken::Kind::CSI;
    const std::size_t n = m_text.size();
    const std::size_t bodyStart = token.begin + 2;
    std::uint8_t seen = 0;
    for (std::size_t k = bodyStart; k < n; ++k) {
        const char c = m_text[k];
        const std::uint8_t cls = framing::kCSIByteClasses[static_cast<unsigned char>(c)];
        if (cls == framing::kFinalByte) {
            token.end = k + 1;
            token.final = c;
            token.parameters = m_text.substr(bodyStart, k - bodyStart);
            token.valid = (seen & framing::kForeignByte) == 0;
            token.plainParameters = (seen & ~framing::kPlainByte) == 0;
            token.privateMarker = 0;
            token.intermediates = {};
            if (!token.plainParameters) [[unlikely]] {
                std::size_t i = k;
                while (i > bodyStart && (seen & framing::kIntermediateByte) != 0
                       && framing::kCSIByteClasses[static_cast<unsigned char>(m_text[i - 1])]
                           == framing::kIntermediateByte)
                    --i;
                token.intermediates = m_text.substr(i, k - i);
                if (framing::kCSIByteClasses[static_cast<unsigned char>(m_text[bodyStart])] == framing::kPrivateByte)
                    token.privateMarker = m_text[bodyStart];
            }
            return;
        }
        if (c == '\r' && m_options.crCutsSequences) [[unlikely]] {
            token.complete = false;
            token.end = k;
            token.final = 0;
            token.parameters = m_text.substr(bodyStart, k - bodyStart);
            return;
        }
        seen |= cls;
    }
    token.complete = false;
    token.end = n;
    token.final = 0;
    token.parameters = m_text.substr(bodyStart);
}

} // namespace vantile
