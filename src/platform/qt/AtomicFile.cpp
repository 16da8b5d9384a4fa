/*
 * Replaces files through a temporary file and a rename, and opens logs for appending. Both start
 * with resolveWriteTarget, which follows symbolic links one at a time and yields either a path or
 * a refusal. refusalForExistingFile is asked during that walk and again later, because the file
 * system can change in between. Errors travel as text, where empty means success.
 */
#include "platform/qt/AtomicFile.h"

#include "platform/TextUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantile {

namespace {

// As many as the kernel follows in one path lookup.
constexpr int kMaxLinks = 40;

// Reads errno, so it has to run before another call can overwrite the failed call's value.
QString systemError()
{
    return QString::fromLocal8Bit(systemErrorText(errno));
}

WriteTarget refused(QString why)
{
    return {QString(), false, std::move(why)};
}

// A shared folder such as /tmp: anyone may add a link there, only its
// owner may remove it (the kernel's own rule for following links there).
bool isSharedFolder(const struct stat& folder)
{
    // Both bits are needed: mode 1777 counts as shared, 0777 and 1755 do not.
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

std::optional<QString> readLink(const QString& path)
{
    std::vector<char> buffer(PATH_MAX);
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), buffer.data(), buffer.size());
    // readlink neither ends the text with a zero nor reports a cut. A completely filled buffer may
    // therefore hold a shortened target and is treated as a failure.
    if (size < 0 || std::size_t(size) >= buffer.size())
        return std::nullopt;
    const QString target = QFile::decodeName(QByteArray(buffer.data(), size));
    // A relative target counts from the link's own folder: /home/u/.conf pointing to dots/conf
    // gives /home/u/dots/conf.
    return target.startsWith(QLatin1Char('/')) ? target : QFileInfo(path).path() + QLatin1Char('/') + target;
}

// Closes its descriptor at the end of the scope, so early returns need no cleanup; -1 means it
// holds none. Don't copy one that holds a descriptor, or it would be closed twice.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QString refusalForExistingFile(const WriteTarget& target, uid_t owner, mode_t type, WritePath rule)
{
    // Without a link the owner is not examined here. The rename replaces the name and leaves the
    // old file's content alone; openOwnFileForAppend, which does write into the file, adds its own
    // owner check.
    if (!target.throughLink)
        return S_ISREG(type) ? QString() : QStringLiteral("%1 is not a regular file").arg(target.path);
    if (!S_ISREG(type))
        return QStringLiteral("a symbolic link leads to %1, which is not a regular file; not writing through it")
            .arg(target.path);
    if (rule == WritePath::ownFile && owner != ::geteuid())
        return QStringLiteral("a symbolic link leads to %1, which belongs to another user; not writing through it")
            .arg(target.path);
    return {};
}

WriteTarget resolveWriteTarget(const QString& path, WritePath rule)
{
    QString current = path;
    // hop is the number of links followed so far. A chain of 40 links ending in a file is accepted
    // on the last round; a 41st link, or links that form a circle, run out of rounds and are
    // refused.
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        WriteTarget target{current, hop > 0, {}};
        struct stat info {};
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0) {
            if (errno != ENOENT)
                return refused(QStringLiteral("%1: %2").arg(current, systemError()));
            // A missing path reached without a link is simply a new file, so it is returned with
            // no refusal.
            if (hop == 0)
                return target;
            // Made wherever the link points: somewhere we never chose.
            return refused(
                QStringLiteral("the symbolic link %1 leads to %2, which does not exist; not writing through it")
                    .arg(path, current));
        }
        if (!S_ISLNK(info.st_mode)) {
            target.refusal = refusalForExistingFile(target, info.st_uid, info.st_mode, rule);
            if (!target.refusal.isEmpty())
                target.path.clear();
            return target;
        }
        const QString folder = QFileInfo(current).path();
        struct stat folderInfo {};
        // stat rather than lstat: the folder may itself be reached through a link, and the mode
        // that matters is that of the real folder holding the entry.
        if (::stat(QFile::encodeName(folder).constData(), &folderInfo) != 0)
            return refused(QStringLiteral("%1: %2").arg(folder, systemError()));
        // Checked for each link on the way and under both rules, so userChoice is covered too.
        if (isSharedFolder(folderInfo) && info.st_uid != ::geteuid())
            return refused(QStringLiteral("%1 is a symbolic link that another user put in the shared folder %2; "
                                          "not following it")
                               .arg(current, folder));
        const std::optional<QString> next = readLink(current);
        if (!next)
            return refused(QStringLiteral("%1: %2").arg(current, systemError()));
        current = *next;
    }
    return refused(QStringLiteral("%1 leads through too many symbolic links").arg(path));
}

QString writeFileAtomically(const QString& path, const QByteArray& data, mode_t mode, WritePath rule)
{
    // A short write counts as a failure, so a partly written temporary file is never renamed into
    // place.
    return writeFileAtomically(
        path, [&data](QIODevice& file) { return file.write(data) == data.size(); }, mode, rule);
}

QString writeFileAtomically(const QString& path, const std::function<bool(QIODevice& file)>& produce, mode_t mode,
                            WritePath rule)
{
    const WriteTarget target = resolveWriteTarget(path, rule);
    if (!target.refusal.isEmpty())
        return target.refusal;

    // Everything below is relative to the folder opened once, so a folder
    // swapped on the way cannot redirect the rename.
    const QFileInfo where(target.path);
    const QByteArray base = QFile::encodeName(where.fileName());
    // O_PATH gives a handle that serves only as the base for the calls below and needs no read
    // permission on the folder.
    Descriptor folder{::open(QFile::encodeName(where.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd < 0)
        return QStringLiteral("%1: %2").arg(where.path(), systemError());
    struct stat info {};
    // Second look at the name, now through the open folder. ENOENT is fine here: the file is new,
    // or it vanished since the resolve.
    if (::fstatat(folder.fd, base.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode))
            return QStringLiteral("%1 was replaced by a symbolic link while being written").arg(target.path);
        const QString refusal = refusalForExistingFile(target, info.st_uid, info.st_mode, rule);
        if (!refusal.isEmpty())
            return refusal;
    } else if (errno != ENOENT) {
        return QStringLiteral("%1: %2").arg(target.path, systemError());
    }

    QByteArray temporary;
    Descriptor file;
    // The suffix is a random number in base 36, so 71 turns "log" into "log.1z". O_EXCL makes a
    // taken name fail with EEXIST, which draws another number; other errors end the write at once.
    // Being in the target's folder lets renameat swap the file in.
    for (int attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
        temporary = base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        file.fd = ::openat(folder.fd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           mode & 07777);
        if (file.fd < 0 && errno != EEXIST)
            return QStringLiteral("%1: %2").arg(where.path(), systemError());
    }
    if (file.fd < 0)
        return QStringLiteral("%1: no free name for a temporary file").arg(where.path());

    // From here on there is no early return, because the temporary file must be removed on
    // failure. The first error is kept and makes the later steps skip their work.
    QString error;
    // The umask applied at the creation; the file gets exactly `mode`.
    if (::fchmod(file.fd, mode) != 0)
        error = QStringLiteral("setting its mode failed (%1)").arg(systemError());
    if (error.isEmpty()) {
        // QFile only borrows the descriptor, which is still needed for the sync and the close
        // below. flush() hands Qt's buffered bytes to the kernel, without which the sync would
        // miss them.
        QFile device;
        if (!device.open(file.fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            error = device.errorString();
        else if (!produce(device))
            error = device.error() != QFileDevice::NoError ? device.errorString()
                                                           : QStringLiteral("the data could not be produced");
        else if (!device.flush())
            error = device.errorString();
    }
    // The sync comes before the rename so that the final name does not point to data still
    // unwritten after a crash. EINVAL and EROFS mean the file cannot be synced at all and are
    // tolerated.
    if (error.isEmpty() && ::fdatasync(file.fd) != 0 && errno != EINVAL && errno != EROFS)
        error = systemError();
    // The result counts because some file systems report a failed write only at close. Setting fd
    // to -1 afterwards keeps the destructor from closing the same number again.
    const int closed = ::close(file.fd);
    file.fd = -1;
    if (error.isEmpty() && closed != 0)
        error = systemError();
    // rename() replaces the name, never what a link there points to.
    if (error.isEmpty() && ::renameat(folder.fd, temporary.constData(), folder.fd, base.constData()) != 0)
        error = systemError();
    // Reached with an error only while the temporary name may still exist; after a successful
    // rename it is gone.
    if (!error.isEmpty())
        ::unlinkat(folder.fd, temporary.constData(), 0);
    return error;
}

int openOwnFileForAppend(const QString& path, mode_t mode, QString* refusal)
{
    WriteTarget target = resolveWriteTarget(path, WritePath::ownFile);
    if (!target.refusal.isEmpty()) {
        *refusal = target.refusal;
        return -1;
    }
    // O_NONBLOCK: a FIFO swapped in since the resolve opens at once and is
    // refused below instead of holding the writer.
    const int fd = ::open(QFile::encodeName(target.path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, mode);
    // A link swapped in since the resolve also ends up here, as O_NOFOLLOW makes the open fail.
    if (fd < 0) {
        *refusal = QStringLiteral("%1: %2").arg(target.path, systemError());
        return -1;
    }
    // fstat describes the file actually opened, so a later swap of the name cannot change the
    // answer.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        *refusal = QStringLiteral("%1: %2").arg(target.path, systemError());
    else if (!target.throughLink && S_ISREG(info.st_mode) && info.st_uid != ::geteuid())
        // Appending writes into the file itself, so it must be the user's own.
        *refusal = QStringLiteral("%1 belongs to another user; not writing into it").arg(target.path);
    else
        *refusal = refusalForExistingFile(target, info.st_uid, info.st_mode, WritePath::ownFile);
    // fchmod gives an existing log the requested mode as well. F_SETFL replaces the status flags,
    // so passing O_APPEND alone drops O_NONBLOCK and keeps appending. On success the caller owns
    // the descriptor.
    if (refusal->isEmpty() && ::fchmod(fd, mode) == 0 && ::fcntl(fd, F_SETFL, O_APPEND) == 0)
        return fd;
    // Still empty here means fchmod or fcntl failed, not one of the checks.
    if (refusal->isEmpty())
        *refusal = QStringLiteral("%1: %2").arg(target.path, systemError());
    ::close(fd);
    return -1;
}

} // namespace vantile
