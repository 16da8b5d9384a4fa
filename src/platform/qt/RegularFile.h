#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantile {

// Why a whole-file read gave nothing.
struct FileReadError {
    enum class Kind : std::uint8_t { missing, notRegularFile, tooLarge, system };
    Kind kind = Kind::system;
    // The system's text, or ours for the two refusals.
    QString text;
};

// Reads the whole of a regular file of at most `maxBytes`: our own settings
// file and every file the user picks in an open panel. Anything else is
// refused without blocking and before a byte is read: a FIFO would hold the
// main thread until a writer comes, and a device such as /dev/zero never
// ends. Safe to call on any thread.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes, FileReadError* error = nullptr);

} // namespace vantile
