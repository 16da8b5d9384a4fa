/*
 * Checks the command line in two ways: by parsing argument lists directly, and by running the
 * built program and reading its exit code and both output streams. The runs take place with the
 * display variables removed, which shows that help, version and refusal are answered before a
 * display is needed.
 */
#include "app/CommandLine.h"
#include "platform/Version.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace vantile;
using Action = CommandLine::Action;

namespace {

TEST(CommandLineTest, EachLineGivesItsAction)
{
    // Each list starts with the program name, as argv does, though an empty list is accepted too.
    // Two rows settle precedence: --help wins over an earlier --version, and an unknown option
    // wins over --help.
    const struct {
        QStringList arguments;
        Action action;
    } cases[] = {
        {{}, Action::Run},
        {{"vantile"}, Action::Run},
        {{"vantile", "-h"}, Action::ShowHelp},
        {{"vantile", "--help"}, Action::ShowHelp},
        {{"vantile", "--version"}, Action::ShowVersion},
        {{"vantile", "--version", "--help"}, Action::ShowHelp},
        // Qt's own options still reach QApplication.
        {{"vantile", "-platform", "offscreen"}, Action::Run},
        {{"vantile", "-style=fusion", "-reverse"}, Action::Run},
        {{"vantile", "-session", "1234"}, Action::Run},
        {{"vantile", "--bogus"}, Action::Refuse},
        {{"vantile", "-x"}, Action::Refuse},
        {{"vantile", "--help", "--bogus"}, Action::Refuse},
        {{"vantile", "-platform"}, Action::Refuse}, // its value is missing
        {{"vantile", "notes.txt"}, Action::Refuse},
    };
    for (const auto& row : cases) {
        const CommandLine line = CommandLine::parse(row.arguments);
        EXPECT_EQ(line.action, row.action) << row.arguments.join(' ').toStdString();
        // An error text is present exactly when the line is refused.
        EXPECT_EQ(line.error.isEmpty(), row.action != Action::Refuse) << row.arguments.join(' ').toStdString();
    }
    EXPECT_TRUE(CommandLine::parse({"vantile", "--bogus"}).error.contains("bogus"));
    EXPECT_TRUE(CommandLine::parse({"vantile", "notes.txt"}).error.contains("notes.txt"));
}

// A default-constructed value stands for a run that gave no result: exit code -1 and both texts
// empty.
struct ProgramRun {
    int exitCode = -1; // -1: crashed or still running
    QString output;
    QString errors;
};

// The real program in an environment without any display.
ProgramRun runWithoutDisplay(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM goes as well, because an inherited value such as offscreen would let the
    // program start a GUI without a display and hide the failure this looks for.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    // QProcess supplies the program name itself, so arguments holds only the options, unlike the
    // lists given to parse().
    process.start(QStringLiteral(VANTILE_PATH), arguments);
    // Waits at most 30 seconds. A program that could not be started ends up here too.
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Lets the killed process end before the QProcess is destroyed.
        process.waitForFinished();
        return {};
    }
    ProgramRun run;
    // exitCode() means nothing after a crash, so the exit status is asked first.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

TEST(CommandLineTest, HelpAndVersionAnswerWithoutADisplayAndAnUnknownOptionExitsWithTwo)
{
    const QString version = QString::fromLatin1(versionString());
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const ProgramRun help = runWithoutDisplay({option});
        EXPECT_EQ(help.exitCode, 0) << help.errors.toStdString();
        // The whole output must equal the usage text, so even one extra line fails.
        EXPECT_EQ(help.output, CommandLine::usage());
        EXPECT_TRUE(help.errors.isEmpty()) << help.errors.toStdString();
    }

    const ProgramRun shown = runWithoutDisplay({QStringLiteral("--version")});
    EXPECT_EQ(shown.exitCode, 0) << shown.errors.toStdString();
    EXPECT_EQ(shown.output, QStringLiteral("vantile %1 (build %2)\n").arg(version).arg(buildNumber()));
    EXPECT_TRUE(shown.errors.isEmpty()) << shown.errors.toStdString();

    const ProgramRun refused = runWithoutDisplay({QStringLiteral("--bogus")});
    EXPECT_EQ(refused.exitCode, 2);
    // A refusal writes to the error stream alone: the reason first, the usage text last.
    EXPECT_TRUE(refused.output.isEmpty());
    EXPECT_TRUE(refused.errors.startsWith("vantile: Unknown option 'bogus'.\n")) << refused.errors.toStdString();
    EXPECT_TRUE(refused.errors.endsWith(CommandLine::usage()));
}

} // namespace
