/*
 * Shortens paths under the home folder by comparing text alone; the one-argument form fills in the
 * user's home.
 */
#include "output/ShortDirectory.h"

#include <QDir>

namespace vantile {

QString shortDirectory(const QString& directory, const QString& home)
{
    QString base = home;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // A home of "/" (or none) would turn every path into "~…".
    if (directory.isEmpty() || base.isEmpty() || base == QLatin1String("/"))
        return directory;
    if (directory == base)
        return QStringLiteral("~");
    // Equality was handled above, so a directory that starts with base is longer than it and
    // at(base.size()) stays in range.
    if (directory.startsWith(base) && directory.at(base.size()) == QLatin1Char('/'))
        return QLatin1Char('~') + directory.mid(base.size());
    return directory;
}

QString shortDirectory(const QString& directory)
{
    return shortDirectory(directory, QDir::homePath());
}

} // namespace vantile
