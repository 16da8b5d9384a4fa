/*
 * Copies the zsh and bash start-up templates to a private folder and adjusts a shell's launch so
 * that it reads them. A launch asks shared() for the staged copies, which has install() write them
 * when needed, and then changes the environment for zsh or the arguments for bash. Anything that
 * fails on the way gives an empty result, and the shell then starts without integration. The
 * staging state is shared by all sessions and changed under a lock.
 */
#include "sessions/ShellIntegration.h"

#include "platform/Log.h"
#include "platform/qt/AppIdentity.h"
#include "platform/qt/AtomicFile.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

// Linking already registers the templates (CMake hands the resource object to
// every executable); calling the initialiser as well turns a link without them
// into a link error instead of a program that silently stages nothing.
// Q_INIT_RESOURCE must be used outside any namespace.
static void registerShellIntegrationResources()
{
    Q_INIT_RESOURCE(shell_integration);
}

namespace vantile::ShellIntegration {

namespace {

constexpr const char* kTemplatesFolder = ":/ShellIntegration";

// Paths reach the shell as bytes in its environment and arguments, so they are encoded the way
// file names are.
std::string filePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

bool stage(const QString& templatePath, const QString& templatesDirectory, const QString& destination)
{
    QFile source(templatesDirectory + QLatin1Char('/') + templatePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = source.readAll();
    // Checked before anything is written, so an unreadable or damaged template leaves the file
    // already staged as it was.
    if (source.error() != QFileDevice::NoError || !QByteArrayView(text).isValidUtf8())
        return false;

    const QString error = writeFileAtomically(destination, text, 0600);
    if (error.isEmpty())
        return true;
    static const Logger* log = new Logger("com.vantile", "ShellIntegration");
    log->error(QStringLiteral("Cannot stage the shell integration file %1: %2").arg(destination, error).toStdString());
    return false;
}

} // namespace

std::optional<Installation> install(const QString& templatesDirectory, const QString& destinationRoot)
{
    static std::once_flag resourcesRegistered;
    // Must come before the folder check: a template path inside the resources does not exist until
    // they are registered.
    std::call_once(resourcesRegistered, registerShellIntegrationResources);

    if (!QFileInfo(templatesDirectory).isDir())
        return std::nullopt;

    const QString zshDirectory = destinationRoot + QStringLiteral("/zsh");
    const QString bashDirectory = destinationRoot + QStringLiteral("/bash");
    const QString bashRCFile = bashDirectory + QStringLiteral("/bashrc");
    // The root comes first because the other two lie inside it.
    for (const QString& folder : {destinationRoot, zshDirectory, bashDirectory}) {
        if (!Paths::ensurePrivateDirectory(folder))
            return std::nullopt;
    }

    // The zsh copies gain a leading dot, since zsh looks for .zshenv, .zprofile and .zshrc in
    // ZDOTDIR.
    const std::pair<const char*, QString> copies[] = {
        {"zsh/zshenv", zshDirectory + QStringLiteral("/.zshenv")},
        {"zsh/zprofile", zshDirectory + QStringLiteral("/.zprofile")},
        {"zsh/zshrc", zshDirectory + QStringLiteral("/.zshrc")},
        {"bash/bashrc", bashRCFile},
    };
    for (const auto& [templatePath, destination] : copies) {
        if (!stage(QString::fromLatin1(templatePath), templatesDirectory, destination))
            return std::nullopt;
    }
    return Installation{filePath(zshDirectory), filePath(bashRCFile)};
}

const std::optional<Installation>& shared()
{
    // Staged once a run, and again should the staged files have gone (a
    // cleaned data folder): a shell without them would run unmarked.
    static std::mutex lock;
    static std::optional<Installation> installation;
    static bool staged = false;
    std::lock_guard guard(lock);
    if (!staged || (installation && !QFileInfo::exists(QString::fromStdString(installation->bashRCFile)))) {
        // Set before the attempt, so a failure is remembered: with installation empty the
        // condition above stays false and staging is not tried again.
        staged = true;
        installation.reset();
        const QString support = Paths::applicationSupportDirectory();
        if (Paths::ensurePrivateDirectory(support))
            installation = install(QString::fromLatin1(kTemplatesFolder),
                                   support + QStringLiteral("/shell-integration"));
    }
    return installation;
}

std::optional<ShellLaunch> shellLaunch(const std::string& shellName, Environment& environment)
{
    return shellLaunch(shellName, environment, shared());
}

std::optional<ShellLaunch> shellLaunch(const std::string& shellName, Environment& environment,
                                       const std::optional<Installation>& installation)
{
    if (!installation || (shellName != "zsh" && shellName != "bash"))
        return std::nullopt;

    const auto zdotdir = environment.find("ZDOTDIR");
    // Keeps the folder zsh would have used, the home folder when ZDOTDIR is unset, and has to
    // happen before the entry is replaced below.
    environment["VANTILE_ORIGINAL_ZDOTDIR"] = zdotdir != environment.end() ? zdotdir->second
                                                                           : filePath(QDir::homePath());

    if (shellName == "zsh") {
        environment["ZDOTDIR"] = installation->zshDirectory;
        return ShellLaunch{true, {}};
    }
    // Bash reads --rcfile only as an interactive shell that is not a login shell, so the caller
    // must not add -l. The arguments come out as the shell path, --rcfile, the staged file and -i.
    return ShellLaunch{false, {"--rcfile", installation->bashRCFile, "-i"}};
}

} // namespace vantile::ShellIntegration
