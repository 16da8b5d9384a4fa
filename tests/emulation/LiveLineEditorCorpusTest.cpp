#include "fuzz/CorpusFiles.h"
#include "fuzz/LiveLineEditorChecks.h"

#include <gtest/gtest.h>

namespace vantile {
namespace {

// Every input the fuzzer kept stays a regression case of the normal build.
TEST(LiveLineEditorCorpusTest, EveryCorpusInputKeepsTheInvariants)
{
    const auto files = fuzz::corpusFiles("tests/fuzz/live-line-editor-corpus");
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(fuzz::liveLineEditorViolation(bytes), "") << name;
    EXPECT_FALSE(files.empty());
}

// The checks notice the faults they are there for: a check that cannot fail
// would keep the corpus green for nothing.
TEST(LiveLineEditorCorpusTest, TheChecksNoticeBrokenResults)
{
    PendingLineEditor editor;
    editor.setWidth(80);
    editor.feed("a\xe6\xbc\xa2"
                "b");
    EXPECT_EQ(fuzz::editorStateViolation(editor, 24), "");
    PendingLineEditorInspector::orphanFirstSecondHalf(editor);
    EXPECT_NE(fuzz::editorStateViolation(editor, 24), "");

    EXPECT_EQ(fuzz::renderingViolation("a\x1b[1;31mb\x1b[0m"), "");
    EXPECT_NE(fuzz::renderingViolation("a\x1b[2Kb"), "");
    EXPECT_NE(fuzz::renderingViolation("a\x07"), "");
    EXPECT_NE(fuzz::renderingViolation("a\xe6\xbc"), "");
}

TEST(LiveLineEditorCorpusTest, TheFirstTwoBytesChooseTheRun)
{
    using namespace std::string_view_literals;
    const fuzz::LiveLineRun run = fuzz::liveLineRunOf("\x5c\x00"
                                                      "abc"sv);
    EXPECT_EQ(run.width, 80);
    EXPECT_EQ(run.rows, 24);
    EXPECT_EQ(run.payload, "abc");
    EXPECT_EQ(run.feeds, (std::vector<std::string_view>{"a", "b", "c"}));
}

} // namespace
} // namespace vantile
