#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The one place that decides where an escape sequence starts and ends. Every
// reader of shell output (styling, carriage-return folding, the pen carried
// across lines, command cleaning) takes its sequences from here and keeps
// only what it does with them, so that no two readers frame the same bytes
// differently.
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

    EscapeScanner(std::string_view text, Options options);

    // The next token, or false at the end of the text.
    bool next(EscapeToken& token);

    // Goes on from byte `pos` instead: for readers that drop less than a
    // whole token (only the ESC of an escape without a final, say).
    void seek(std::size_t pos) { m_pos = pos; }
    std::size_t position() const { return m_pos; }

private:
    std::size_t findTextEnd(std::size_t from) const;
    void readControlSequence(EscapeToken& token);
    void readString(EscapeToken& token);
    void readEscape(EscapeToken& token);

    std::string_view m_text;
    Options m_options;
    std::size_t m_pos = 0;
};

} // namespace vantile
