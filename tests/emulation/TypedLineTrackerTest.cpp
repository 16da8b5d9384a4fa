#include "emulation/TypedLineTracker.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vantile {
namespace {

using Commands = std::vector<std::string>;

// The shell's side as a test sets it: the echoed live line, the echo flag
// and the directories that exist.
struct FakeShell {
    std::string echoedLine;
    bool echoOff = false;
    std::set<std::string> directories;
    int echoedLineReads = 0;
    bool shellInForeground = true;

    TypedLineTracker::Environment environment()
    {
        return {
            .echoedLine =
                [this] {
                    ++echoedLineReads;
                    return echoedLine;
                },
            .echoDisabled = [this] { return echoOff; },
            .isDirectory = [this](const std::string& word) { return directories.contains(word); },
            .shellInForeground = [this] { return shellInForeground; },
        };
    }
};

TEST(TypedLineTrackerTest, RecordsTypedAndEchoedCommands)
{
    struct Row {
        const char* name;
        std::string input;
        std::string echoedLine;
        Commands expected;
    };
    const Row rows[] = {
        {"backspaces edit the line", "gti\b\bit status\r", "", {"git status"}},
        {"delete edits too", "lss\x7f -la\r", "", {"ls -la"}},
        {"a whole character goes", "ls \xe2\x9c\x93\b\r", "", {"ls"}},
        {"up-arrow takes the echoed line", "\x1b[A\r", "\x1b[1mbox\x1b[0m ~ % make test", {"make test"}},
        {"TAB makes the line stale", "git sta\t\r", "box ~ % git status ", {"git status"}},
        {"Control-A makes the line stale", "ls\x01\r", "$ sudo ls", {"sudo ls"}},
        {"ESC O reads two characters", "ab\x1bOAc\r", "$ echoed", {"echoed"}},
        {"Control-U starts over", "abc\x15ls\r", "", {"ls"}},
        {"Control-C starts over", "abc\x1b[D\x03pwd\r", "", {"pwd"}},
        {"Control-L changes nothing", "l\fs\r", "", {"ls"}},
        {"LF ends a line too", "make\n", "", {"make"}},
        {"paste markers keep the line fresh", "\x1b[200~ls\necho hi\x1b[201~\r", "", {"ls", "echo hi"}},
        {"CR LF is one character", "ls\r\n", "", {}},
        {"an empty line records nothing", "  \r", "box ~ % ", {}},
        {"not even the prompt", "\r", "\x1b[32mbox:~$\x1b[0m ", {}},
        {"or the last line's prompt", "\x01\r", "done\r\n\xe2\x9d\xaf ", {}},
        {"a tilde prompt goes", "\x01\r", "~ make test", {"make test"}},
        {"a word that is no directory stays", "\x01\r", "nodir make test", {"nodir make test"}},
        {"a directory prompt goes", "\x01\r", "proj make test", {"make test"}},
        {"secrets are not recorded",
         "export API_KEY=abc\rcurl -H 'Authorization: Bearer x' u\recho hello\r",
         "",
         {"echo hello"}},
        {"a variable ending in PASSWORD", "cmd =MYPASSWORD\r", "", {}},
        {"broken UTF-8 is repaired", "echo \xff\r", "", {"echo \uFFFD"}},
    };
    for (const auto& row : rows) {
        FakeShell shell;
        shell.echoedLine = row.echoedLine;
        shell.directories = {"proj"};
        TypedLineTracker tracker;
        EXPECT_EQ(tracker.feed(row.input, shell.environment()), row.expected) << row.name;
    }
}

TEST(TypedLineTrackerTest, LineStateAfterEachStep)
{
    FakeShell shell;
    TypedLineTracker tracker;
    EXPECT_EQ(tracker.feed("ls -la\r", shell.environment()), Commands{"ls -la"});
    EXPECT_EQ(tracker.typedLine(), "");
    EXPECT_FALSE(tracker.typedLineIsStale());
    EXPECT_TRUE(tracker.commandRecordedForCurrentExecution());
    EXPECT_EQ(shell.echoedLineReads, 1); // the prompt, once, when the line's first key came

    EXPECT_EQ(tracker.feed("ls\r\n", shell.environment()), Commands{});
    EXPECT_EQ(tracker.typedLine(), "ls");
    EXPECT_TRUE(tracker.typedLineIsStale());

    // Flags stay as they were when a line holds no command.
    shell.echoedLine = "box % ";
    EXPECT_EQ(tracker.feed("\r", shell.environment()), Commands{});
    EXPECT_TRUE(tracker.commandRecordedForCurrentExecution());
}

TEST(TypedLineTrackerTest, ARecalledLineIsReadAfterThePromptItWasTypedAt)
{
    // A prompt the heuristics cannot take apart: a directory with a space.
    FakeShell shell;
    shell.echoedLine = "\x1b[1mroot@vm:~/with space#\x1b[0m ";
    TypedLineTracker tracker;
    EXPECT_EQ(tracker.feed("\x1b[A", shell.environment()), Commands{});
    shell.echoedLine += "echo hi";
    EXPECT_EQ(tracker.feed("\r", shell.environment()), Commands{"echo hi"});

    // The command-start mark reads the same line the same way.
    tracker.commandEnded();
    shell.echoedLine = "root@vm:~/with space# ";
    tracker.feed("\x1b[A", shell.environment());
    tracker.commandStarted("root@vm:~/with space# make test");
    EXPECT_EQ(tracker.pendingCommand(), "make test");
}

TEST(TypedLineTrackerTest, EchoOffRecordsNothing)
{
    FakeShell shell;
    shell.echoOff = true;
    TypedLineTracker tracker;
    tracker.commandStarted("sudo make install");
    EXPECT_EQ(tracker.feed("hunter2\r", shell.environment()), Commands{});
    EXPECT_EQ(tracker.typedLine(), "");
    // The password belongs to the running command, whose own marks stand.
    EXPECT_EQ(tracker.pendingCommand(), "sudo make install");
    EXPECT_EQ(tracker.commandEnded(), std::optional<std::string>("sudo make install"));
}

TEST(TypedLineTrackerTest, SameCommandsWhenFedInPieces)
{
    const std::string input = "gti\b\bit status\rabc\x15ls -la\recho \xe2\x9c\x93\x7fok\r";
    FakeShell shell;
    TypedLineTracker whole;
    const Commands expected = whole.feed(input, shell.environment());
    ASSERT_EQ(expected, (Commands{"git status", "ls -la", "echo ok"}));
    for (std::size_t split = 0; split <= input.size(); ++split) {
        // Split only between characters: the writer never cuts one.
        if (split < input.size() && (static_cast<unsigned char>(input[split]) & 0xC0) == 0x80)
            continue;
        TypedLineTracker tracker;
        Commands commands = tracker.feed(input.substr(0, split), shell.environment());
        const Commands rest = tracker.feed(input.substr(split), shell.environment());
        commands.insert(commands.end(), rest.begin(), rest.end());
        EXPECT_EQ(commands, expected) << split;
    }
}

TEST(TypedLineTrackerTest, EndlessTypingStaysBounded)
{
    FakeShell shell;
    shell.echoedLine = "$ short";
    TypedLineTracker tracker;
    EXPECT_EQ(tracker.feed(std::string(100000, 'a'), shell.environment()), Commands{});
    EXPECT_LE(tracker.typedLine().size(), 16384u);
    EXPECT_TRUE(tracker.typedLineIsStale());
    EXPECT_EQ(tracker.feed("\r", shell.environment()), Commands{"short"});
}

TEST(TypedLineTrackerTest, CommandMarksRecordEachExecutionOnce)
{
    FakeShell shell;
    TypedLineTracker tracker;

    // Marks alone: the command comes from the start mark.
    tracker.commandStarted("make");
    tracker.commandStarted("other"); // one is pending already
    EXPECT_EQ(tracker.pendingCommand(), "make");
    EXPECT_EQ(tracker.commandEnded(), std::optional<std::string>("make"));
    EXPECT_EQ(tracker.pendingCommand(), "");
    EXPECT_EQ(tracker.commandEnded(), std::nullopt);

    // Typed and marked: recorded at Enter, not again at the end mark.
    EXPECT_EQ(tracker.feed("ls\r", shell.environment()), Commands{"ls"});
    tracker.commandStarted("ls");
    EXPECT_EQ(tracker.pendingCommand(), "");
    EXPECT_EQ(tracker.commandEnded(), std::nullopt);
    EXPECT_FALSE(tracker.commandRecordedForCurrentExecution());

    // A captured command replaces a pending one.
    tracker.commandStarted("stale");
    EXPECT_EQ(tracker.feed("pwd\r", shell.environment()), Commands{"pwd"});
    EXPECT_EQ(tracker.pendingCommand(), "");
    EXPECT_EQ(tracker.commandEnded(), std::nullopt);

    // A secret is dropped whichever way it comes.
    EXPECT_EQ(tracker.feed("export TOKEN=x\r", shell.environment()), Commands{});
    tracker.commandStarted("export TOKEN=x");
    EXPECT_EQ(tracker.pendingCommand(), "");
    EXPECT_EQ(tracker.commandEnded(), std::nullopt);
    tracker.commandStarted("mysql -uroot -ps3cret");
    EXPECT_EQ(tracker.commandEnded(), std::nullopt);
}

// Keys the shell itself does not read (a pager, an editor, a REPL in the
// foreground) make no command and are never glued to the next one; bytes the
// terminal sent (a mouse report) leave the echo untrusted; typed text stays
// as typed, whatever it looks like.
TEST(TypedLineTrackerTest, OnlyWhatTheShellReadsMakesACommandAsTyped)
{
    struct Step {
        std::string keys;
        bool shellReads = true;
        bool generatedBefore = false;
        std::string echoedLine = {};
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
        Commands expected;
    };
    const Row rows[] = {
        {"keys in a pager, then a command",
         {{"less x\r"}, {"/http\r", false}, {"bkk", false}, {"q", false}, {"git log\r", true, false, "$ git log"}},
         {"less x", "git log"}},
        {"an editor's lines are no commands",
         {{"vim f\r"}, {"idef f():", false}, {"\x1b", false}, {":wq\r", false}, {"ls\r", true, false, "$ ls"}},
         {"vim f", "ls"}},
        {"a REPL's lines are no commands", {{"print(1)\r", false}, {"exit()\r", false}}, {}},
        {"colour codes typed as text stay whole",
         {{"printf '\\e[31mred\\e[32mgreen\\e[0m\\n'\r"}},
         {"printf '\\e[31mred\\e[32mgreen\\e[0m\\n'"}},
        {"typed text keeps a leading word that names a folder", {{"src ls\r"}}, {"src ls"}},
        {"a mouse report leaves the typed line as typed", {{"exit\r", true, true, "$ \x1b[M T%exit"}}, {"exit"}},
        {"a mouse report makes the echo no command", {{"\x1b[A", true}, {"\r", true, true, "$ [M T%#T%exit"}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeShell shell;
        shell.directories = {"src"};
        TypedLineTracker tracker;
        Commands recorded;
        for (const Step& step : row.steps) {
            shell.shellInForeground = step.shellReads;
            shell.echoedLine = step.echoedLine;
            if (step.generatedBefore)
                tracker.generatedInputSent();
            for (std::string& command : tracker.feed(step.keys, shell.environment()))
                recorded.push_back(std::move(command));
        }
        EXPECT_EQ(recorded, row.expected);
    }
}

// A shell that marks its prompts' ends announces what it runs: typed keys
// then make no command, and the announced one is recorded once, as it stands.
TEST(TypedLineTrackerTest, AnAnnouncedCommandIsRecordedOnceAsItStands)
{
    FakeShell shell;
    TypedLineTracker tracker;
    tracker.shellMarksInput();
    EXPECT_EQ(tracker.feed("qgit log\r", shell.environment()), Commands{});
    EXPECT_EQ(tracker.commandAnnounced("  printf '\\e[31mx'  "), std::optional<std::string>("printf '\\e[31mx'"));
    EXPECT_EQ(tracker.commandEnded(), std::nullopt) << "recorded at its start, not again at its end";
    EXPECT_EQ(tracker.commandAnnounced("export API_KEY=x"), std::nullopt);
    EXPECT_EQ(tracker.commandEnded(), std::nullopt);
    EXPECT_EQ(tracker.commandAnnounced("   "), std::nullopt);
}

// The first command can be typed before the shell's first prompt-end mark
// reaches the tracker: recorded at Enter from what was typed, it is not
// recorded again when the shell announces it.
TEST(TypedLineTrackerTest, ACommandTypedBeforeTheMarksAreKnownIsRecordedOnce)
{
    FakeShell shell;
    TypedLineTracker tracker;
    EXPECT_EQ(tracker.feed("cd 'with space'\r", shell.environment()), Commands{"cd 'with space'"});
    tracker.shellMarksInput();
    EXPECT_EQ(tracker.commandAnnounced("cd 'with space'"), std::nullopt);
    EXPECT_EQ(tracker.commandEnded(), std::nullopt);
    EXPECT_EQ(tracker.feed("echo hi\r", shell.environment()), Commands{});
    EXPECT_EQ(tracker.commandAnnounced("echo hi"), std::optional<std::string>("echo hi"));
}

TEST(TypedLineTrackerTest, ReadEscapeSequence)
{
    struct Row {
        std::string text;
        std::size_t from;
        std::string expected;
    };
    const Row rows[] = {
        {"\x1b[A", 0, "\x1b[A"},
        {"\x1b[200~x", 0, "\x1b[200~"},
        {"\x1b[1;5", 0, "\x1b[1;5"},
        {"\x1b[1\xc3\xa9"
         "Ax",
         0,
         "\x1b[1\xc3\xa9"
         "A"},
        {"\x1b]0;t\x07x", 0, "\x1b]0;t\x07"},
        {"\x1b]0;t", 0, "\x1b]0;t"},
        {"\x1bOA", 0, "\x1bO"},
        {"\x1b", 0, "\x1b"},
        {"ab\x1bx", 2, "\x1bx"},
        {"\x1b\xc3\xa9x", 0, "\x1b\xc3\xa9"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TypedLineTracker::readEscapeSequence(row.text, row.from), row.expected) << row.text;
}

TEST(TypedLineTrackerTest, CommandWithoutPromptPrefix)
{
    const auto isDirectory = [](const std::string& word) { return word == "proj" || word == "."; };
    const std::pair<std::string, std::string> rows[] = {
        {"\x1b[1mbox\x1b[0m ~ % git status", "git status"},
        {"~ make test", "make test"},
        {"proj make  test", "make test"},
        {"nodir make test", "nodir make test"},
        {". venv/bin/activate", ". venv/bin/activate"}, // the source command, not a prompt
        {"  [01;32mls[0m \r\n", "ls"},
        {"proj", "proj"},
        {"echo 'a  b'", "echo 'a  b'"},
        {"", ""},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(TypedLineTracker::commandWithoutPromptPrefix(text, isDirectory), expected) << text;
}

TEST(TypedLineTrackerTest, LooksLikeSecret)
{
    const std::pair<std::string, bool> rows[] = {
        {"echo hello", false},
        {"git push origin main", false},
        {"export API_KEY=abc", true},
        {"curl -H 'Authorization: Bearer x' https://api", true},
        {"cmd =MYPASSWORD", true},
        {"deploy --password hunter2", true},
        {"x_credentials=1 run", true},
        {"paſſword=x", true}, // upper-cased, the long s is an S
        // Passwords in URLs.
        {"git clone https://me:ghp_abc@github.com/x.git", true},
        {"psql postgres://app:pw@db/app", true},
        {"git clone https://me@github.com/x.git", false},
        {"git clone ssh://git@host:22/repo", false},
        // curl's user:password.
        {"curl -u me:pw https://x", true},
        {"curl --user me:pw https://x", true},
        {"curl --user=me:pw https://x", true},
        {"curl -ume:pw https://x", true},
        {"curl -u me https://x", false},
        {"docker run -u 1000:1000 img", false},
        // sshpass and the MySQL clients.
        {"sshpass -p hunter2 ssh host", true},
        {"sshpass -phunter2 ssh host", true},
        {"sshpass -f pwfile ssh host", false},
        {"mysql -uroot -psecret db", true},
        {"mariadb -pS3cret", true},
        {"/usr/bin/mysqldump -pxx db", true},
        {"mysql -p db", false},
        {"mysql -P3306 -h db", false},
        {"ls -pretty", false},
        // Names ending in KEY, PAT, PASS given a value.
        {"GITHUB_PAT=x gh repo list", true},
        {"MY_KEY=y cmd", true},
        {"env DB_PASS=z cmd", true},
        {"MYSQL_PWD=x mysql", true},
        {"export MY_KEY=", false},
        {"PATH=/usr/bin:$PATH make", false},
        {"make -j4 CC=clang", false},
        {"git log --format=%H", false},
    };
    for (const auto& [command, expected] : rows)
        EXPECT_EQ(looksLikeSecret(command), expected) << command;

    const char* markers[] = {"password=", "passwd=",     "token=",       "secret=",        "secret_key=",   "api_key=",
                             "apikey=",   "access_key=", "private_key=", "credentials=",   "--password",    "--token",
                             "--api-key", "--apikey",    "--secret",     "--access-token", "authorization:"};
    for (const char* marker : markers)
        EXPECT_TRUE(looksLikeSecret(std::string("run ") + marker + "x")) << marker;
    const char* endings[] = {"PASSWORD", "PASSWD",     "TOKEN",      "SECRET",      "APIKEY",
                             "API_KEY",  "ACCESS_KEY", "SECRET_KEY", "PRIVATE_KEY", "CREDENTIALS"};
    for (const char* ending : endings)
        EXPECT_TRUE(looksLikeSecret(std::string("run =X") + ending)) << ending;
}

} // namespace
} // namespace vantile
