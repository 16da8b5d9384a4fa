#include "emulation/StyledText.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <memory>
#include <optional>

namespace vantile {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// One character break iterator per thread, made at the first backspace over
// non-ASCII text; opening one costs far more than using it.
UBreakIterator* characterBreaker()
{
    thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* made = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            ubrk_close(made);
            made = nullptr;
        }
        return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(made);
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

// Decodes a well-formed scalar of 2 to 4 bytes; none for anything else.
std::optional<char32_t> decodeMultiByte(std::string_view bytes)
{
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (length != bytes.size())
        return std::nullopt;
    char32_t c = b0 & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    return c;
}

// Scalars that neither join the one before them nor hold on to the one after:
// their cluster property is Other or Control, and they are no prepended mark,
// joiner, regional indicator, Hangul jamo or Indic consonant. Between two of
// them there is always a boundary (CR LF aside), without asking ICU.
bool isIsolatedScalar(char32_t c)
{
    return c <= 0xFF                       // ASCII, C1 controls, Latin-1
        || (c >= 0x3041 && c <= 0x3096)    // hiragana letters
        || (c >= 0x30A1 && c <= 0x30FA)    // katakana letters
        || (c >= 0x3400 && c <= 0x4DBF)    // CJK extension A
        || (c >= 0x4E00 && c <= 0x9FFF);   // CJK unified ideographs
}

std::optional<char32_t> scalarEndingAt(std::string_view text, std::size_t end, std::size_t& start)
{
    start = previousScalarStart(text, end);
    const auto b0 = static_cast<unsigned char>(text[start]);
    if (b0 < 0x80)
        return start + 1 == end ? std::optional<char32_t>(b0) : std::nullopt;
    return decodeMultiByte(text.substr(start, end - start));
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

    UBreakIterator* breaker = characterBreaker();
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

FontDescription StyledText::fontOf(const StyledRun& run) const
{
    FontDescription font = m_font;
    font.italic = run.style.italic;
    return font;
}

void StyledText::setFont(std::string_view family, double size)
{
    m_font.family.assign(family);
    m_font.size = size;
    m_font.italic = false;
}

void StyledText::append(std::string_view text, const TextStyle& style)
{
    appendPending(text);
    commitPending(style);
}

void StyledText::commitPending(const TextStyle& style)
{
    const std::size_t length = m_text.size() - m_styledLength;
    if (length == 0)
        return;
    if (!m_runs.empty() && m_runs.back().style == style)
        m_runs.back().length += length;
    else
        m_runs.push_back(StyledRun{m_styledLength, length, style});
    m_styledLength = m_text.size();
}

void StyledText::removeLastPendingCharacter()
{
    const std::string_view pending = pendingText();
    if (pending.empty())
        return;
    m_text.resize(m_styledLength + lastGraphemeStart(pending));
}

void StyledText::removeLastCharacter()
{
    if (m_text.empty())
        return;
    const std::size_t newSize = lastGraphemeStart(m_text);
    m_text.resize(newSize);
    while (!m_runs.empty() && m_runs.back().offset >= newSize)
        m_runs.pop_back();
    if (!m_runs.empty() && m_runs.back().offset + m_runs.back().length > newSize)
        m_runs.back().length = newSize - m_runs.back().offset;
    if (m_styledLength > newSize)
        m_styledLength = newSize;
}

void StyledText::clear()
{
    m_text.clear();
    m_runs.clear();
    m_styledLength = 0;
}

} // namespace vantile
