/*
 * Checks what a session holds right after it is built from a saved record, and how new output
 * joins on to it. Most tests create the session without a shell, so the record and the bytes
 * passed to ingest are its only sources of lines; the last one runs a real bash. Restored lines
 * are trimmed and cut first and then numbered from 0, and the later tests depend on that numbering
 * carrying on into new output.
 */
#include "sessions/SessionRestorer.h"

#include "common/TestSupport.h"
#include "platform/SerialQueue.h"
#include "sessions/PTYSession.h"
#include "sessions/SessionRestoreData.h"
#include "sessions/SessionRestoreSample.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace vantile;
using test::sampleRestoreData;

namespace {

// Plays the shell's part. ingestOutput has to run on the read queue, and sync blocks until it has,
// so the captured view stays valid; the two calls after it then run what the read posted to the
// main thread.
void ingest(PTYSession& session, std::string_view bytes)
{
    session.shell().readQueue().sync([&] { session.outputRoad().ingestOutput(bytes.data(), bytes.size()); });
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

std::shared_ptr<PTYSession> restoredWithoutShell(const SessionRestoreData& data)
{
    PTYSession::Options options;
    options.autoSpawn = false;
    return PTYSession::createRestored(options, data);
}

} // namespace

TEST(SessionRestorerTest, RestoresTheLastHundredLinesEachCutAtTheCommittedLineBound)
{
    // The ellipsis takes three bytes in UTF-8, which is where the + 3 in the size checks of the
    // next test comes from: a cut line may reach 16384 + 3 = 16387 bytes.
    const std::string cut = "\u2026";
    const std::string wide = "\xE4\xB8\xAD"; // three bytes
    const struct {
        const char* name;
        std::string line;
        std::string restored;
    } lines[] = {
        {"20000 ASCII characters", std::string(20000, 'a'), std::string(16384, 'a') + cut},
        {"exactly 16384 bytes", std::string(16384, 'b'), std::string(16384, 'b')},
        {"16385 bytes", std::string(16385, 'c'), std::string(16384, 'c') + cut},
        // 16383 ASCII bytes, then a character whose bytes straddle the bound.
        {"a character across the bound", std::string(16383, 'd') + wide, std::string(16383, 'd') + cut},
        {"short", "short", "short"},
    };
    SessionRestoreData data;
    // 245 fillers and the 5 lines above make 250. The last 100 are kept, so the first survivor is
    // "old 150" and the 5 special lines land at indexes 95 to 99.
    for (int i = 0; i < 245; ++i)
        data.rawLines.push_back("old " + std::to_string(i));
    for (const auto& line : lines)
        data.rawLines.push_back(line.line);

    auto session = restoredWithoutShell(data);
    ASSERT_EQ(session->rawLines().size(), 100u);
    EXPECT_EQ(session->rawLines().front(), "old 150");
    for (std::size_t i = 0; i < std::size(lines); ++i)
        EXPECT_EQ(session->rawLines()[95 + i], lines[i].restored) << lines[i].name;
    // The 150 dropped lines use up no numbers: the first line kept has ID 0.
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_EQ(session->outputRoad().lineIDs()[i], std::int64_t(i));
    EXPECT_TRUE(session->restorer().isRestoredSession());
    EXPECT_TRUE(session->hasUserInput()) << "a pane that showed output is never taken as untouched";
    EXPECT_TRUE(session->outputRoad().needsReparse()) << "hidden: rendered when first shown";
    EXPECT_TRUE(session->lines().empty());
}

TEST(SessionRestorerTest, CopiesTheOtherFieldsWithinTheBoundsOfTheLiveRoad)
{
    SessionRestoreData data = sampleRestoreData();
    auto session = restoredWithoutShell(data);
    EXPECT_EQ(session->rawCurrentLine(), data.rawCurrentLine);
    EXPECT_EQ(session->currentWorkingDirectory(), data.currentWorkingDirectory);
    EXPECT_EQ(session->terminalTitle(), data.terminalTitle);
    EXPECT_EQ(session->cursorStyle(), 5);
    EXPECT_EQ(
        std::vector<std::string>(session->altScreen().altRawLines().begin(), session->altScreen().altRawLines().end()),
        data.altRawLines);
    EXPECT_EQ(session->altScreen().altRawCurrentLine(), data.altRawCurrentLine);

    // A damaged or hostile record costs bounded memory and no odd state.
    data.rawCurrentLine = std::string(1'000'000, 'x');
    data.altRawCurrentLine = std::string(1'000'000, 'y');
    // More lines than the restorer keeps, each longer than a committed line may be, so the count
    // and the length limits are both exercised. The text is ASCII, so the cut falls exactly on the
    // bound and the size can be checked for equality.
    data.altRawLines.assign(600, std::string(20000, 'z'));
    data.currentWorkingDirectory = "/" + std::string(5000, 'p');
    data.terminalTitle = std::string(5000, 't');
    data.cursorStyle = 99;
    // Broken UTF-8: stray lead bytes, a character that lacks its last byte, and a run of
    // continuation bytes with no character start for a cut to back up to. Only an upper limit is
    // checked for that last line.
    data.rawLines = {"\xFF\xFE broken \xE4\xB8", std::string(17000, '\x80')};
    session = restoredWithoutShell(data);
    EXPECT_LE(session->rawCurrentLine().size(), std::size_t(PTYSession::kMaxPendingBytes) + 3);
    EXPECT_LE(session->altScreen().altRawCurrentLine().size(), std::size_t(PTYSession::kMaxPendingBytes) + 3);
    EXPECT_EQ(session->altScreen().altRawLines().size(), SessionRestorer::kMaxRestoredAltLines);
    EXPECT_EQ(session->altScreen().altRawLines().front().size(), PTYSession::kMaxCommittedLineBytes + 3);
    // Unlike the title, which may be shortened, the 5001-byte path is dropped whole.
    EXPECT_EQ(session->currentWorkingDirectory(), "") << "a cut path would name another directory";
    EXPECT_LE(session->terminalTitle().size(), SessionRestorer::kMaxRestoredTextBytes + 3);
    EXPECT_EQ(session->cursorStyle(), 0);
    EXPECT_EQ(session->rawLines().size(), 2u);
    EXPECT_LE(session->rawLines()[1].size(), PTYSession::kMaxCommittedLineBytes + 3);
}

TEST(SessionRestorerTest, ARecordWithoutLinesLeavesTheSessionUntouchedButRestored)
{
    SessionRestoreData data;
    // A saved prompt alone does not count as shown output, so hasUserInput stays false although
    // the session is marked as restored.
    data.rawCurrentLine = "prompt$ ";
    auto session = restoredWithoutShell(data);
    EXPECT_TRUE(session->restorer().isRestoredSession());
    EXPECT_FALSE(session->hasUserInput());
    EXPECT_TRUE(session->rawLines().empty());
    EXPECT_EQ(session->currentWorkingDirectory(), "");
    EXPECT_EQ(session->rawCurrentLine(), "prompt$ ");
}

TEST(SessionRestorerTest, NumberingContinuesAfterTheRestoredLines)
{
    SessionRestoreData data;
    for (int i = 0; i < 250; ++i)
        data.rawLines.push_back("saved " + std::to_string(i));
    auto session = restoredWithoutShell(data);
    ingest(*session, "first new\r\nsecond new\r\n");
    session->outputRoad().flushNow();
    // 100 of the 250 saved lines plus 2 new ones. "saved 249" holds ID 99, so the new lines get
    // 100 and 101; IDs follow the trimmed list, not the positions in the record.
    ASSERT_EQ(session->rawLines().size(), 102u);
    EXPECT_EQ(session->rawLines()[99], "saved 249");
    EXPECT_EQ(session->rawLines()[100], "first new");
    EXPECT_EQ(session->outputRoad().lineIDs()[100], 100);
    EXPECT_EQ(session->outputRoad().lineIDs()[101], 101);
}

TEST(SessionRestorerTest, TheNewShellsFirstPromptMarkPointsAtItsPrompt)
{
    SessionRestoreData data;
    for (int i = 0; i < 30; ++i)
        data.rawLines.push_back("saved " + std::to_string(i));
    auto session = restoredWithoutShell(data);
    // OSC 133 marks around a prompt, its command and the output. The marks end in \a and not \x07
    // because a hex escape would swallow the f of "file" as another digit. The two line ends
    // commit two lines, giving 30 + 2 = 32, and the prompt's line is index 30.
    ingest(*session, "\x1b]133;A\aprompt$ ls\r\n\x1b]133;B\a\x1b]133;C\afile\r\n");
    session->outputRoad().flushNow();
    ASSERT_EQ(session->rawLines().size(), 32u)
        << ::testing::PrintToString(session->rawLines()) << " live "
        << ::testing::PrintToString(session->rawCurrentLine()) << session->inlineRegion().inlineRegionLines().size();
    ASSERT_FALSE(session->outputRoad().promptMarkers().empty());
    EXPECT_EQ(session->outputRoad().promptMarkers().front(), 30);
}

TEST(SessionRestorerTest, TheRestoredLinesComeBeforeEverythingTheNewShellWrites)
{
    // An empty home keeps the user's own bash start-up files out of the output; the process ID in
    // its name keeps parallel runs apart.
    const QString home = QDir::tempPath() + "/vantile-restore-home-" + QString::number(::getpid());
    QDir().mkpath(home);
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.toUtf8());
    SessionRestoreData data;
    data.rawLines = {"before one", "before two"};
    PTYSession::Options options;
    options.shellPath = "/bin/bash";
    auto session = PTYSession::createRestored(options, data);
    // Put back before the first ASSERT, which could return early and leave the changed HOME to
    // later tests.
    qputenv("HOME", savedHome);
    // The shell joins af''ter into "after", so the echoed command line does not contain the word;
    // the search below also skips lines that hold "echo".
    session->writeInput("echo af''ter\n", false);
    ASSERT_TRUE(test::waitUntil([&] {
        for (const auto& raw : session->rawLines())
            if (raw.find("after") != std::string::npos && raw.find("echo") == std::string::npos)
                return true;
        return false;
    }));
    EXPECT_EQ(session->rawLines()[0], "before one");
    EXPECT_EQ(session->rawLines()[1], "before two");
    // Bash may write any number of lines here, so the check is that IDs run on from 0 without a
    // gap across the join.
    for (std::size_t i = 0; i < session->outputRoad().lineIDs().size(); ++i)
        EXPECT_EQ(session->outputRoad().lineIDs()[i], std::int64_t(i));
    EXPECT_TRUE(session->restorer().isRestoredSession());
    QDir(home).removeRecursively();
}
