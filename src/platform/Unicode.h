#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Unicode character properties and extended grapheme clusters over UTF-8 text,
// backed by ICU with a fast path for ASCII. Safe to use from any thread.
namespace vantile::Unicode {

enum class GeneralCategory : std::uint8_t {
    Lu, Ll, Lt, Lm, Lo,
    Mn, Mc, Me,
    Nd, Nl, No,
    Pc, Pd, Ps, Pe, Pi, Pf, Po,
    Sm, Sc, Sk, So,
    Zs, Zl, Zp,
    Cc, Cf, Cs, Co, Cn,
};

GeneralCategory generalCategory(char32_t scalar);
// Mn, Mc or Me.
bool isMark(char32_t scalar);
bool isEmojiPresentation(char32_t scalar);
// The fixed table of wide ranges the terminal grids use (not ICU's East Asian Width).
bool isEastAsianWide(char32_t scalar);
// Cells a scalar takes on a terminal grid: 0, 1 or 2.
int displayWidth(char32_t scalar);

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct DecodedScalar {
    char32_t scalar;
    std::uint8_t length; // bytes consumed, at least 1
};

// Decodes the scalar at `pos` (pos < text.size()). A malformed or truncated
// sequence decodes as U+FFFD and consumes one byte.
DecodedScalar decodeUtf8(std::string_view text, std::size_t pos);
void appendUtf8(std::string& out, char32_t scalar);
std::u32string toUtf32(std::string_view text);
std::string toUtf8(std::u32string_view text);

// Byte offset of the end of the grapheme cluster that starts at `pos`.
// CR LF is one cluster. Returns text.size() at or past the end.
std::size_t nextGraphemeBoundary(std::string_view text, std::size_t pos);

// Walks the clusters of a text in order, handing each one's byte range to the
// visitor as a string_view into `text`. One pass; no allocation for ASCII text.
class GraphemeIterator {
public:
    explicit GraphemeIterator(std::string_view text);
    ~GraphemeIterator();
    GraphemeIterator(const GraphemeIterator&) = delete;
    GraphemeIterator& operator=(const GraphemeIterator&) = delete;

    // The next cluster, or false at the end.
    bool next(std::string_view& cluster);
    std::size_t position() const { return m_pos; }

private:
    bool nextFromSegment(std::string_view& cluster);

    std::string_view m_text;
    std::size_t m_pos = 0;
    // Boundaries of the current non-ASCII segment, computed by ICU.
    std::size_t m_segmentEnd = 0;
    void* m_breaker = nullptr;
};

template <typename Visitor>
void forEachGrapheme(std::string_view text, Visitor&& visit)
{
    GraphemeIterator it(text);
    std::string_view cluster;
    while (it.next(cluster))
        visit(cluster);
}

std::size_t graphemeCount(std::string_view text);
// True when the text is exactly one extended grapheme cluster.
bool isSingleGrapheme(std::string_view text);

} // namespace vantile::Unicode
