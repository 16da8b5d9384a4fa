#include "emulation/NormalScreenModel.h"

#include "emulation/ANSIParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantile;

namespace {

struct Fed {
    std::vector<std::string> lines;
    std::string live;
};

Fed feed(const std::vector<std::string_view>& chunks)
{
    NormalScreenModel model;
    Fed fed;
    for (auto chunk : chunks)
        model.process(chunk, fed.lines);
    fed.live = model.liveLine();
    return fed;
}

// What a line shows: the raw bytes may differ by a repeated pen in front.
std::vector<StyledText> shown(const Fed& fed)
{
    std::vector<StyledText> result;
    for (const auto& line : fed.lines)
        result.push_back(ANSIParser::parse(line, Color(), Color(), "Mono", 12, true));
    result.push_back(ANSIParser::parse(fed.live, Color(), Color(), "Mono", 12, false));
    return result;
}

} // namespace

TEST(NormalScreenModelTest, ShowsTheSameLinesHoweverTheOutputIsSplit)
{
    const std::string_view streams[] = {
        "plain\r\nlines\nand a prompt$ ",
        "50%\r100%\r\ndone\r\n",
        "\x1b[31mred\nstill red\x1b[0m\nplain\n\x1b[1mbold live",
        "\x1b[32m10%\r\x1b[K\x1b[33m20%\r\n",
        "\xE4\xB8\xAD\xE6\x96\x87\rab\r\nend",
        "a\r\r\nb\r",
    };
    for (auto stream : streams) {
        const Fed whole = feed({stream});
        for (std::size_t cut = 1; cut < stream.size(); ++cut) {
            const Fed split = feed({stream.substr(0, cut), stream.substr(cut)});
            EXPECT_EQ(shown(split), shown(whole)) << "cut at " << cut << " of " << testing::PrintToString(stream);
        }
    }
}

TEST(NormalScreenModelTest, CarriesThePenIntoTheNextLineAndTheLiveLine)
{
    const Fed fed = feed({"\x1b[31mred\nnext\n$ "});
    ASSERT_EQ(fed.lines.size(), 2u);
    EXPECT_EQ(fed.lines[1], "\x1b[31mnext");
    EXPECT_EQ(fed.live, "\x1b[31m$ ");

    // A line that was live when a read ended gets the pen once, not twice:
    // a second copy would cost a cut line as many characters.
    const std::string longLine(NormalScreenModel::kMaxCommittedLineBytes + 10, 'x');
    const Fed whole = feed({"\x1b[31mred\n" + longLine + "\n"});
    const Fed split = feed({"\x1b[31mred\n", longLine, "\n"});
    EXPECT_EQ(split.lines, whole.lines);

    NormalScreenModel model;
    std::vector<std::string> lines;
    model.process("\x1b[31mred\n", lines);
    model.clear();
    model.process("plain\n", lines);
    EXPECT_EQ(lines.back(), "plain") << "clearing forgets the pen";
}

TEST(NormalScreenModelTest, BoundsLinesAndFollowsTheCursor)
{
    NormalScreenModel model;
    model.setRows(3);
    std::vector<std::string> lines;
    model.process(std::string(NormalScreenModel::kMaxCommittedLineBytes + 10, 'x') + "\n", lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), NormalScreenModel::kMaxCommittedLineBytes + 3) << "cut with an ellipsis";
    model.process(std::string(NormalScreenModel::kMaxLiveLineBytes + 10, 'y'), lines);
    EXPECT_EQ(model.liveLine().size(), NormalScreenModel::kMaxLiveLineBytes);
    model.process("\n\n\n\nabc\r", lines);
    EXPECT_EQ(model.cursorRow(), 3) << "rows stop at the terminal's height";
    model.process("\n", lines);
    EXPECT_EQ(model.cursorColumn(), 1);
}
