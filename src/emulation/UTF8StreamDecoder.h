#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantile {

// Turns the shell's output bytes into valid UTF-8, one read at a time. A
// character cut by the end of a read is kept in `partial` and finished with
// the next read, so splitting the stream anywhere gives the same text as
// decoding it in one piece. Used only on the session's read queue.
struct UTF8StreamDecoder {
    // Bytes received but not yet decoded: between reads, at most the first
    // 3 bytes of a character whose remaining bytes have not arrived.
    std::string partial;

    // How many bytes at the end of `bytes` begin a UTF-8 sequence that is not
    // complete yet (0 to 3). Leads that can never start a valid sequence
    // (0xC0, 0xC1, 0xF5 to 0xF7) count like valid ones; the next read shows
    // them broken and they are repaired then.
    static int incompleteTailLength(std::string_view bytes);

    // Decodes what is complete of `partial` followed by `bytes` into `out`
    // (cleared first) and keeps the incomplete tail in `partial`. Returns
    // false when nothing was complete (`out` is then empty).
    //
    // Ill-formed input becomes U+FFFD, one for each maximal ill-formed
    // subsequence (the Unicode Standard's recommended practice), so `out` is
    // always valid UTF-8. With `partial` empty the bytes are read in place;
    // `out` is not reallocated when its capacity suffices.
    bool decode(const char* bytes, std::size_t length, std::string& out);
};

} // namespace vantile
