#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Unicode character properties and extended grapheme clusters over UTF-8 text,
// backed by ICU with a fast path for ASCII. Safe to use from any thread.
namespace vantile::Unicode {

enum class GeneralCategory : std::uint8_t {
    Lu,
    Ll,
    Lt,
    Lm,
    Lo,
    Mn,
    Mc,
    Me,
    Nd,
    Nl,
    No,
    Pc,
    Pd,
    Ps,
    Pe,
    Pi,
    Pf,
    Po,
    Sm,
    Sc,
    Sk,
    So,
    Zs,
    Zl,
    Zp,
    Cc,
    Cf,
    Cs,
    Co,
    Cn,
};

GeneralCategory generalCategory(char32_t scalar);
// The two-letter short name ("Lu", "Mn", ...).
std::string_view toString(GeneralCategory category);
// Mn, Mc or Me.
bool isMark(char32_t scalar);
bool isEmojiPresentation(char32_t scalar);
// The fixed table of wide ranges the terminal grids use (not ICU's East Asian Width).
bool isEastAsianWide(char32_t scalar);
// Cells a scalar takes on a terminal grid: 0, 1 or 2.
int displayWidth(char32_t scalar);
// A prepended mark (U+0600 and the like): it takes no cell of its own and
// joins the character after it into one grapheme cluster.
bool isPrependedMark(char32_t scalar);
// Columns a grapheme cluster takes on a terminal: those of its first scalar,
// which the rest join (0, 1 or 2). An emoji or East Asian wide character
// takes two, a lone combining mark none.
std::size_t columnWidth(std::string_view cluster);

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The UTF-8 sequence at `s`, of which `n` (at least 1) bytes are available:
// its length when it is a well-formed character, else minus the length of its
// maximal ill-formed subpart. Every repair of broken UTF-8 in the program puts
// one U+FFFD for each such subpart (the Unicode Standard's recommended
// practice), so that all of them agree on the same bytes.
inline int scanUtf8(const unsigned char* s, std::size_t n)
{
    const unsigned char lead = s[0];
    if (lead < 0x80)
        return 1;
    int length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong
        else if (lead == 0xED)
            high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // overlong
        else if (lead == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return -1;
    }
    // The second byte's range is narrower than a continuation byte's for some
    // leads; a byte outside it ends the subpart after the lead alone.
    if (n < 2 || s[1] < low || s[1] > high)
        return -1;
    for (int i = 2; i < length; ++i) {
        if (std::size_t(i) >= n || (s[i] & 0xC0) != 0x80)
            return -i;
    }
    return length;
}

struct DecodedScalar {
    char32_t scalar;
    std::uint8_t length; // bytes consumed, at least 1
};

// Decodes the scalar at `pos` (pos < text.size()). A malformed or truncated
// sequence decodes as U+FFFD and consumes its maximal ill-formed subpart
// (see scanUtf8).
inline DecodedScalar decodeUtf8(std::string_view text, std::size_t pos)
{
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80)
        return {b0, 1};
    auto tail = [&](std::size_t i) { return char32_t(static_cast<unsigned char>(text[pos + i]) & 0x3F); };
    auto isTail = [&](std::size_t i) { return (static_cast<unsigned char>(text[pos + i]) & 0xC0) == 0x80; };
    // Most wide text is three-byte characters whose lead needs no range check.
    if (b0 >= 0xE1 && b0 != 0xED && b0 <= 0xEF && text.size() - pos >= 3 && isTail(1) && isTail(2))
        return {(char32_t(b0 & 0x0F) << 12) | (tail(1) << 6) | tail(2), 3};
    const int length = scanUtf8(reinterpret_cast<const unsigned char*>(text.data() + pos), text.size() - pos);
    switch (length) {
    case 2: return {(char32_t(b0 & 0x1F) << 6) | tail(1), 2};
    case 3: return {(char32_t(b0 & 0x0F) << 12) | (tail(1) << 6) | tail(2), 3};
    case 4: return {(char32_t(b0 & 0x07) << 18) | (tail(1) << 12) | (tail(2) << 6) | tail(3), 4};
    default: return {kReplacementCharacter, static_cast<std::uint8_t>(-length)};
    }
}

void appendUtf8(std::string& out, char32_t scalar);
std::u32string toUtf32(std::string_view text);
std::string toUtf8(std::u32string_view text);

// Byte offset of the end of the grapheme cluster that starts at `pos`.
// CR LF is one cluster. Returns text.size() at or past the end. Walking a whole
// text this way rescans non-ASCII runs; use GraphemeIterator for that.
std::size_t nextGraphemeBoundary(std::string_view text, std::size_t pos);

// Walks the clusters of a text in order, handing each one's byte range to the
// visitor as a string_view into `text`. One pass; no allocation, and no ICU,
// for ASCII text. A byte that is not valid UTF-8 is a cluster of its own.
// Several iterators may be interleaved on one thread.
class GraphemeIterator {
public:
    explicit GraphemeIterator(std::string_view text)
        : m_text(text)
    {
    }
    ~GraphemeIterator() = default;
    GraphemeIterator(const GraphemeIterator&) = delete;
    GraphemeIterator& operator=(const GraphemeIterator&) = delete;

    // The next cluster, or false at the end.
    bool next(std::string_view& cluster)
    {
        // Two ASCII bytes in a row always have a boundary between them, except
        // CR LF; only the rest needs ICU.
        if (m_pos >= m_segmentEnd && m_pos + 1 < m_text.size()) {
            const auto c = static_cast<unsigned char>(m_text[m_pos]);
            const auto d = static_cast<unsigned char>(m_text[m_pos + 1]);
            if ((c | d) < 0x80) {
                // A branch, not a select: the common step then never waits
                // for the bytes to load.
                if (c == '\r' && d == '\n') [[unlikely]] {
                    cluster = std::string_view(m_text.data() + m_pos, 2);
                    m_pos += 2;
                } else {
                    cluster = std::string_view(m_text.data() + m_pos, 1);
                    m_pos += 1;
                }
                return true;
            }
        }
        return nextSlow(cluster);
    }
    std::size_t position() const { return m_pos; }

private:
    bool nextSlow(std::string_view& cluster);
    bool nextFromSegment(std::string_view& cluster);
    void takeCluster(std::string_view& cluster, std::size_t length);

    std::string_view m_text;
    std::size_t m_pos = 0;
    // The run handed to ICU: both ends are certain boundaries.
    std::size_t m_segmentStart = 0;
    std::size_t m_segmentEnd = 0;
    // Which use of this thread's shared break iterator is ours; when another
    // iterator took it over in between, the segment is handed to it again.
    std::uint64_t m_ticket = 0;
};

template <typename Visitor> void forEachGrapheme(std::string_view text, Visitor&& visit)
{
    GraphemeIterator it(text);
    std::string_view cluster;
    while (it.next(cluster))
        visit(cluster);
}

std::size_t graphemeCount(std::string_view text);
// Byte offset where the last extended grapheme cluster of the text starts (0
// for an empty text). Costs about the length of that cluster, not of the text.
std::size_t lastGraphemeStart(std::string_view text);
// True when the text is exactly one extended grapheme cluster.
bool isSingleGrapheme(std::string_view text);

// The text without the scalars at both ends for which `isTrimmed` holds.
// One forward pass keeps the scalar boundaries consistent even for
// malformed input.
template <typename Predicate> std::string_view trimmed(std::string_view text, Predicate isTrimmed)
{
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto decoded = decodeUtf8(text, pos);
        if (!isTrimmed(decoded.scalar)) {
            if (begin == text.size())
                begin = pos;
            end = pos + decoded.length;
        }
        pos += decoded.length;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

} // namespace vantile::Unicode
