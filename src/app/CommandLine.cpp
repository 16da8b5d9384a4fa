/*
 * Decides from the arguments alone whether the program starts, prints something or refuses.
 * answer() converts argv and hands it to parse(), which sorts the line into one Action without
 * printing. answer() then writes the matching text and returns an exit status, or no value when
 * the launch should go on.
 */
#include "app/CommandLine.h"

#include "platform/Version.h"

#include <QCommandLineParser>

#include <cstdio>

namespace vantile {

namespace {

// Qt's application options, which QApplication takes out of argv itself.
constexpr const char* kQtOptionsWithValue[] = {
    "platform",   "platformpluginpath", "platformtheme", "plugin",    "qwindowgeometry", "geometry", "qwindowicon",
    "icon",       "qwindowtitle",       "title",         "session",   "display",         "name",     "style",
    "stylesheet", "qmljsdebugger",      "dialogs",       "fontengine"};
// These take no value, so a word after one counts as a stray argument: "-sync foo" is refused
// because of "foo".
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

void print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // -platform is one option, as Qt reads it, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    // There is no short form; "-v" is an unknown option and is refused.
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    // Declared only so that the parser accepts them; their values are not read here. Marking them
    // as taking a value matters: in "-platform offscreen" the second word would otherwise be a
    // stray argument.
    for (const char* name : kQtOptionsWithValue)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    for (const char* name : kQtFlags)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    CommandLine line;
    // The parser skips the first entry as the program's name, so an empty list is given one. The
    // order of the tests sets the priority: an error or a stray argument wins over help, and help
    // over version. "vantile --help foo" is refused, while "vantile --version --help" prints the
    // help.
    if (!parser.parse(arguments.isEmpty() ? QStringList{QStringLiteral("vantile")} : arguments)) {
        line.action = Action::Refuse;
        line.error = parser.errorText();
    } else if (!parser.positionalArguments().isEmpty()) {
        line.action = Action::Refuse;
        line.error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    } else if (parser.isSet(help)) {
        line.action = Action::ShowHelp;
    } else if (parser.isSet(version)) {
        line.action = Action::ShowVersion;
    }
    // If no branch matched, the action is still its default, Run.
    return line;
}

QString CommandLine::usage()
{
    return QStringLiteral("Usage: vantile [OPTION...]\n"
                          "A desktop terminal multiplexer: a grid of terminal panes, each a shell of its own, "
                          "in one window.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     Print this help and exit.\n"
                          "      --version  Print the version and exit.\n"
                          "\n"
                          "Qt's standard options (-platform, -display, -style, ...) are accepted too.\n"
                          "See vantile(1).\n");
}

QString CommandLine::versionLine()
{
    return QStringLiteral("vantile %1 (build %2)\n").arg(QString::fromLatin1(versionString())).arg(buildNumber());
}

std::optional<int> CommandLine::answer(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine line = parse(arguments);
    switch (line.action) {
    case Action::Run: return std::nullopt;
    case Action::ShowHelp: print(stdout, usage()); return 0;
    case Action::ShowVersion: print(stdout, versionLine()); return 0;
    case Action::Refuse: print(stderr, QStringLiteral("vantile: %1\n").arg(line.error) + usage()); return 2;
    }
    // Each enumerator has returned above; this covers the path after the switch.
    return std::nullopt;
}

} // namespace vantile
