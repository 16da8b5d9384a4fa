#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

#include <sys/types.h>

namespace vantile {

// Replaces the file at `path` with `data` atomically: a temporary file beside
// it is written, synced and renamed over it, so a crash or a full disk leaves
// either the old file or the new one, never a cut-off one. The file gets
// `mode` (the temporary file would otherwise copy an existing file's mode).
// Returns an empty text on success, else what went wrong.
QString writeFileAtomically(const QString& path, const QByteArray& data, mode_t mode = 0600);

// The same for data too large to hold whole: `produce` writes it in pieces to
// the temporary file and returns false to give up, which leaves the old file
// in place (its own reason then is "the data could not be produced").
QString writeFileAtomically(const QString& path, const std::function<bool(QIODevice& file)>& produce,
                            mode_t mode = 0600);

} // namespace vantile
