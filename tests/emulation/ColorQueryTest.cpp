#include "emulation/ColorQuery.h"
#include "emulation/NormalScreenModel.h"
#include "emulation/ScreenBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantile {
namespace {

const TerminalColors kColors{Color::rgb8(0xEE, 0xDD, 0xCC), Color::rgb8(0x14, 0x15, 0x17)};

// What is asked, and the answer: only the colours and the numbers read.
TEST(ColorQueryTest, AnswersWithTheColoursInUseEndedAsAsked)
{
    const struct {
        const char* content;
        bool bel;
        const char* replies;
    } rows[] = {
        {"10;?", true, "\x1b]10;rgb:eeee/dddd/cccc\x07"},
        {"11;?", false, "\x1b]11;rgb:1414/1515/1717\x1b\\"},
        {"10;?;?", true, "\x1b]10;rgb:eeee/dddd/cccc\x07\x1b]11;rgb:1414/1515/1717\x07"},
        {"4;1;?", true, "\x1b]4;1;rgb:ffff/6b6b/6b6b\x07"},
        {"4;001;?", true, "\x1b]4;1;rgb:ffff/6b6b/6b6b\x07"}, // the index as a number, not as written
        {"4;196;?", false, "\x1b]4;196;rgb:ffff/0000/0000\x1b\\"},
        {"4;232;?;255;?", true, "\x1b]4;232;rgb:0808/0808/0808\x07\x1b]4;255;rgb:eeee/eeee/eeee\x07"},
        {"4;1;#ff0000;2;?", true, "\x1b]4;2;rgb:3434/c7c7/5959\x07"}, // setting is not done, the query answered
        // Nothing to answer.
        {"4;256;?", true, ""},
        {"4;-1;?", true, ""},
        {"4;x;?", true, ""},
        {"4;1", true, ""},
        {"10;#ffffff", true, ""},
        {"11;?x", true, ""},
        {"12;?", true, ""},
        {"0;?", true, ""},
        {"110;?", true, ""},
        {"11", true, ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ColorQuery::replies(row.content, row.bel, kColors), row.replies) << row.content;
}

TEST(ColorQueryTest, ColorFgBgTellsADarkBackgroundFromALightOne)
{
    EXPECT_EQ(ColorQuery::colorFgBg({Color::white(), Color::rgb8(20, 21, 23)}), "15;0");
    EXPECT_EQ(ColorQuery::colorFgBg({Color::rgb8(29, 29, 31), Color::rgb8(232, 232, 237)}), "0;15");
}

// The alternate screen and the normal screen's line model answer in order
// with the other requests, whole and split at every byte.
TEST(ColorQueryTest, TheScreensAnswerInOrderHoweverTheQueryIsSplit)
{
    const std::string output = "ab\x1b]11;?\x07\r\n"
                               "c\x1b[5n\x1b]10;?\x1b\\\x1b]4;7;?\x1b\\\x1b]2;11;?\x07";
    const std::string expected = "\x1b]11;rgb:1414/1515/1717\x07\x1b[0n\x1b]10;rgb:eeee/dddd/cccc\x1b\\"
                                 "\x1b]4;7;rgb:ffff/ffff/ffff\x1b\\";
    for (std::size_t cut = 0; cut < output.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string_view first = std::string_view(output).substr(0, cut);
        const std::string_view rest = std::string_view(output).substr(cut);

        ScreenBuffer buffer(4, 20, "mono", 12, 0);
        buffer.setColors(kColors);
        std::string replies;
        buffer.processOutput(first, &replies);
        buffer.processOutput(rest, &replies);
        EXPECT_EQ(replies, expected) << "alternate screen";

        // The normal screen's model takes whole characters: the session
        // decodes UTF-8 first.
        if (cut > 0 && (static_cast<unsigned char>(output[cut]) & 0xC0) == 0x80)
            continue;
        NormalScreenModel normal;
        normal.setColorSource([] { return kColors; });
        std::vector<std::string> completed;
        std::vector<LiveLineEvent> events;
        normal.process(first, completed, events);
        normal.process(rest, completed, events);
        std::string written;
        for (const LiveLineEvent& event : events)
            if (event.kind == LiveLineEvent::Kind::Reply)
                written += event.text;
        EXPECT_EQ(written, expected) << "normal screen";
    }
}

// An over-long OSC is no query, and a broken one gets no answer.
TEST(ColorQueryTest, LongOrBrokenStringsAreNotAnswered)
{
    ScreenBuffer buffer(4, 20, "mono", 12, 0);
    std::string replies;
    buffer.processOutput("\x1b]11;" + std::string(300, ';') + "?\x07", &replies);
    buffer.processOutput("\x1b]11;?\x18", &replies); // CAN
    buffer.processOutput("\x1b]11;?\x1b[m", &replies); // broken by the next sequence
    buffer.processOutput("\x1b]11;?\xc2\xa0\x07", &replies);
    EXPECT_EQ(replies, "");
    buffer.processOutput("\x1b]11;?\x07\x1b]10;?\xc2\x9c", &replies);
    EXPECT_EQ(replies, "\x1b]11;rgb:0000/0000/0000\x07\x1b]10;rgb:ffff/ffff/ffff\x1b\\"); // until told
}

} // namespace
} // namespace vantile
