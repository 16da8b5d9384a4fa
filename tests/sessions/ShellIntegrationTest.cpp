/*
 * Tests the staging of zsh and bash start-up files and the launching of shells that load them. The
 * early tests check install and shellLaunch on their own, by staged files, modes, arguments and
 * environment values. The last one joins both: it changes the process environment, stages the
 * templates, copies environ into a map that shellLaunch edits, and hands that map to PtyShell,
 * which runs a real shell. Everything the shell prints gathers in one string, and the helpers pick
 * the OSC 7 and OSC 133 marks out of it for comparison.
 */
#include "sessions/ShellIntegration.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <regex>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vantile;
namespace SI = vantile::ShellIntegration;

namespace {

// The ":/" prefix makes this a path into the Qt resources built into the program, so QFile reads
// it without touching the disk.
const QString kTemplates = QStringLiteral(":/ShellIntegration");

// Template, and where a staging run puts it under its destination root.
const std::pair<QString, QString> kCopies[] = {
    {QStringLiteral("zsh/zshenv"), QStringLiteral("zsh/.zshenv")},
    {QStringLiteral("zsh/zprofile"), QStringLiteral("zsh/.zprofile")},
    {QStringLiteral("zsh/zshrc"), QStringLiteral("zsh/.zshrc")},
    {QStringLiteral("bash/bashrc"), QStringLiteral("bash/bashrc")},
};

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look
// alike. Callers that compare two results must first know that one of them is not empty.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders first, since opening for writing does not. WriteOnly truncates,
// so an existing file is replaced whole.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly)
        && file.write(bytes) == bytes.size();
}

// Keeps the permission, set-user-ID, set-group-ID and sticky bits and drops the file type. A
// failed stat gives 0, which matches none of the modes expected here.
unsigned mode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Sets (or, with no value, removes) environment variables for the life of the object.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<std::pair<const char*, std::optional<QByteArray>>>& values)
    {
        for (const auto& [name, value] : values) {
            // The old value is taken before the change, and nullopt records that the variable was
            // not set, which differs from being set but empty. Only the name's pointer is kept, so
            // the name must outlive this object, as string literals do.
            m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            value ? qputenv(name, *value) : qunsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        // Undone in reverse, so a name listed twice ends with the value it had before the first
        // change.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            it->second ? qputenv(it->first, *it->second) : qunsetenv(it->first);
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

TEST(ShellIntegrationTest, InstallStagesTheBuiltInTemplatesAndReplacesStagedFilesOnEveryRun)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/shell-integration";

    const auto installation = SI::install(kTemplates, root);
    ASSERT_TRUE(installation);
    // The two members differ in kind: for zsh it is the folder that holds the dot files, for bash
    // it is the rc file itself.
    EXPECT_EQ(*installation,
              (SI::Installation{QFile::encodeName(root + "/zsh").toStdString(),
                                QFile::encodeName(root + "/bash/bashrc").toStdString()}));
    for (const QString& folder : {root, root + "/zsh", root + "/bash"})
        EXPECT_EQ(mode(folder), 0700u) << folder.toStdString();
    for (const auto& [from, to] : kCopies) {
        const QByteArray original = contents(kTemplates + "/" + from);
        // Without this check a missing template and a missing copy would both read as empty and
        // compare equal.
        ASSERT_FALSE(original.isEmpty()) << from.toStdString();
        EXPECT_EQ(contents(root + "/" + to), original) << to.toStdString();
        EXPECT_EQ(mode(root + "/" + to), 0600u) << to.toStdString();
    }

    // A changed copy has to be overwritten by the next install, so edits to staged files do not
    // survive.
    ASSERT_TRUE(writeFile(root + "/zsh/.zshrc", "edited by hand\n"));
    ASSERT_TRUE(SI::install(kTemplates, root));
    EXPECT_EQ(contents(root + "/zsh/.zshrc"), contents(kTemplates + "/zsh/zshrc"));
}

TEST(ShellIntegrationTest, InstallWithoutTemplatesFolderStagesNothing)
{
    QTemporaryDir dir;
    EXPECT_FALSE(SI::install(dir.path() + "/missing", dir.path() + "/shell-integration"));
    // Not even the destination root may be left behind when the templates folder is absent.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/shell-integration"));
}

TEST(ShellIntegrationTest, InstallStopsAtTheFirstTemplateThatCannotBeStagedAndKeepsEarlierCopies)
{
    struct Case {
        const char* what;
        std::function<void(const QString& templates, const QString& root)> prepare;
        // How many leading entries of kCopies must exist as files after the failure. It relies on
        // the order of that array, so reordering or adding entries changes these numbers.
        int stagedBeforeFailure;
    };
    const Case cases[] = {
        {"the .zshrc destination is a folder",
         [](const QString&, const QString& root) { QDir().mkpath(root + "/zsh/.zshrc"); }, 2},
        {"the zprofile template is not UTF-8",
         [](const QString& templates, const QString&) { writeFile(templates + "/zsh/zprofile", "echo \xff\xfe\n"); },
         1},
        {"the bashrc template is missing",
         [](const QString& templates, const QString&) { QFile::remove(templates + "/bash/bashrc"); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString templates = dir.path() + "/templates";
        const QString root = dir.path() + "/shell-integration";
        for (const auto& [from, to] : kCopies)
            ASSERT_TRUE(writeFile(templates + "/" + from, contents(kTemplates + "/" + from)));
        // Runs after the good templates are in place, because two of the cases damage one of them.
        // The other blocks a destination before install gets there.
        c.prepare(templates, root);

        EXPECT_FALSE(SI::install(templates, root));
        for (int i = 0; i < int(std::size(kCopies)); ++i) {
            const QString staged = root + "/" + kCopies[i].second;
            // With the .zshrc case the limit is 2: .zshenv and .zprofile (0 and 1) must be files,
            // .zshrc (2) is a folder and so not a file, and bashrc (3) must not have been reached.
            EXPECT_EQ(QFileInfo(staged).isFile(), i < c.stagedBeforeFailure) << staged.toStdString();
        }
    }
}

TEST(ShellIntegrationTest, ShellLaunchIntegratesExactlyZshAndBash)
{
    // The plain environment below has no HOME entry, yet "/home/tester" is expected as the
    // original folder, so the fallback comes from the process's own environment and has to be
    // pinned here.
    const ScopedEnvironment home({{"HOME", QByteArray("/home/tester")}});
    const SI::Installation installation{"/staged/zsh", "/staged/bash/bashrc"};
    const SI::Environment plain{{"PATH", "/usr/bin"}};
    const SI::Environment withZdotdir{{"PATH", "/usr/bin"}, {"ZDOTDIR", "/home/tester/.config/zsh"}};
    // Not a login shell, because bash reads the --rcfile file only when interactive and not a
    // login shell. The long option also has to come before -i.
    const SI::ShellLaunch bash{false, {"--rcfile", "/staged/bash/bashrc", "-i"}};

    struct Case {
        std::string shell;
        SI::Environment environment;
        std::optional<SI::ShellLaunch> launch;
        SI::Environment expected;
    };
    // For zsh, ZDOTDIR is redirected to the staged folder and the old value, or the home folder if
    // there was none, is kept in VANTILE_ORIGINAL_ZDOTDIR. For bash, ZDOTDIR stays as it was. The
    // name must match exactly: a version suffix, another letter case, a full path or an empty name
    // gives no launch and leaves the environment alone.
    const Case cases[] = {
        {"zsh",
         plain,
         SI::ShellLaunch{true, {}},
         {{"PATH", "/usr/bin"}, {"ZDOTDIR", "/staged/zsh"}, {"VANTILE_ORIGINAL_ZDOTDIR", "/home/tester"}}},
        {"zsh",
         withZdotdir,
         SI::ShellLaunch{true, {}},
         {{"PATH", "/usr/bin"}, {"ZDOTDIR", "/staged/zsh"}, {"VANTILE_ORIGINAL_ZDOTDIR", "/home/tester/.config/zsh"}}},
        {"bash", plain, bash, {{"PATH", "/usr/bin"}, {"VANTILE_ORIGINAL_ZDOTDIR", "/home/tester"}}},
        {"bash",
         withZdotdir,
         bash,
         {{"PATH", "/usr/bin"},
          {"ZDOTDIR", "/home/tester/.config/zsh"},
          {"VANTILE_ORIGINAL_ZDOTDIR", "/home/tester/.config/zsh"}}},
        {"fish", withZdotdir, std::nullopt, withZdotdir},
        {"zsh5", withZdotdir, std::nullopt, withZdotdir},
        {"Bash", withZdotdir, std::nullopt, withZdotdir},
        {"/bin/zsh", withZdotdir, std::nullopt, withZdotdir},
        {"", withZdotdir, std::nullopt, withZdotdir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("shell \"" + c.shell + "\"");
        // shellLaunch edits the map it is given, so each case works on a copy. Comparing the whole
        // map afterwards also catches entries that should not have been added.
        SI::Environment environment = c.environment;
        const auto launch = SI::shellLaunch(c.shell, environment, installation);
        ASSERT_EQ(launch.has_value(), c.launch.has_value());
        if (launch) {
            EXPECT_EQ(launch->loginShell, c.launch->loginShell);
            EXPECT_EQ(launch->extraArguments, c.launch->extraArguments);
        }
        EXPECT_EQ(environment, c.expected);
    }

    // With nothing staged, even zsh gets no launch and its environment must stay untouched.
    SI::Environment environment = withZdotdir;
    EXPECT_FALSE(SI::shellLaunch("zsh", environment, std::nullopt));
    EXPECT_EQ(environment, withZdotdir);
}

// A shell on a real pseudo-terminal, spawned as the session spawns it.
class PtyShell {
public:
    PtyShell(const std::vector<std::string>& arguments, const SI::Environment& environment,
             const std::string& directory)
    {
        std::vector<std::string> entries;
        for (const auto& [name, value] : environment)
            entries.push_back(std::string(name).append("=").append(value));
        // Both arrays point into strings owned by arguments and entries, so entries is filled
        // completely first; growing it later could move the strings. Building them before the fork
        // leaves the child only chdir, execve and _exit to call.
        std::vector<char*> argv, envp;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        for (auto& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        // The width of 100 columns is what the shell's line editor wraps at, which affects the
        // text the tests search.
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 100;
        // The child gets the new terminal as its standard streams and controlling terminal; the
        // parent gets the other end in m_fd.
        m_pid = ::forkpty(&m_fd, nullptr, nullptr, &size);
        if (m_pid == 0) {
            (void)::chdir(directory.c_str());
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        // Without O_NONBLOCK a read after an idle poll would block, and the time limit in
        // readUntil would never be checked.
        if (m_fd >= 0)
            ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }

    ~PtyShell()
    {
        // Only a child not yet reaped is killed. finish sets m_pid to -1 after waiting, so a
        // process ID that may since have been reused is not signalled.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool started() const { return m_pid > 0 && m_fd >= 0; }
    const std::string& output() const { return m_output; }
    void send(const std::string& text) { (void)::write(m_fd, text.data(), text.size()); }

    // Reads until the output satisfies done, the shell closes the terminal or the limit passes.
    bool readUntil(const std::function<bool(const std::string&)>& done, int limitMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        // The condition is tested before any read, so output gathered by an earlier call can
        // satisfy it at once.
        while (!done(m_output)) {
            if (m_ended || timer.elapsed() > limitMs)
                return false;
            // Waiting at most 50 ms per round keeps the limit check regular. The poll result is
            // not needed, since the read tells data, no data yet and end apart.
            pollfd descriptor{m_fd, POLLIN, 0};
            ::poll(&descriptor, 1, 50);
            char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                m_output.append(buffer, std::size_t(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                m_ended = true; // EIO: the shell is gone
        }
        return true;
    }

    bool finish()
    {
        // The condition is never true, so this drains the output until the terminal closes or the
        // limit passes; m_ended then tells which. Waiting for the process only after the terminal
        // has closed keeps waitpid from hanging on a shell that still runs.
        readUntil([](const std::string&) { return false; });
        if (!m_ended)
            return false;
        int status = 0;
        const bool reaped = ::waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        // True for a normal exit with any exit code, false for a shell ended by a signal.
        return reaped && WIFEXITED(status);
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_ended = false;
    std::string m_output;
};

std::size_t count(const std::string& text, const std::string& part)
{
    // Counts matches that do not overlap, so "aa" occurs twice in "aaaa". The part must not be
    // empty, or the search would never move on.
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Paths of the OSC 7 reports at or after from, as sent (host left out).
std::vector<std::string> directoryReports(const std::string& output, std::size_t from = 0)
{
    static const std::regex report("\x1b\\]7;file://[^/\x07]*(/[^\x07]*)\x07");
    std::vector<std::string> paths;
    for (auto it = std::sregex_iterator(output.begin() + std::ptrdiff_t(from), output.end(), report);
         it != std::sregex_iterator(); ++it)
        paths.push_back((*it)[1]);
    return paths;
}

std::vector<int> finishedStatuses(const std::string& output)
{
    // Only D marks that carry a number match; one without a status is passed over.
    static const std::regex mark("\x1b\\]133;D;([0-9]+)\x07");
    std::vector<int> statuses;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), mark); it != std::sregex_iterator(); ++it)
        statuses.push_back(std::stoi((*it)[1]));
    return statuses;
}

struct ShellCase {
    const char* name;
    const char* shell;
    bool userZdotdir; // zsh: the program's environment names a ZDOTDIR of the user's
};

// GoogleTest finds this overload through the type's namespace and prints the name instead of the
// struct's raw bytes.
void PrintTo(const ShellCase& c, std::ostream* os)
{
    *os << c.name;
}

class ShellIntegrationShellTest : public ::testing::TestWithParam<ShellCase> {};

TEST_P(ShellIntegrationShellTest, ShellRunsTheUsersFilesAndAnnouncesPromptsCommandsAndDirectory)
{
    const ShellCase& c = GetParam();
    const QString shellPath = QStandardPaths::findExecutable(QString::fromLatin1(c.shell));
    if (shellPath.isEmpty())
        GTEST_SKIP() << c.shell << " is not installed";
    const bool zsh = std::string(c.shell) == "zsh";

    // A space and a non-ASCII letter in every path the scripts handle.
    QTemporaryDir dir;
    const QString home = dir.path() + QString::fromUtf8("/home dir é");
    // These must be set before install runs and before environ is copied below. Where the case has
    // no ZDOTDIR, it is removed so that one from the tester's own session cannot leak in.
    const ScopedEnvironment environmentOfTheProgram({
        {"HOME", home.toUtf8()},
        {"XDG_DATA_HOME", (home + "/.local/share").toUtf8()},
        {"ZDOTDIR", c.userZdotdir ? std::optional((home + "/z dot").toUtf8()) : std::nullopt},
    });
    const QString userFolder = c.userZdotdir ? home + "/z dot" : home;
    const QString root = QDir(home + "/.local/share/com.keldrin.vantile").filePath("shell-integration");
    const auto installation = SI::install(kTemplates, root);
    ASSERT_TRUE(installation);

    std::string trace = "bashrc";
    if (zsh) {
        trace.clear();
        // The value each start-up file must see in ZDOTDIR: the user's own folder, never the
        // staged one. Since ${ZDOTDIR-} is empty for an unset variable, the home folder case
        // expects "zshenv()zprofile()zshrc()zlogin()". Each file appends to the trace, so a wrong
        // order, a skipped file or one run twice changes it.
        const std::string seen = c.userZdotdir ? userFolder.toStdString() : "";
        for (const char* file : {"zshenv", "zprofile", "zshrc", "zlogin"}) {
            ASSERT_TRUE(
                writeFile(userFolder + "/." + file, QByteArray("VTEST_TRACE+=\"") + file + "(${ZDOTDIR-})\"\n"));
            trace += std::string(file) + "(" + seen + ")";
        }
    } else {
        ASSERT_TRUE(writeFile(home + "/.bashrc", "VTEST_TRACE=bashrc\n"));
    }

    SI::Environment environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Splits at the first equals sign only, so "A=b=c" becomes A with the value "b=c".
        if (const auto equals = text.find('='); equals != std::string::npos)
            environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // Inherited prompt or start-up settings would change what the shell prints or reads, and the
    // result would depend on who runs the test.
    for (const char* inherited : {"PROMPT_COMMAND", "PS0", "PS1", "BASH_ENV", "ENV"})
        environment.erase(inherited);
    environment["TERM"] = "xterm-256color";
    // LC_ALL overrides the other locale variables, and UTF-8 is needed for the non-ASCII letter in
    // the paths.
    environment["LANG"] = environment["LC_ALL"] = "C.UTF-8";
    environment["TERM_PROGRAM"] = "Vantile";
    // Has to come before PtyShell starts, because it also changes the environment that the shell
    // receives.
    const auto launch = SI::shellLaunch(c.shell, environment, installation);
    ASSERT_TRUE(launch);
    std::vector<std::string> arguments{shellPath.toStdString()};
    if (launch->loginShell)
        arguments.push_back("-l");
    arguments.insert(arguments.end(), launch->extraArguments.begin(), launch->extraArguments.end());

    PtyShell shell(arguments, environment, home.toStdString());
    ASSERT_TRUE(shell.started());

    // Each line goes in once the shell shows its next prompt; the empty line
    // and the prompt after it must not count as a command.
    std::vector<std::string> lines{"echo marker-$VTEST_TRACE", "false", "", "cd /tmp"};
    // One status per command that finishes: echo 0, false 1, cd 0. The empty line has none, and
    // neither does exit, after which no prompt follows.
    std::vector<int> statuses{0, 1, 0};
    if (zsh) {
        lines.push_back("echo \"Z=[$ZDOTDIR]\"");
        statuses.push_back(0);
    }
    lines.push_back("exit");
    const std::string promptStart = "\x1b]133;A\x07";
    const std::string inputStart = "\x1b]133;B\x07";
    const std::string commandStart = "\x1b]133;C\x07";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Line i waits for i + 1 prompt starts, so the first goes in after one and the fourth,
        // following the empty line, after four.
        ASSERT_TRUE(shell.readUntil([&](const std::string& out) { return count(out, promptStart) > i; }))
            << "no prompt " << i + 1 << " in " << ::testing::PrintToString(shell.output());
        shell.send(lines[i] + "\n");
    }
    EXPECT_TRUE(shell.finish()) << ::testing::PrintToString(shell.output());
    const std::string out = shell.output();
    SCOPED_TRACE(::testing::PrintToString(out));

    // For a text not found, find gives npos, the largest value, so a missing left-hand side makes
    // the EXPECT_LT checks below fail.
    const std::size_t firstPrompt = out.find(promptStart);
    const std::size_t command = out.find("marker-$VTEST_TRACE");
    const std::size_t firstInput = out.find(inputStart);
    const std::size_t firstStarted = out.find(commandStart);
    // The typed line shows the variable's name and the output its value, so this cannot match the
    // echoed command. The terminal turns the newline into "\r\n".
    const std::size_t result = out.find("marker-" + trace + "\r\n");
    const std::size_t firstFinished = out.find("\x1b]133;D;");
    ASSERT_NE(result, std::string::npos) << "the user's start-up files did not all run";
    // B ends the prompt, before the command line is typed; C follows its
    // echo, so the pane reads the command between the two.
    // (The line may be typed ahead of the prompt; the shell's editor shows it
    // again after the prompt's end.)
    EXPECT_LT(firstPrompt, firstInput);
    EXPECT_LT(out.find("marker-$VTEST_TRACE", firstInput), firstStarted);
    EXPECT_LT(command, firstStarted);
    EXPECT_LT(firstStarted, result);
    // At least, not exactly, because a prompt that is drawn again may repeat the mark.
    EXPECT_GE(count(out, inputStart), lines.size()) << "every prompt ends with B";
    // For bash that is 3 + 1 = 4 and for zsh 4 + 1 = 5; a mark for the empty line would break the
    // count.
    EXPECT_EQ(count(out, commandStart), statuses.size() + 1) << "one C per command line, exit included";
    EXPECT_LT(result, firstFinished);
    EXPECT_EQ(finishedStatuses(out), statuses);

    const auto atHome = directoryReports(out);
    ASSERT_FALSE(atHome.empty());
    // Slashes stay as they are, while a space becomes %20 and the accented letter its
    // percent-encoded UTF-8 bytes.
    EXPECT_EQ(atHome.front(), QUrl::toPercentEncoding(home, "/").toStdString());
    // Searching from the cd command onward leaves out the earlier reports of the home folder.
    const auto afterCd = directoryReports(out, out.find("cd /tmp"));
    ASSERT_FALSE(afterCd.empty());
    EXPECT_EQ(afterCd.front(), "/tmp");

    if (zsh) {
        // An unset ZDOTDIR prints as "Z=[]". The echoed command holds the variable's name between
        // the brackets, so only the real output can match.
        const std::string restored = c.userZdotdir ? userFolder.toStdString() : "";
        EXPECT_NE(out.find("Z=[" + restored + "]\r\n"), std::string::npos) << "ZDOTDIR was not handed back";
    }
    // Quiet: no shell complaints, and nothing names our files.
    EXPECT_EQ(out.find(std::string(c.shell) + ":"), std::string::npos);
    EXPECT_EQ(out.find(root.toStdString()), std::string::npos);
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Shells, ShellIntegrationShellTest,
                         ::testing::Values(ShellCase{"ZshWithHomeFolder", "zsh", false},
                                           ShellCase{"ZshWithOwnZdotdir", "zsh", true},
                                           ShellCase{"Bash", "bash", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

} // namespace
