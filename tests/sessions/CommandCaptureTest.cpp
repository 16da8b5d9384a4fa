#include "sessions/PTYSession.h"

#include "common/TestSupport.h"
#include "sessions/SessionOutputFixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vantile;
using test::plain;

namespace {

class RecordingStore : public SessionAppState {
public:
    std::vector<SessionPane> panes() const override { return {}; }
    void addRecentCommand(const std::string& line, const std::string&) override { commands.push_back(line); }
    std::vector<std::string> commands;
};

class CommandCaptureTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        m_savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        m_home = m_xdg.path() + "/home";
        QDir().mkpath(m_home + "/with space");
        qputenv("HOME", m_home.toUtf8());
    }
    void TearDown() override { qputenv("HOME", m_savedHome.c_str()); }

    test::ScopedXdgHome m_xdg;
    QString m_home;
    std::string m_savedHome;
};

} // namespace

// The shell's own start-up files and its line editor, through a real
// pseudo-terminal: what the recent-commands list hears, where the prompt
// marks land and which directory the pane follows.
TEST_P(CommandCaptureTest, RealShellsMarkPromptsFollowDirectoriesAndRecordCommandsOnce)
{
    const std::string shellPath = std::string("/bin/") + GetParam();
    if (::access(shellPath.c_str(), X_OK) != 0)
        GTEST_SKIP() << shellPath << " is not installed";
    PTYSession::Options options;
    options.shellPath = shellPath;
    options.workingDirectory = m_home.toStdString();
    options.terminalCols = 100;
    options.terminalRows = 30;
    auto session = PTYSession::create(options);
    auto store = std::make_shared<RecordingStore>();
    session->appState = store;
    session->outputRoad().flushNow();
    session->setDisplayed(true);

    auto prompts = [&] { return session->outputRoad().promptMarkers().size(); };
    auto type = [&](const std::string& text, std::size_t promptsAfter) {
        session->writeInput(text, true);
        ASSERT_TRUE(test::waitUntil([&] { return prompts() >= promptsAfter; }, 10000))
            << "after " << ::testing::PrintToString(text) << ": "
            << ::testing::PrintToString(session->rawCurrentLine());
    };
    ASSERT_TRUE(test::waitUntil([&] { return prompts() >= 1; }, 10000))
        << "no first prompt in " << ::testing::PrintToString(session->rawCurrentLine()) << " after "
        << session->rawLines().size() << " lines";
    ASSERT_TRUE(session->currentWorkingDirectory().ends_with("/home"));

    type("cd 'with space'\r", 2);
    EXPECT_TRUE(session->currentWorkingDirectory().ends_with("/home/with space")) << session->currentWorkingDirectory();
    type("ehco\x7f\x7f\x7f"
         "cho hi\r",
         3); // corrected while typing
    // Up is an escape: the command is read from the echo after the prompt as
    // it stood at the first key, so the key waits for the prompt's text (the
    // mark comes before it, and a loaded machine can show the two apart).
    ASSERT_TRUE(test::waitUntil([&] {
        const std::string line = plain(session->rawCurrentLine());
        return line.ends_with("# ") || line.ends_with("$ ") || line.ends_with("% ");
    }));
    session->writeInput("\x1b[A", true); // recalled with Up
    ASSERT_TRUE(test::waitUntil([&] { return plain(session->rawCurrentLine()).ends_with("echo hi"); }));
    type("\r", 4);
    session->writeInput("read -s SECRETVAR; echo read-done\r", true);
    ASSERT_TRUE(test::waitUntil([&] { return session->shell().isEchoDisabled(); }));
    type("hunter2\r", 5);
    type("export MY_TOKEN=abc\r", 6);

    EXPECT_EQ(store->commands,
              (std::vector<std::string>{"cd 'with space'", "echo hi", "echo hi", "read -s SECRETVAR; echo read-done"}));
    for (const auto& raw : session->rawLines())
        EXPECT_EQ(plain(raw).find("hunter2"), std::string::npos) << "typed with echo off, never shown";

    ASSERT_TRUE(test::waitUntil([&] { return !session->outputRoad().isFlushScheduled(); }));
    // Each mark sits on the line where its prompt was printed, which holds
    // the command typed at it.
    const auto& markers = session->outputRoad().promptMarkers();
    const char* typed[] = {"cd 'with space'", "echo hi", "echo hi", "read -s", "export MY_TOKEN"};
    for (std::size_t i = 0; i + 1 < markers.size() && i < std::size(typed); ++i) {
        ASSERT_LT(std::size_t(markers[i]), session->rawLines().size());
        EXPECT_NE(plain(session->rawLines()[std::size_t(markers[i])]).find(typed[i]), std::string::npos)
            << "mark " << i << " on " << ::testing::PrintToString(plain(session->rawLines()[std::size_t(markers[i])]));
    }
    session->shell().terminate();
}

INSTANTIATE_TEST_SUITE_P(Shells, CommandCaptureTest, ::testing::Values("bash", "zsh"));
