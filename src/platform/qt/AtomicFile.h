#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <functional>

#include <sys/types.h>

namespace vantile {

// Whose path a write goes to, which decides how far a symbolic link found
// there is followed. Writing never goes through a link into a file: a
// followed link is resolved first, and the file it leads to is replaced
// by a rename in that file's own folder, so the link itself stays.
enum class WritePath : std::uint8_t {
    // A file of our own (settings, snapshot, logs, shell integration): a
    // link is followed only to a regular file the user owns (a dotfile kept
    // elsewhere, say); a link to anything else is refused.
    ownFile,
    // A path the user chose in a save panel: a link is followed to a regular
    // file of anyone's, unless it was planted by another user in a shared
    // folder (sticky and writable by all, such as /tmp).
    userChoice,
};

// Where a write to a path lands.
struct WriteTarget {
    // The path itself, or the file its link leads to; empty when refused.
    QString path;
    // True when a link was followed to reach `path`.
    bool throughLink = false;
    // Why the path is refused, in words for a log line or an alert.
    QString refusal;
};

// Follows the links at `path` under the rule, checking each step; only
// lstat/stat/readlink are used, so a device or a FIFO is never opened.
WriteTarget resolveWriteTarget(const QString& path, WritePath rule);

// Why an existing file reached as `target` may not be written, or empty.
// Checked on the opened file too, against a swap since the resolve.
QString refusalForExistingFile(const WriteTarget& target, uid_t owner, mode_t type, WritePath rule);

// Replaces the file at `path` (or the one its link leads to, see WritePath)
// with `data` atomically: a temporary file beside it is written, synced and
// renamed over it, so a crash or a full disk leaves either the old file or
// the new one, never a cut-off one. The file gets `mode`. Returns an empty
// text on success, else what went wrong.
QString writeFileAtomically(const QString& path, const QByteArray& data, mode_t mode = 0600,
                            WritePath rule = WritePath::ownFile);

// The same for data too large to hold whole: `produce` writes it in pieces to
// the temporary file and returns false to give up, which leaves the old file
// in place (its own reason then is "the data could not be produced").
QString writeFileAtomically(const QString& path, const std::function<bool(QIODevice& file)>& produce,
                            mode_t mode = 0600, WritePath rule = WritePath::ownFile);

// Opens a log of our own for appending under the same rule as ownFile (a
// log grows a line at a time, so it is appended to rather than replaced):
// never through a link to anything but the user's own regular file, checked
// again on the open descriptor. Returns the descriptor, or -1 with
// `refusal` set.
int openOwnFileForAppend(const QString& path, mode_t mode, QString* refusal);

} // namespace vantile
