/*
 * Picks a shell path from the password database and checks it against a shells file. The caller
 * passes the result of the lookup to defaultShell, which falls back to a fixed path when it is
 * absent or unlisted.
 */
#include "platform/LoginShell.h"

#include <cerrno>
#include <fstream>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vantile::LoginShell {

namespace {

std::string trimmed(const std::string& text)
{
    // Stripping "\r" lets a file with CRLF line ends match too.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

} // namespace

std::optional<std::string> fromPasswordDatabase()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit; starting from 16 KB, doubling allows seven
    // tries up to 1 MB.
    if (size <= 0)
        size = 16 * 1024;
    // An entry larger than the hint (long GECOS fields, network directories)
    // answers ERANGE; the buffer grows up to a sane bound.
    for (std::size_t bytes = std::size_t(size); bytes <= 1024 * 1024; bytes *= 2) {
        std::vector<char> buffer(bytes);
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE)
            continue;
        if (error != 0 || !found || !found->pw_shell || !*found->pw_shell)
            return std::nullopt;
        // pw_shell points into the buffer, so it is copied before the buffer goes.
        return std::string(found->pw_shell);
    }
    return std::nullopt;
}

bool isListed(const std::string& path, const std::string& shellsFile)
{
    if (path.empty())
        return false;
    std::ifstream file(shellsFile);
    std::string line;
    while (std::getline(file, line)) {
        const std::string entry = trimmed(line);
        // The comparison is exact: links are not resolved, so /usr/bin/zsh does not match a listed
        // /bin/zsh.
        if (!entry.empty() && entry.front() != '#' && entry == path)
            return true;
    }
    return false;
}

std::string defaultShell(const std::optional<std::string>& loginShell, const std::string& shellsFile)
{
    if (loginShell && isListed(*loginShell, shellsFile))
        return *loginShell;
    // Returned without checking that it is listed or exists.
    return kFallbackShell;
}

} // namespace vantile::LoginShell
