#pragma once

#include "emulation/EscapeScanner.h"
#include "emulation/SGR.h"
#include "emulation/SGRStyle.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantile::SGR {

// The end of the plain parameter bytes (digits, ":" and ";") from `from`;
// `packed` gets the first eight of them, the first in the lowest byte.
// Mostly a few bytes ("01;34"), looked at eight at a time.
inline std::size_t plainParametersEnd(std::string_view line, std::size_t from, std::uint64_t& packed)
{
    const std::size_t n = line.size();
    std::size_t k = from;
#if defined(__SSE2__)
    if (k + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, line.data() + k, sizeof word);
        const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(word));
        // Signed compares: bytes from 0x80 count as below "0", as they should.
        const __m128i plain = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x2F)),
                                            _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x3C)));
        const unsigned run = unsigned(std::countr_one(unsigned(_mm_movemask_epi8(plain)) & 0xFFu));
        if (run < 8) {
            packed = word & ((std::uint64_t(1) << (8 * run)) - 1);
            return k + run;
        }
        packed = word;
        k += 8;
        while (k < n && framing::kCSIByteClasses[static_cast<unsigned char>(line[k])] == framing::kPlainByte)
            ++k;
        return k;
    }
#endif
    packed = 0;
    while (k < n && framing::kCSIByteClasses[static_cast<unsigned char>(line[k])] == framing::kPlainByte) {
        if (k - from < 8)
            packed |= std::uint64_t(static_cast<unsigned char>(line[k])) << (8 * (k - from));
        ++k;
    }
    return k;
}

// Whether every ESC in `text` begins a whole control sequence of plain
// parameters (ESC [, digits, ";" and ":", a final byte) whose final is none
// of `finals`: text with no other sequence (coloured output, a screen drawn
// from cursor moves and colours) asks nothing of readers that look for
// strings, private modes or the finals named.
inline bool holdsOnlyPlainSequences(std::string_view text, std::string_view finals)
{
    const std::size_t n = text.size();
    for (std::size_t at = ByteSearch::findAny(text, 0, '\x1B'); at != ByteSearch::npos;
         at = ByteSearch::findNear(text, at, '\x1B')) {
        if (at + 1 >= n || text[at + 1] != '[')
            return false;
        std::uint64_t packed;
        const std::size_t k = plainParametersEnd(text, at + 2, packed);
        if (k >= n || framing::kCSIByteClasses[static_cast<unsigned char>(text[k])] != framing::kFinalByte
            || finals.find(text[k]) != std::string_view::npos)
            return false;
        at = k + 1;
    }
    return true;
}

// Coloured output repeats a handful of sequences ("01;34", "0") on a handful
// of pens: what a short SGR does to a pen is kept aside (per thread, by its
// users), so that it is worked out once rather than at every sequence. A
// pure function of its key, so a hit gives exactly what applyToPen gives.
class PenTransitions {
public:
    static constexpr std::size_t kMaxKeyBytes = 8;

    // applyToPen, for parameter text framed by plainParametersEnd: `packed`
    // holds its bytes when there are at most kMaxKeyBytes of them.
    void apply(SGRStyle& pen, std::string_view text, std::uint64_t packed, ParameterList& parameters)
    {
        // The usual reset is quicker done than looked up.
        if (text.empty() || (text.size() == 1 && packed == '0')) {
            pen = SGRStyle();
            return;
        }
        if (text.size() > kMaxKeyBytes) {
            applyToPen(pen, text, parameters);
            return;
        }
        const PenKey before = keyOf(pen);
        const std::uint64_t word = packed ^ (std::uint64_t(text.size()) << 59);
        Entry& entry = m_entries[slot((before.low * 0x9E3779B97F4A7C15ULL) ^ (hashHigh(before) * 0xC2B2AE3D27D4EB4FULL)
                                      ^ (word * 0x165667B19E3779F9ULL))];
        if (entry.used && entry.text == word && entry.length == text.size() && entry.before == before) {
            pen = entry.after;
            return;
        }
        applyToPen(pen, text, parameters);
        entry.before = before;
        entry.text = word;
        entry.length = std::uint8_t(text.size());
        entry.after = pen;
        entry.used = true;
    }

    // A pen as two words, for hashing and comparing.
    // The last word takes the pen's bytes past sixteen, folded into `high`
    // for hashing.
    struct PenKey {
        std::uint64_t low;
        std::uint64_t high;
        std::uint16_t tail;
        bool operator==(const PenKey&) const = default;
    };
    static_assert(sizeof(SGRStyle) == 2 * sizeof(std::uint64_t) + sizeof(std::uint16_t)
                  && std::is_trivially_copyable_v<SGRStyle>);
    static PenKey keyOf(const SGRStyle& pen)
    {
        PenKey key{};
        std::memcpy(&key.low, &pen, sizeof key.low);
        std::memcpy(&key.high, reinterpret_cast<const char*>(&pen) + sizeof key.low, sizeof key.high);
        std::memcpy(&key.tail, reinterpret_cast<const char*>(&pen) + 2 * sizeof key.low, sizeof key.tail);
        return key;
    }
    // The key's bits for hashing, in two words.
    static std::uint64_t hashHigh(const PenKey& key) { return key.high ^ (std::uint64_t(key.tail) << 48); }
    static std::size_t slot(std::uint64_t hash, unsigned bits)
    {
        return std::size_t((hash ^ (hash >> 29)) * 0xBF58476D1CE4E5B9ULL >> (64 - bits));
    }

private:
    static constexpr unsigned kBits = 6;
    static std::size_t slot(std::uint64_t hash) { return slot(hash, kBits); }

    struct Entry {
        PenKey before;
        std::uint64_t text = 0;
        SGRStyle after;
        std::uint8_t length = 0;
        bool used = false;
    };
    std::array<Entry, std::size_t(1) << kBits> m_entries{};
};

} // namespace vantile::SGR
