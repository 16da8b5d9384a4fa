#include "model/AppStateFixture.h"
#include "model/PaneTestSupport.h"

#include "platform/Log.h"
#include "sessions/PTYSessionManager.h"
#include "theme/AppTheme.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vantile;
using namespace vantile::test;
using namespace std::chrono_literals;

namespace {

using Sizes = LayoutStore::TerminalSizes;

Sizes everyLayout(std::uint16_t value)
{
    Sizes sizes;
    for (LayoutType layout : kAllLayoutTypes)
        sizes[std::string(toString(layout))] = value;
    return sizes;
}

using TerminalSettingsTest = AppStateTest;

TEST_F(TerminalSettingsTest, EffectiveFontShrinksWithThePanesAndNeverBelowSix)
{
    struct Row {
        double base;
        std::size_t panes;
        double expected;
    };
    for (const Row& row : std::vector<Row>{{12, 0, 12},
                                           {12, 2, 12},
                                           {12, 3, 10.8},
                                           {12, 4, 10.8},
                                           {12, 5, 9.6},
                                           {12, 6, 9.6},
                                           {12, 7, 8.4},
                                           {12, 8, 8.4},
                                           {12, 15, 8.4},
                                           {12, 16, 7.2},
                                           {12, 64, 7.2},
                                           {8, 16, 6},
                                           {10, 16, 6},
                                           {5, 1, 6},
                                           {6, 1, 6},
                                           {6.5, 1, 6.5},
                                           {std::nan(""), 1, 6}})
        EXPECT_DOUBLE_EQ(LayoutStore::effectiveFontSize(row.base, row.panes), row.expected)
            << row.base << " at " << row.panes;

    // The store counts its panes and hands every change to the manager.
    const auto state = launchWithoutShells({{"terminalFontSize", 12}});
    PTYSessionManager& manager = state->sessionManager();
    EXPECT_DOUBLE_EQ(manager.effectiveFontSize(), 10.8);
    state->layouts().selectLayout(LayoutType::twoRows, false);
    EXPECT_DOUBLE_EQ(manager.effectiveFontSize(), 12);
    showCustomGrid(*state, 4, 4);
    EXPECT_DOUBLE_EQ(manager.effectiveFontSize(), 7.2);
    state->layouts().closePane(state->layouts().paneList()[0].id);
    EXPECT_DOUBLE_EQ(manager.effectiveFontSize(), 8.4);
    state->terminalSettings().setTerminalFontSize(20);
    EXPECT_DOUBLE_EQ(manager.effectiveFontSize(), 14);
    EXPECT_DOUBLE_EQ(manager.defaultFontSize(), 20);
}

TEST_F(TerminalSettingsTest, AHandEditedFontSizeReachesThePanesWithinTheOfferedSizes)
{
    struct Row {
        double stored;
        double drawn;
    };
    for (const Row& row : std::vector<Row>{{1e300, 24}, {-1e300, 8}, {3, 8}, {30, 24}, {20, 20}}) {
        SCOPED_TRACE(row.stored);
        const auto state = launchWithoutShells({{"terminalFontSize", row.stored}});
        state->layouts().selectLayout(LayoutType::twoRows, false);
        EXPECT_DOUBLE_EQ(state->sessionManager().effectiveFontSize(), row.drawn);
        // The file keeps what the user wrote.
        EXPECT_DOUBLE_EQ(state->terminalSettings().terminalFontSize(), row.stored);
    }
}

TEST_F(TerminalSettingsTest, SizesAreClampedWhereTheyAreWrittenAndReadBack)
{
    const auto state = launchWithoutShells();
    PTYSessionManager& manager = state->sessionManager();
    state->layouts().setTerminalDimensions(10, 2000, LayoutType::grid4);
    EXPECT_EQ(state->layouts().layoutTerminalCols(), (Sizes{{"Grid 4", 40}}));
    EXPECT_EQ(state->layouts().layoutTerminalRows(), (Sizes{{"Grid 4", 999}}));
    EXPECT_EQ(manager.defaultCols(), 40);
    EXPECT_EQ(manager.defaultRows(), 999);
    state->layouts().setTerminalDimensions(-3, 70000, LayoutType::grid4);
    EXPECT_EQ(state->layouts().currentTerminalCols(), 40);
    EXPECT_EQ(state->layouts().currentTerminalRows(), 999);

    // Another layout's size waits until that layout is shown.
    state->layouts().setTerminalDimensions(120, 30, LayoutType::twoColumns);
    EXPECT_EQ(manager.defaultCols(), 40);
    state->layouts().selectLayout(LayoutType::twoColumns, false);
    EXPECT_EQ(manager.defaultCols(), 120);
    EXPECT_EQ(manager.defaultRows(), 30);

    // Reset: the entry goes, 88 x 20 comes back for the layout shown.
    state->layouts().resetTerminalDimensions(LayoutType::twoColumns);
    EXPECT_EQ(state->layouts().layoutTerminalCols(), (Sizes{{"Grid 4", 40}}));
    EXPECT_EQ(manager.defaultCols(), 88);
    EXPECT_EQ(manager.defaultRows(), 20);

    struct Row {
        const char* what;
        QJsonValue stored;
        Sizes read;
        std::uint16_t toSessions;
    };
    const std::vector<Row> rows = {
        {"in bounds", QJsonObject{{"Grid 4", 132}, {"Custom", 100}}, {{"Grid 4", 132}, {"Custom", 100}}, 132},
        {"past 16 bits", QJsonObject{{"Grid 4", 70000}}, {{"Grid 4", 65535}}, 999},
        {"negative", QJsonObject{{"Grid 4", -5}}, {{"Grid 4", 0}}, 20},
        {"zero: read as stored, held to 20 for the shells", QJsonObject{{"Grid 4", 0}}, {{"Grid 4", 0}}, 20},
        {"a layout without an entry", QJsonObject{{"2 Rows", 0}}, {{"2 Rows", 0}}, 88},
        {"a fraction does not decode", QJsonObject{{"Grid 4", 80.5}}, {}, 88},
        {"text does not decode", QJsonObject{{"Grid 4", "80"}}, {}, 88},
        {"an array does not decode", QJsonArray{80}, {}, 88},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto loaded = launchWithoutShells(
            {{"layoutTerminalCols", row.stored}, {"layoutTerminalRows", row.stored}});
        EXPECT_EQ(loaded->layouts().layoutTerminalCols(), row.read);
        EXPECT_EQ(loaded->layouts().layoutTerminalRows(), row.read);
        EXPECT_EQ(loaded->sessionManager().defaultCols(), row.toSessions);
        EXPECT_EQ(loaded->layouts().sessionTerminalCols(), row.toSessions);
        EXPECT_GE(loaded->sessionManager().defaultRows(), 5);
        EXPECT_FALSE(loaded->layouts().isTerminalDimensionsSavePending());
    }
}

TEST_F(TerminalSettingsTest, AnUndecodableSizeIsKeptAside)
{
    const auto state = launchWithoutShells({{"layoutTerminalCols", "wide"}});
    EXPECT_TRUE(state->layouts().layoutTerminalCols().empty());
    const QStringList aside = QDir(QFileInfo(path()).path()).entryList({"layoutTerminalCols.undecodable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile file(QFileInfo(path()).path() + "/" + aside[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("wide"));
}

TEST_F(TerminalSettingsTest, ABurstOfSizeChangesIsWrittenOnce)
{
    const auto state = launchWithoutShells();
    // The calendar's own launch write-back lands first.
    m_clock.advance(WidgetDataStore::kCalendarEventsSaveDelay);
    QCoreApplication::processEvents();
    const int writes = defaults().writeCount();
    for (int i = 0; i < 5; ++i) {
        state->layouts().setTerminalDimensions(100 + i, 30, i % 2 ? LayoutType::custom : LayoutType::grid4);
        m_clock.advance(250ms);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(defaults().contains("layoutTerminalCols"));
    m_clock.advance(49ms);
    EXPECT_FALSE(defaults().contains("layoutTerminalCols"));
    m_clock.advance(1ms);
    const QJsonObject file = onDisk();
    EXPECT_EQ(file.value("layoutTerminalCols"), (QJsonObject{{"Grid 4", 104}, {"Custom", 103}}));
    EXPECT_EQ(file.value("layoutTerminalRows"), (QJsonObject{{"Grid 4", 30}, {"Custom", 30}}));
    EXPECT_EQ(defaults().writeCount(), writes + 1);

    // The quit flush writes at once and cancels what waits.
    state->layouts().setTerminalDimensions(90, 25, LayoutType::grid4);
    state->flushPendingSaves();
    EXPECT_FALSE(state->layouts().isTerminalDimensionsSavePending());
    EXPECT_EQ(defaults().value("layoutTerminalCols"), (QJsonObject{{"Grid 4", 90}, {"Custom", 103}}));
}

TEST_F(TerminalSettingsTest, LegacySingleSizeMigratesOnce)
{
    struct Row {
        const char* what;
        QJsonObject stored;
        Sizes cols;
        Sizes rows;
        bool colsKeyLeft;
        bool rowsKeyLeft;
    };
    const std::vector<Row> rows = {
        {"integers, clamped",
         {{"terminalCols", 30}, {"terminalRows", 5000}},
         everyLayout(40),
         everyLayout(999),
         false,
         false},
        {"in bounds", {{"terminalCols", 41}, {"terminalRows", 11}}, everyLayout(41), everyLayout(11), false, false},
        {"text is not an integer", {{"terminalCols", "120"}, {"terminalRows", 24.5}}, {}, {}, true, true},
        {"a per-layout size already stored",
         {{"terminalCols", 120}, {"terminalRows", 30}, {"layoutTerminalCols", QJsonObject{{"Custom", 100}}}},
         {{"Custom", 100}},
         everyLayout(30),
         true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto state = launchWithoutShells(row.stored);
        EXPECT_EQ(state->layouts().layoutTerminalCols(), row.cols);
        EXPECT_EQ(state->layouts().layoutTerminalRows(), row.rows);
        EXPECT_EQ(defaults().contains("terminalCols"), row.colsKeyLeft);
        EXPECT_EQ(defaults().contains("terminalRows"), row.rowsKeyLeft);
        // Migrated sizes reach the file with the debounced save; the
        // sessions are not told.
        EXPECT_EQ(state->sessionManager().defaultCols(), 88);
        EXPECT_EQ(state->layouts().isTerminalDimensionsSavePending(), !row.colsKeyLeft || !row.rowsKeyLeft);
        m_clock.advance(300ms);
        if (!row.rowsKeyLeft) {
            EXPECT_EQ(onDisk().value("layoutTerminalRows").toObject().size(), 5);
        }
    }
}

TEST_F(TerminalSettingsTest, EverySetterWritesAndPushesAlsoAnEqualValue)
{
    struct Row {
        const char* key;
        std::function<void(AppState&)> assignCurrent;
        QJsonValue written;
        // Moves the manager off the store's value first; null when nothing is pushed.
        std::function<void(PTYSessionManager&)> disturb;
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
    const auto state = launchWithoutShells();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        ASSERT_FALSE(defaults().contains(row.key));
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
        std::optional<std::string> loginShell;
        QByteArray shellsFile; // empty: no file
        QJsonObject stored;
        std::string shell;
        std::string afterReset;
    };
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
        QFile::remove(shells);
        if (!row.shellsFile.isEmpty()) {
            QFile file(shells);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.shellsFile);
        }
        m_loginShell = row.loginShell;
        m_shellsFile = shells.toStdString();
        const auto state = launchWithoutShells(row.stored);
        EXPECT_EQ(state->terminalSettings().defaultShell(), row.shell);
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
    const QString strayLink = folder.path() + "/bash";
    {
        QFile file(shells);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# /bin/commented\n\n  /usr/local/bin/xonsh\t \n/opt/shells/nu\n" + listedLink.toUtf8() + "\n");
        QFile real(target);
        ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(target, listedLink));
    ASSERT_TRUE(QFile::link("/bin/bash", strayLink));

    const std::set<std::string> paths = TerminalSettingsStore::shellPaths(shells);
    for (const char* listed : {"/bin/zsh", "/opt/homebrew/bin/fish", "/usr/local/bin/xonsh", "/opt/shells/nu"})
        EXPECT_TRUE(paths.count(listed)) << listed;
    EXPECT_TRUE(paths.count(target.toStdString())) << "the resolved form of a listed link";
    EXPECT_FALSE(paths.count("/bin/commented"));
    EXPECT_FALSE(paths.count(""));

    struct Row {
        std::string requested;
        std::string result;
        bool rejected;
    };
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
        LogCapture log;
        EXPECT_EQ(TerminalSettingsStore::validateShellPath(row.requested, shells), row.result);
        const std::vector<std::string> lines = log.messages("AppState");
        if (row.rejected) {
            const std::string trimmed = row.requested;
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], "Rejected shell path '" + trimmed + "' (not in /etc/shells), falling back to /bin/zsh");
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }

    // Without a readable list only the built-in shells are allowed.
    EXPECT_EQ(TerminalSettingsStore::validateShellPath("/bin/dash", folder.path() + "/missing"), "/bin/dash");
    EXPECT_EQ(TerminalSettingsStore::validateShellPath("/usr/local/bin/xonsh", folder.path() + "/missing"), "/bin/zsh");
}

} // namespace
