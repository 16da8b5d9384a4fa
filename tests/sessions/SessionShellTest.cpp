#include "sessions/PTYSession.h"

#include "common/TestSupport.h"
#include "emulation/CommandText.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"
#include "platform/qt/SystemBeep.h"
#include "sessions/ProcessProbe.h"
#include "theme/AppTheme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace vantile;
using test::childRunning;
using test::commandLineOf;
using namespace std::chrono_literals;

namespace {

std::optional<std::string> findShell(const char* name)
{
    for (const char* folder : {"/bin/", "/usr/bin/"}) {
        const std::string path = std::string(folder) + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::nullopt;
}

// A session with its shell's normal-screen output collected as text.
class ShellProbe {
public:
    explicit ShellProbe(const std::string& shellPath, PTYSession::Options options = {})
    {
        options.shellPath = shellPath;
        options.workingDirectory = options.workingDirectory.value_or(QDir::tempPath().toStdString());
        session = PTYSession::create(options);
        session->outputRoad().setOutputTap([this](PTYSession::Route route, std::string_view text) {
            // Prompts being edited go through the in-place region.
            if (route != PTYSession::Route::Normal && route != PTYSession::Route::AltScreen
                && route != PTYSession::Route::Inline)
                return;
            std::lock_guard lock(m_mutex);
            m_output.append(text);
        });
    }
    // The read queue may hold the session past the probe: the tap, which
    // points into the probe, goes first (setOutputTap waits for the queue).
    ~ShellProbe()
    {
        if (session)
            session->outputRoad().setOutputTap({});
    }
    ShellProbe(const ShellProbe&) = delete;
    ShellProbe& operator=(const ShellProbe&) = delete;

    std::string output() const
    {
        std::lock_guard lock(m_mutex);
        return m_output;
    }

    std::size_t count(const std::string& needle) const
    {
        const std::string text = output();
        std::size_t n = 0;
        for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
            ++n;
        return n;
    }

    bool waitFor(const std::string& needle, int limitMs = 10000) const
    {
        return test::waitUntil([&] { return output().find(needle) != std::string::npos; }, limitMs);
    }

    // Types a command; the marker is built by the shell so the echo of the
    // command line never matches it.
    void run(const std::string& command) { session->writeInput(command + "\n", true); }

    std::shared_ptr<PTYSession> session;

private:
    mutable std::mutex m_mutex;
    std::string m_output;
};

class SessionShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        // The shells read their start-up files from an empty home.
        m_home = m_xdg.path() + "/home";
        QDir().mkpath(m_home);
        qputenv("HOME", m_home.toUtf8());
    }
    void TearDown() override { qputenv("HOME", m_savedHome.c_str()); }

    test::ScopedXdgHome m_xdg;
    QString m_home;
    std::string m_savedHome;
};

PTYSession::Options unspawned()
{
    PTYSession::Options options;
    options.autoSpawn = false;
    return options;
}

} // namespace

TEST_F(SessionShellTest, EachShellSeesTheTerminalEnvironmentAndItsArguments)
{
    qputenv("TERM", "dumb"); // our own TERM must not leak through
    // In the light appearance too: the programs that read COLORFGBG (vim,
    // mutt, emacs) draw on the alternate screen, which is dark.
    AppTheme::setLightMode(true);
    const auto appearance = qScopeGuard([] { AppTheme::setLightMode(false); });
    const struct {
        const char* shell;
        std::vector<std::string> extraArguments; // after the path
    } cases[] = {
        {"zsh", {"-l"}},
        {"bash", {"--rcfile", "*", "-i"}},
        {"fish", {"-l"}},
        {"sh", {"-l"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shell);
        const auto path = findShell(c.shell);
        if (!path) {
            ADD_FAILURE() << c.shell << " is not installed";
            continue;
        }
        ShellProbe probe(*path);
        ASSERT_TRUE(test::waitUntil([&] { return probe.session->isRunning(); }));
        // Running is published right after the fork; the exec may still be under way.
        std::vector<std::string> arguments;
        test::waitUntil([&] {
            arguments = commandLineOf(probe.session->shell().childPid());
            return !arguments.empty() && arguments[0] == *path;
        });
        ASSERT_EQ(arguments.size(), 1 + c.extraArguments.size());
        EXPECT_EQ(arguments[0], *path);
        for (std::size_t i = 0; i < c.extraArguments.size(); ++i) {
            if (c.extraArguments[i] != "*") {
                EXPECT_EQ(arguments[i + 1], c.extraArguments[i]);
            }
        }
        EXPECT_EQ(probe.session->shellName(), c.shell);

        probe.run("printf '<%s|%s|%s|%s|%s|%s>' \"$TERM\" \"$TERM_PROGRAM\" \"$LC_ALL\" \"$VTE_SHELL_INTEGRATION\" "
                  "\"$ITERM_SHELL_INTEGRATION\" \"$COLORFGBG\"");
        const std::string expected = "<xterm-256color|Vantile|" + ShellProcess::shellLocale() + "|1|1|15;0>";
        EXPECT_TRUE(probe.waitFor(expected)) << probe.output();
        probe.run("pwd");
        EXPECT_TRUE(probe.waitFor(QDir::tempPath().toStdString() + "\r\n")) << probe.output();
    }
    qunsetenv("TERM");
}

TEST_F(SessionShellTest, EachShellStartsInItsFolderByThePathItWasGiven)
{
    // A folder reached through a link keeps the link in the shell's path and
    // in the directory the pane reports, as after a cd there; a folder that
    // is gone leaves the shell where this program runs.
    const std::string real = m_xdg.path().toStdString() + "/real";
    const std::string linked = m_xdg.path().toStdString() + "/linked";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, linked);
    const std::string here = std::filesystem::current_path().string();
    const struct {
        const char* name;
        std::string directory;
        std::string shown;
    } folders[] = {
        {"through a link", linked, linked},
        {"gone", m_xdg.path().toStdString() + "/gone", here},
    };
    const struct {
        const char* shell;
        bool reportsDirectory; // through our integration
    } shells[] = {{"zsh", true}, {"bash", true}, {"fish", false}, {"sh", false}};
    for (const auto& [shell, reportsDirectory] : shells) {
        const auto path = findShell(shell);
        if (!path) {
            ADD_FAILURE() << shell << " is not installed";
            continue;
        }
        for (const auto& folder : folders) {
            SCOPED_TRACE(std::string(shell) + ", " + folder.name);
            PTYSession::Options options;
            options.workingDirectory = folder.directory;
            ShellProbe probe(*path, options);
            probe.run("pwd");
            EXPECT_TRUE(probe.waitFor(folder.shown + "\r\n")) << probe.output();
            if (reportsDirectory) {
                EXPECT_TRUE(test::waitUntil([&] { return probe.session->currentWorkingDirectory() == folder.shown; }))
                    << probe.session->currentWorkingDirectory();
            }
        }
    }

    // A program that takes PWD as it finds it, without checking it against
    // its directory, must not be told a folder it is not in.
    const QString trusting = m_xdg.path() + "/trusting-shell";
    {
        QFile script(trusting);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/usr/bin/perl\nprint '<', $ENV{PWD} // 'unset', \">\\n\";\n<STDIN>;\n");
    }
    ASSERT_TRUE(QFile::setPermissions(trusting, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const std::pair<std::string, std::string> told[] = {{linked, "<" + linked + ">"},
                                                        {folders[1].directory, "<unset>"}};
    for (const auto& [directory, shown] : told) {
        SCOPED_TRACE(directory);
        PTYSession::Options options;
        options.workingDirectory = directory;
        ShellProbe probe(trusting.toStdString(), options);
        EXPECT_TRUE(probe.waitFor(shown + "\r\n")) << probe.output();
    }
}

TEST_F(SessionShellTest, WindowSizeReachesTheTerminalOnceAndSignalsTheForegroundProgram)
{
    PTYSession::Options options;
    options.terminalCols = 77;
    options.terminalRows = 21;
    ShellProbe probe(*findShell("bash"), options);
    ASSERT_TRUE(test::waitUntil([&] { return probe.session->isRunning(); }));
    probe.run("stty size");
    EXPECT_TRUE(probe.waitFor("21 77\r\n")) << probe.output();
    EXPECT_TRUE(test::waitUntil([&] { return probe.session->shell().shellIsForegroundProcess(); }));

    // A foreground program that reports every SIGWINCH it gets; the quotes
    // keep the echoed command line from matching the markers.
    probe.run("sh -c 'trap \"echo WIN\"\"CH\" WINCH; echo REA\"\"DY; while :; do sleep 0.05; done'");
    ASSERT_TRUE(probe.waitFor("READY\r\n")) << probe.output();
    EXPECT_FALSE(probe.session->shell().shellIsForegroundProcess());
    probe.session->setWindowSize(30, 100);
    probe.session->setWindowSize(30, 100); // the same size again: no ioctl, no signal
    EXPECT_TRUE(probe.waitFor("WINCH\r\n")) << probe.output();
    probe.session->writeInput("\x03", true);
    probe.run("stty size");
    EXPECT_TRUE(probe.waitFor("30 100\r\n")) << probe.output();
    EXPECT_EQ(probe.count("WINCH\r\n"), 1u) << probe.output();
    EXPECT_EQ(probe.session->currentTermRows(), 30);
    EXPECT_EQ(probe.session->currentTermCols(), 100);

    // A line left unfinished by a program that redraws nothing: a new size
    // moves its cursor with its character at once.
    probe.run("printf '%090d' 0; sleep 30");
    ASSERT_TRUE(test::waitUntil([&] { return probe.session->outputRoad().pendingCursorColumn() == 90; }))
        << probe.output();
    probe.session->setWindowSize(30, 40);
    EXPECT_TRUE(test::waitUntil([&] {
        return probe.session->outputRoad().pendingCursorColumn() == 10
            && probe.session->outputRoad().pendingCursorRow() == 2;
    })) << probe.session->outputRoad().pendingCursorColumn() << " " << probe.session->outputRoad().pendingCursorRow();
    probe.session->writeInput("\x03", true);
}

// A descriptor the kernel will not size (a pipe is no terminal): a refused
// size is not taken for the terminal's, so asking for it again tries again.
TEST_F(SessionShellTest, ARefusedWindowSizeIsNotRememberedAndTheSameSizeIsTriedAgain)
{
    LogCapture capture;
    auto session = PTYSession::create(unspawned());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    session->shell().readOutputFrom(fds[0]);
    const auto refusals = [&] {
        const std::vector<std::string> messages = capture.messages("ShellProcess");
        return std::count_if(messages.begin(), messages.end(), [](const std::string& message) {
            return message.find("cannot set the window size") != std::string::npos;
        });
    };
    const std::uint16_t rows = session->currentTermRows();
    const std::uint16_t cols = session->currentTermCols();
    session->setWindowSize(30, 100);
    EXPECT_EQ(refusals(), 1);
    EXPECT_NE(session->lastAppliedRows(), 30);
    EXPECT_EQ(session->currentTermRows(), rows);
    EXPECT_EQ(session->currentTermCols(), cols);
    session->setWindowSize(30, 100);
    EXPECT_EQ(refusals(), 2) << "the same size again is asked of the kernel again";
    EXPECT_NE(session->lastAppliedCols(), 100);
    session->shell().terminate();
    ::close(fds[1]);
}

TEST_F(SessionShellTest, ExitEndsTheSessionWithOneEOFBreadcrumbAndNoDisconnectLine)
{
    LogCapture capture;
    ShellProbe probe(*findShell("bash"));
    ASSERT_TRUE(test::waitUntil([&] { return probe.session->isRunning(); }));
    const pid_t pid = probe.session->shell().childPid();
    probe.run("exit");
    ASSERT_TRUE(test::waitUntil([&] { return !probe.session->isRunning(); }));
    EXPECT_EQ(probe.session->shell().childPid(), 0);
    EXPECT_TRUE(test::waitUntil([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; })) << "not reaped";
    const std::string id = PTYSession::uuidString(probe.session->id());
    int eofs = 0, spawned = 0;
    for (const auto& message : capture.messages("Breadcrumbs")) {
        eofs += message == "BREADCRUMB: Session EOF: " + id;
        spawned += message == "BREADCRUMB: Session spawned: " + id;
        EXPECT_EQ(message.find("read error"), std::string::npos);
    }
    EXPECT_EQ(eofs, 1);
    EXPECT_EQ(spawned, 1);
    EXPECT_TRUE(probe.session->rawLines().empty());
}

// A program killed in mouse mode leaves nobody to read reports: the pane's
// clicks (its "Restart Shell" button among them) are its own again.
TEST_F(SessionShellTest, AShellThatEndsInMouseModeGivesTheClicksBack)
{
    ShellProbe probe(*findShell("sh"));
    ASSERT_TRUE(test::waitUntil([&] { return probe.session->isRunning(); }));
    probe.run("printf '\\033[?1000h'");
    ASSERT_TRUE(test::waitUntil([&] { return probe.session->mouseModeMask() != 0; }));
    probe.run("exit");
    ASSERT_TRUE(test::waitUntil([&] { return !probe.session->isRunning(); }));
    EXPECT_EQ(probe.session->mouseModeMask(), 0);
}

TEST_F(SessionShellTest, AShellIgnoringTermAndHupIsKilledAboutASecondAfterTerminate)
{
    ShellProbe probe(*findShell("sh"));
    ASSERT_TRUE(test::waitUntil([&] { return probe.session->isRunning(); }));
    probe.run("trap '' TERM HUP; echo IGNOR''ING");
    ASSERT_TRUE(probe.waitFor("IGNORING"));
    const pid_t pid = probe.session->shell().childPid();
    probe.session->shell().terminate();
    EXPECT_EQ(probe.session->shell().childPid(), 0);
    // It ignores the polite request, so it is still there for the grace period.
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(::kill(pid, 0), 0);
    EXPECT_TRUE(probe.session->isRunning());
    EXPECT_TRUE(test::waitUntil([&] { return !probe.session->isRunning(); }, 5000));
    EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "killed and reaped";
}

TEST_F(SessionShellTest, ForceKillReturnsThePidOnceAndDestroyingASessionReapsItsShell)
{
    {
        ShellProbe probe(*findShell("bash"));
        ASSERT_TRUE(test::waitUntil([&] { return probe.session->isRunning(); }));
        const pid_t pid = probe.session->shell().childPid();
        EXPECT_EQ(probe.session->shell().beginForceKill(), pid);
        EXPECT_EQ(probe.session->shell().beginForceKill(), 0);
        EXPECT_TRUE(test::waitUntil([&] { return !probe.session->isRunning(); }));
        ::waitpid(pid, nullptr, 0); // the caller reaps what it force-killed
    }
    pid_t pid = 0;
    {
        ShellProbe probe(*findShell("bash"));
        ASSERT_TRUE(test::waitUntil([&] { return probe.session->isRunning(); }));
        pid = probe.session->shell().childPid();
    } // destroyed with its shell running
    EXPECT_TRUE(test::waitUntil([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }));
}

TEST_F(SessionShellTest, CtrlCInterruptsEvenWhenTheProgramIgnoresSigint)
{
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &saved);
    sigset_t blockQuit, savedMask;
    sigemptyset(&blockQuit);
    sigaddset(&blockQuit, SIGQUIT);
    ::pthread_sigmask(SIG_BLOCK, &blockQuit, &savedMask);

    ShellProbe probe(*findShell("bash"));
    ASSERT_TRUE(test::waitUntil([&] { return probe.session->isRunning(); }));
    probe.run("echo sta''rted; sleep 60; echo after-$((40+2))");
    // Ctrl-C must reach sleep itself, not the shell's fork on its way to it.
    ASSERT_TRUE(test::waitUntil([&] { return childRunning(probe.session->shell().childPid(), "sleep"); }));
    ASSERT_TRUE(test::waitUntil([&] { return !probe.session->shell().shellIsForegroundProcess(); }));
    probe.session->writeInput("\x03", true);
    probe.run("echo back-$((1+1))");
    EXPECT_TRUE(probe.waitFor("back-2", 10000)) << probe.output();
    EXPECT_EQ(probe.output().find("after-42"), std::string::npos);

    ::sigaction(SIGINT, &saved, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
}

TEST_F(SessionShellTest, AShellSeesNoOtherSessionsMasterDescriptor)
{
    ShellProbe first(*findShell("bash"));
    ShellProbe second(*findShell("bash"));
    ASSERT_TRUE(test::waitUntil([&] { return first.session->isRunning() && second.session->isRunning(); }));
    // A master is the multiplexer device; the shell holds only its own slave.
    second.run("echo \"masters:$(ls -l /proc/$$/fd | grep -c ptmx)\"");
    EXPECT_TRUE(second.waitFor("masters:0\r\n")) << second.output();
}

TEST_F(SessionShellTest, AMissingShellExitsAndShowsTheSessionEnded)
{
    ShellProbe probe("/nonexistent/shell");
    EXPECT_TRUE(test::waitUntil([&] { return probe.session->shell().childPid() == 0; }));
    EXPECT_TRUE(test::waitUntil([&] { return !probe.session->isRunning(); }));
    EXPECT_TRUE(probe.session->rawLines().empty());
}

TEST_F(SessionShellTest, ASessionWithoutAShellIsHarmless)
{
    const auto entries = [](const char* folder) {
        const QDir dir(folder);
        return dir.entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
    };
    const auto threadsBefore = entries("/proc/self/task");
    const auto descriptorsBefore = entries("/proc/self/fd");
    auto session = PTYSession::create(unspawned());
    auto other = PTYSession::create(unspawned());
    // The session manager keeps such sessions for closed panes' views: they
    // must cost no thread and no descriptor.
    EXPECT_EQ(entries("/proc/self/task"), threadsBefore);
    EXPECT_EQ(entries("/proc/self/fd"), descriptorsBefore);
    EXPECT_EQ(session->shell().childPid(), 0);
    EXPECT_FALSE(session->isRunning());
    session->setWindowSize(40, 120);
    EXPECT_EQ(session->lastAppliedRows(), 40);
    session->writeInput("ls\n", true);
    EXPECT_FALSE(session->hasUserInput());
    EXPECT_EQ(session->shell().beginForceKill(), 0);
    session->shell().terminate();
    EXPECT_FALSE(session->shell().shellIsForegroundProcess());
    EXPECT_NE(session->shell().readQueueLabel(), other->shell().readQueueLabel());
    EXPECT_EQ(session->shell().readQueueLabel().rfind("com.vantile.pty.read.", 0), 0u);
    EXPECT_EQ(session->shell().writeQueueLabel(), "com.vantile.pty.write");
    EXPECT_EQ(other->shell().writeQueueLabel(), "com.vantile.pty.write");
}

TEST_F(SessionShellTest, SplitUTF8AndSwitchSequencesReachTheRouterWhole)
{
    using Route = PTYSession::Route;
    using Call = std::pair<Route, std::string>;
    const std::string stream = "a\xC3\xA9\xE4\xB8\xAD"
                               "b\xF0\x9F\x98\x80\x1b[?1049hX\xE2\x82\xAC\x1b[?1049lY";
    const auto routeAll = [](const std::vector<std::string>& chunks) {
        auto session = PTYSession::create(unspawned());
        std::vector<Call> calls;
        session->outputRoad().setOutputTap([&](Route route, std::string_view text) {
            // A piece may arrive in two deliveries to the same place; only order and bytes matter.
            const bool carriesText = route == Route::Normal || route == Route::AltScreen;
            if (carriesText && !calls.empty() && calls.back().first == route)
                calls.back().second.append(text);
            else
                calls.emplace_back(route, std::string(text));
        });
        session->shell().readQueue().sync([&] {
            for (const auto& chunk : chunks)
                session->outputRoad().ingestOutput(chunk.data(), chunk.size());
        });
        return calls;
    };
    const std::vector<Call> expected = {
        {Route::Normal,
         "a\xC3\xA9\xE4\xB8\xAD"
         "b\xF0\x9F\x98\x80"},
        {Route::EnterAltScreen, ""},
        {Route::AltScreen, "X\xE2\x82\xAC"},
        {Route::ExitAltScreen, ""},
        {Route::Normal, "Y"},
    };
    EXPECT_EQ(routeAll({stream}), expected);
    for (std::size_t cut = 1; cut < stream.size(); ++cut)
        EXPECT_EQ(routeAll({stream.substr(0, cut), stream.substr(cut)}), expected) << "cut at " << cut;
}

TEST_F(SessionShellTest, InputAShellNeverReadsIsDroppedWithOneLineAndABeep)
{
    // A "shell" that never reads its terminal.
    const QString script = m_home + "/deaf-shell";
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexec sleep 1000\n");
    }
    ::chmod(script.toUtf8().constData(), 0755);
    int beeps = 0;
    SystemBeep::setHandler([&] { ++beeps; });
    ShellProbe probe(script.toStdString());
    probe.session->shell().setWriteStallTimeout(200ms);
    ASSERT_TRUE(test::waitUntil([&] { return probe.session->isRunning(); }));
    std::string lines; // whole lines: the terminal queues them for a reader that never comes
    for (int i = 0; i < 5000; ++i)
        lines += std::string(60, 'x') + "\n";
    probe.session->writeInput(lines, true);
    ASSERT_TRUE(test::waitUntil([&] { return !probe.session->rawLines().empty(); }, 10000));
    SystemBeep::setHandler({});
    EXPECT_EQ(probe.session->rawLines().size(), 1u);
    EXPECT_EQ(probe.session->lines().back().text(), "[Input dropped: the shell stopped reading]");
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(probe.session->isRunning()) << "a stall is not the end of the shell";
}

TEST_F(SessionShellTest, AShellsPrintfOutputBecomesCommittedLinesAndALiveLine)
{
    ShellProbe probe(*findShell("bash"));
    probe.session->setDisplayed(true);
    ASSERT_TRUE(test::waitUntil([&] { return probe.session->isRunning(); }));
    probe.run("printf 'ab''cdef\\rXY\\n\\033[32mgre''en\\nstill\\033[0m\\nnext\\n'");
    // Committed lines by what they show; a line also holds the marks and
    // modes the shell sent around the command, and a pen carried into a
    // line may stand twice when its chunk ended inside the line.
    const auto committed = [&](const std::string& shown, std::string_view pen = {}) {
        for (const auto& raw : probe.session->rawLines())
            if (ANSIParser::stripEscapeSequences(raw).ends_with(shown) && raw.starts_with(pen))
                return true;
        return false;
    };
    ASSERT_TRUE(test::waitUntil([&] { return committed("next"); })) << probe.output();
    EXPECT_TRUE(committed("XYcdef")) << ::testing::PrintToString(probe.session->rawLines());
    EXPECT_TRUE(committed("green", "\x1b[32m"));
    EXPECT_TRUE(committed("still", "\x1b[32m"));
    const auto& lines = probe.session->lines();
    ASSERT_EQ(lines.size(), probe.session->rawLines().size());
    EXPECT_EQ(lines.back().text(), "next");
    // The prompt waits in the live line.
    EXPECT_TRUE(test::waitUntil([&] { return probe.session->currentLine().text().ends_with("# "); }))
        << probe.session->rawCurrentLine();
}

#if VANTILE_THREAD_CHECKS
TEST(PTYSessionThreadContractTest, MainThreadAndReadQueueEntriesRefuseOtherThreads)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PTYSession::Options options;
    options.autoSpawn = false;
    auto session = PTYSession::create(options);
    EXPECT_DEATH(std::thread([&] { session->outputRoad().flushNow(); }).join(), "thread contract broken");
    EXPECT_DEATH(session->outputRoad().ingestOutput("x\n", 2), "thread contract broken");
}
#endif

TEST(PTYSessionSpawnFailureTest, AFailedForkIsLoggedAndShownInThePane)
{
    LogCapture capture;
    PTYSession::Options options;
    options.shellPath = "/bin/sh";
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::shared_ptr<PTYSession> session;
    {
        // No descriptor left to open: the pseudo-terminal cannot be made.
        rlimit none = saved;
        none.rlim_cur = 0;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
        session = PTYSession::create(options);
        ::setrlimit(RLIMIT_NOFILE, &saved);
    }
    EXPECT_EQ(session->shell().childPid(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !session->rawLines().empty(); }));
    EXPECT_EQ(session->rawLines().back(), "[Shell failed to start: /bin/sh]");
    const auto messages = capture.messages("ShellProcess");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("forkpty failed for /bin/sh: ", 0), 0u) << messages[0];
}
