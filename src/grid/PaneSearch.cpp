#include "grid/PaneSearch.h"

#include "emulation/ANSIParser.h"
#include "emulation/StyledText.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantile {

namespace {

unsigned char lowerASCII(unsigned char c)
{
    return static_cast<unsigned char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 32 : 0));
}

// The ASCII lower case of `text` into `out`; false when the text holds a
// byte above ASCII, whose folding needs the full Unicode mapping. One pass
// without branches on the bytes, so the compiler can vectorise it.
bool foldASCII(std::string_view text, std::string& out)
{
    out.resize(text.size());
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    auto* folded = reinterpret_cast<unsigned char*>(out.data());
    unsigned char high = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        high |= in[i];
        folded[i] = lowerASCII(in[i]);
    }
    return (high & 0x80) == 0;
}

bool isASCII(std::string_view text)
{
    unsigned char high = 0;
    for (const char c : text)
        high |= static_cast<unsigned char>(c);
    return (high & 0x80) == 0;
}

void foldUnicode(std::string_view text, std::string& out)
{
    const QByteArray folded = QString::fromUtf8(text.data(), qsizetype(text.size())).toLower().toUtf8();
    out.assign(folded.constData(), std::size_t(folded.size()));
}

bool equalFolded(const unsigned char* text, const unsigned char* needle, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if (lowerASCII(text[i]) != needle[i])
            return false;
    return true;
}

struct ASCIIScan {
    bool found = false;
    bool hasNonASCII = false; // known only when not found
};

// Looks for a lower-case ASCII needle in the text, ASCII letters compared
// without case. Sixteen positions at a time: a position is a candidate when
// its byte and the byte where the needle would end both fit, and only
// candidates are compared in full.
ASCIIScan scanASCII(std::string_view text, std::string_view needle)
{
    const std::size_t n = needle.size();
    const std::size_t length = text.size();
    const auto* h = reinterpret_cast<const unsigned char*>(text.data());
    const auto* q = reinterpret_cast<const unsigned char*>(needle.data());
    unsigned char high = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    if (length >= n + 15) {
        const auto isLetter = [](unsigned char c) { return c >= 'a' && c <= 'z'; };
        // Setting bit 5 lower-cases an ASCII letter; other bytes are compared as they are.
        const __m128i firstOr = _mm_set1_epi8(isLetter(q[0]) ? 0x20 : 0);
        const __m128i lastOr = _mm_set1_epi8(isLetter(q[n - 1]) ? 0x20 : 0);
        const __m128i first = _mm_set1_epi8(static_cast<char>(q[0]));
        const __m128i last = _mm_set1_epi8(static_cast<char>(q[n - 1]));
        __m128i seen = _mm_setzero_si128();
        for (; i + n + 15 <= length; i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + n - 1));
            seen = _mm_or_si128(seen, a);
            const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, firstOr), first),
                                               _mm_cmpeq_epi8(_mm_or_si128(b, lastOr), last));
            for (unsigned mask = unsigned(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1)
                if (equalFolded(h + i + unsigned(__builtin_ctz(mask)), q, n))
                    return {true, false};
        }
        high = _mm_movemask_epi8(seen) != 0 ? 0x80 : 0;
    }
#endif
    for (; i + n <= length; ++i) {
        high |= h[i];
        if (lowerASCII(h[i]) == q[0] && equalFolded(h + i, q, n))
            return {true, false};
    }
    for (; i < length; ++i)
        high |= h[i];
    return {false, (high & 0x80) != 0};
}

} // namespace

std::string foldCase(std::string_view text)
{
    std::string out;
    if (!foldASCII(text, out))
        foldUnicode(text, out);
    return out;
}

PaneSearchQuery::PaneSearchQuery(const QString& query)
{
    const QByteArray folded = query.toLower().toUtf8();
    m_folded.assign(folded.constData(), std::size_t(folded.size()));
    m_isASCII = isASCII(m_folded);
}

bool PaneSearchQuery::matches(std::string_view line)
{
    if (m_folded.empty())
        return false;
    if (m_isASCII) {
        // Other characters never fold into ASCII, so an ASCII match is a
        // match, and a line of ASCII has no other.
        const ASCIIScan scan = scanASCII(line, m_folded);
        if (scan.found)
            return true;
        if (!scan.hasNonASCII)
            return false;
        // Only two characters fold into ASCII letters: U+0130 (to "i" and a
        // combining dot) and the Kelvin sign (to "k").
        if (line.find("\xC4\xB0") == std::string_view::npos && line.find("\xE2\x84\xAA") == std::string_view::npos)
            return false;
    } else if (isASCII(line)) {
        return false;
    }
    foldUnicode(line, m_scratch);
    return std::string_view(m_scratch).find(m_folded) != std::string_view::npos;
}

std::unordered_set<int> matchIndices(const QString& query, const std::vector<std::string>& lines)
{
    PaneSearchQuery search(query);
    std::unordered_set<int> result;
    if (search.isEmpty())
        return result;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (search.matches(lines[i]))
            result.insert(int(i));
    return result;
}

std::unordered_set<int> matchIndices(const QString& query, const CommittedLines& rendered,
                                     const std::deque<std::string>& raw)
{
    PaneSearchQuery search(query);
    std::unordered_set<int> result;
    if (search.isEmpty())
        return result;
    const std::size_t count = std::max(rendered.size(), raw.size());
    StyledText styled;
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view text;
        if (i < rendered.size() && rendered.isStyled(i)) {
            text = rendered[i].text();
        } else {
            ANSIParser::parseInto(styled, raw[i], Color::white(), Color::black(),
                                  FontDescription::kSystemMonospacedName, 12, false);
            text = styled.text();
        }
        if (search.matches(text))
            result.insert(int(i));
    }
    return result;
}

std::string visibleText(std::string_view rawLine)
{
    return ANSIParser::parse(rawLine, Color::white(), Color::black(), FontDescription::kSystemMonospacedName, 12, false)
        .text();
}

std::vector<int> validPromptMarkers(const std::vector<int>& markers, std::size_t lineCount)
{
    std::vector<int> valid;
    valid.reserve(markers.size());
    for (int marker : markers)
        if (marker >= 0 && std::size_t(marker) < lineCount)
            valid.push_back(marker);
    std::sort(valid.begin(), valid.end());
    valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
    return valid;
}

std::optional<long long> promptNavigationTarget(const std::vector<int>& markers, std::size_t lineCount,
                                                std::optional<long long> currentTarget, int direction)
{
    const std::vector<int> valid = validPromptMarkers(markers, lineCount);
    long long current = static_cast<long long>(lineCount);
    if (currentTarget && std::binary_search(valid.begin(), valid.end(), *currentTarget))
        current = *currentTarget;
    if (direction < 0) {
        if (valid.empty())
            return std::nullopt;
        const auto after = std::lower_bound(valid.begin(), valid.end(), current);
        return after == valid.begin() ? valid.front() : *std::prev(after);
    }
    const auto next = std::upper_bound(valid.begin(), valid.end(), current);
    if (next == valid.end())
        return std::nullopt;
    return *next;
}

} // namespace vantile
