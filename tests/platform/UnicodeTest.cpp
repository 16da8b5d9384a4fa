/*
 * Checks the Unicode helpers against independent references as well as hand-written tables: ICU
 * for general categories and grapheme clusters, the C library's wcwidth for column widths, and an
 * encode-decode round trip for UTF-8. clustersOf collects what forEachGrapheme reports,
 * icuClustersOf cuts the same text with ICU's own iterator, and generatedTexts supplies seeded
 * random input for comparing the two. The tables pin named edge cases, while the sweeps and random
 * texts look for disagreements nobody listed. Two further tests walk texts interleaved on one
 * thread and from several threads at once, because iterators on a thread share its break iterator.
 */
#include "platform/CellIterator.h"
#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <atomic>
#include <clocale>
#include <cwchar>
#include <locale.h>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vantile::Unicode {
namespace {

using Clusters = std::vector<std::string>;

// Copies each reported view into a string, so the list owns its text and can be compared after the
// walk has ended.
Clusters clustersOf(std::string_view text)
{
    Clusters out;
    forEachGrapheme(text, [&out](std::string_view c) { out.emplace_back(c); });
    return out;
}

// The reference: ICU's own iterator over the whole text in UTF-16, offsets
// mapped back to UTF-8. Shares nothing with the code under test.
Clusters icuClustersOf(const std::string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> bi(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // An EXPECT, because the ASSERT macros return without a value and do not compile in a function
    // that returns one.
    EXPECT_TRUE(U_SUCCESS(status));
    // The text must be well-formed UTF-8. fromUTF8 turns bad bytes into U+FFFD, which the loop
    // below counts as three bytes, so every later offset would be off. Invalid input is therefore
    // tested with written-out clusters instead of this reference.
    const icu::UnicodeString u16 = icu::UnicodeString::fromUTF8(text);
    bi->setText(u16);
    // UTF-8 offset of every UTF-16 offset that starts a scalar.
    std::vector<std::size_t> utf8Offset(static_cast<std::size_t>(u16.length()) + 1, 0);
    std::size_t bytes = 0;
    // Steps by scalar and not by UTF-16 unit. For U+00E9 followed by U+1F600, entry 0 is 0, entry
    // 1 is 2, and the end entry 3 is 6. Entry 2, the middle of the surrogate pair, keeps its 0,
    // which is harmless because no cluster boundary falls there.
    for (int32_t i = 0; i < u16.length();) {
        utf8Offset[static_cast<std::size_t>(i)] = bytes;
        const UChar32 c = u16.char32At(i);
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        i += U16_LENGTH(c);
    }
    // The last boundary ICU reports is the text's length, which the loop above does not reach, so
    // the end needs an entry of its own.
    utf8Offset[static_cast<std::size_t>(u16.length())] = bytes;
    Clusters out;
    std::size_t start = 0;
    // The iterator starts at boundary 0 and next() moves past it, so each value of b is the end of
    // a cluster. An empty text gives DONE at once and no clusters.
    for (int32_t b = bi->next(); b != icu::BreakIterator::DONE; b = bi->next()) {
        const std::size_t end = utf8Offset[static_cast<std::size_t>(b)];
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    return out;
}

// Generated texts that mix ASCII with everything that joins or splits around it.
std::vector<std::string> generatedTexts(unsigned seed, int count)
{
    static const std::vector<std::string> pieces = {
        "a",          "Z",          " ",          "~",          "\r",         "\n",     "\r\n",
        "\t",         "\u0301",     "\u0308",     "\u0903",     "\u20DD",     "\u200D", "\uFE0F",
        "\U0001F600", "\U0001F44D", "\U0001F3FD", "\U0001F468", "\U0001F469", "\u2764", "\U0001F1EB",
        "\U0001F1F7", "\U0001F1E9", "\U0001F1EA", "\u4E2D",     "\u6587",     "\uAC00", "\u1100",
        "\u1161",     "\u11A8",     "\u0600",     "\u00E9",     "\uFF21",     "\u0E33",
    };
    // A fixed seed makes the texts repeat from run to run with the same standard library, so a
    // failing text can be produced again.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 24);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        std::string text;
        // One to 24 pieces, each with a one in five chance of a run of up to 11 letters before it.
        // A text is therefore not empty, and pieces from different draws can meet in ways the list
        // does not spell out, such as "\r" followed by "\n".
        for (int n = length(rng); n > 0; --n) {
            // Long ASCII stretches too, so the fast path hands over mid-text.
            if (rng() % 5 == 0)
                text.append(rng() % 12, 'x');
            text += pieces[piece(rng)];
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

TEST(UnicodeProperties, GeneralCategoryOfEachKind)
{
    // At least one scalar per category, with both kinds of Cn: U+0378 is unassigned, while
    // 0x110000 lies past the last code point and must still get an answer. A lone surrogate is Cs
    // and not an error.
    const struct {
        char32_t scalar;
        GeneralCategory expected;
    } rows[] = {
        {U'A', GeneralCategory::Lu},   {U'a', GeneralCategory::Ll},   {0x01C5, GeneralCategory::Lt},
        {0x02B0, GeneralCategory::Lm}, {0x4E2D, GeneralCategory::Lo}, {0x00AA, GeneralCategory::Lo},
        {0x0301, GeneralCategory::Mn}, {0x0903, GeneralCategory::Mc}, {0x20DD, GeneralCategory::Me},
        {U'5', GeneralCategory::Nd},   {0x216B, GeneralCategory::Nl}, {0x00BD, GeneralCategory::No},
        {U'_', GeneralCategory::Pc},   {U'-', GeneralCategory::Pd},   {U'(', GeneralCategory::Ps},
        {U')', GeneralCategory::Pe},   {0x00AB, GeneralCategory::Pi}, {0x00BB, GeneralCategory::Pf},
        {U'!', GeneralCategory::Po},   {U'+', GeneralCategory::Sm},   {U'$', GeneralCategory::Sc},
        {U'^', GeneralCategory::Sk},   {0x00A9, GeneralCategory::So}, {U' ', GeneralCategory::Zs},
        {0x2028, GeneralCategory::Zl}, {0x2029, GeneralCategory::Zp}, {U'\n', GeneralCategory::Cc},
        {0x00AD, GeneralCategory::Cf}, {0x200D, GeneralCategory::Cf}, {0xD800, GeneralCategory::Cs},
        {0xE000, GeneralCategory::Co}, {0x0378, GeneralCategory::Cn}, {0x110000, GeneralCategory::Cn},
    };
    for (const auto& row : rows)
        EXPECT_EQ(generalCategory(row.scalar), row.expected) << std::hex << uint32_t(row.scalar);
}

TEST(UnicodeProperties, GeneralCategoryAgreesWithIcuEverywhere)
{
    // Covers the Latin-1 table, which answers without ICU.
    int mismatches = 0;
    // Surrogates are left in, since ICU gives them a category too.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // The short name is the two-letter alias, such as "Lu", so this also holds toString to the
        // standard spelling.
        const char* name = u_getPropertyValueName(UCHAR_GENERAL_CATEGORY, u_charType(UChar32(c)),
                                                  U_SHORT_PROPERTY_NAME);
        // The counter goes up for each mismatch, but just the first five are reported. A wrong
        // range could otherwise print up to a million failures, and the check after the loop still
        // gives the full count.
        if (toString(generalCategory(c)) != name && ++mismatches <= 5)
            ADD_FAILURE() << std::hex << uint32_t(c) << " is " << name;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(UnicodeProperties, MarksAndEmojiPresentation)
{
    // Marks are the categories Mn, Mc and Me, so the zero width joiner, a Cf, is not one. Emoji
    // presentation means drawn as emoji by default: U+2764 and U+00A9 need a variation selector
    // for that and answer false, while U+231A answers true.
    const struct {
        char32_t scalar;
        bool mark;
        bool emoji;
    } rows[] = {
        {U'a', false, false},   {0x0301, true, false},  {0x0903, true, false},  {0x20DD, true, false},
        {0x200D, false, false}, {0x00A9, false, false}, {0x2764, false, false}, {0x231A, false, true},
        {0x1F600, false, true}, {0x1F3FB, false, true}, {0x1F1E6, false, true}, {0x4E2D, false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(isMark(row.scalar), row.mark) << std::hex << uint32_t(row.scalar);
        EXPECT_EQ(isEmojiPresentation(row.scalar), row.emoji) << std::hex << uint32_t(row.scalar);
    }
}

TEST(UnicodeProperties, EastAsianWideTableEdges)
{
    // Most rows stand on the two sides of a range edge, so an off-by-one in the table shows up:
    // U+115F is wide and U+1160 is not, U+FF60 is wide and U+FF61 is not. U+1F900 is narrow and
    // U+1F9FF wide, so that block cannot be one range.
    const struct {
        char32_t scalar;
        bool wide;
    } rows[] = {
        {0x10FF, false},  {0x1100, true},   {0x115F, true},   {0x1160, false}, {0x2328, false}, {0x2329, true},
        {0x232A, true},   {0x232B, false},  {0x303E, true},   {0x303F, false}, {0x3040, false}, {0x3041, true},
        {0x4DBF, true},   {0x4DC0, true},   {0x4E00, true},   {0xA4CF, false}, {0xA4D0, false}, {0xD7A3, true},
        {0xD7A4, false},  {0xFE1A, false},  {0xFE70, false},  {0xFF60, true},  {0xFF61, false}, {0xFFE6, true},
        {0xFFE7, false},  {0x1F64F, true},  {0x1F650, false}, {0x1F900, false}, {0x1F9FF, true}, {0x1FA00, false},
        {0x1F3FB, true},  {0x2FFFD, false}, {0x00B7, false}, // ambiguous width stays narrow
    };
    for (const auto& row : rows)
        EXPECT_EQ(isEastAsianWide(row.scalar), row.wide) << std::hex << uint32_t(row.scalar);
}

// The widths are the C library's: a few named rows, then every code point.
TEST(UnicodeProperties, DisplayWidth)
{
    // Several rows fall under two rules and fix which one wins. U+302A is a mark inside a wide
    // range and takes 0, so zero width beats wide. The soft hyphen is a format character like the
    // joiner, yet takes 1, because the limit at U+0300 is applied first.
    const struct {
        char32_t scalar;
        int width;
        const char* what;
    } rows[] = {
        {U'A', 1, "ASCII"},
        {0x0000, 1, "below U+0300 is always 1, controls too"},
        {0x00E9, 1, "precomposed e acute"},
        {0x00AD, 1, "soft hyphen (Cf, but below U+0300)"},
        {0x0301, 0, "combining acute (Mn)"},
        {0x20DD, 0, "enclosing circle (Me)"},
        {0x0903, 1, "spacing mark (Mc) keeps its cell"},
        {0x200D, 0, "zero width joiner (Cf)"},
        {0x200B, 0, "zero width space"},
        {0xFE0F, 0, "variation selector 16 (Mn)"},
        {0x302A, 0, "Mn inside a wide range"},
        {0x16FE4, 0, "Mn at the end of a wide range"},
        {0x4E2D, 2, "CJK ideograph"},
        {0xAC00, 2, "Hangul syllable"},
        {0x1100, 2, "Hangul initial consonant"},
        {0x1161, 0, "Hangul medial vowel"},
        {0x11A8, 0, "Hangul final consonant"},
        {0x1F600, 2, "emoji"},
        {0x231A, 2, "emoji presentation outside the CJK ranges"},
        {0x1F1E6, 1, "regional indicator"},
        {0x1F3FB, 2, "skin tone modifier"},
        {0x1F3FF, 2, "last skin tone modifier"},
        {0x2764, 1, "heavy heart, no emoji presentation"},
        {0xFF21, 2, "fullwidth A"},
        {0xFF61, 1, "halfwidth punctuation"},
        {0x3000, 2, "ideographic space"},
        {0x1F650, 1, "ornamental dingbat past the wide range"},
        {0x0600, 1, "prepended mark"},
        {0x0378, 1, "unassigned: wcwidth gives -1, a cell for the replacement glyph"},
        {0xE000, 1, "private use"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(displayWidth(row.scalar), row.width) << row.what;
}

TEST(UnicodeProperties, DisplayWidthIsWcwidthForEveryCodePoint)
{
    // A locale that is not installed fails the test instead of letting it pass with nothing
    // compared, and the other one is still tried.
    for (const char* name : {"C.UTF-8", "en_US.UTF-8"}) {
        // wcwidth answers by the LC_CTYPE category of the current locale. A locale object set with
        // uselocale affects this thread alone, where setlocale would change the whole process.
        const locale_t utf8 = newlocale(LC_CTYPE_MASK, name, locale_t(0));
        if (!utf8) {
            ADD_FAILURE() << "no locale " << name;
            continue;
        }
        const locale_t previous = uselocale(utf8);
        int mismatches = 0;
        // Starts past ASCII and the controls. wcwidth gives 0 for NUL, where displayWidth gives 1
        // by the table above, so a sweep from 0 would report a difference that is intended.
        for (char32_t c = 0xA0; c <= 0x10FFFF; ++c) {
            // The cast relies on a 32-bit wchar_t that holds code points, as on Linux.
            const int expected = wcwidth(wchar_t(c));
            // Unprintable to the C library (unassigned, surrogates,
            // noncharacters): one cell, for the replacement glyph drawn.
            if (displayWidth(c) != (expected < 0 ? 1 : expected) && ++mismatches <= 5)
                ADD_FAILURE() << name << " U+" << std::hex << uint32_t(c) << " wcwidth " << expected << " ours "
                              << displayWidth(c);
        }
        EXPECT_EQ(mismatches, 0) << name;
        // The old locale goes back before the new one is freed, because freeing a locale that a
        // thread still uses is undefined.
        uselocale(previous);
        freelocale(utf8);
    }
}

// A cell character is a scalar that takes cells with the zero-width
// scalars after it, so a text takes what summing wcwidth gives.
TEST(UnicodeProperties, CellCharactersAndTheirColumns)
{
    // Cells are smaller than grapheme clusters. The family is one cluster in the table further
    // down, but here it is three cells of 2 columns with the joiners adding 0, which makes 6. CR
    // LF is the exception to summing: displayWidth gives 1 for each control, yet the pair takes 1
    // column.
    const struct {
        const char* text;
        std::vector<std::string> cells;
        std::size_t columns;
    } rows[] = {
        {"a", {"a"}, 1},
        {"ab", {"a", "b"}, 2},
        {"\t", {"\t"}, 1}, // the callers move the cursor for TAB themselves
        {"\r\n", {"\r\n"}, 1},
        {"\u00e9", {"\u00e9"}, 1},
        {"e\u0301x", {"e\u0301", "x"}, 2},
        {"\u0301", {"\u0301"}, 0},
        {"\t\u0301", {"\t", "\u0301"}, 1},
        {"\u4e2d\u6587", {"\u4e2d", "\u6587"}, 4},
        {"\uff21", {"\uff21"}, 2}, // fullwidth A
        {"\U0001F44D\U0001F3FD", {"\U0001F44D", "\U0001F3FD"}, 4}, // thumbs up with a skin tone
        {"\U0001F1EB\U0001F1F7", {"\U0001F1EB", "\U0001F1F7"}, 2}, // a flag
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467",
         {"\U0001F468\u200D", "\U0001F469\u200D", "\U0001F467"},
         6}, // a family
        {"\u2764\uFE0F", {"\u2764\uFE0F"}, 1}, // text presentation by default, as wcwidth
        {"\u1100\u1161\u11A8", {"\u1100\u1161\u11A8"}, 2}, // conjoining jamo: one syllable
        {"\u0915\u094D\u0937\u093F", {"\u0915\u094D", "\u0937", "\u093F"}, 3}, // a spacing mark takes a cell
        {"\u200B", {"\u200B"}, 0},
        {"a\xFF\u0301", {"a", "\xFF", "\u0301"}, 2}, // not UTF-8: a cell of its own, which nothing joins
        {"\u0085\u0301", {"\u0085", "\u0301"}, 1}, // nothing joins a C1 control
    };
    for (const auto& row : rows) {
        std::vector<std::string> cells;
        forEachCell(row.text, [&cells](std::string_view cell) { cells.emplace_back(cell); });
        EXPECT_EQ(cells, row.cells) << testing::PrintToString(std::string(row.text));
        EXPECT_EQ(textColumns(row.text), row.columns) << testing::PrintToString(std::string(row.text));
        // Counts cells, not columns: a lone U+0301 takes 0 columns and is still a single cell.
        EXPECT_EQ(isSingleCell(row.text), row.cells.size() == 1) << testing::PrintToString(std::string(row.text));
    }
}

TEST(UnicodeUtf8, DecodeTable)
{
    // The length is how far a caller must move on, so it is at least 1 even for bad input. After a
    // bad second byte it is 1: in E0 9F BF the 9F cannot follow E0, so the lead byte stands alone.
    // Scalar and length together do not prove the input was good, since the truncated F0 9F 98 and
    // the real U+FFFD, EF BF BD, both give U+FFFD with length 3.
    const struct {
        std::string bytes;
        char32_t scalar;
        int length;
        const char* what;
    } rows[] = {
        {"A", U'A', 1, "ASCII"},
        {"\x7F", 0x7F, 1, "last one-byte"},
        {"\xC2\x80", 0x80, 2, "first two-byte"},
        {"\xC3\xA9", 0xE9, 2, "e acute"},
        {"\xDF\xBF", 0x7FF, 2, "last two-byte"},
        {"\xE0\xA0\x80", 0x800, 3, "first three-byte"},
        {"\xE4\xB8\xAD", 0x4E2D, 3, "CJK"},
        {"\xED\x9F\xBF", 0xD7FF, 3, "just below the surrogates"},
        {"\xEF\xBF\xBD", 0xFFFD, 3, "a real replacement character"},
        {"\xF0\x90\x80\x80", 0x10000, 4, "first four-byte"},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, "last scalar"},
        {"\xC0\x80", 0xFFFD, 1, "overlong NUL"},
        {"\xC1\xBF", 0xFFFD, 1, "overlong two-byte"},
        {"\xE0\x9F\xBF", 0xFFFD, 1, "overlong three-byte"},
        {"\xF0\x8F\xBF\xBF", 0xFFFD, 1, "overlong four-byte"},
        {"\xED\xA0\x80", 0xFFFD, 1, "high surrogate"},
        {"\xED\xBF\xBF", 0xFFFD, 1, "low surrogate"},
        {"\xF4\x90\x80\x80", 0xFFFD, 1, "past U+10FFFF"},
        {"\xF5\x80\x80\x80", 0xFFFD, 1, "lead byte F5"},
        {"\xFF", 0xFFFD, 1, "byte FF"},
        {"\x80", 0xFFFD, 1, "lone continuation"},
        // A truncated character is one maximal ill-formed subpart.
        {"\xE4\xB8", 0xFFFD, 2, "truncated three-byte"},
        {"\xF0\x9F\x98", 0xFFFD, 3, "truncated four-byte"},
        {"\xE4"
         "A\xAD",
         0xFFFD, 1, "ASCII where a continuation belongs"},
        {"\xC3\xC3\xA9", 0xFFFD, 1, "lead where a continuation belongs"},
    };
    // The literal with E4 is split before its "A" because a hex escape takes in every hex digit
    // that follows, and "A" is one.
    for (const auto& row : rows) {
        const DecodedScalar d = decodeUtf8(row.bytes, 0);
        EXPECT_EQ(d.scalar, row.scalar) << row.what;
        EXPECT_EQ(d.length, row.length) << row.what;
    }
}

TEST(UnicodeUtf8, EveryScalarRoundTrips)
{
    int failures = 0;
    std::string buffer;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are not scalars. toUtf8 turns one into U+FFFD, so it could not come back as
        // itself.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // appendUtf8 adds to what the buffer holds, so without this the decoder would read the
        // first scalar each time.
        buffer.clear();
        appendUtf8(buffer, c);
        const std::size_t expectedLength = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        const DecodedScalar d = decodeUtf8(buffer, 0);
        // The size is checked as well as the value, so an overlong form that happened to decode
        // would still fail.
        if ((buffer.size() != expectedLength || d.scalar != c || d.length != expectedLength) && ++failures <= 5)
            ADD_FAILURE() << std::hex << uint32_t(c);
    }
    EXPECT_EQ(failures, 0);
}

TEST(UnicodeUtf8, Conversions)
{
    // One character of each encoded length, from one byte to four, in both directions.
    EXPECT_EQ(toUtf32("a\u00E9\u4E2D\U0001F600"), U"a\u00E9\u4E2D\U0001F600");
    EXPECT_EQ(toUtf8(U"a\u00E9\u4E2D\U0001F600"), "a\u00E9\u4E2D\U0001F600");
    // Each maximal ill-formed subpart becomes one replacement character; the
    // good ones survive.
    EXPECT_EQ(toUtf32("a\xE4\xB8"
                      "b\xFF"),
              U"a\uFFFDb\uFFFD");
    // Scalars that cannot be encoded come out as the replacement character.
    EXPECT_EQ(toUtf8(std::u32string{0xD800, U'x', 0x110000}), "\uFFFDx\uFFFD");
    EXPECT_EQ(toUtf32(""), U"");
}

TEST(UnicodeGraphemes, Clusters)
{
    const std::string longAscii(100, 'a');
    // A run of 100 letters followed by a mark: 99 stand alone and the last one takes the mark. A
    // shortcut for ASCII must therefore hold back the last letter until it knows what comes next.
    Clusters longAsciiThenMark(99, "a");
    longAsciiThenMark.push_back("a\u0301");
    // Invalid bytes are cut one by one here, unlike in decoding: E4 B8 is a single ill-formed unit
    // of length 2 to decodeUtf8, but two clusters. Nothing joins across such a byte, so a mark
    // after it starts its own cluster. Regional indicators pair from the left, which leaves the
    // third one alone.
    const struct {
        std::string text;
        Clusters expected;
        const char* what;
    } rows[] = {
        {"", {}, "empty"},
        {"abc", {"a", "b", "c"}, "ASCII"},
        {"a\r\nb", {"a", "\r\n", "b"}, "CR LF is one cluster"},
        {"\r\r\n", {"\r", "\r\n"}, "lone CR then CR LF"},
        {"\n\r", {"\n", "\r"}, "LF CR is two"},
        {"e\u0301x", {"e\u0301", "x"}, "combining acute joins its base"},
        {"\u0301a", {"\u0301", "a"}, "combining mark at the very start"},
        {longAscii + "\u0301", longAsciiThenMark, "combining mark after a long ASCII run"},
        {"\r\u0301", {"\r", "\u0301"}, "nothing joins a control"},
        {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", {"\U0001F1EB\U0001F1F7", "\U0001F1E9\U0001F1EA"}, "two flags"},
        {"\U0001F1EB\U0001F1F7\U0001F1E9", {"\U0001F1EB\U0001F1F7", "\U0001F1E9"}, "third indicator"},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", {"\U0001F468\u200D\U0001F469\u200D\U0001F467"}, "ZWJ family"},
        {"\U0001F44D\U0001F3FD", {"\U0001F44D\U0001F3FD"}, "skin tone"},
        {"\u1100\u1161\u11A8", {"\u1100\u1161\u11A8"}, "Hangul jamo L V T"},
        {"ab\u4E2D\u6587cd", {"a", "b", "\u4E2D", "\u6587", "c", "d"}, "mixed ASCII and CJK"},
        {"x\u0600y", {"x", "\u0600y"}, "prepend joins the ASCII after it"},
        {"a\xFF"
         "b",
         {"a", "\xFF", "b"},
         "invalid byte"},
        {"\xE4\xB8", {"\xE4", "\xB8"}, "truncated sequence: a cluster per byte"},
        {"\xC0\xAF\xED\xA0\x80", {"\xC0", "\xAF", "\xED", "\xA0", "\x80"}, "overlong, surrogate"},
        {"a\x80\u0301", {"a", "\x80", "\u0301"}, "a mark after an invalid byte stands alone"},
        {"\u00E9\xFF", {"\u00E9", "\xFF"}, "invalid byte ends a non-ASCII run"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(clustersOf(row.text), row.expected) << row.what;
        // The count must agree with the walk, also for the empty text, which has no clusters.
        EXPECT_EQ(graphemeCount(row.text), row.expected.size()) << row.what;
    }
}

TEST(UnicodeGraphemes, FastPathMatchesIcuOnWholeText)
{
    // ASSERT stops at the first text that differs and prints it with its bytes escaped where
    // needed.
    for (const std::string& text : generatedTexts(20240611, 3000))
        ASSERT_EQ(clustersOf(text), icuClustersOf(text)) << testing::PrintToString(text);
}

// Wide text is cut without the break iterator before characters that join
// nothing before them (Latin letters, kana, ideographs, Hangul syllables,
// fullwidth forms) and into a character with its marks: the cut must agree
// with ICU beside everything that holds on or joins across (prepended marks,
// leading jamo, voiced kana marks, pictographs, the soft hyphen, conjuncts).
TEST(UnicodeGraphemes, WideTextCutWithoutIcuMatchesIcu)
{
    // Characters from both sides of the shortcut's limits, along with those that attach to a
    // neighbour. Any of them can land next to any other, which is where a cut made without ICU
    // could go wrong.
    static const std::vector<std::string> pieces = {
        "a",          " ",          "\t",         "\r",         "\n",     "\x7F",       "\u00A0", "\u00A9",
        "\u00AD",     "\u00AE",     "\u00E9",     "\u0100",     "\u024F", "\u3041",     "\u3096", "\u3099",
        "\u309A",     "\u30A2",     "\u30FC",     "\u4E2D",     "\u3400", "\u9FFF",     "\uAC00", "\uAC01",
        "\uD7A3",     "\u1100",     "\u1161",     "\u11A8",     "\uA960", "\uFF21",     "\uFF61", "\u0600",
        "\u06DD",     "\u0301",     "\u0903",     "\u200D",     "\uFE0F", "\u0915",     "\u094D", "\u0E33",
        "\U0001F600", "\U0001F3FD", "\U0001F1EB", "\U0001F1F7", "\u2764", "\U00011A84", "\u0085", "\u0D4E",
    };
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1);
    // And any scalar of the first three planes now and then.
    std::uniform_int_distribution<std::uint32_t> scalar(0x80, 0x2FFFF);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (int n = 1 + int(rng() % 12); n > 0; --n) {
            // A scalar is drawn on each pass and used about one time in three. Surrogates are
            // passed over, since toUtf8 would just turn them into U+FFFD.
            if (const char32_t c = scalar(rng); rng() % 3 == 0 && (c < 0xD800 || c > 0xDFFF))
                text += toUtf8(std::u32string(1, c));
            else
                text += pieces[piece(rng)];
        }
        ASSERT_EQ(clustersOf(text), icuClustersOf(text)) << testing::PrintToString(text);
    }
}

TEST(UnicodeGraphemes, BoundaryAndSingleCluster)
{
    // Offsets count bytes. In the row with U+4E2D the cluster starts at 1 and takes 3 bytes plus 2
    // for the mark, so the next boundary is 6. Each flag is 8 bytes, so from 8 the answer is 16. A
    // position at or past the end gives the text's length, as 9 gives 4.
    const struct {
        std::string text;
        std::size_t pos;
        std::size_t boundary;
    } boundaries[] = {
        {"a\r\nb", 0, 1},         {"a\r\nb", 1, 3},
        {"a\r\nb", 3, 4},         {"a\r\nb", 4, 4},
        {"a\r\nb", 9, 4},         {"e\u0301x", 0, 3},
        {"x\u4E2D\u0301y", 1, 6}, {"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA", 8, 16},
    };
    for (const auto& row : boundaries)
        EXPECT_EQ(nextGraphemeBoundary(row.text, row.pos), row.boundary)
            << testing::PrintToString(row.text) << " at " << row.pos;

    // An empty text is not a single cluster. A lone mark and a lone invalid byte are, though
    // neither has a base character.
    const struct {
        std::string text;
        bool single;
    } singles[] = {
        {"", false},
        {"a", true},
        {"ab", false},
        {"\r\n", true},
        {"\n\r", false},
        {"e\u0301", true},
        {"\u0301", true},
        {"\U0001F468\u200D\U0001F469", true},
        {"\U0001F1EB\U0001F1F7", true},
        {"\U0001F1EB\U0001F1F7\U0001F1E9", false},
        {"\u2764\uFE0F", true},
        {"\U0001F600\U0001F600", false},
        {"\xFF", true},
        {"a\xFF", false},
    };
    for (const auto& row : singles)
        EXPECT_EQ(isSingleGrapheme(row.text), row.single) << testing::PrintToString(row.text);
}

TEST(UnicodeGraphemes, InterleavedIteratorsOnOneThread)
{
    // Both share this thread's break iterator; each must still get its own clusters.
    const std::vector<std::string> texts = generatedTexts(7, 40);
    // Takes the texts in pairs, and the bound i + 1 keeps the second of a pair inside the list.
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2) {
        GraphemeIterator a(texts[i]);
        GraphemeIterator b(texts[i + 1]);
        Clusters fromA, fromB;
        std::string_view cluster;
        bool moreA = true, moreB = true;
        while (moreA || moreB) {
            // The result is stored inside the condition, so next() is not called again once it has
            // returned false. The longer text then goes on alone until it ends too.
            if (moreA && (moreA = a.next(cluster)))
                fromA.emplace_back(cluster);
            if (moreB && (moreB = b.next(cluster))) {
                fromB.emplace_back(cluster);
                // A nested walk in the middle of a cluster visit, too.
                EXPECT_EQ(graphemeCount(cluster), 1u);
            }
        }
        // Compared after both walks have ended, so a cluster lost or doubled when the iterators
        // took turns shows up in either list.
        EXPECT_EQ(fromA, icuClustersOf(texts[i]));
        EXPECT_EQ(fromB, icuClustersOf(texts[i + 1]));
    }
}

TEST(UnicodeGraphemes, ManyThreadsAtOnce)
{
    const std::vector<std::string> texts = generatedTexts(99, 200);
    std::vector<Clusters> expected;
    expected.reserve(texts.size());
    // The expected clusters are worked out before a thread starts, so the workers just read both
    // lists and need no lock.
    for (const std::string& text : texts)
        expected.push_back(icuClustersOf(text));

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // rest is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    // Threads start at different texts so they overlap differently.
                    const std::size_t k = (i + std::size_t(t) * 50) % texts.size();
                    // With 200 texts and steps of 50, thread 3 begins at text 150 and wraps round
                    // to 0 after text 199, so each round still covers the whole list.
                    if (clustersOf(texts[k]) != expected[k])
                        ++mismatches;
                }
        });
    }
    // Joined before the counter is read, so it holds the results of all four workers.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace vantile::Unicode

// Prepended marks join what follows; the line model looks for them only
// outside U+2000 to U+2FFF, where the blocks of progress bars are.
TEST(UnicodeProperties, PrependedMarks)
{
    // The first three join the character after them, and U+110BD shows that the test reaches past
    // U+FFFF. U+0301 joins the character before it, so it must answer false.
    EXPECT_TRUE(vantile::Unicode::isPrependedMark(0x0600));
    EXPECT_TRUE(vantile::Unicode::isPrependedMark(0x06DD));
    EXPECT_TRUE(vantile::Unicode::isPrependedMark(0x110BD));
    EXPECT_FALSE(vantile::Unicode::isPrependedMark('a'));
    EXPECT_FALSE(vantile::Unicode::isPrependedMark(0x0301));
    // If Unicode data ever put a prepended mark in this range, skipping the range would miss it,
    // and this loop would fail.
    for (char32_t c = 0x2000; c <= 0x2FFF; ++c)
        EXPECT_FALSE(vantile::Unicode::isPrependedMark(c)) << std::hex << std::uint32_t(c);
}
