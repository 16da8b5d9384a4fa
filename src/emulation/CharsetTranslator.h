#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantile {

// The character sets a program may designate into G0 and G1 (ESC ( F,
// ESC ) F) and shift in (SI, G0) or out (SO, G1).
enum class Charset : std::uint8_t { ascii, decSpecialGraphics, uk };

// The set an SCS final names: "0" DEC line drawing, "A" UK, else ASCII.
constexpr Charset charsetOf(unsigned char final)
{
    return final == '0' ? Charset::decSpecialGraphics : final == 'A' ? Charset::uk : Charset::ascii;
}

// The character an ASCII character stands for in the set.
char32_t inCharset(Charset charset, char32_t scalar);

// Applies the designated sets to the normal screen's output before its
// models read it, so that the line model, the live line and the in-place
// region all show line drawing as the alternate screen does: the printable
// ASCII of plain text (never of sequences or strings) becomes the set's
// characters in UTF-8. The sequences stay for the models to skip. The
// state (the sets, the shift, a sequence cut by the end of a read) goes on
// from read to read, so any split gives the same text.
class CharsetTranslator {
public:
    // The text as the current sets show it: `text` itself while they are
    // ASCII, else `buffer` filled with the translation.
    std::string_view translate(std::string_view text, std::string& buffer);
    void reset() { *this = CharsetTranslator(); }
    bool isShifted() const { return active() != Charset::ascii; }

private:
    enum class State : std::uint8_t { ground, escape, designate, escapeIntermediate, controlSequence, string, stringEscape };
    Charset active() const { return m_shiftedOut ? m_g1 : m_g0; }
    // Reads one byte of sequence framing; false when it is plain text.
    bool frame(unsigned char c);

    Charset m_g0 = Charset::ascii;
    Charset m_g1 = Charset::ascii;
    bool m_shiftedOut = false;
    State m_state = State::ground;
    char m_designator = 0; // "(" or ")" while a designation is read
};

} // namespace vantile
