/*
 * Checks text search over terminal lines, the case folding beneath it, and the choice of prompt
 * lines to jump between. Raw lines go through the ANSI parser into a CommittedLines store, wholly
 * or only in front, and matchIndices must give the same indices either way and from plain visible
 * strings. A second pass compares the matcher for single lines with a plain fold-and-find over
 * generated lines. The remaining tests hand small tables straight to the folding and marker
 * functions.
 */
#include "grid/PaneSearch.h"

#include "emulation/ANSIParser.h"
#include "emulation/StyledText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantile {
namespace {

StyledText rendered(const std::string& raw)
{
    return ANSIParser::parse(raw, Color::fromHex("#FFFFFF"), Color::black(), "SF Mono", 12, true);
}

// One query with the 0-based indices of the raw lines it must find; the set holds no order, so
// only membership is checked.
struct MatchCase {
    const char* what;
    QString query;
    std::vector<std::string> rawLines;
    std::unordered_set<int> expected;
};

TEST(PaneSearch, MatchesWhatEachRowShowsIgnoringCaseWhetherRenderedOrNot)
{
    const std::vector<MatchCase> cases = {
        {"a capitalised query finds the word in any case",
         QStringLiteral("ERROR"),
         {"an error here", "Error: disk", "fine", "ERRORS"},
         {0, 1, 3}},
        {"a query of spaces finds the lines holding those spaces",
         QStringLiteral("  "),
         {"a  b", "a b", "   ", ""},
         {0, 2}},
        {"a line that appears twice is found at both indices",
         QStringLiteral("same"),
         {"same", "other", "same"},
         {0, 2}},
        {"an empty query matches nothing", QString(), {"anything", ""}, {}},
        {"a word coloured in two pieces is found",
         QStringLiteral("foo"),
         {"\x1b[31mfo\x1b[32mo\x1b[0m bar", "f\x1b[1mOO\x1b[0m", "fo o"},
         {0, 1}},
        {"escape-sequence text matches only where it is shown",
         QStringLiteral("31m"),
         {"\x1b[31mred\x1b[0m", "\x1b[1;31mbold red\x1b[0m", "plain 31m shown"},
         {2}},
        {"an OSC title is not text", QStringLiteral("title"), {"\x1b]0;my title\x07prompt$ ", "the title"}, {1}},
        {"non-ASCII lines fold with the Unicode mapping",
         QStringLiteral("ÄRGER"),
         {"Ärger im Büro", "ärger", "arger"},
         {0, 1}},
        {"a non-ASCII letter whose lower case is ASCII", QStringLiteral("k"), {"5 \u212A", "none"}, {0}},
        {"a non-ASCII query against ASCII lines", QStringLiteral("é"), {"cafe", "CAFÉ"}, {1}},
        {"carriage-return edits as shown", QStringLiteral("done"), {"working\rdone   ", "donut"}, {0}},
        {"malformed UTF-8 neither crashes nor matches by accident",
         QStringLiteral("ok"),
         {std::string("\xff\xfe ok"), std::string("\xc3")},
         {0}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::deque<std::string> raw(c.rawLines.begin(), c.rawLines.end());
        // The session drops rendered lines of hidden panes, from the back;
        // lines a flood committed wait unstyled until read.
        for (std::size_t kept = 0; kept <= raw.size(); ++kept) {
            // With false the store ends after the kept lines, so the others can be matched only
            // from raw. With true it has an entry for each raw line, but those past kept carry
            // just a width.
            for (const bool restUnstyled : {false, true}) {
                CommittedLines some;
                int styled = 0;
                // The styler parses on demand and counts its calls, which lets the check below
                // show that a search leaves waiting lines unstyled.
                some.setStyler([&](std::size_t i) {
                    ++styled;
                    return rendered(raw[i]);
                });
                for (std::size_t i = 0; i < kept; ++i)
                    some.push_back(rendered(raw[i]));
                for (std::size_t i = kept; restUnstyled && i < raw.size(); ++i)
                    some.pushUnstyled(CommittedLines::plainTextWidth(raw[i]));
                EXPECT_EQ(matchIndices(c.query, some, raw), c.expected)
                    << kept << " lines rendered" << (restUnstyled ? ", the rest unstyled" : "");
                // Searching must not force styling: the matches have to come from the raw text of
                // the waiting lines.
                EXPECT_EQ(styled, 0);
            }
        }
        // The overload for already visible strings gets the same lines with their escapes removed,
        // and must agree with the results above.
        std::vector<std::string> visible;
        for (const std::string& line : c.rawLines)
            visible.push_back(visibleText(line));
        EXPECT_EQ(matchIndices(c.query, visible), c.expected);
    }
}

// Long lines take the scan that tests sixteen positions at once: every
// place of the word, with near misses around it, against folding the whole
// line and searching it.
TEST(PaneSearch, LongLinesMatchAsTheWholeFoldedLineWould)
{
    // The queries cover a plain word, a single letter, characters that border the ASCII letters, a
    // letter also reached from U+212A, and a non-ASCII start.
    const std::vector<QString> queries = {QStringLiteral("NeedLE"), QStringLiteral("n"), QStringLiteral("e@["),
                                          QStringLiteral("k9"), QStringLiteral("ünd")};
    // The last filler is U+212A in UTF-8 followed by a 9. Its literal is split because the hex
    // escape would otherwise take the 9 as another digit.
    const std::vector<std::string> fillers = {"needl nEEDLx ", "ab@[`{ ", "Ünd und ",
                                              "\xe2\x84\xaa"
                                              "9 "};
    const std::vector<std::string> words = {"NEEDLE", "needle", "E@[", "K9", "ÜND"};
    for (const QString& query : queries) {
        // One search object serves all the lines of its query, so a match must leave nothing
        // behind that changes the next.
        PaneSearchQuery search(query);
        for (const std::string& filler : fillers) {
            for (const std::string& word : words) {
                // Starts from 0 to 39 put the word at each offset of a sixteen-byte block, also
                // across block borders; the tails end the line at the word, just after it, or more
                // than one or two blocks later.
                for (std::size_t before = 0; before < 40; ++before) {
                    for (std::size_t after : {std::size_t(0), std::size_t(1), std::size_t(17), std::size_t(33)}) {
                        std::string line;
                        while (line.size() < before)
                            line += filler;
                        // Cuts at an exact byte, even inside a character: one byte of the filler
                        // that starts with Ü leaves half a letter, so malformed UTF-8 is covered
                        // too.
                        line.resize(before);
                        line += word;
                        for (std::size_t i = 0; i < after; ++i)
                            line += filler[i % filler.size()];
                        // The expected answer comes from the whole line, not from the inserted
                        // word, since a filler can match by itself: the U+212A filler folds to k9.
                        const bool expected = foldCase(line).find(query.toLower().toStdString()) != std::string::npos;
                        ASSERT_EQ(search.matches(line), expected) << query.toStdString() << " in \"" << line << "\"";
                    }
                }
            }
        }
    }
}

TEST(PaneSearch, FoldingLowerCasesOnlyLetters)
{
    // The characters @ [ ` { sit directly beside the ASCII letter ranges, so a range test off by
    // one would change them.
    EXPECT_EQ(foldCase("Hello, WORLD [@`{]"), "hello, world [@`{]");
    EXPECT_EQ(foldCase("ÀÉÎ Straße"), "àéî straße");
    EXPECT_EQ(visibleText("\x1b[38;5;196mred\x1b[0m \x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\"), "red link");
}

TEST(PaneSearch, ValidMarkersAreKeptLinesOnceInOrder)
{
    EXPECT_EQ(validPromptMarkers({3, 10, 10, 25}, 20), (std::vector<int>{3, 10}));
    // Input may be unsorted: -1 and 20 fall outside 0 to 19, the second 0 is dropped, and the rest
    // come out ascending.
    EXPECT_EQ(validPromptMarkers({12, -1, 0, 5, 0, 19, 20}, 20), (std::vector<int>{0, 5, 12, 19}));
    EXPECT_TRUE(validPromptMarkers({0, 1}, 0).empty());
}

TEST(PaneSearch, PromptNavigationTargets)
{
    // An empty current or expected value stands for the bottom of the output rather than for a
    // marker.
    struct Case {
        const char* what;
        std::vector<int> markers;
        std::size_t lineCount;
        std::optional<long long> current;
        int direction;
        std::optional<long long> expected;
    };
    // With 20 lines only 3 and 10 are valid targets: 25 lies past the end and the repeated 10
    // counts once. From 7, which is no marker, going up therefore gives 10 as from the bottom, not
    // the nearer 3.
    const std::vector<int> markers = {3, 10, 10, 25};
    const std::vector<Case> cases = {
        {"up from the bottom", markers, 20, std::nullopt, -1, 10},
        {"up again", markers, 20, 10, -1, 3},
        {"up from the first stays", markers, 20, 3, -1, 3},
        {"down from the first", markers, 20, 3, 1, 10},
        {"down from the last returns to the bottom", markers, 20, 10, 1, std::nullopt},
        {"down from the bottom stays there", markers, 20, std::nullopt, 1, std::nullopt},
        {"direction 0 counts as down", markers, 20, 3, 0, 10},
        {"no markers: up goes to the bottom", {}, 20, std::nullopt, -1, std::nullopt},
        {"no markers: down goes to the bottom", {}, 20, std::nullopt, 1, std::nullopt},
        {"a target trimmed away counts as the bottom", markers, 20, 25, -1, 10},
        {"a target no longer a marker counts as the bottom", markers, 20, 7, -1, 10},
        {"and down from it stays at the bottom", markers, 20, 7, 1, std::nullopt},
        {"only markers past the lines", {30, 40}, 20, std::nullopt, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(promptNavigationTarget(c.markers, c.lineCount, c.current, c.direction), c.expected);
    }
}

} // namespace
} // namespace vantile
