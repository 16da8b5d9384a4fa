/*
 * Checks that readRegularFile returns the bytes of an ordinary file within a size cap and gives an
 * error kind for anything else. Each table row builds one kind of path in a fresh temporary
 * folder, and a single loop then reads it. Links are judged by what they lead to, so a link to a
 * file is read and a link to a FIFO is refused.
 */
#include "platform/qt/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace vantile {
namespace {

using Kind = FileReadError::Kind;

// Comparing the count returned by write with the data size makes a short write fail the row's
// setup instead of passing as a wrong read.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

TEST(RegularFileTest, ReadsRegularFilesOnlyAndNeverBlocks)
{
    // The cap is inclusive: "12345678" has exactly 8 bytes and is read, while the 9 bytes of
    // "123456789" give tooLarge.
    constexpr qint64 cap = 8;
    struct Row {
        const char* name;
        std::function<bool(const QString&)> make;
        // No value means that the read must fail. An empty array is a success, which keeps an
        // empty file apart from an error.
        std::optional<QByteArray> data;
        // Compared only when data has no value; the rows that succeed carry Kind::system as a mere
        // filler.
        Kind kind;
    };
    // Each row in a folder of its own.
    std::unique_ptr<QTemporaryDir> folder;
    // Captures the pointer by reference, because the folder does not exist yet when the rows are
    // built. Each call resolves against the folder of the row being run.
    const auto inFolder = [&folder](const char* name) { return folder->filePath(QString::fromLatin1(name)); };
    const std::vector<Row> rows = {
        {"a file", [](const QString& at) { return writeFile(at, "12345678"); }, "12345678", Kind::system},
        {"an empty file", [](const QString& at) { return writeFile(at, ""); }, "", Kind::system},
        {"a link to a file",
         [&](const QString& path) {
             return writeFile(inFolder("target"), "[]") && QFile::link(inFolder("target"), path);
         },
         "[]", Kind::system},
        {"no file", [](const QString&) { return true; }, std::nullopt, Kind::missing},
        {"over the cap", [](const QString& at) { return writeFile(at, "123456789"); }, std::nullopt, Kind::tooLarge},
        {"a folder", [](const QString& at) { return QDir().mkpath(at); }, std::nullopt, Kind::notRegularFile},
        // No writer ever comes: a blocking open would wait for good.
        {"a FIFO", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; },
         std::nullopt, Kind::notRegularFile},
        {"a link to a FIFO",
         [&](const QString& path) {
             return ::mkfifo(QFile::encodeName(inFolder("pipe")).constData(), 0600) == 0
                 && QFile::link(inFolder("pipe"), path);
         },
         std::nullopt, Kind::notRegularFile},
        // Reading it would never end.
        {"a link to /dev/zero", [](const QString& at) { return QFile::link("/dev/zero", at); }, std::nullopt,
         Kind::notRegularFile},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Replacing the pointer also deletes the previous row's folder along with its files, links
        // and pipes.
        folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(folder->isValid());
        const QString path = inFolder("chosen.json");
        ASSERT_TRUE(row.make(path));
        FileReadError error;
        const std::optional<QByteArray> data = readRegularFile(path, cap, &error);
        EXPECT_EQ(data, row.data);
        if (!row.data) {
            EXPECT_EQ(error.kind, row.kind);
            EXPECT_FALSE(error.text.isEmpty());
        }
    }
}

} // namespace
} // namespace vantile
