#include "platform/qt/AppIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

#include <sys/stat.h>

namespace vantile {

void configureApplicationIdentity()
{
    // No organisation: the folders are named after the identifier alone.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setOrganizationDomain(QStringLiteral("keldrin.com"));
    QCoreApplication::setApplicationName(QString::fromLatin1(kBundleIdentifier));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantile"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kBundleIdentifier));
}

namespace {
QString xdgBase(const char* variable, const char* fallbackUnderHome)
{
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
    if (!QDir().mkpath(path))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

} // namespace Paths

} // namespace vantile
