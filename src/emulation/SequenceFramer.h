#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Where an escape sequence starts and ends, for the readers of shell
// output. The byte rules live here once; EscapeScanner applies them to a
// whole text at a time (the line models and the in-place region), and
// SequenceFramer applies them byte stream by byte stream, resuming a
// sequence cut by the end of a read from its parameters alone (the
// alternate screen).
namespace vantile {

namespace framing {

inline constexpr unsigned char kBel = 0x07;
inline constexpr unsigned char kCan = 0x18;
inline constexpr unsigned char kSub = 0x1A;
inline constexpr unsigned char kEsc = 0x1B;

// ESC intermediates and CSI intermediates.
constexpr bool isIntermediate(unsigned char c)
{
    return c >= 0x20 && c <= 0x2F;
}

// The final of an escape (ESC 7, ESC ( B, ESC # 8).
constexpr bool isEscapeFinal(unsigned char c)
{
    return c >= 0x30 && c <= 0x7E;
}

// The final of a control sequence.
constexpr bool isFinal(unsigned char c)
{
    return c >= 0x40 && c <= 0x7E;
}

// The byte after ESC that opens a control string: OSC, DCS, SOS, PM, APC.
constexpr bool isStringIntroducer(unsigned char c)
{
    return c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_';
}

// What a byte inside a control sequence is.
enum CSIByteClass : std::uint8_t {
    kPlainByte = 1, // digits, ":" and ";"
    kPrivateByte = 2, // "<", "=", ">", "?"
    kIntermediateByte = 4, // 0x20-0x2F
    kForeignByte = 8, // controls, DEL, ESC, non-ASCII
    kFinalByte = 16, // 0x40-0x7E
};

inline constexpr std::array<std::uint8_t, 256> kCSIByteClasses = [] {
    std::array<std::uint8_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        if (b >= 0x30 && b <= 0x3B)
            table[b] = kPlainByte;
        else if (b >= 0x3C && b <= 0x3F)
            table[b] = kPrivateByte;
        else if (isIntermediate(static_cast<unsigned char>(b)))
            table[b] = kIntermediateByte;
        else if (isFinal(static_cast<unsigned char>(b)))
            table[b] = kFinalByte;
        else
            table[b] = kForeignByte;
    }
    return table;
}();

// The run of parameter bytes (0x30-0x3F) that starts at p. For each byte
// 0x30 + b in it that is neither a digit nor ";" (":" and the markers), bit
// b is set in `kinds`; digits and ";" may set theirs too. Sixteen bytes a
// step where the vector unit is there: a redraw sends some twenty parameter
// bytes for every cell.
inline const unsigned char* parameterRun(const unsigned char* p, const unsigned char* end, unsigned& kinds)
{
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i inRange = _mm_cmpeq_epi8(_mm_and_si128(block, _mm_set1_epi8(static_cast<char>(0xF0))),
                                               _mm_set1_epi8(0x30));
        const __m128i aboveDigits = _mm_cmpgt_epi8(block, _mm_set1_epi8('9'));
        const __m128i semicolons = _mm_cmpeq_epi8(block, _mm_set1_epi8(';'));
        const auto outside = static_cast<unsigned>(~_mm_movemask_epi8(inRange)) & 0xFFFFu;
        const auto n = static_cast<unsigned>(std::countr_zero(outside | 0x10000u));
        auto others = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(semicolons, aboveDigits)))
            & ((1u << n) - 1);
        for (; others != 0; others &= others - 1)
            kinds |= 1u << (p[std::countr_zero(others)] - 0x30);
        p += n;
        if (n < 16)
            return p;
    }
#endif
    while (p < end && static_cast<unsigned>(*p - 0x30) <= 0xF)
        kinds |= 1u << (*p++ - 0x30);
    return p;
}

} // namespace framing

// The framed control sequence a reader dispatches.
struct FramedControlSequence {
    std::string_view parameters; // everything between "[" and the final but the intermediates
    std::string_view intermediates; // the first two at most: a third changes no sequence we read
    bool plain = true; // no "<", "=", ">" or "?" among the parameters
    bool subParameters = false; // a ":" among the parameters
    char final = 0;
};

// Frames a byte stream read by read and hands each piece to a reader:
//
//   void printAscii(const unsigned char* p, std::size_t n);   // 0x20-0x7E
//   const unsigned char* printNonAscii(const unsigned char* p, const unsigned char* end);
//   void executeControl(unsigned char c);                    // C0 and DEL
//   void handleEscape(std::string_view intermediates, unsigned char final);
//   void dispatchControlSequence(const FramedControlSequence& sequence);
//   void handleOSC(std::string_view content, bool belTerminated); // with collectOSC only
//
// printNonAscii takes what it reads of a non-ASCII character on the ground
// and gives the byte after it. Control strings are skipped, but for the
// short OSCs a reader with collectOSC answers (colour queries). CAN and SUB
// abort a sequence and end a string; ESC cuts a sequence and begins the
// next one. Nothing of the text is kept between reads but the parameters
// of a control sequence in progress.
class SequenceFramer {
public:
    struct Options {
        // A C0 control or DEL inside a control sequence is executed and the
        // sequence goes on (as terminals do); otherwise it spoils the
        // sequence, which is then dropped at its final.
        bool controlsActInSequences = true;
        // C1 ST (U+009C, in UTF-8) ends a control string, besides BEL and
        // ESC \.
        bool c1StringTerminator = true;
        // A control sequence longer than this (from its ESC on, in scalars)
        // is dropped at its final; its parameters are not kept beyond it.
        std::size_t maxSequenceLength = 4096;
        // An OSC of ASCII text up to kMaxCollectedOSC bytes, ended by BEL or
        // ST, is handed to the reader's handleOSC.
        bool collectOSC = false;
    };
    static constexpr std::size_t kMaxCollectedOSC = 256;

    // The options are the reader's, fixed at compile time: the loop over
    // plain text carries no test for them.
    template <Options kOptions, class Reader>
    void feed(const unsigned char* p, const unsigned char* end, Reader& reader);

    // Whether no sequence or string is under way.
    bool atGround() const { return m_state == State::ground; }

    // Heap the framer holds (the parameters of a sequence).
    std::size_t memoryUsage() const { return m_parameters.capacity() + m_osc.capacity(); }

private:
    enum class State : std::uint8_t {
        ground,
        escape,
        escapeIntermediate,
        controlSequence,
        controlString,
        controlStringEscape
    };

    void beginControlSequence()
    {
        m_parameters.clear();
        m_sequenceLength = 2; // ESC [
        m_intermediateCount = 0;
        m_sequenceInvalid = false;
        m_firstParameter = 0;
        m_parameterKinds = 0;
    }
    void addIntermediate(unsigned char c)
    {
        if (m_intermediateCount < 2)
            m_intermediates[m_intermediateCount++] = static_cast<char>(c);
    }
    FramedControlSequence sequence(unsigned char final) const
    {
        // Markers anywhere but first are rare; which bytes followed the
        // first was noted on the way, so nothing is scanned again.
        constexpr unsigned kMarkers = 0xFu << 0xC; // "<", "=", ">", "?"
        return {m_parameters, std::string_view(m_intermediates, m_intermediateCount),
                m_firstParameter < '<' && (m_parameterKinds & kMarkers) == 0,
                m_firstParameter == ':' || (m_parameterKinds & (1u << 0xA)) != 0, static_cast<char>(final)};
    }

    State m_state = State::ground;
    std::string m_parameters;
    std::size_t m_sequenceLength = 0;
    unsigned m_intermediateCount = 0;
    char m_intermediates[2] = {};
    bool m_sequenceInvalid = false;
    unsigned char m_firstParameter = 0; // the first parameter byte, 0 before it
    unsigned m_parameterKinds = 0; // bit b: byte 0x30 + b among the others (":" and markers at least)
    bool m_stringSawC2 = false; // a control string's last byte began U+009C (ST)
    bool m_collectingOSC = false; // the string is an OSC short and plain enough to hand on
    std::string m_osc;
};

// Inline, so that the reader's loop over plain text stays one loop.
template <SequenceFramer::Options kOptions, class Reader>
[[gnu::always_inline]] inline void SequenceFramer::feed(const unsigned char* p, const unsigned char* end,
                                                        Reader& reader)
{
    using namespace framing;
    while (p < end) {
        const unsigned char c = *p;
        switch (m_state) {
        case State::ground:
            if (c >= 0x20 && c < 0x7F) {
                const unsigned char* q = p + 1;
                while (q < end && *q >= 0x20 && *q < 0x7F)
                    ++q;
                reader.printAscii(p, static_cast<std::size_t>(q - p));
                p = q;
            } else if (c == kEsc) {
                m_state = State::escape;
                ++p;
            } else if (c < 0x80) {
                reader.executeControl(c);
                ++p;
            } else {
                p = reader.printNonAscii(p, end);
            }
            break;

        case State::escape:
            if (c == '[') {
                beginControlSequence();
                m_state = State::controlSequence;
                ++p;
            } else if (isStringIntroducer(c)) {
                m_state = State::controlString;
                m_stringSawC2 = false;
                if constexpr (kOptions.collectOSC) {
                    m_collectingOSC = c == ']';
                    m_osc.clear();
                }
                ++p;
            } else if (isIntermediate(c)) {
                m_state = State::escapeIntermediate;
                m_intermediateCount = 1;
                m_intermediates[0] = static_cast<char>(c);
                ++p;
            } else if (c < 0x20 || c >= 0x7F) {
                // The ESC is dropped and this byte read on its own.
                m_state = State::ground;
            } else {
                m_state = State::ground;
                ++p;
                reader.handleEscape({}, c);
            }
            break;

        case State::escapeIntermediate:
            if (isIntermediate(c)) {
                addIntermediate(c);
                ++p;
            } else if (isEscapeFinal(c)) {
                m_state = State::ground;
                ++p;
                reader.handleEscape(std::string_view(m_intermediates, m_intermediateCount), c);
            } else {
                m_state = State::ground;
            }
            break;

        case State::controlSequence:
            if (c >= 0x30 && c <= 0x3F) {
                const unsigned char* q = p;
                if (m_firstParameter == 0)
                    m_firstParameter = *q++;
                unsigned kinds = 0;
                q = parameterRun(q, end, kinds);
                m_parameterKinds |= kinds;
                const auto n = static_cast<std::size_t>(q - p);
                if (m_intermediateCount != 0)
                    m_sequenceInvalid = true;
                m_sequenceLength += n;
                if (m_sequenceLength > kOptions.maxSequenceLength)
                    m_sequenceInvalid = true;
                else
                    m_parameters.append(reinterpret_cast<const char*>(p), n);
                p = q;
                break;
            }
            ++p;
            if (isFinal(c)) {
                m_state = State::ground;
                if (!m_sequenceInvalid)
                    reader.dispatchControlSequence(sequence(c));
                break;
            }
            if (c == kCan || c == kSub) {
                m_state = State::ground;
                break;
            }
            if (c == kEsc) {
                m_state = State::escape;
                break;
            }
            if (isIntermediate(c)) {
                addIntermediate(c);
            } else if ((c < 0x20 || c == 0x7F) && kOptions.controlsActInSequences) {
                reader.executeControl(c);
            } else {
                m_sequenceInvalid = true;
            }
            // Continuation bytes belong to the scalar already counted.
            if ((c & 0xC0) != 0x80 && ++m_sequenceLength > kOptions.maxSequenceLength)
                m_sequenceInvalid = true;
            break;

        case State::controlString: {
            constexpr unsigned char c2 = kOptions.c1StringTerminator ? 0xC2 : kEsc;
            if (m_stringSawC2) {
                m_stringSawC2 = false;
                if (c == 0x9C) {
                    m_state = State::ground;
                    ++p;
                    if constexpr (kOptions.collectOSC)
                        if (m_collectingOSC)
                            reader.handleOSC(std::string_view(m_osc), false);
                    break;
                }
                m_collectingOSC = false;
            }
            const unsigned char* q = p;
            while (q < end && *q != kBel && *q != kCan && *q != kSub && *q != kEsc && *q != c2)
                ++q;
            if constexpr (kOptions.collectOSC) {
                if (m_collectingOSC) {
                    if (m_osc.size() + static_cast<std::size_t>(q - p) > kMaxCollectedOSC)
                        m_collectingOSC = false;
                    else
                        m_osc.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
                }
            }
            p = q;
            if (p == end)
                break;
            const unsigned char t = *p++;
            if (t == kEsc) {
                m_state = State::controlStringEscape;
            } else if (t == 0xC2) {
                m_stringSawC2 = true;
            } else {
                m_state = State::ground;
                if constexpr (kOptions.collectOSC)
                    if (t == kBel && m_collectingOSC)
                        reader.handleOSC(std::string_view(m_osc), true);
            }
            break;
        }

        case State::controlStringEscape:
            if (c == '\\') {
                m_state = State::ground;
                ++p;
                if constexpr (kOptions.collectOSC)
                    if (m_collectingOSC)
                        reader.handleOSC(std::string_view(m_osc), false);
            } else {
                // The ESC ends the string and begins the next sequence.
                m_state = State::escape;
            }
            break;
        }
    }
}

} // namespace vantile
