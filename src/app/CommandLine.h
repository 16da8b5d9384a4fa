#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantile {

// The program's command line, read before any application object exists, so
// --help and --version answer without a display. Qt's own options of the
// display and style (-platform, -display, -style, ...) pass on to Qt.
struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };

    Action action = Action::Run;
    // Why the line was refused: the unknown option or stray argument.
    QString error;

    // `arguments` as main() gets them, the program's name first.
    static CommandLine parse(const QStringList& arguments);
    static QString usage();
    // "vantile 1.0.0 (build 1)"
    static QString versionLine();

    // Prints what the line asks for and gives the exit status (0 for help
    // and version, 2 for a refused line, usage on standard error), or none
    // when the program should run.
    static std::optional<int> answer(int argc, const char* const* argv);
};

} // namespace vantile
