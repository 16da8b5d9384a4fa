/*
 * Registers the program's identity with Qt and derives the per-user folders named after the bundle
 * identifier. The folder queries only read the environment and build strings;
 * ensurePrivateDirectory creates a folder, and tightenPrivateDirectories narrows the modes of
 * those already there.
 */
#include "platform/qt/AppIdentity.h"

#include "platform/Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vantile {

void configureApplicationIdentity()
{
    // No organisation: the folders are named after the identifier alone.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setOrganizationDomain(QStringLiteral("keldrin.com"));
    QCoreApplication::setApplicationName(QString::fromLatin1(kBundleIdentifier));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(versionString()));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantile"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kBundleIdentifier));
}

namespace {
QString xdgBase(const char* variable, const char* fallbackUnderHome)
{
    // Unset and empty variables both give an empty value and so take the fallback.
    // XDG_CONFIG_HOME=/srv/c leads to /srv/c/com.keldrin.vantile, while "conf" is relative and
    // leads to .config under the home folder.
    const QByteArray value = qgetenv(variable);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(value)))
        return QString::fromLocal8Bit(value);
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackUnderHome);
}

QString identifierFolder(const QString& base)
{
    return base + QLatin1Char('/') + QLatin1String(kBundleIdentifier);
}
} // namespace

namespace Paths {

QString configDirectory()
{
    return identifierFolder(xdgBase("XDG_CONFIG_HOME", ".config"));
}
QString cacheDirectory()
{
    return identifierFolder(xdgBase("XDG_CACHE_HOME", ".cache"));
}
QString applicationSupportDirectory()
{
    return identifierFolder(xdgBase("XDG_DATA_HOME", ".local/share"));
}
QString logsDirectory()
{
    return identifierFolder(xdgBase("XDG_STATE_HOME", ".local/state")) + QStringLiteral("/logs");
}

bool ensurePrivateDirectory(const QString& path)
{
    // Not QDir::mkpath: it makes the missing parents with the umask's mode,
    // which leaves our own top folder readable by everyone.
    const QString clean = QDir::cleanPath(path);
    const QString parent = QFileInfo(clean).path();
    if (!QFileInfo(clean).isDir()) {
        // Climbs to the first parent that exists, then creates downwards. Parents already present
        // keep their mode; each one made here passes through this function and ends at 0700.
        if (parent != clean && !QFileInfo(parent).isDir() && !ensurePrivateDirectory(parent))
            return false;
        // EEXIST is let through because another process may make the folder between the check and
        // this call.
        if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // Also runs for a folder that was already there, and undoes whatever the umask took from
    // mkdir's mode.
    return ::chmod(QFile::encodeName(clean).constData(), 0700) == 0;
}

void tightenPrivateDirectories()
{
    // The folder above logs is listed by itself, since logsDirectory() names only the level below
    // it.
    for (const QString& folder : {configDirectory(), cacheDirectory(), applicationSupportDirectory(),
                                  QFileInfo(logsDirectory()).path(), logsDirectory()}) {
        const QByteArray name = QFile::encodeName(folder);
        struct stat info {};
        // lstat reports a link as a link, so S_ISDIR drops it. 0755 & 077 is 055 and gets
        // tightened; 0700 & 077 is 0 and is skipped.
        if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
            || (info.st_mode & 077) == 0)
            continue;
        ::chmod(name.constData(), 0700);
    }
}

} // namespace Paths

} // namespace vantile
