#pragma once

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantile::ShellIntegration {

// The staged start-up files, as file-system paths.
struct Installation {
    std::string zshDirectory; // what ZDOTDIR names for zsh
    std::string bashRCFile; // what bash gets with --rcfile

    bool operator==(const Installation&) const = default;
};

// How to start a shell that has integration: none means a plain login shell.
struct ShellLaunch {
    bool loginShell = true;
    std::vector<std::string> extraArguments;
};

using Environment = std::map<std::string, std::string>;

// For the shell named shellName ("zsh", "bash", ...; compared exactly), the
// launch with our start-up files, adding their entries to environment. Other
// shells, and every shell when staging failed, get none and an untouched
// environment. Main thread, at each spawn.
std::optional<ShellLaunch> shellLaunch(const std::string& shellName, Environment& environment);

// The same against a given installation instead of shared().
std::optional<ShellLaunch> shellLaunch(const std::string& shellName, Environment& environment,
                                       const std::optional<Installation>& installation);

// The templates built into the program, staged under the Application Support
// folder on first use; computed once per process (thread-safe), so a failure
// lasts until the program restarts.
const std::optional<Installation>& shared();

// One staging run: copies the templates folder's zsh/zshenv, zsh/zprofile,
// zsh/zshrc and bash/bashrc to destinationRoot's zsh/.zshenv, zsh/.zprofile,
// zsh/.zshrc and bash/bashrc, replacing what is there. None at the first
// failure; files already copied stay.
std::optional<Installation> install(const QString& templatesDirectory, const QString& destinationRoot);

} // namespace vantile::ShellIntegration
