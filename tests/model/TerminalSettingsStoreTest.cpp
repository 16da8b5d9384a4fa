/*
 * Checks how terminal settings reach the places that use them and how the shell to run is chosen.
 * A setter stores its value in the settings and, for font, text color and shell, passes it on to
 * the session manager, while the background color goes to the theme. Without a stored shell, the
 * login shell is used if the shells file lists it, otherwise /bin/zsh. Requested paths are
 * compared with a set made of built-in shells, the file's entries and the targets of listed links.
 */
#include "model/AppStateFixture.h"

#include "platform/Log.h"
#include "sessions/PTYSessionManager.h"
#include "theme/AppTheme.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace vantile;
using namespace std::chrono_literals;

namespace {

using TerminalSettingsTest = AppStateTest;

// Each setter is handed the value it already holds. A shortcut that returns early on an equal
// value would leave the key unwritten and the manager out of step, and both are checked here.
TEST_F(TerminalSettingsTest, EverySetterWritesAndPushesAlsoAnEqualValue)
{
    struct Row {
        const char* key;
        std::function<void(AppState&)> assignCurrent;
        QJsonValue written;
        // Moves the manager off the store's value first; null when nothing is pushed.
        std::function<void(PTYSessionManager&)> disturb;
        // Null for the background color and opacity, which this table checks only for being
        // written.
        std::function<bool(const PTYSessionManager&)> pushed;
    };
    const std::vector<Row> rows = {
        {"terminalFontSize",
         [](AppState& s) { s.terminalSettings().setTerminalFontSize(s.terminalSettings().terminalFontSize()); }, 12.0,
         [](PTYSessionManager& m) { m.setDefaultFontSize(30); },
         [](const PTYSessionManager& m) { return m.defaultFontSize() == 12; }},
        {"terminalFontName",
         [](AppState& s) { s.terminalSettings().setTerminalFontName(s.terminalSettings().terminalFontName()); },
         "SF Mono", [](PTYSessionManager& m) { m.setDefaultFontName("Other"); },
         [](const PTYSessionManager& m) { return m.defaultFontName() == "SF Mono"; }},
        {"terminalTextColorHex",
         [](AppState& s) { s.terminalSettings().setTerminalTextColorHex(s.terminalSettings().terminalTextColorHex()); },
         "#FFFFFF", [](PTYSessionManager& m) { m.setDefaultTextColorHex("#000000"); },
         [](const PTYSessionManager& m) { return m.defaultTextColorHex() == "#FFFFFF"; }},
        {"defaultShell", [](AppState& s) { s.terminalSettings().setDefaultShell(s.terminalSettings().defaultShell()); },
         "/bin/zsh", [](PTYSessionManager& m) { m.setDefaultShell("/bin/sh"); },
         [](const PTYSessionManager& m) { return m.defaultShell() == "/bin/zsh"; }},
        {"terminalBgColorHex",
         [](AppState& s) { s.terminalSettings().setTerminalBgColorHex(s.terminalSettings().terminalBgColorHex()); }, "",
         nullptr, nullptr},
        {"terminalOpacity",
         [](AppState& s) { s.terminalSettings().setTerminalOpacity(s.terminalSettings().terminalOpacity()); }, 1.0,
         nullptr, nullptr},
    };
    // One state serves the whole table. That works because each row has a key of its own, which
    // must still be absent when its turn comes.
    const auto state = launchWithoutShells();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        ASSERT_FALSE(defaults().contains(row.key));
        // Without this step the manager could already hold the expected value, and the check below
        // would pass even if the setter pushed nothing. For the font size it goes to 30 and must
        // come back to 12.
        if (row.disturb)
            row.disturb(state->sessionManager());
        row.assignCurrent(*state);
        EXPECT_EQ(defaults().value(row.key), row.written);
        if (row.pushed) {
            EXPECT_TRUE(row.pushed(state->sessionManager()));
        }
    }

    // A changed value is announced, written and pushed.
    QSignalSpy shell(&state->terminalSettings(), &TerminalSettingsStore::defaultShellChanged);
    state->terminalSettings().setDefaultShell("/bin/bash");
    EXPECT_EQ(shell.count(), 1);
    EXPECT_EQ(onDisk().value("defaultShell"), "/bin/bash");
    EXPECT_EQ(state->sessionManager().defaultShell(), "/bin/bash");

    // The override is read through a static function, not from this state. An empty string means
    // no override, so it reads back as nullopt, and ending on it leaves none set for later tests
    // in the same process.
    state->terminalSettings().setTerminalBgColorHex("#102030");
    EXPECT_EQ(AppTheme::userTerminalBgOverride(), Color::rgb8(0x10, 0x20, 0x30));
    state->terminalSettings().setTerminalBgColorHex("");
    EXPECT_EQ(AppTheme::userTerminalBgOverride(), std::nullopt);
}

TEST_F(TerminalSettingsTest, WithoutAStoredShellTheLoginShellListedInTheShellsFileRuns)
{
    QTemporaryDir folder;
    const QString shells = folder.path() + "/shells";
    struct Row {
        const char* what;
        // Takes the place of the login shell from the account's password entry; nullopt stands for
        // an account without one.
        std::optional<std::string> loginShell;
        QByteArray shellsFile; // empty: no file
        // Also the expected content on disk. When it is empty, looking up the key gives an
        // undefined value, so the comparison below requires the key to be missing from the file.
        QJsonObject stored;
        std::string shell;
        // Differs from the launch value only in the row with a stored shell: /bin/sh at launch,
        // then /bin/bash once the reset has removed the stored choice.
        std::string afterReset;
    };
    // A login shell counts only if a line of the file equals it once blanks are trimmed. Being a
    // well-known shell is not enough: /bin/bash gives way to /bin/zsh when the file is missing or
    // names it only in a comment.
    const std::vector<Row> rows = {
        {"listed", "/bin/bash", "# /etc/shells\n/bin/sh\n/bin/bash\n", {}, "/bin/bash", "/bin/bash"},
        {"listed with blanks around", "/usr/bin/fish", "  /usr/bin/fish\t\n", {}, "/usr/bin/fish", "/usr/bin/fish"},
        {"not listed", "/opt/shells/nu", "/bin/bash\n", {}, "/bin/zsh", "/bin/zsh"},
        {"a service account", "/usr/sbin/nologin", "/bin/bash\n", {}, "/bin/zsh", "/bin/zsh"},
        {"listed only in a comment", "/bin/bash", "#/bin/bash\n", {}, "/bin/zsh", "/bin/zsh"},
        {"no shells file", "/bin/bash", "", {}, "/bin/zsh", "/bin/zsh"},
        {"no password entry", std::nullopt, "/bin/bash\n", {}, "/bin/zsh", "/bin/zsh"},
        {"a stored shell", "/bin/bash", "/bin/bash\n", {{"defaultShell", "/bin/sh"}}, "/bin/sh", "/bin/bash"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The path is the same for the whole table, so the row without a file would otherwise read
        // the one left by the row before.
        QFile::remove(shells);
        if (!row.shellsFile.isEmpty()) {
            // The file object closes at the end of this block, which flushes the content before
            // the launch reads it.
            QFile file(shells);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.shellsFile);
        }
        // Both have to be set before the launch, since the default is already expected to be in
        // place right after it.
        m_loginShell = row.loginShell;
        m_shellsFile = shells.toStdString();
        const auto state = launchWithoutShells(row.stored);
        EXPECT_EQ(state->terminalSettings().defaultShell(), row.shell);
        // The store and the manager are checked separately, as new terminals would get the wrong
        // shell if only the store knew the default.
        EXPECT_EQ(state->sessionManager().defaultShell(), row.shell);
        // A default is not a choice: nothing is written for it.
        EXPECT_EQ(onDisk().value("defaultShell"), row.stored.value("defaultShell"));

        // The factory reset goes back to the login shell, not to a stored one.
        state->settingsBackup().resetAllSettings();
        EXPECT_EQ(state->terminalSettings().defaultShell(), row.afterReset);
        EXPECT_EQ(state->sessionManager().defaultShell(), row.afterReset);
    }
}

TEST_F(TerminalSettingsTest, ShellPathsAreOnlyThePathsListed)
{
    QTemporaryDir folder;
    const QString shells = folder.path() + "/shells";
    const QString target = folder.path() + "/realshell";
    const QString listedLink = folder.path() + "/listedlink";
    // Named like a real shell and pointing to one, but not listed itself; it is used below as a
    // path that must be refused.
    const QString strayLink = folder.path() + "/bash";
    {
        // The block closes both files before anything reads them. The list holds a comment, an
        // empty line, an entry with blanks around it, a plain entry and a link.
        QFile file(shells);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# /bin/commented\n\n  /usr/local/bin/xonsh\t \n/opt/shells/nu\n" + listedLink.toUtf8() + "\n");
        // Opening it for writing creates an empty file, so the listed link has something to
        // resolve to.
        QFile real(target);
        ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(target, listedLink));
    ASSERT_TRUE(QFile::link("/bin/bash", strayLink));

    const std::set<std::string> paths = TerminalSettingsStore::shellPaths(shells);
    // The first two are not in the file and come from the built-in set; the third shows that
    // blanks around an entry are removed.
    for (const char* listed : {"/bin/zsh", "/opt/homebrew/bin/fish", "/usr/local/bin/xonsh", "/opt/shells/nu"})
        EXPECT_TRUE(paths.count(listed)) << listed;
    EXPECT_TRUE(paths.count(target.toStdString())) << "the resolved form of a listed link";
    EXPECT_FALSE(paths.count("/bin/commented"));
    // The empty line must not become an entry, or an empty path would count as listed.
    EXPECT_FALSE(paths.count(""));

    struct Row {
        std::string requested;
        std::string result;
        // Tells a refusal from a plain default: both give /bin/zsh, but only a refusal is logged.
        bool rejected;
    };
    // Blank input simply means the default, so it is not logged. Other input is trimmed and then
    // compared as written, without resolving links or searching for a bare name. So /bin/bash is
    // accepted, while "bash" and the stray link to /bin/bash are not.
    const std::vector<Row> rows = {
        {"  /bin/bash\t", "/bin/bash", false},
        {"", "/bin/zsh", false},
        {" \t ", "/bin/zsh", false},
        {"/usr/local/bin/xonsh", "/usr/local/bin/xonsh", false},
        {listedLink.toStdString(), listedLink.toStdString(), false},
        {target.toStdString(), target.toStdString(), false},
        // A link elsewhere to a listed shell is not the shell.
        {strayLink.toStdString(), "/bin/zsh", true},
        {"/bin/commented", "/bin/zsh", true},
        {"/usr/bin/python3", "/bin/zsh", true},
        {"bash", "/bin/zsh", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.requested);
        // A new capture for each row, so that the count below covers this row's call alone.
        LogCapture log;
        EXPECT_EQ(TerminalSettingsStore::validateShellPath(row.requested, shells), row.result);
        const std::vector<std::string> lines = log.messages("AppState");
        if (row.rejected) {
            // No rejected row has blanks around its path, so the requested text can be compared
            // with the message as it stands.
            const std::string trimmed = row.requested;
            ASSERT_EQ(lines.size(), 1u);
            // The message names /etc/shells even though this test passes another file, so the
            // wording does not follow the argument.
            EXPECT_EQ(lines[0], "Rejected shell path '" + trimmed + "' (not in /etc/shells), falling back to /bin/zsh");
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }

    // Without a readable list only the built-in shells are allowed.
    EXPECT_EQ(TerminalSettingsStore::validateShellPath("/bin/dash", folder.path() + "/missing"), "/bin/dash");
    // The same path was accepted above because the file listed it; without the file it is refused,
    // while /bin/dash still passes as a built-in shell.
    EXPECT_EQ(TerminalSettingsStore::validateShellPath("/usr/local/bin/xonsh", folder.path() + "/missing"), "/bin/zsh");
}

} // namespace
