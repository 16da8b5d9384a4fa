/*
 * Feeds scripted terminal reads to a router and checks which calls come out, in what order, and
 * which bytes it still holds. A row's reads go one by one through collectAndAppendOutput on a
 * single router, which calls back into a recording target; the target logs the call and changes
 * its own screen state, so later text is judged against the switches already made. One test
 * compares exact logs, the next cuts a long stream at every byte offset, and the last calls the
 * static tail function without a router.
 */
#include "emulation/ScreenSwitchRouter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantile;

namespace {

// Test texts write ESC as '^'.
std::string e(std::string text)
{
    for (char& c : text) {
        if (c == '^')
            c = '\x1B';
    }
    return text;
}

// Works on a copy, so the const table rows keep their carets. The inner call picks the overload
// for a single string.
std::vector<std::string> e(std::vector<std::string> texts)
{
    for (std::string& text : texts)
        text = e(text);
    return texts;
}

// Records every call in order; its screen follows the switches it is given,
// and an inline region, while present, takes whatever is offered to it.
class RecordingTarget : public ScreenSwitchTarget {
public:
    RecordingTarget(bool alternateScreen, bool inlineRegion)
        : m_alternateScreen(alternateScreen)
        , m_inlineRegion(inlineRegion)
    {
    }

    std::vector<std::string> log;

    bool usesScreenBuffer() const override { return m_alternateScreen; }
    bool hasInlineRegion() const override { return m_inlineRegion; }
    void feedAltScreen(std::string_view text) override { record("alt:", text); }
    void enterScreenBuffer() override
    {
        // EXPECT notes the failure and carries on, so the state and the log still follow the call.
        // A repeated enter therefore has to be filtered by the router, not here.
        EXPECT_FALSE(m_alternateScreen) << "entered twice";
        m_alternateScreen = true;
        log.push_back("enter");
    }
    void screenBufferExitAltScreen() override
    {
        EXPECT_TRUE(m_alternateScreen) << "left a screen never entered";
        m_alternateScreen = false;
        log.push_back("exit");
    }
    bool processInlineTUIOutput(std::string_view text) override
    {
        // A refused offer is not logged, so text the region declines shows up just once, under the
        // place that finally takes it.
        if (m_inlineRegion)
            record("inline:", text);
        return m_inlineRegion;
    }
    void endInlineRegion() override
    {
        m_inlineRegion = false;
        log.push_back("endInline");
    }
    void processNormalOutput(std::string_view text) override { record("normal:", text); }

    // Adjacent deliveries to the same place joined, as a split read gives them.
    std::vector<std::string> mergedLog() const
    {
        // Joins neighbours: normal:a, normal:b, enter, alt:c becomes normal:ab, enter, alt:c.
        // Switches carry no colon and are never joined, so they keep the deliveries on either side
        // apart.
        std::vector<std::string> merged;
        for (const std::string& entry : log) {
            const auto colon = entry.find(':');
            if (colon != std::string::npos && !merged.empty()
                && merged.back().compare(0, colon + 1, entry, 0, colon + 1) == 0)
                merged.back() += entry.substr(colon + 1);
            else
                merged.push_back(entry);
        }
        return merged;
    }

private:
    void record(const char* where, std::string_view text)
    {
        // Makes an empty delivery a failure: a read of nothing but ^[?1047h must yield enter
        // alone, with no empty normal: or alt: beside it.
        EXPECT_FALSE(text.empty()) << where << " was given nothing";
        log.push_back(where + std::string(text));
    }

    bool m_alternateScreen;
    bool m_inlineRegion;
};

} // namespace

TEST(ScreenSwitchRouterTest, RoutesReadsAroundScreenSwitches)
{
    const struct {
        const char* name;
        // One element is one call on the same router. With a^[?25;10 and then 49hX, the first call
        // must hold the unfinished list; joined, it reads ^[?25;1049h, so mode 25 goes to the
        // normal screen before the enter.
        std::vector<std::string> reads;
        bool alternateScreen;
        bool inlineRegion;
        // Compared unmerged, so where the text is cut counts too. In a^[?1049;25hX the switch is
        // taken out of its list, and the remaining ^[?25h arrives on the new screen as a delivery
        // of its own, before X. An enter that changes nothing still cuts the text around it in
        // two.
        std::vector<std::string> calls;
        // What is still held after the last read. It is empty once a sequence is complete or can
        // no longer become a switch, as with ^[3, which lacks the question mark.
        std::string carry;
    } rows[] = {
        {"plain text", {"ls -l\r\n"}, false, false, {"normal:ls -l\r\n"}, ""},
        {"plain text on the alternate screen", {"abc"}, true, false, {"alt:abc"}, ""},
        {"inline region takes plain text", {"abc"}, false, true, {"inline:abc"}, ""},
        {"enter", {"ab ^[?1049h cd"}, false, false, {"normal:ab ", "enter", "alt: cd"}, ""},
        {"exit", {"x ^[?1049l y"}, true, false, {"alt:x ", "exit", "normal: y"}, ""},
        {"exit, then the inline region", {"x ^[?47l y"}, true, true, {"alt:x ", "exit", "inline: y"}, ""},
        {"enter and exit in one read",
         {"^[?1049h a ^[?1049l b"},
         false,
         false,
         {"enter", "alt: a ", "exit", "normal: b"},
         ""},
        {"exit, enter, exit",
         {"a^[?1047lb^[?47hc^[?1049ld"},
         true,
         false,
         {"alt:a", "exit", "normal:b", "enter", "alt:c", "exit", "normal:d"},
         ""},
        {"sequence alone", {"^[?1047h"}, false, false, {"enter"}, ""},
        {"enter ends the inline region after the text before it",
         {"p ^[?1047h q"},
         false,
         true,
         {"inline:p ", "endInline", "enter", "alt: q"},
         ""},
        {"enter while already on the alternate screen only vanishes",
         {"x ^[?1049h y"},
         true,
         false,
         {"alt:x ", "alt: y"},
         ""},
        {"a stray exit does nothing; later switches act",
         {"a ^[?47l b ^[?1049h c"},
         false,
         false,
         {"normal:a ", "normal: b ", "enter", "alt: c"},
         ""},
        {"stray exit after a switch",
         {"a^[?1049hb^[?1049lc^[?1049ld^[?1049he"},
         false,
         false,
         {"normal:a", "enter", "alt:b", "exit", "normal:c", "normal:d", "enter", "alt:e"},
         ""},
        {"stray exit around the inline region", {"a ^[?1049l b"}, false, true, {"inline:a ", "inline: b"}, ""},
        {"a switch among other modes: those before act on the screen left, those after on the new one",
         {"a^[?1049;25hX"},
         false,
         false,
         {"normal:a", "enter", "alt:^[?25h", "alt:X"},
         ""},
        {"modes on both sides of an exit",
         {"^[?1000;1049;1006lY"},
         true,
         false,
         {"alt:^[?1000l", "exit", "normal:^[?1006l", "normal:Y"},
         ""},
        {"combined modes split by reads",
         {"a^[?25;10", "49hX"},
         false,
         false,
         {"normal:a", "normal:^[?25h", "enter", "alt:X"},
         ""},
        {"a reset leaves the alternate screen, and the normal screen reads it",
         {"x^cy"},
         true,
         false,
         {"alt:x", "exit", "normal:^cy"},
         ""},
        {"the earliest switch acts first", {"^[?1049h x ^[?1049l"}, true, false, {"alt: x ", "exit"}, ""},
        {"near misses are not switches",
         {"^[?104h^[1049h^[?1049x^[?10049h^[?47H^[[?47h"},
         false,
         false,
         {"normal:^[?104h^[1049h^[?1049x^[?10049h^[?47H^[[?47h"},
         ""},
        // As xterm reads them: a parameter after an intermediate, or a
        // sub-parameter, spoils the sequence; an intermediate before the
        // final, or a marker after the first byte, names another function.
        {"malformed switches are not switches",
         {"a^[?1049;.5hX^[?1049;5.h^[?10:49h^[?1049:1h^[1;?1049hY"},
         false,
         false,
         {"normal:a^[?1049;.5hX^[?1049;5.h^[?10:49h^[?1049:1h^[1;?1049hY"},
         ""},
        {"malformed exits leave the alternate screen on; a valid one among other modes leaves it",
         {"a^[?1049;.5lb^[?1049;5.lc^[?25;1049:1ld^[?25;1049le"},
         true,
         false,
         {"alt:a^[?1049;.5lb^[?1049;5.lc^[?25;1049:1ld", "alt:^[?25l", "exit", "normal:e"},
         ""},
        {"split switch is held and joined",
         {"ls ^[?10", "49h top"},
         false,
         false,
         {"normal:ls ", "enter", "alt: top"},
         ""},
        {"carry over three reads", {"^", "[?", "47h", "x"}, false, false, {"enter", "alt:x"}, ""},
        {"read of only ESC[? delivers nothing", {"^[?"}, false, false, {}, "^[?"},
        {"lone ESC is held", {"a ^"}, false, false, {"normal:a "}, "^"},
        {"ESC[?2 is held (it may be ESC[?25;1049h), ESC[3 is not",
         {"a ^[?2", "b ^[3"},
         false,
         false,
         {"normal:a ", "normal:^[?2b ^[3"},
         ""},
        {"ESC[?4 is held", {"a ^[?4", "7l b"}, true, false, {"alt:a ", "exit", "normal: b"}, ""},
        {"focus reporting is carried, then delivered",
         {"a ^[?100", "4h b"},
         false,
         false,
         {"normal:a ", "normal:^[?1004h b"},
         ""},
        {"complete sequences at the end are not held",
         {"a ^[?1004l", "b ^[?47h"},
         false,
         false,
         {"normal:a ^[?1004l", "normal:b ", "enter"},
         ""},
        {"carry joined to a stray exit", {"^[?47", "l x"}, false, false, {"normal: x"}, ""},
        {"carry that turns out not to be a switch",
         {"a^[?10", "5h", "b"},
         false,
         false,
         {"normal:a", "normal:^[?105h", "normal:b"},
         ""},
    };
    for (const auto& row : rows) {
        RecordingTarget target(row.alternateScreen, row.inlineRegion);
        ScreenSwitchRouter router;
        for (const std::string& read : e(row.reads))
            router.collectAndAppendOutput(read, target);
        EXPECT_EQ(target.log, e(row.calls)) << row.name;
        EXPECT_EQ(router.switchSequenceCarry(), e(row.carry)) << row.name;
    }
}

// The reads of a pseudo-terminal fall anywhere; where they fall must not
// change what happens (no stray exit and no inline region here: for those the
// read is the unit).
TEST(ScreenSwitchRouterTest, AnyTwoWaySplitRoutesLikeTheWholeRead)
{
    // Mixes multi-byte characters, all three switch numbers (47, 1047 and 1049), malformed lists
    // and a list with 40 semicolons, so cuts fall inside each kind. It ends in an unfinished ^[ so
    // that there is a carry to compare as well.
    const std::string stream = e(
        "pr\xC3\xA9 \xE4\xB8\xAD^[[31m^[?1049halt \xF0\x9F\x98\x80^[?1047hagain^[?1049lnormal^[?47hx^[?1047l"
        "y^[?1004hz^[?47hw^[?47l^[[?25lend^[?1004l^[?1049;.5hm^[?10:49hn^[?47;5.ho^[?1" + std::string(40, ';') + "047hp^[");
    for (const bool alternateScreen : {false, true}) {
        // The exit goes in front only when the target starts on the alternate screen; on the
        // normal screen it would be a stray one, which this test leaves out.
        const std::string text = alternateScreen ? e("top^[?1049l") + stream : stream;
        RecordingTarget whole(alternateScreen, false);
        ScreenSwitchRouter wholeRouter;
        wholeRouter.collectAndAppendOutput(text, whole);
        // Guards against a hollow comparison: two routers that did nothing would agree on every
        // cut.
        ASSERT_GE(whole.log.size(), 10u);
        // Both ends are included: cut 0 makes the first read empty and cut == text.size() the
        // second, and an empty read must not cause an empty delivery.
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            RecordingTarget split(alternateScreen, false);
            ScreenSwitchRouter router;
            router.collectAndAppendOutput(std::string_view(text).substr(0, cut), split);
            router.collectAndAppendOutput(std::string_view(text).substr(cut), split);
            // A cut inside plain text turns one delivery into two, hence the merged form. The
            // whole log is merged too, as it has neighbours of its own, for instance around the
            // second enter, which vanishes.
            ASSERT_EQ(split.mergedLog(), whole.mergedLog()) << "cut at " << cut;
            ASSERT_EQ(router.switchSequenceCarry(), wholeRouter.switchSequenceCarry()) << "cut at " << cut;
        }
    }
}

TEST(ScreenSwitchRouterTest, SwitchSequenceTail)
{
    // The tail is the end of the text that must wait for the next read. x^[?25;104 could still
    // become a switch, so it is held from its ESC; x^[?25h is complete and the colon in x^[?1:2
    // rules a switch out, so both give an empty tail. In ^[?10^[?1 the second ESC starts afresh
    // and the broken first sequence is let go.
    const struct {
        std::string text;
        std::string tail;
    } rows[] = {
        {"", ""},
        {"plain text", ""},
        {"x^", "^"},
        {"x^[", "^["},
        {"x^[?", "^[?"},
        {"x^[?1", "^[?1"},
        {"x^[?104", "^[?104"},
        {"x^[?1004", "^[?1004"},
        {"^[?1049", "^[?1049"},
        {"x^[?4", "^[?4"},
        {"x^[?47", "^[?47"},
        {"x^[?1049h", ""},
        {"x^[?47l", ""},
        {"x^[?2", "^[?2"},
        {"x^[3", ""},
        {"x^[?1005", "^[?1005"},
        {"x^[?25;104", "^[?25;104"},
        {"x^[?25h", ""},
        {"x^[?1:2", ""},
        {"^[?10^[?1", "^[?1"},
        // A long mode list is held back whole, past the longest watched sequence.
        {"x^[?104" + std::string(60, ';') + "04", "^[?104" + std::string(60, ';') + "04"},
        {"x^[" + std::string(60, ';') + "04", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ScreenSwitchRouter::switchSequenceTail(e(row.text)), e(row.tail)) << row.text;
}
