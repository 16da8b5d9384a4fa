#include "platform/Unicode.h"

#include "platform/CellWidths.h"

#include <unicode/ubrk.h>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <memory>
#include <optional>

namespace vantile::Unicode {

namespace {

using GC = GeneralCategory;

GC fromIcu(std::int8_t type)
{
    switch (static_cast<UCharCategory>(type)) {
    case U_UPPERCASE_LETTER: return GC::Lu;
    case U_LOWERCASE_LETTER: return GC::Ll;
    case U_TITLECASE_LETTER: return GC::Lt;
    case U_MODIFIER_LETTER: return GC::Lm;
    case U_OTHER_LETTER: return GC::Lo;
    case U_NON_SPACING_MARK: return GC::Mn;
    case U_COMBINING_SPACING_MARK: return GC::Mc;
    case U_ENCLOSING_MARK: return GC::Me;
    case U_DECIMAL_DIGIT_NUMBER: return GC::Nd;
    case U_LETTER_NUMBER: return GC::Nl;
    case U_OTHER_NUMBER: return GC::No;
    case U_CONNECTOR_PUNCTUATION: return GC::Pc;
    case U_DASH_PUNCTUATION: return GC::Pd;
    case U_START_PUNCTUATION: return GC::Ps;
    case U_END_PUNCTUATION: return GC::Pe;
    case U_INITIAL_PUNCTUATION: return GC::Pi;
    case U_FINAL_PUNCTUATION: return GC::Pf;
    case U_OTHER_PUNCTUATION: return GC::Po;
    case U_MATH_SYMBOL: return GC::Sm;
    case U_CURRENCY_SYMBOL: return GC::Sc;
    case U_MODIFIER_SYMBOL: return GC::Sk;
    case U_OTHER_SYMBOL: return GC::So;
    case U_SPACE_SEPARATOR: return GC::Zs;
    case U_LINE_SEPARATOR: return GC::Zl;
    case U_PARAGRAPH_SEPARATOR: return GC::Zp;
    case U_CONTROL_CHAR: return GC::Cc;
    case U_FORMAT_CHAR: return GC::Cf;
    case U_SURROGATE: return GC::Cs;
    case U_PRIVATE_USE_CHAR: return GC::Co;
    default: return GC::Cn;
    }
}

// Latin-1 is most of what a terminal prints; answer it without ICU.
constexpr std::array<GC, 256> makeLatin1Categories()
{
    std::array<GC, 256> t{};
    auto fill = [&t](unsigned from, unsigned to, GC gc) {
        for (unsigned c = from; c <= to; ++c)
            t[c] = gc;
    };
    fill(0x00, 0x1F, GC::Cc);
    fill(0x20, 0x20, GC::Zs);
    fill(0x21, 0x23, GC::Po);
    fill(0x24, 0x24, GC::Sc);
    fill(0x25, 0x27, GC::Po);
    fill(0x28, 0x28, GC::Ps);
    fill(0x29, 0x29, GC::Pe);
    fill(0x2A, 0x2A, GC::Po);
    fill(0x2B, 0x2B, GC::Sm);
    fill(0x2C, 0x2C, GC::Po);
    fill(0x2D, 0x2D, GC::Pd);
    fill(0x2E, 0x2F, GC::Po);
    fill(0x30, 0x39, GC::Nd);
    fill(0x3A, 0x3B, GC::Po);
    fill(0x3C, 0x3E, GC::Sm);
    fill(0x3F, 0x40, GC::Po);
    fill(0x41, 0x5A, GC::Lu);
    fill(0x5B, 0x5B, GC::Ps);
    fill(0x5C, 0x5C, GC::Po);
    fill(0x5D, 0x5D, GC::Pe);
    fill(0x5E, 0x5E, GC::Sk);
    fill(0x5F, 0x5F, GC::Pc);
    fill(0x60, 0x60, GC::Sk);
    fill(0x61, 0x7A, GC::Ll);
    fill(0x7B, 0x7B, GC::Ps);
    fill(0x7C, 0x7C, GC::Sm);
    fill(0x7D, 0x7D, GC::Pe);
    fill(0x7E, 0x7E, GC::Sm);
    fill(0x7F, 0x9F, GC::Cc);
    fill(0xA0, 0xA0, GC::Zs);
    fill(0xA1, 0xA1, GC::Po);
    fill(0xA2, 0xA5, GC::Sc);
    fill(0xA6, 0xA6, GC::So);
    fill(0xA7, 0xA7, GC::Po);
    fill(0xA8, 0xA8, GC::Sk);
    fill(0xA9, 0xA9, GC::So);
    fill(0xAA, 0xAA, GC::Lo);
    fill(0xAB, 0xAB, GC::Pi);
    fill(0xAC, 0xAC, GC::Sm);
    fill(0xAD, 0xAD, GC::Cf);
    fill(0xAE, 0xAE, GC::So);
    fill(0xAF, 0xAF, GC::Sk);
    fill(0xB0, 0xB0, GC::So);
    fill(0xB1, 0xB1, GC::Sm);
    fill(0xB2, 0xB3, GC::No);
    fill(0xB4, 0xB4, GC::Sk);
    fill(0xB5, 0xB5, GC::Ll);
    fill(0xB6, 0xB7, GC::Po);
    fill(0xB8, 0xB8, GC::Sk);
    fill(0xB9, 0xB9, GC::No);
    fill(0xBA, 0xBA, GC::Lo);
    fill(0xBB, 0xBB, GC::Pf);
    fill(0xBC, 0xBE, GC::No);
    fill(0xBF, 0xBF, GC::Po);
    fill(0xC0, 0xD6, GC::Lu);
    fill(0xD7, 0xD7, GC::Sm);
    fill(0xD8, 0xDE, GC::Lu);
    fill(0xDF, 0xF6, GC::Ll);
    fill(0xF7, 0xF7, GC::Sm);
    fill(0xF8, 0xFF, GC::Ll);
    return t;
}

constexpr auto kLatin1Categories = makeLatin1Categories();

// Whether the scalar lies in one of the sorted, inclusive ranges.
template <std::size_t N> bool inRanges(const std::array<CellWidthRange, N>& ranges, char32_t scalar)
{
    if (scalar < ranges.front().from)
        return false;
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), scalar,
                                     [](char32_t c, const CellWidthRange& r) { return c < r.from; });
    return it != ranges.begin() && scalar <= std::prev(it)->to;
}

// Nothing below this is a mark, a format character, an emoji or wide.
constexpr char32_t kFirstNonTrivial = 0x300;

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Length of the well-formed sequence at `pos`, or 0 when it is not one: the
// same verdict as scanUtf8, cut for the cluster walk, which asks it of every
// scalar and needs no subpart.
std::size_t validLength(std::string_view text, std::size_t pos)
{
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80)
        return 1;
    const std::size_t avail = text.size() - pos;
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return avail >= 2 && isContinuation(at(1)) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (avail < 3)
            return 0;
        const unsigned char b1 = at(1);
        // E0 needs A0.. (no overlongs), ED stops at 9F (no surrogates).
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        return b1 >= lo && b1 <= hi && isContinuation(at(2)) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (avail < 4)
            return 0;
        const unsigned char b1 = at(1);
        // F0 needs 90.. (no overlongs), F4 stops at 8F (nothing past U+10FFFF).
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return b1 >= lo && b1 <= hi && isContinuation(at(2)) && isContinuation(at(3)) ? 4 : 0;
    }
    return 0;
}

// One character break iterator per thread, made once and re-pointed at each
// segment: creating one costs far more than a whole segment.
struct ThreadBreaker {
    std::unique_ptr<icu::BreakIterator> breaker;
    UText text = UTEXT_INITIALIZER;
    std::uint64_t ticket = 0;

    ThreadBreaker()
    {
        UErrorCode status = U_ZERO_ERROR;
        breaker.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            breaker.reset();
    }
    ~ThreadBreaker()
    {
        breaker.reset();
        utext_close(&text);
    }
    ThreadBreaker(const ThreadBreaker&) = delete;
    ThreadBreaker& operator=(const ThreadBreaker&) = delete;
};

ThreadBreaker& threadBreaker()
{
    thread_local ThreadBreaker instance;
    return instance;
}

// Tickets are unique across threads, so a ticket can only match the breaker of
// the thread that issued it.
std::atomic<std::uint64_t> g_nextTicket{1};

// ICU's break positions are 32-bit; no real terminal run comes near this.
constexpr std::size_t kMaxSegment = INT32_MAX / 2;

// Characters that nothing joins to the character before them, unless that
// one is a prepended mark or a Hangul leading jamo: printable ASCII, the
// letters and signs of Latin-1 and Latin Extended (not the soft hyphen, a
// control, nor the pictographs (c) and (R)), kana, Han ideographs, Hangul
// syllables and fullwidth forms. None is a mark, a joiner, a pictograph, a
// regional indicator or a jamo, so no rule that looks further back applies.
bool joinsNothingBefore(char32_t c)
{
    if (c < 0x80)
        return c >= 0x20 && c < 0x7F;
    if (c <= 0x24F)
        return c >= 0xA0 && c != 0xA9 && c != 0xAD && c != 0xAE;
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || (c >= 0x3400 && c <= 0x4DBF)
        || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF01 && c <= 0xFF60);
}

std::int32_t clusterBreakOf(char32_t c)
{
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// Whether a cluster boundary lies between `before` and `after` whatever
// surrounds them: between two ASCII characters other than CR LF, before a
// control, or before a character that joins nothing before it when `before`
// holds on to nothing. Of the rules that join a character of no class of
// its own (an emoji, most letters) to the one before, only a prepended mark
// and a joiner in front look no further, and Indic consonants are left to
// ICU, whose newer rules join them across a virama.
bool isCertainBoundary(char32_t before, char32_t after)
{
    if (after < 0x80 && before < 0x80)
        return !(before == '\r' && after == '\n');
    if (after < 0x20 || after == 0x7F)
        return true;
    if (joinsNothingBefore(after)) {
        // Nothing below U+0600 is a prepended mark, a jamo or a joiner.
        if (before < 0x600 || joinsNothingBefore(before))
            return true;
        const std::int32_t kind = clusterBreakOf(before);
        return kind != U_GCB_PREPEND && kind != U_GCB_L;
    }
    const std::int32_t afterKind = clusterBreakOf(after);
    if (afterKind == U_GCB_CONTROL || afterKind == U_GCB_CR || afterKind == U_GCB_LF)
        return true;
    if (afterKind != U_GCB_OTHER || (after >= 0x900 && after <= 0xDFF))
        return false;
    if (before < 0x600)
        return true;
    const std::int32_t kind = clusterBreakOf(before);
    return kind != U_GCB_PREPEND && kind != U_GCB_ZWJ;
}

// End of the run ICU must see, starting at a known boundary `start`: the
// first certain boundary after it, or the end. Nothing joins across one,
// and no rule looks back past it. An invalid byte also ends the run; it is
// a cluster of its own.
std::size_t findSegmentEnd(std::string_view text, std::size_t start)
{
    const std::size_t n = text.size();
    const std::size_t limit = start + std::min(n - start, kMaxSegment);
    std::size_t i = start;
    char32_t before = 0;
    while (i < limit) {
        const std::size_t length = validLength(text, i);
        if (length == 0)
            return i;
        const char32_t scalar = length == 1 ? char32_t(static_cast<unsigned char>(text[i]))
                                            : decodeUtf8(text, i).scalar;
        if (i > start && isCertainBoundary(before, scalar))
            return i;
        before = scalar;
        i += length;
    }
    return i;
}

// Whether a run between certain boundaries is one cluster that needs no
// break iterator: a character that is no control, followed only by marks
// and joiners, which join whatever comes before them but a control.
bool isBaseAndMarks(std::string_view run)
{
    for (std::size_t at = 0; at < run.size();) {
        const DecodedScalar decoded = decodeUtf8(run, at);
        const std::int32_t kind = clusterBreakOf(decoded.scalar);
        if (at == 0 ? (kind == U_GCB_CONTROL || kind == U_GCB_CR || kind == U_GCB_LF)
                    : (kind != U_GCB_EXTEND && kind != U_GCB_ZWJ && kind != U_GCB_SPACING_MARK))
            return false;
        at += decoded.length;
    }
    return true;
}

} // namespace

GeneralCategory generalCategory(char32_t scalar)
{
    if (scalar < 0x100)
        return kLatin1Categories[scalar];
    return fromIcu(u_charType(static_cast<UChar32>(scalar)));
}

std::string_view toString(GeneralCategory category)
{
    static constexpr std::array<std::string_view, 30> names{
        "Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl", "No", "Pc", "Pd", "Ps", "Pe",
        "Pi", "Pf", "Po", "Sm", "Sc", "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn",
    };
    const auto index = static_cast<std::size_t>(category);
    return index < names.size() ? names[index] : "Cn";
}

bool isMark(char32_t scalar)
{
    if (scalar < kFirstNonTrivial)
        return false;
    const GC gc = generalCategory(scalar);
    return gc == GC::Mn || gc == GC::Mc || gc == GC::Me;
}

bool isEmojiPresentation(char32_t scalar)
{
    if (scalar < kFirstNonTrivial)
        return false;
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI_PRESENTATION);
}

bool isEastAsianWide(char32_t scalar)
{
    return inRanges(kWideRanges, scalar);
}

namespace {

int computeDisplayWidth(char32_t scalar);

// Widths come from several property lookups; text asks for the same few
// scalars again and again (a script's letters, a bar's blocks), so the
// planes that hold nearly every character are kept in blocks of 256 made on
// first use. A block made twice by two threads at once is made alike; the
// loser's copy goes.
constexpr char32_t kCachedScalars = 0x20000;
constexpr std::size_t kWidthBlock = 256;
std::array<std::atomic<const std::int8_t*>, kCachedScalars / kWidthBlock> widthBlocks{};

const std::int8_t* widthBlock(std::size_t index)
{
    if (const std::int8_t* block = widthBlocks[index].load(std::memory_order_acquire))
        return block;
    auto* made = new std::int8_t[kWidthBlock];
    for (std::size_t k = 0; k < kWidthBlock; ++k)
        made[k] = static_cast<std::int8_t>(computeDisplayWidth(char32_t(index * kWidthBlock + k)));
    const std::int8_t* expected = nullptr;
    if (widthBlocks[index].compare_exchange_strong(expected, made, std::memory_order_acq_rel))
        return made;
    delete[] made;
    return expected;
}

} // namespace

bool isPrependedMark(char32_t scalar)
{
    return u_getIntPropertyValue(UChar32(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND;
}

int displayWidth(char32_t scalar)
{
    if (scalar < kFirstNonTrivial)
        return 1;
    if (scalar < kCachedScalars)
        return widthBlock(scalar / kWidthBlock)[scalar % kWidthBlock];
    return computeDisplayWidth(scalar);
}

namespace {

int computeDisplayWidth(char32_t scalar)
{
    if (scalar < kFirstNonTrivial)
        return 1;
    if (inRanges(kZeroWidthRanges, scalar))
        return 0;
    return inRanges(kWideRanges, scalar) ? 2 : 1;
}

} // namespace

std::size_t columnWidth(std::string_view cluster)
{
    if (cluster.empty())
        return 0;
    if (static_cast<unsigned char>(cluster[0]) < 0x80)
        return 1;
    return static_cast<std::size_t>(displayWidth(decodeUtf8(cluster, 0).scalar));
}

void appendUtf8(std::string& out, char32_t scalar)
{
    if ((scalar >= 0xD800 && scalar <= 0xDFFF) || scalar > 0x10FFFF)
        scalar = kReplacementCharacter;
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

std::u32string toUtf32(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const DecodedScalar d = decodeUtf8(text, pos);
        out.push_back(d.scalar);
        pos += d.length;
    }
    return out;
}

std::string toUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        appendUtf8(out, c);
    return out;
}

void GraphemeIterator::takeCluster(std::string_view& cluster, std::size_t length)
{
    cluster = m_text.substr(m_pos, length);
    m_pos += length;
}

bool GraphemeIterator::nextSlow(std::string_view& cluster)
{
    if (m_pos < m_segmentEnd)
        return nextFromSegment(cluster);
    const std::size_t n = m_text.size();
    if (m_pos >= n)
        return false;
    // The last byte, when ASCII, is a cluster of its own (the inline path
    // needs a byte after it).
    if (m_pos + 1 == n && static_cast<unsigned char>(m_text[m_pos]) < 0x80) {
        takeCluster(cluster, 1);
        return true;
    }
    if (validLength(m_text, m_pos) == 0) {
        takeCluster(cluster, 1);
        return true;
    }
    m_segmentStart = m_pos;
    m_segmentEnd = findSegmentEnd(m_text, m_pos);
    m_ticket = 0;
    // A character alone between certain boundaries, or one with the marks
    // that join it, needs no ICU: most wide text (ideographs, emoji,
    // accented letters) is cut that way.
    const std::size_t segmentLength = m_segmentEnd - m_segmentStart;
    if (segmentLength == validLength(m_text, m_pos) || isBaseAndMarks(m_text.substr(m_segmentStart, segmentLength))) {
        takeCluster(cluster, segmentLength);
        return true;
    }
    return nextFromSegment(cluster);
}

bool GraphemeIterator::nextFromSegment(std::string_view& cluster)
{
    const std::size_t segmentLength = m_segmentEnd - m_segmentStart;
    const auto offset = static_cast<std::int32_t>(m_pos - m_segmentStart);
    ThreadBreaker& tb = threadBreaker();
    std::int32_t boundary = icu::BreakIterator::DONE;
    if (tb.breaker && m_ticket != 0 && tb.ticket == m_ticket) {
        boundary = tb.breaker->next();
    } else if (tb.breaker) {
        UErrorCode status = U_ZERO_ERROR;
        utext_openUTF8(&tb.text, m_text.data() + m_segmentStart, static_cast<std::int64_t>(segmentLength), &status);
        tb.breaker->setText(&tb.text, status);
        if (U_SUCCESS(status)) {
            m_ticket = tb.ticket = g_nextTicket.fetch_add(1, std::memory_order_relaxed);
            boundary = offset == 0 ? tb.breaker->next() : tb.breaker->following(offset);
        } else {
            tb.ticket = 0;
        }
    }
    std::size_t length;
    if (boundary != icu::BreakIterator::DONE && boundary > offset
        && static_cast<std::size_t>(boundary) <= segmentLength) {
        length = static_cast<std::size_t>(boundary - offset);
    } else {
        // Without ICU data, fall back to one scalar per cluster.
        length = std::max<std::size_t>(1, validLength(m_text, m_pos));
        m_ticket = 0;
    }
    takeCluster(cluster, length);
    return true;
}

std::size_t nextGraphemeBoundary(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return text.size();
    GraphemeIterator it(text.substr(pos));
    std::string_view cluster;
    it.next(cluster);
    return pos + cluster.size();
}

std::size_t graphemeCount(std::string_view text)
{
    std::size_t count = 0;
    forEachGrapheme(text, [&count](std::string_view) { ++count; });
    return count;
}

bool isSingleGrapheme(std::string_view text)
{
    if (text.empty())
        return false;
    GraphemeIterator it(text);
    std::string_view cluster;
    return it.next(cluster) && cluster.size() == text.size();
}

namespace {

struct UBreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// One character break iterator per thread, made at the first backspace over
// non-ASCII text; opening one costs far more than using it.
UBreakIterator* backwardCharacterBreaker()
{
    thread_local std::unique_ptr<UBreakIterator, UBreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* made = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            ubrk_close(made);
            made = nullptr;
        }
        return std::unique_ptr<UBreakIterator, UBreakIteratorCloser>(made);
    }();
    return iterator.get();
}

// The start of the scalar that ends at `end`.
std::size_t previousScalarStart(std::string_view text, std::size_t end)
{
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return start;
}

// Scalars that neither join the one before them nor hold on to the one after:
// their cluster property is Other or Control, and they are no prepended mark,
// joiner, regional indicator, Hangul jamo or Indic consonant. Between two of
// them there is always a boundary (CR LF aside), without asking ICU.
bool isIsolatedScalar(char32_t c)
{
    return c <= 0xFF // ASCII, C1 controls, Latin-1
        || (c >= 0x3041 && c <= 0x3096) // hiragana letters
        || (c >= 0x30A1 && c <= 0x30FA) // katakana letters
        || (c >= 0x3400 && c <= 0x4DBF) // CJK extension A
        || (c >= 0x4E00 && c <= 0x9FFF); // CJK unified ideographs
}

std::optional<char32_t> scalarEndingAt(std::string_view text, std::size_t end, std::size_t& start)
{
    start = previousScalarStart(text, end);
    const auto b0 = static_cast<unsigned char>(text[start]);
    if (b0 < 0x80)
        return start + 1 == end ? std::optional<char32_t>(b0) : std::nullopt;
    const DecodedScalar decoded = decodeUtf8(text, start);
    return start + decoded.length == end ? std::optional<char32_t>(decoded.scalar) : std::nullopt;
}

} // namespace

std::size_t lastGraphemeStart(std::string_view text)
{
    const std::size_t n = text.size();
    if (n == 0)
        return 0;
    const auto last = static_cast<unsigned char>(text[n - 1]);
    // Two ASCII scalars always have a cluster boundary between them, except
    // CR LF.
    if (last < 0x80) {
        if (n == 1)
            return 0;
        const auto before = static_cast<unsigned char>(text[n - 2]);
        if (before < 0x80 && !(before == '\r' && last == '\n'))
            return n - 1;
    }
    // The same for the common wide and accented letters.
    std::size_t lastStart = 0;
    const auto lastScalar = scalarEndingAt(text, n, lastStart);
    if (lastScalar && isIsolatedScalar(*lastScalar)) {
        if (lastStart == 0)
            return 0;
        std::size_t beforeStart = 0;
        const auto before = scalarEndingAt(text, lastStart, beforeStart);
        if (before && isIsolatedScalar(*before) && !(*before == '\r' && *lastScalar == '\n'))
            return lastStart;
    }
    // Everything else takes the full rules.

    UBreakIterator* breaker = backwardCharacterBreaker();
    if (!breaker)
        return previousScalarStart(text, n);
    // ICU counts in 32 bits; a cluster never reaches back that far.
    constexpr std::size_t kWindow = std::size_t{1} << 20;
    if (n > kWindow) {
        std::size_t start = n - kWindow;
        while (start < n && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            ++start;
        if (start == n)
            return previousScalarStart(text, n);
        return start + lastGraphemeStart(text.substr(start));
    }
    UErrorCode status = U_ZERO_ERROR;
    UText utext = UTEXT_INITIALIZER;
    utext_openUTF8(&utext, text.data(), static_cast<int64_t>(n), &status);
    ubrk_setUText(breaker, &utext, &status);
    // ICU steps back from a safe point, so this costs about the length of the
    // last cluster rather than of the whole text.
    const int32_t boundary = U_SUCCESS(status) ? ubrk_preceding(breaker, static_cast<int32_t>(n)) : UBRK_DONE;
    utext_close(&utext);
    if (boundary == UBRK_DONE || boundary < 0 || static_cast<std::size_t>(boundary) >= n)
        return previousScalarStart(text, n);
    return static_cast<std::size_t>(boundary);
}

} // namespace vantile::Unicode
