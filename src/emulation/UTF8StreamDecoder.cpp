#include "emulation/UTF8StreamDecoder.h"

#include "emulation/ByteSearch.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vantile {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the well-formed two-, three- or four-byte character at `s`
// (with at least four bytes readable), told from one 32-bit load with no
// branch per byte; 0 when it is ill-formed, for scanUtf8 to say how.
std::size_t commonCharacterLength(const unsigned char* s)
{
    std::uint32_t w;
    std::memcpy(&w, s, 4);
    if constexpr (std::endian::native != std::endian::little)
        w = __builtin_bswap32(w);
    const unsigned char lead = s[0];
    const unsigned char second = s[1];
    // Three bytes (CJK, most symbols): E0 takes no overlong form, ED no
    // surrogate.
    if ((w & 0xC0C0F0u) == 0x8080E0u && (lead == 0xE0 ? second >= 0xA0 : lead != 0xED || second <= 0x9F))
        return 3;
    if ((w & 0xC0E0u) == 0x80C0u && lead >= 0xC2)
        return 2;
    // Four bytes (emoji, mostly F0 9F): F0 takes no overlong form, F4
    // nothing past U+10FFFF.
    if ((w & 0xC0C0C0F8u) == 0x808080F0u && lead <= 0xF4
        && (lead == 0xF0 ? second >= 0x90 : lead != 0xF4 || second <= 0x8F))
        return 4;
    return 0;
}

// Valid runs are appended whole, so well-formed input costs one copy.
void appendRepaired(const unsigned char* s, std::size_t n, std::string& out)
{
    const char* chars = reinterpret_cast<const char*>(s);
    const std::string_view text(chars, n);
    std::size_t i = 0;
    std::size_t runStart = 0;
    while (i < n) {
        // Most output is ASCII: pass it a block at a time.
        i = ByteSearch::findNonAscii(text, i, n);
        // Characters of a non-Latin script tend to follow each other, with
        // a space or a digit between words: one ASCII byte is stepped over
        // here rather than by another block search.
        while (i < n) {
            if (s[i] < 0x80) {
                if (i + 1 < n && s[i + 1] >= 0x80) {
                    i += 1;
                    continue;
                }
                break;
            }
            if (i + 4 <= n) {
                if (const std::size_t length = commonCharacterLength(s + i)) {
                    i += length;
                    continue;
                }
            }
            const int length = Unicode::scanUtf8(s + i, n - i);
            if (length > 0) {
                i += std::size_t(length);
                continue;
            }
            out.append(chars + runStart, i - runStart);
            out.append(kReplacement);
            i += std::size_t(-length);
            runStart = i;
        }
    }
    out.append(chars + runStart, n - runStart);
}

} // namespace

int UTF8StreamDecoder::incompleteTailLength(std::string_view bytes)
{
    const std::size_t n = bytes.size();
    const std::size_t window = std::min<std::size_t>(n, 3);
    for (std::size_t k = 1; k <= window; ++k) {
        const auto b = static_cast<unsigned char>(bytes[n - k]);
        if (isContinuation(b))
            continue;
        const int announced = b >= 0xF8 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        return int(k) < announced ? int(k) : 0;
    }
    return 0;
}

bool UTF8StreamDecoder::decode(const char* bytes, std::size_t length, std::string& out)
{
    out.clear();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);

    if (partial.empty()) {
        const std::size_t complete = length - std::size_t(incompleteTailLength({bytes, length}));
        partial.assign(bytes + complete, length - complete);
        if (complete == 0)
            return false;
        out.reserve(complete);
        appendRepaired(in, complete, out);
        return true;
    }

    // The tail depends only on the last three bytes of partial + bytes.
    const std::size_t held = partial.size();
    const std::size_t total = held + length;
    char last[3];
    const std::size_t lastLength = std::min<std::size_t>(total, 3);
    for (std::size_t k = 0; k < lastLength; ++k) {
        const std::size_t at = total - lastLength + k;
        last[k] = at < held ? partial[at] : bytes[at - held];
    }
    const std::size_t complete = total - std::size_t(incompleteTailLength({last, lastLength}));
    if (complete == 0) {
        partial.append(bytes, length);
        return false;
    }
    out.reserve(complete);

    // Decode the held bytes with just enough of the new ones to finish the
    // subparts that start among them (at most four bytes each), rather than
    // copying the whole read behind them. A short string needs no allocation.
    std::string head = partial;
    head.append(bytes, std::min<std::size_t>(length, 3));
    const std::size_t headLength = head.size();
    const std::size_t headEnd = std::min(headLength, complete);
    const auto* headBytes = reinterpret_cast<const unsigned char*>(head.data());
    std::size_t pos = 0;
    while (pos < held && pos < headEnd) {
        const int sequence = Unicode::scanUtf8(headBytes + pos, headEnd - pos);
        if (sequence > 0)
            out.append(head, pos, std::size_t(sequence));
        else
            out.append(kReplacement);
        pos += std::size_t(sequence > 0 ? sequence : -sequence);
    }
    if (pos < held) {
        // The incomplete tail begins inside `partial` itself.
        partial.erase(0, complete);
        partial.append(bytes, length);
        return true;
    }
    const std::size_t completeInBytes = complete - held;
    const std::size_t offset = pos - held;
    appendRepaired(in + offset, completeInBytes - offset, out);
    partial.assign(bytes + completeInBytes, length - completeInBytes);
    return true;
}

} // namespace vantile
