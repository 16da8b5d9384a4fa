#include "emulation/ANSIParser.h"
#include "emulation/CellAttributes.h"
#include "emulation/LineText.h"
#include "emulation/NormalScreenModel.h"
#include "emulation/PenTransitions.h"
#include "emulation/PendingLineEditor.h"
#include "emulation/SGR.h"
#include "emulation/SGRStyle.h"
#include "emulation/ScreenBuffer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Every reader of SGR gives the same pen for the same parameters: the line
// styler, the pen carried from one committed line to the next, the live
// line, the alternate screen and the pen's own reader. They share one
// decoder (SGR::applyToPen) but reach it by different roads (the styler's
// own framing, a memo of transitions, a fast path for plain codes, a
// serialization read back), and any of those could read a sequence its own
// way. A table of named inputs pins what the pen becomes; generated inputs
// check that the roads agree.
namespace vantile {

// Readable failures; defined beside the pen's own tests.
void PrintTo(const SGRStyle& style, std::ostream* os);

namespace {

using ColorSpec = SGRStyle::ColorSpec;

const Color kText = Color::rgb8(200, 201, 202);
const Color kBackground = Color::rgb8(20, 21, 23);

// The pen the reference decoder gives.
SGRStyle decoded(const SGRStyle& start, const std::string& text)
{
    SGRStyle pen = start;
    SGR::ParameterList scratch;
    SGR::applyToPen(pen, text, scratch);
    return pen;
}

std::string sgr(const std::string& parameters)
{
    return "\x1b[" + parameters + "m";
}

// What each road gives for `text` applied to `start`; none where a road has
// no pen to show (the live line's pieces, which give up on some lines).
struct Readers {
    SGRStyle general; // the list, without the fast path for plain codes
    SGRStyle own; // SGRStyle::apply
    SGRStyle memoMiss;
    SGRStyle memoHit;
    SGRStyle carryScan; // LineText::scanStyle over the line
    SGRStyle carried; // the normal screen's pen after the line is committed
    std::optional<SGRStyle> live; // the live line's last piece
    CellAttributes alternate; // the alternate screen's pen
    TextStyle styled; // the styler's style for a character after the sequence
    TextStyle styledBack; // the same after the expected pen's serialization
};

Readers read(const SGRStyle& start, const std::string& text, const SGRStyle& expected)
{
    Readers r;
    const std::string prefix = start.serialization();
    const std::string line = prefix + sgr(text) + "X";

    r.general = start;
    SGR::ParameterList list;
    if (SGR::parseParameters(text, list))
        r.general.applyParameters(list);

    r.own = start;
    r.own.apply(text);

    // The memo sees the text framed as the styler frames it.
    const std::string framed = sgr(text);
    std::uint64_t packed = 0;
    const std::size_t end = SGR::plainParametersEnd(framed, 2, packed);
    SGR::PenTransitions transitions;
    r.memoMiss = start;
    transitions.apply(r.memoMiss, std::string_view(framed).substr(2, end - 2), packed, list);
    r.memoHit = start;
    transitions.apply(r.memoHit, std::string_view(framed).substr(2, end - 2), packed, list);

    r.carryScan = SGRStyle();
    LineText::scanStyle(line, r.carryScan);

    NormalScreenModel model;
    model.setColumns(80);
    model.setRows(24);
    std::vector<std::string> completed;
    model.process(line + "\r\nY\r\n", completed);
    r.carried = model.carriedPen();

    PendingLineEditor editor;
    editor.setWidth(80);
    editor.feed(line);
    std::string rendering;
    editor.updateRendering(rendering);
    std::vector<LinePiece> pieces;
    if (editor.renderedPieces(rendering, pieces) && !pieces.empty())
        r.live = pieces.back().pen;

    ScreenBuffer buffer(1, 4, "Mono", 12, 0);
    buffer.processOutput(line);
    r.alternate = buffer.pen();

    const auto lastStyle = [](const std::string& styledLine) {
        const StyledText styledText = ANSIParser::parse(styledLine, kText, kBackground, "Mono", 12, true);
        return styledText.runs().empty() ? TextStyle{} : styledText.runs().back().style;
    };
    r.styled = lastStyle(line);
    r.styledBack = lastStyle(expected.serialization() + "X");
    return r;
}

void expectAgreement(const SGRStyle& start, const std::string& text)
{
    SCOPED_TRACE(testing::Message() << "start \"" << start.parameters() << "\", text \"" << text << '"');
    const SGRStyle expected = decoded(start, text);
    const Readers r = read(start, text, expected);
    EXPECT_EQ(r.general, expected) << "the general path";
    EXPECT_EQ(r.own, expected) << "SGRStyle::apply";
    EXPECT_EQ(r.memoMiss, expected) << "the memo, first time";
    EXPECT_EQ(r.memoHit, expected) << "the memo, remembered";
    EXPECT_EQ(r.carryScan, expected) << "the carry scan";
    EXPECT_EQ(r.carried, expected) << "the pen carried to the next line";
    if (r.live) {
        EXPECT_EQ(*r.live, expected) << "the live line";
    }
    EXPECT_EQ(r.alternate, CellAttributes::fromPen(expected)) << "the alternate screen";
    EXPECT_EQ(r.styled, r.styledBack) << "the styler";
    // The pen written out reads back as itself, as a committed line's
    // prefix is read.
    EXPECT_EQ(decoded(SGRStyle(), expected.parameters()), expected) << "the serialization";
}

SGRStyle busyPen()
{
    return SGRStyle{.foreground = ColorSpec::indexed(200),
                    .background = ColorSpec::rgb(1, 2, 3),
                    .bold = true,
                    .italic = true,
                    .underline = true,
                    .inverse = true,
                    .hidden = true};
}

// The inputs where readers used to part ways, each with the pen it gives.
TEST(SGRAgreementTest, NamedInputsGiveOnePenOnEveryRoad)
{
    const SGRStyle busy = busyPen();
    const SGRStyle bold{.bold = true};
    struct Row {
        const char* name;
        SGRStyle start;
        const char* text;
        SGRStyle expected;
    };
    SGRStyle busyBlink = busy;
    busyBlink.blink = true;
    SGRStyle busyNoUnderline = busy;
    busyNoUnderline.underline = false;
    const Row rows[] = {
        {"empty resets", busy, "", {}},
        {"an empty group resets", busy, "1;", {}},
        {"empty groups in the middle", {}, "1;;31", {.foreground = ColorSpec::palette(1)}},
        {"underline style 3", {}, "4:3", {.underline = true}},
        {"underline style 0 ends it", busy, "4:0", busyNoUnderline},
        {"an absent underline style is the single one", {}, "4:", {.underline = true}},
        {"two absent sub-parameters", {}, "4::", {.underline = true}},
        {"sub-parameters on a plain code: passed over", busy, "1:2", busy},
        {"sub-parameters on a reset: passed over", busy, "0:1", busy},
        {"a lone colon: passed over", busy, ":", busy},
        {"colon RGB with an empty colour space", {}, "38:2::1:2:3", {.foreground = ColorSpec::rgb(1, 2, 3)}},
        {"colon RGB without a colour space", {}, "38:2:1:2:3", {.foreground = ColorSpec::rgb(1, 2, 3)}},
        {"colon RGB, colour space and extras", {}, "38:2:9:1:2:3:99", {.foreground = ColorSpec::rgb(1, 2, 3)}},
        {"colon RGB out of range", busy, "38:2:256:0:0", busy},
        {"colon index out of range", busy, "38:5:300", busy},
        {"colon underline colour", busy, "58:2::1:2:3", busy},
        {"index out of range", busy, "38;5;300", busy},
        {"index saturated", busy, "38;5;1000000", busy},
        {"an absent index", busy, "48;5;", busy},
        {"no index", busy, "48;5", busy},
        {"a short RGB takes what is left", bold, "38;2;1;2", bold},
        {"an RGB component out of range", busy, "38;2;300;0;0", busy},
        {"an absent selector is passed over", busy, "38;;5", busyBlink},
        {"an unknown selector is passed over", {}, "38;7;1", {.bold = true}},
        {"default colours", busy, "39;49",
         [&] {
             SGRStyle pen = busy;
             pen.foreground = pen.background = ColorSpec::none();
             return pen;
         }()},
        {"the offs",
         SGRStyle{.bold = true,
                  .dim = true,
                  .italic = true,
                  .underline = true,
                  .blink = true,
                  .inverse = true,
                  .hidden = true,
                  .strikethrough = true,
                  .doubleUnderline = true,
                  .overline = true},
         "22;23;24;25;27;28;29;55",
         {}},
        {"21 underlines twice", {}, "21", {.underline = true, .doubleUnderline = true}},
        {"4:2 underlines twice", {}, "4:2", {.underline = true, .doubleUnderline = true}},
        {"4 after 21 underlines once", {}, "21;4", {.underline = true}},
        {"4:3 after 21 underlines once", {}, "21;4:3", {.underline = true}},
        {"24 ends the double underline", {}, "21;24", {}},
        {"4:0 ends the double underline", {}, "21;4:0", {}},
        {"53 overlines, 55 ends it", {}, "53;1;55;53", {.bold = true, .overline = true}},
        {"8 conceals, 28 reveals", {}, "8;28;8", {.hidden = true}},
        {"0 ends conceal, overline and double underline", {}, "8;21;53;0", {}},
        {"more groups than the list holds inline",
         {},
         "1;2;3;4;5;7;8;9;22;23;24;25;27;28;29;31;42;1;3;38;5;9;48;2;1;2;3",
         {.foreground = ColorSpec::indexed(9), .background = ColorSpec::rgb(1, 2, 3), .bold = true, .italic = true}},
        {"unknown codes change nothing", busy, "10;26;54;99;1000000", busy},
        {"two indexes and a code", {}, "38;5;12;48;5;0;1",
         {.foreground = ColorSpec::indexed(12), .background = ColorSpec::indexed(0), .bold = true}},
        {"an index with leading zeros", {}, "38;05;0255", {.foreground = ColorSpec::indexed(255)}},
        {"an index, then one out of range", {}, "48;5;7;38;5;256", {.background = ColorSpec::indexed(7)}},
        {"an index after a reset", busy, "0;48;5;200", {.background = ColorSpec::indexed(200)}},
        {"an index whose selector is absent", busy, "48;;5", busyBlink},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decoded(row.start, row.text), row.expected);
        expectAgreement(row.start, row.text);
    }
}

// Generated parameter texts, from the codes and pieces readers are most
// likely to part ways on, up to 24 groups (past the list's inline storage
// and the memo's eight-byte keys).
TEST(SGRAgreementTest, GeneratedInputsGiveOnePenOnEveryRoad)
{
    const char* pieces[] = {"",
                            "0",
                            "1",
                            "2",
                            "3",
                            "4",
                            "5",
                            "7",
                            "8",
                            "9",
                            "21",
                            "22",
                            "24",
                            "28",
                            "53",
                            "55",
                            "4:2",
                            "27",
                            "29",
                            "31",
                            "39",
                            "42",
                            "49",
                            "97",
                            "107",
                            "38",
                            "48",
                            "58",
                            "2",
                            "5",
                            "255",
                            "256",
                            "1000000",
                            "4:3",
                            "4:0",
                            "4:",
                            "1:2",
                            ":",
                            "38:5:9",
                            "48:5:",
                            "38:2::1:2:3",
                            "38:2:9:1:2:3:4",
                            "58:5:1",
                            "::"};
    std::mt19937 random(59);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> groups(1, 24);
    const SGRStyle starts[] = {SGRStyle(), busyPen()};
    for (int i = 0; i < 8000; ++i) {
        std::string text;
        const int count = groups(random);
        for (int g = 0; g < count; ++g) {
            if (g > 0)
                text += ';';
            text += pieces[pick(random)];
        }
        expectAgreement(starts[i % 2], text);
        if (HasFailure())
            return;
    }
}

} // namespace
} // namespace vantile
