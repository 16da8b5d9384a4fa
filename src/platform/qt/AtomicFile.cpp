#include "platform/qt/AtomicFile.h"

#include "platform/TextUtil.h"

#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vantile {

namespace {
QString systemError()
{
    return QString::fromLocal8Bit(systemErrorText(errno));
}
} // namespace

QString writeFileAtomically(const QString& path, const QByteArray& data, mode_t mode)
{
    return writeFileAtomically(
        path, [&data](QIODevice& file) { return file.write(data) == data.size(); }, mode);
}

QString writeFileAtomically(const QString& path, const std::function<bool(QIODevice& file)>& produce, mode_t mode)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (::fchmod(file.handle(), mode) != 0) {
        QString error = QStringLiteral("setting its mode failed (%1)").arg(systemError());
        file.cancelWriting();
        return error;
    }
    // commit() of Qt 6.4 ignores a failure to flush its buffer and would put
    // a cut-off file in place, so the data is flushed and synced here first;
    // on failure the destructor discards the temporary file.
    if (!produce(file)) {
        QString error = file.error() != QFileDevice::NoError ? file.errorString()
                                                             : QStringLiteral("the data could not be produced");
        file.cancelWriting();
        return error;
    }
    if (!file.flush())
        return file.errorString();
    if (::fdatasync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return systemError();
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace vantile
