#include "emulation/InlineRegion.h"
#include "emulation/LineText.h"
#include "emulation/NormalScreenModel.h"
#include "emulation/PendingLineEditor.h"
#include "emulation/ScreenBuffer.h"
#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <locale.h>
#include <string>
#include <vector>

// Where each model leaves the cursor after text, against what the programs
// that wrote it compute: the C library's wcwidth summed over the scalars
// (wcswidth) in a UTF-8 locale. The normal screen's line model (live line
// and the fold of committed lines), the in-place region and the alternate
// screen must all agree with it, or a program's cursor drifts from ours.
namespace vantile {
namespace {

constexpr int kCols = 40;
constexpr int kRows = 3;

// The C library's widths, in a UTF-8 locale for this thread alone.
class Wcwidth {
public:
    Wcwidth()
        : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0)))
    {
        if (m_locale)
            m_previous = uselocale(m_locale);
    }
    ~Wcwidth()
    {
        if (m_locale) {
            uselocale(m_previous);
            freelocale(m_locale);
        }
    }
    Wcwidth(const Wcwidth&) = delete;
    Wcwidth& operator=(const Wcwidth&) = delete;
    bool ready() const { return m_locale != locale_t(0); }
    // As the grids take it: unprintable (-1) is one cell.
    static int of(char32_t c)
    {
        const int w = wcwidth(wchar_t(c));
        return w < 0 ? 1 : w;
    }
    static int ofText(std::string_view text)
    {
        const std::u32string scalars = Unicode::toUtf32(text);
        int total = 0;
        for (const char32_t c : scalars)
            total += of(c);
        return total;
    }

private:
    locale_t m_locale;
    locale_t m_previous = locale_t(0);
};

struct Columns {
    int alternateScreen;
    int region;
    int liveLine;
    int normalScreen;
};

Columns columnsAfter(const std::vector<std::string_view>& pieces)
{
    ScreenBuffer buffer(kRows, kCols, "mono", 12, 0);
    InlineRegion region(kRows, kCols);
    PendingLineEditor editor;
    editor.setWidth(kCols);
    editor.setRows(kRows);
    NormalScreenModel normal;
    normal.setColumns(kCols);
    std::vector<std::string> completed;
    for (const std::string_view piece : pieces) {
        buffer.processOutput(piece);
        region.process(piece);
        editor.feed(piece);
        normal.process(piece, completed);
    }
    return {buffer.cursorCol(), region.cursorCol(), editor.cursorColumn(), normal.liveCursorColumn()};
}

void expectColumns(std::string_view text, int expected, const std::vector<std::string_view>& pieces)
{
    const Columns got = columnsAfter(pieces);
    const std::string shown = testing::PrintToString(std::string(text));
    EXPECT_EQ(got.alternateScreen, expected) << shown << " alternate screen";
    EXPECT_EQ(got.region, expected) << shown << " in-place region";
    EXPECT_EQ(got.liveLine, expected) << shown << " live line";
    EXPECT_EQ(got.normalScreen, expected) << shown << " normal screen";
}

// Every place where wcwidth changes, and the code points on both sides:
// each alone after a base, so that a zero-width one has something to join.
TEST(CellWidthAgreementTest, EveryWidthRangeEdgeLandsAsWcwidthSays)
{
    const Wcwidth wcwidth;
    ASSERT_TRUE(wcwidth.ready());
    std::vector<char32_t> edges;
    int before = Wcwidth::of(0xA0);
    for (char32_t c = 0xA1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue; // no UTF-8 reaches the models with one
        const int w = Wcwidth::of(c);
        if (w != before) {
            edges.push_back(c - 1);
            edges.push_back(c);
        }
        before = w;
    }
    ASSERT_GT(edges.size(), 500u);
    for (const char32_t c : edges) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string text = "a";
        Unicode::appendUtf8(text, c);
        text += "|";
        expectColumns(text, 2 + Wcwidth::of(c), {text});
    }
}

// Sequences of several visible scalars take the cells of each, as the
// programs sum them, in every model, whole and split between any scalars.
TEST(CellWidthAgreementTest, ClustersTakeTheSumOfTheirScalarsWholeAndSplit)
{
    const Wcwidth wcwidth;
    ASSERT_TRUE(wcwidth.ready());
    const char* const texts[] = {
        "\U0001F44D\U0001F3FD|", // thumbs up, skin tone
        "\u4E2D\u6587|",
        "\U0001F468\u200D\U0001F469\u200D\U0001F467|", // a family
        "\U0001F1EB\U0001F1F7|", // a flag
        "e\u0301|",
        "\u2764\uFE0F|",
        "\u1100\u1161\u11A8|", // conjoining jamo
        "\u0915\u094D\u0937\u093F|", // Devanagari with a spacing mark
        "\U0001F3F3\uFE0F\u200D\U0001F308|", // rainbow flag
        "a\u200Bb|",
    };
    for (const char* text : texts) {
        const std::string_view whole = text;
        const int expected = Wcwidth::ofText(whole);
        expectColumns(whole, expected, {whole});
        for (std::size_t cut = 1; cut < whole.size(); ++cut) {
            if ((static_cast<unsigned char>(whole[cut]) & 0xC0) == 0x80)
                continue;
            expectColumns(whole, expected, {whole.substr(0, cut), whole.substr(cut)});
        }
        // A committed line's fold: the cursor moved back over the text and
        // forward by its width writes after it.
        EXPECT_EQ(LineText::resolveCarriageReturns(std::string(whole) + "\r\033[" + std::to_string(expected) + "CX"),
                  std::string(whole) + "X")
            << testing::PrintToString(std::string(whole));
    }
}

} // namespace
} // namespace vantile
