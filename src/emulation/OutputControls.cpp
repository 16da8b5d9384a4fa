#include "emulation/OutputControls.h"

#include "emulation/ByteSearch.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring> // memrchr, of the GNU C library
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantile {

namespace {

constexpr char kEsc = '\x1B';

// CAN and SUB cancel a sequence, ESC begins another: the three end one
// instead of acting inside it.
constexpr std::uint32_t kEndingControls = (1u << 0x18) | (1u << 0x1A) | (1u << 0x1B);

bool isEmbeddedControl(unsigned char c)
{
    return c < 0x20 && ((kEndingControls >> c) & 1u) == 0;
}

// Parameter and intermediate bytes.
bool isSequenceBody(unsigned char c)
{
    return c >= 0x20 && c <= 0x3F;
}

unsigned char byteAt(const char* data, std::size_t at)
{
    return static_cast<unsigned char>(data[at]);
}

// Where the control sequence that the control at `at` stands in begins (its
// ESC), or npos when it stands in none. Only parameters and intermediates
// may come between: an earlier control of the same sequence moved this one
// out with it already.
std::size_t sequenceStart(const char* data, std::size_t at)
{
    while (at > 0 && isSequenceBody(byteAt(data, at - 1)))
        --at;
    return at >= 2 && data[at - 1] == '[' && data[at - 2] == kEsc ? at - 2 : ByteSearch::npos;
}

// The first byte from `at` that is neither a parameter, an intermediate nor
// a control acting inside: the final byte, what cuts the sequence short, or
// the end of the text.
std::size_t sequenceEnd(const char* data, std::size_t size, std::size_t at)
{
    while (at < size && (isSequenceBody(byteAt(data, at)) || isEmbeddedControl(byteAt(data, at))))
        ++at;
    return at;
}

} // namespace

// The control at `at`, which follows a parameter, an intermediate or "[":
// when it stands in a control sequence, moved ahead of it with the
// sequence's other controls (VT and FF read as LF). Gives where the look
// goes on.
std::size_t OutputControls::takeFromSequence(char* data, std::size_t size, std::size_t at)
{
    const std::size_t start = sequenceStart(data, at);
    if (start == ByteSearch::npos)
        return at + 1;
    const std::size_t end = sequenceEnd(data, size, at);
    std::replace_if(
        data + at, data + end, [](char b) { return b == '\v' || b == '\f'; }, '\n');
    // Ended by its final byte or cut short, a sequence's controls have acted
    // by then: in order, ahead of its ESC. DEL or a scalar past ASCII spoils
    // it, and it stays as it came; an unfinished one is held, whole.
    if (end < size && byteAt(data, end) <= 0x7E)
        std::stable_partition(data + start, data + end,
                              [](char b) { return isEmbeddedControl(static_cast<unsigned char>(b)); });
    return end;
}

void OutputControls::apply(std::string& text)
{
    if (!m_held.empty()) {
        text.insert(0, m_held);
        m_held.clear();
    }
    char* const data = text.data();
    const std::size_t size = text.size();
    // Controls are few beside the text (a line feed a line), and most follow
    // text or another control and stand in no sequence. Each is looked at
    // from where it stands.
    std::size_t from = 0; // controls before it were taken with a sequence
    const auto take = [&](std::size_t at) {
        const auto c = byteAt(data, at);
        if (at < from || !isEmbeddedControl(c))
            return;
        if (c == '\v' || c == '\f')
            data[at] = '\n';
        if (at > 0 && (isSequenceBody(byteAt(data, at - 1)) || data[at - 1] == '['))
            from = takeFromSequence(data, size, at);
    };
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step, flagging only what may need a look: a control
    // but ESC after a parameter, an intermediate or "[", and VT and FF.
    if (size > 16) {
        take(0);
        for (i = 1; i + 16 <= size; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1));
            const __m128i control = _mm_andnot_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(kEsc)),
                                                     _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block));
            // 0x20-0x3F are the bytes whose top three bits are 001.
            const __m128i afterBody = _mm_or_si128(
                _mm_cmpeq_epi8(_mm_and_si128(before, _mm_set1_epi8(static_cast<char>(0xE0))), _mm_set1_epi8(0x20)),
                _mm_cmpeq_epi8(before, _mm_set1_epi8('[')));
            const __m128i pageMoves = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\v')),
                                                   _mm_cmpeq_epi8(block, _mm_set1_epi8('\f')));
            for (auto mask = static_cast<unsigned>(
                     _mm_movemask_epi8(_mm_or_si128(_mm_and_si128(control, afterBody), pageMoves)));
                 mask != 0; mask &= mask - 1)
                take(i + static_cast<std::size_t>(std::countr_zero(mask)));
        }
    }
#endif
    for (; i < size; ++i)
        take(i);

    // The end of the text inside a control sequence, or on an ESC that may
    // begin one: held, unless longer than any program writes.
    const std::size_t window = std::min(size, kLongestHeld);
    const auto* last = static_cast<const char*>(::memrchr(data + (size - window), kEsc, window));
    if (!last)
        return;
    const auto start = std::size_t(last - data);
    if (start + 1 == size || (data[start + 1] == '[' && sequenceEnd(data, size, start + 2) == size)) {
        m_held.assign(data + start, size - start);
        text.resize(start);
    }
}

} // namespace vantile
