#include "sessions/CommittedLines.h"

#include "emulation/ANSIParser.h"
#include "emulation/LineText.h"
#include "emulation/LineBatch.h"
#include "emulation/NormalScreenModel.h"
#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantile;

namespace {

StyledText styled(std::string_view raw)
{
    return ANSIParser::parse(raw, Color::white(), Color::black(), "Mono", 12, true);
}

} // namespace

// A width is told only for a line whose styled text is its printable bytes
// alone, and is then that text's length; the line model's pieces tell the
// same as the bytes.
TEST(CommittedLinesTest, APlainWidthIsTheStyledTextsWhereOneIsTold)
{
    struct Case {
        std::string raw;
        int width;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"plain text", 10},
        {"\x1b[38;5;12;48;5;200mA\x1b[38;5;13;48;5;201mB\x1b[0m", 2},
        {"\x1b[mx\x1b[1;4my \x1b[38:2::1:2:3mz", 4},
        {"\x1b[31m", 0},
        {"tab\there", -1},
        {"caf\xC3\xA9", -1},
        {"\xE4\xB8\xAD", -1},
        {"bell\x07", -1},
        {"\x1b[2Kerased", -1},
        {"\x1b[>4;2mkeys", -1},
        {"\x1b[1 mx", -1},
        {"\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\", -1},
        {"cut \x1b[3", -1},
        {"\x1b", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.raw));
        const int width = CommittedLines::plainTextWidth(c.raw);
        EXPECT_EQ(width, c.width);
        if (width >= 0) {
            EXPECT_EQ(std::size_t(width), styled(c.raw).text().size());
        }

        NormalScreenModel model;
        LineBatch batch;
        std::vector<LiveLineEvent> events;
        model.process(c.raw + "\r\n", batch, events);
        if (batch.size() != 1)
            continue; // a cut sequence takes the line end in
        if (const auto pieces = batch.pieces(0)) {
            const int fromPieces = CommittedLines::plainTextWidth(batch[0], *pieces);
            EXPECT_EQ(fromPieces, CommittedLines::plainTextWidth(batch[0]));
            if (fromPieces >= 0) {
                EXPECT_EQ(std::size_t(fromPieces), styled(batch[0]).text().size());
            }
        }
    }
}

// A coloured line cut at every byte by the bound of a committed line: the
// width told, where one is, is the styled text's, which is printable.
TEST(CommittedLinesTest, ALineCutAnywhereByItsBoundTellsTheStyledWidthOrNone)
{
    std::string line;
    for (int cell = 0; cell < 12; ++cell)
        line += "\x1b[0;38;5;" + std::to_string(cell * 21) + ";48;5;" + std::to_string(cell * 7) + "m"
            + char('!' + cell * 7);
    int told = 0;
    for (std::size_t bound = 0; bound < line.size(); ++bound) {
        const std::string cut = LineText::truncateLine(line, bound);
        SCOPED_TRACE(testing::PrintToString(cut));
        const int width = CommittedLines::plainTextWidth(cut);
        if (width < 0)
            continue;
        ++told;
        // Printable ASCII, then the "…" when it fell outside a sequence.
        std::string text = styled(cut).text();
        int cells = 0;
        if (text.ends_with("\u2026")) {
            text.resize(text.size() - 3);
            cells = Unicode::columnWidth("\u2026");
        }
        EXPECT_EQ(width, int(text.size()) + cells);
        EXPECT_EQ(text.find_first_not_of(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                         "abcdefghijklmnopqrstuvwxyz{|}~"),
                  std::string::npos);
    }
    EXPECT_EQ(told, int(line.size()));
}

// A line taken in unstyled is styled once, when first read, and reads as
// the styler made it wherever lines went before it.
TEST(CommittedLinesTest, AnUnstyledLineIsStyledOnceWhenRead)
{
    std::vector<std::string> raw = {"zero", "\x1b[31mone", "two\ttab", "three"};
    std::vector<int> styledIndexes;
    CommittedLines lines;
    lines.setStyler([&](std::size_t index) {
        styledIndexes.push_back(int(index));
        return styled(raw[index]);
    });
    lines.push_back(styled(raw[0]));
    for (std::size_t i = 1; i < raw.size(); ++i)
        lines.pushUnstyled(CommittedLines::plainTextWidth(raw[i]));
    EXPECT_EQ(lines.plainWidth(0), std::nullopt);
    EXPECT_EQ(lines.plainWidth(1), 3);
    EXPECT_EQ(lines.plainWidth(2), std::nullopt);
    EXPECT_TRUE(styledIndexes.empty());

    EXPECT_EQ(lines[1], styled(raw[1]));
    EXPECT_EQ(lines[1], styled(raw[1]));
    EXPECT_EQ(styledIndexes, std::vector<int>{1});
    EXPECT_TRUE(lines.isStyled(1));
    EXPECT_EQ(lines.plainWidth(1), std::nullopt);

    // The front goes as the cap trims it, the raw lines with it.
    lines.eraseFront(2);
    raw.erase(raw.begin(), raw.begin() + 2);
    std::vector<std::string> texts;
    for (const StyledText& line : lines)
        texts.push_back(line.text());
    EXPECT_EQ(texts, (std::vector<std::string>{"two\ttab", "three"}));
    EXPECT_EQ(styledIndexes, (std::vector<int>{1, 0, 1}));
}
