#include "platform/qt/RegularFile.h"

#include "platform/TextUtil.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantile {

namespace {

std::nullopt_t fail(FileReadError* error, FileReadError::Kind kind, QString text)
{
    if (error)
        *error = {kind, std::move(text)};
    return std::nullopt;
}

std::nullopt_t failWithErrno(FileReadError* error, int code)
{
    return fail(error, code == ENOENT ? FileReadError::Kind::missing : FileReadError::Kind::system,
                QString::fromLocal8Bit(systemErrorText(code)));
}

QString tooLargeText(qint64 maxBytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    return maxBytes % mebibyte == 0 ? QStringLiteral("larger than %1 MiB").arg(maxBytes / mebibyte)
                                    : QStringLiteral("larger than %1 bytes").arg(maxBytes);
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileReadError* error)
{
    const QByteArray name = QFile::encodeName(path);
    // Checked before the open too: opening some devices already does something.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0)
        return failWithErrno(error, errno);
    if (!S_ISREG(info.st_mode))
        return fail(error, FileReadError::Kind::notRegularFile, QStringLiteral("not a regular file"));

    // O_NONBLOCK: a FIFO put in the file's place since the check opens at
    // once instead of waiting for a writer, and fstat refuses it below.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failWithErrno(error, errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0)
        return failWithErrno(error, errno);
    if (!S_ISREG(info.st_mode))
        return fail(error, FileReadError::Kind::notRegularFile, QStringLiteral("not a regular file"));
    if (info.st_size > maxBytes)
        return fail(error, FileReadError::Kind::tooLarge, tooLargeText(maxBytes));

    // The size is only a hint: the file may grow while it is read, so the cap
    // is checked again on what actually arrives.
    QByteArray data;
    data.reserve(qsizetype(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return failWithErrno(error, errno);
        }
        if (count == 0)
            return data;
        if (data.size() + count > maxBytes)
            return fail(error, FileReadError::Kind::tooLarge, tooLargeText(maxBytes));
        data.append(buffer, count);
    }
}

} // namespace vantile
