#pragma once

#include <optional>
#include <string>

namespace vantile {

// The shell a new pane runs when the user chose none.
namespace LoginShell {

inline constexpr const char* kFallbackShell = "/bin/zsh";
inline constexpr const char* kShellsFile = "/etc/shells";

// The login shell of the user running the program, as the password database
// names it (getpwuid_r); none without an entry or with an empty shell.
std::optional<std::string> fromPasswordDatabase();

// Whether `shellsFile` lists `path` on a line of its own (blanks around it and
// comment lines aside). A missing file lists nothing.
bool isListed(const std::string& path, const std::string& shellsFile);

// The user's login shell when the shells file lists it, else /bin/zsh: a
// terminal user expects their own shell, and the list keeps a service
// account's /usr/sbin/nologin out.
std::string defaultShell(const std::optional<std::string>& loginShell, const std::string& shellsFile = kShellsFile);

} // namespace LoginShell

} // namespace vantile
