#pragma once

// What the session tests read of real processes, from /proc.

#include <QDir>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace vantile::test {

// The whole of a /proc file, or what was read of it before the process went
// away: reading a vanishing process fails with ESRCH, which streams turn into
// an exception.
inline std::string readProcFile(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return text;
}

// True when a child of `parent` runs the program `name`.
inline bool childRunning(pid_t parent, const std::string& name)
{
    QDir proc("/proc");
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isProcess = false;
        entry.toInt(&isProcess);
        if (!isProcess)
            continue;
        const std::string text = readProcFile("/proc/" + entry.toStdString() + "/stat");
        // pid (comm) state ppid ...
        const auto open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        const std::string comm = text.substr(open + 1, close - open - 1);
        std::istringstream rest(text.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && comm == name)
            return true;
    }
    return false;
}

inline std::vector<std::string> commandLineOf(pid_t pid)
{
    std::istringstream file(readProcFile("/proc/" + std::to_string(pid) + "/cmdline"));
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(file, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

} // namespace vantile::test
