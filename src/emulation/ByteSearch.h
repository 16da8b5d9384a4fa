#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Word-at-a-time byte searches for the hot text paths: every line of every
// pane is searched for terminators and escapes, and most of it is plain text.
namespace vantile::ByteSearch {

inline constexpr std::size_t npos = std::string_view::npos;

// 0x80 in every byte of `v` that is zero, 0 in the others. Unlike the usual
// (v - 0x01..) & ~v trick no borrow crosses bytes, so every flag is exact.
constexpr std::uint64_t zeroBytes(std::uint64_t v)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((v & low7) + low7) | v | low7);
}

constexpr std::uint64_t broadcast(unsigned char c)
{
    return 0x0101010101010101ULL * c;
}

inline std::uint64_t loadWord(const char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The byte offset, within its word, of the first flagged byte of `hits`.
inline std::size_t firstFlagged(std::uint64_t hits)
{
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(hits) : std::countl_zero(hits);
    return static_cast<std::size_t>(bit / 8);
}

// First byte at or after `from` that equals one of `bytes` (one to three of
// them), eight bytes a step; npos when there is none.
template <typename... Bytes> std::size_t findAny(std::string_view text, std::size_t from, Bytes... bytes)
{
    static_assert(sizeof...(Bytes) >= 1 && sizeof...(Bytes) <= 3);
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = from;
#if defined(__SSE2__)
    // Sixteen bytes a step where the vector unit is there (every x86-64).
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hits = (_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(bytes))) | ...);
        if (const int mask = _mm_movemask_epi8(hits))
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t word = loadWord(p + i);
        const std::uint64_t hits = (zeroBytes(word ^ broadcast(static_cast<unsigned char>(bytes))) | ...);
        if (hits != 0)
            return i + firstFlagged(hits);
    }
    for (; i < n; ++i) {
        if (((p[i] == bytes) || ...))
            return i;
    }
    return npos;
}

// Puts `to` wherever one of `bytes` stands.
template <typename... Bytes> void replaceAny(std::string& text, char to, Bytes... bytes)
{
    for (std::size_t at = findAny(text, 0, bytes...); at != npos; at = findAny(text, at + 1, bytes...))
        text[at] = to;
}

// findAny for a byte that is mostly a few bytes away (the ESC of the next
// sequence in coloured output): the first sixteen bytes are looked at in
// place, without the call.
inline std::size_t findNear(std::string_view text, std::size_t from, char byte)
{
#if defined(__SSE2__)
    if (from + 16 <= text.size()) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(byte))))
            return from + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        from += 16;
    }
#endif
    return findAny(text, from, byte);
}

// First byte at or after `from` and before `to` that is not ASCII (0x80 or
// above); `to` when there is none.
inline std::size_t findNonAscii(std::string_view text, std::size_t from, std::size_t to)
{
    const char* p = text.data();
    std::size_t i = from;
#if defined(__SSE2__)
    for (; i + 16 <= to; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (const int mask = _mm_movemask_epi8(block))
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    for (; i + 8 <= to; i += 8) {
        const std::uint64_t high = loadWord(p + i) & broadcast(0x80);
        if (high != 0)
            return i + firstFlagged(high);
    }
    while (i < to && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}

// First byte at or after `from` that is a C0 control (below 0x20) whose bit is
// set in `controls`, or DEL when `del` is set; npos when there is none.
// Controls outside the set (TAB in most text) cost a look each.
inline std::size_t findControl(std::string_view text, std::size_t from, std::uint32_t controls, bool del)
{
    const char* p = text.data();
    const std::size_t n = text.size();
    auto wanted = [&](unsigned char b) { return b < 0x20 ? ((controls >> b) & 1u) != 0 : (del && b == 0x7F); };
    constexpr std::uint64_t high3 = 0xE0E0E0E0E0E0E0E0ULL;
    std::size_t i = from;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Bytes up to 0x1F are those that the unsigned minimum with 0x1F leaves alone.
        __m128i flagged = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
        if (del)
            flagged = _mm_or_si128(flagged, _mm_cmpeq_epi8(block, _mm_set1_epi8(0x7F)));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(flagged));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask));
            if (wanted(static_cast<unsigned char>(p[at])))
                return at;
            mask &= mask - 1;
        }
    }
#endif
    for (; i + 8 <= n; i += 8) {
        const std::uint64_t word = loadWord(p + i);
        std::uint64_t hits = zeroBytes(word & high3);
        if (del)
            hits |= zeroBytes(word ^ broadcast(0x7F));
        while (hits != 0) {
            const std::size_t at = i + firstFlagged(hits);
            if (wanted(static_cast<unsigned char>(p[at])))
                return at;
            // Clears the flag of that byte only.
            if constexpr (std::endian::native == std::endian::little)
                hits &= hits - 1;
            else
                hits &= ~(std::uint64_t{0x80} << (56 - 8 * (at - i)));
        }
    }
    for (; i < n; ++i) {
        if (wanted(static_cast<unsigned char>(p[i])))
            return i;
    }
    return npos;
}

// Which kinds of byte a line holds, found in one pass: a committed line is
// asked all of these before it takes the plain road.
struct LineBytes {
    bool otherControls = false; // C0 other than TAB, CR and ESC, or DEL
    bool nonAscii = false;
    bool cr = false;
    bool tab = false;
    bool escape = false;
};

inline LineBytes lineBytes(std::string_view text)
{
    LineBytes found;
    const char* p = text.data();
    const std::size_t n = text.size();
    const auto scalarPass = [&](std::size_t from) {
        for (std::size_t i = from; i < n; ++i) {
            const auto b = static_cast<unsigned char>(p[i]);
            if (b >= 0x80) {
                found.nonAscii = true;
            } else if (b < 0x20 || b == 0x7F) {
                found.cr = found.cr || b == '\r';
                found.tab = found.tab || b == '\t';
                found.escape = found.escape || b == 0x1B;
                found.otherControls = found.otherControls || (b != '\r' && b != '\t' && b != 0x1B);
            }
        }
    };
#if defined(__SSE2__)
    if (n >= 16) {
        __m128i controls = _mm_setzero_si128();
        __m128i high = _mm_setzero_si128();
        __m128i cr = _mm_setzero_si128();
        __m128i tab = _mm_setzero_si128();
        __m128i escape = _mm_setzero_si128();
        const auto take = [&](const char* at) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i isCR = _mm_cmpeq_epi8(block, _mm_set1_epi8('\r'));
            const __m128i isTab = _mm_cmpeq_epi8(block, _mm_set1_epi8('\t'));
            const __m128i isEscape = _mm_cmpeq_epi8(block, _mm_set1_epi8(0x1B));
            const __m128i isC0 = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block);
            const __m128i isDel = _mm_cmpeq_epi8(block, _mm_set1_epi8(0x7F));
            const __m128i allowed = _mm_or_si128(_mm_or_si128(isCR, isTab), isEscape);
            controls = _mm_or_si128(controls, _mm_andnot_si128(allowed, _mm_or_si128(isC0, isDel)));
            high = _mm_or_si128(high, block);
            cr = _mm_or_si128(cr, isCR);
            tab = _mm_or_si128(tab, isTab);
            escape = _mm_or_si128(escape, isEscape);
        };
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16)
            take(p + i);
        // The last block again, overlapping: what it finds twice counts once.
        if (i < n)
            take(p + n - 16);
        found.otherControls = _mm_movemask_epi8(controls) != 0;
        found.nonAscii = _mm_movemask_epi8(high) != 0;
        found.cr = _mm_movemask_epi8(cr) != 0;
        found.tab = _mm_movemask_epi8(tab) != 0;
        found.escape = _mm_movemask_epi8(escape) != 0;
        return found;
    }
#endif
    scalarPass(0);
    return found;
}

// Whether every ESC in `text` begins a colour sequence of plain parameters,
// ESC [ then digits, ":" and ";", then "m"; `lastIsReset` gets whether the
// last of them resets the pen (no parameters, or "0"). Coloured output is
// mostly such text: it is told sixty-four bytes at a time, each sequence's
// parameters run to their end by one addition, with no step per sequence.
inline bool onlyPlainSGRs(std::string_view text, bool& lastIsReset)
{
    lastIsReset = false;
    const std::size_t n = text.size();
    const char* p = text.data();
    // Bit i of each mask: byte 64 w + i is ESC, "[", a plain parameter byte, "m".
    struct Masks {
        std::uint64_t escape = 0;
        std::uint64_t bracket = 0;
        std::uint64_t parameter = 0;
        std::uint64_t final = 0;
    };
    const auto take = [](Masks& masks, const char* at, unsigned shift, unsigned bit) {
#if defined(__SSE2__)
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // Signed compares: bytes from 0x80 count as below "0", as they should.
        const __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x2F)),
                                            _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x3C)));
        const auto bits = [&](__m128i flags) {
            return std::uint64_t(unsigned(_mm_movemask_epi8(flags)) >> shift) << bit;
        };
        masks.escape |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x1B)));
        masks.bracket |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('[')));
        masks.parameter |= bits(plain);
        masks.final |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('m')));
#else
        for (unsigned i = shift; i < 16; ++i) {
            const auto b = static_cast<unsigned char>(at[i]);
            const std::uint64_t one = std::uint64_t(1) << (bit + i - shift);
            masks.escape |= b == 0x1B ? one : 0;
            masks.bracket |= b == '[' ? one : 0;
            masks.parameter |= b >= 0x30 && b <= 0x3B ? one : 0;
            masks.final |= b == 'm' ? one : 0;
        }
#endif
    };
    // A short text is looked at from a copy, padded with NULs (none of the four).
    char padded[16] = {};
    if (n < 16) {
        std::memcpy(padded, p, n);
        p = padded;
    }
    const std::size_t readable = std::max<std::size_t>(n, 16);
    std::uint64_t lastEscapes = 0; // the escapes of the word before
    std::uint64_t carry = 0;
    std::size_t lastEscape = npos;
    std::size_t lastEnd = npos;
    // One word past the last byte, so that a sequence cut off by the end
    // ends there, on no "m".
    for (std::size_t word = 0; word * 64 <= n; ++word) {
        Masks masks;
        for (unsigned part = 0; part < 4; ++part) {
            const std::size_t at = word * 64 + 16 * part;
            if (at >= n)
                break;
            if (at + 16 <= readable)
                take(masks, p + at, 0, 16 * part);
            else // the last bytes, from a block that ends with them
                take(masks, p + readable - 16, unsigned(at + 16 - readable), 16 * part);
        }
        if (n < 16) {
            // Bytes past the text are NULs, but the masks stop at the end.
            const std::uint64_t inText = n - word * 64 >= 64 ? ~std::uint64_t(0)
                                                             : (std::uint64_t(1) << (n - word * 64)) - 1;
            masks.escape &= inText;
            masks.bracket &= inText;
            masks.parameter &= inText;
            masks.final &= inText;
        }
        // Each ESC is followed by "[", ...
        const std::uint64_t afterEscape = (masks.escape << 1) | (lastEscapes >> 63);
        if ((afterEscape & ~masks.bracket) != 0)
            return false;
        // ... and its parameters, from two bytes on, end on "m": added to
        // the parameter bytes, a bit at a run's start carries to its end.
        const std::uint64_t starts = (masks.escape << 2) | (lastEscapes >> 62);
        const std::uint64_t partial = masks.parameter + starts;
        const std::uint64_t sum = partial + carry;
        carry = std::uint64_t(partial < masks.parameter) | std::uint64_t(sum < partial);
        const std::uint64_t ends = sum & ~masks.parameter;
        if ((ends & ~masks.final) != 0)
            return false;
        if (masks.escape != 0)
            lastEscape = word * 64 + 63 - std::size_t(std::countl_zero(masks.escape));
        if (ends != 0)
            lastEnd = word * 64 + 63 - std::size_t(std::countl_zero(ends));
        lastEscapes = masks.escape;
    }
    if (lastEscape != npos) {
        const std::size_t parameters = lastEnd - lastEscape - 2;
        lastIsReset = parameters == 0 || (parameters == 1 && text[lastEscape + 2] == '0');
    }
    return true;
}

// First byte at or after `from` that may change which character set plain
// text shows: SO or SI, or an ESC followed by ( or ) or ending the text (the
// rest of its designation is in the next read); npos when there is none.
// Coloured output has an ESC every few bytes, so the pair is looked for a
// block at a time rather than one search per ESC.
inline std::size_t findCharsetShift(std::string_view text, std::size_t from = 0)
{
    const char* p = text.data();
    const std::size_t n = text.size();
    const auto isShift = [&](std::size_t i) {
        const char c = p[i];
        if (c == '\x0E' || c == '\x0F')
            return true;
        return c == '\x1B' && (i + 1 == n || p[i + 1] == '(' || p[i + 1] == ')');
    };
    std::size_t i = from;
#if defined(__SSE2__)
    // Each block is compared with the bytes one further on too, so the ESC
    // and the byte after it are tested together.
    for (; i + 17 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i shifts
            = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(0x0E)), _mm_cmpeq_epi8(block, _mm_set1_epi8(0x0F)));
        const __m128i designates = _mm_and_si128(
            _mm_cmpeq_epi8(block, _mm_set1_epi8(0x1B)),
            _mm_or_si128(_mm_cmpeq_epi8(next, _mm_set1_epi8('(')), _mm_cmpeq_epi8(next, _mm_set1_epi8(')'))));
        if (const int mask = _mm_movemask_epi8(_mm_or_si128(shifts, designates)))
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < n; ++i)
        if (isShift(i))
            return i;
    return npos;
}

} // namespace vantile::ByteSearch
