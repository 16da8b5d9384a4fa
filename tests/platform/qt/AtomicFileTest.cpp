/*
 * Runs writeFileAtomically, resolveWriteTarget and openOwnFileForAppend against links, FIFOs,
 * devices and other users' files. The two larger tests are tables: a row plants entries in a fresh
 * temporary folder, the call runs on a fixed name there, and listings from before and after show
 * what changed. Writes run under both rules, ownFile and userChoice, whose expected results differ
 * only for a link to another user's file. Rows that give files away or make device nodes run only
 * as root.
 */
#include "platform/qt/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vantile {
namespace {

// Someone else: the files and links "planted" by another user.
constexpr uid_t kOtherUser = 65534;

// Callers take constData() of the returned temporary inside the same expression, while it is still
// alive. A pointer kept beyond that statement would dangle.
QByteArray name(const QString& path)
{
    return QFile::encodeName(path);
}

// WriteOnly truncates, so an existing file keeps none of its old bytes. A missing parent folder
// makes the open fail and gives false.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    // The marker text keeps a file that cannot be opened apart from an empty one, so a listing
    // shows the difference.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What a folder holds, entry by entry and into its subfolders: kind,
// owner, and a regular file's bytes or a link's target. Opens nothing but
// regular files.
using Listing = std::map<QString, QString>;
void list(const QString& folder, const QString& prefix, Listing& entries)
{
    // System brings in FIFOs, device nodes and dangling links, which entryList would otherwise
    // leave out; Hidden brings in names that begin with a dot, as a leftover temporary file might
    // have.
    for (const QString& entry :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = folder + QLatin1Char('/') + entry;
        struct stat info {};
        EXPECT_EQ(::lstat(name(path).constData(), &info), 0);
        // Permission bits are not part of the text, so a test that cares about a mode has to check
        // it apart from the listing.
        QString text = QStringLiteral("uid %1 ").arg(info.st_uid);
        if (S_ISREG(info.st_mode))
            text += QStringLiteral("file ") + QString::fromUtf8(readFile(path));
        else if (S_ISLNK(info.st_mode))
            text += QStringLiteral("link ") + QFile::symLinkTarget(path);
        else
            text += QStringLiteral("other %1").arg(info.st_mode & S_IFMT);
        // The key is the path below the top folder: settings.json inside dotfiles becomes
        // "dotfiles/settings.json", so equal names in different folders stay apart.
        entries[prefix + entry] = text;
        // The mode comes from lstat, so a link to a folder does not count as a folder here. The
        // walk therefore stays inside the tree and cannot run in circles through a link.
        if (S_ISDIR(info.st_mode))
            list(path, prefix + entry + QLatin1Char('/'), entries);
    }
}
Listing listing(const QString& folder)
{
    Listing entries;
    list(folder, QString(), entries);
    return entries;
}

// One temporary folder with everything planted in it; QTemporaryDir removes the lot when the
// object goes out of scope, so no row sees another's entries.
struct Folder {
    QTemporaryDir dir;
    QString at(const char* entry) const { return dir.filePath(QString::fromLatin1(entry)); }
};

// The target comes first, as with symlink itself. It need not exist, which the dangling and
// looping rows rely on, and a relative target counts from the folder that holds the link.
bool link(const QString& target, const QString& at)
{
    return ::symlink(name(target).constData(), name(at).constData()) == 0;
}

// lchown changes a link itself and not the file it leads to, so a row can plant a link of another
// user that points at one's own file. It succeeds only for root, hence needsRoot.
bool ownedByOtherUser(const QString& path)
{
    return ::lchown(name(path).constData(), kOtherUser, kOtherUser) == 0;
}

// The written file, or why the write was refused.
struct Outcome {
    const char* written = nullptr; // the entry that must hold the new bytes
    const char* refusal = nullptr; // a part of the refusal's text
};
// Sets one of the two pointers, and refuses() sets the other; the test picks its branch by whether
// written is null.
constexpr Outcome writes(const char* entry)
{
    return {entry, nullptr};
}
constexpr Outcome refuses(const char* why)
{
    return {nullptr, why};
}

TEST(AtomicFileTest, ALinkAtThePathIsFollowedOnlyWhereTheRuleAllowsAndNothingElseChanges)
{
    struct Row {
        const char* name;
        std::function<bool(const Folder&)> plant; // the path is "chosen.json"
        Outcome ownFile;
        Outcome userChoice;
        bool needsRoot = false;
    };
    const std::vector<Row> rows = {
        {"no file yet", [](const Folder&) { return true; }, writes("chosen.json"), writes("chosen.json")},
        {"a file of one's own", [](const Folder& f) { return writeFile(f.at("chosen.json"), "old"); },
         writes("chosen.json"), writes("chosen.json")},
        {"another user's file, not through a link: its name is ours to replace",
         [](const Folder& f) { return writeFile(f.at("chosen.json"), "old") && ownedByOtherUser(f.at("chosen.json")); },
         writes("chosen.json"), writes("chosen.json"), true},
        {"a link to one's own dotfile: the dotfile is replaced in its folder, the link stays",
         [](const Folder& f) {
             // The link's text is relative, so it has to be resolved from the folder the link lies
             // in. The new bytes belong in dotfiles/settings.json, and chosen.json must still be a
             // link afterwards.
             return QDir().mkpath(f.at("dotfiles")) && writeFile(f.at("dotfiles/settings.json"), "old")
                 && link(QStringLiteral("dotfiles/settings.json"), f.at("chosen.json"));
         },
         writes("dotfiles/settings.json"), writes("dotfiles/settings.json")},
        {"a chain of two links to one's own file",
         [](const Folder& f) {
             // Mixes a relative hop, chosen.json to middle.json, with an absolute one, middle.json
             // to real.json. Both links must survive and only real.json may change.
             return writeFile(f.at("real.json"), "old") && link(f.at("real.json"), f.at("middle.json"))
                 && link(QStringLiteral("middle.json"), f.at("chosen.json"));
         },
         writes("real.json"), writes("real.json")},
        {"a link to another user's file",
         [](const Folder& f) {
             // The one row where the rules part: ownFile refuses to write through the link, while
             // userChoice replaces the file it leads to.
             return writeFile(f.at("theirs.json"), "theirs") && ownedByOtherUser(f.at("theirs.json"))
                 && link(f.at("theirs.json"), f.at("chosen.json"));
         },
         refuses("belongs to another user"), writes("theirs.json"), true},
        {"a link to a FIFO",
         [](const Folder& f) {
             // A plain open of a FIFO for writing waits until a reader comes, so a check made that
             // way would hang the test instead of failing it.
             return ::mkfifo(name(f.at("pipe")).constData(), 0600) == 0 && link(f.at("pipe"), f.at("chosen.json"));
         },
         refuses("not a regular file"), refuses("not a regular file")},
        // A device node of our own making stands in for /dev/zero: were it
        // replaced, nothing of the machine's would be lost.
        {"a link to a character device",
         [](const Folder& f) {
             return ::mknod(name(f.at("zero")).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0
                 && link(f.at("zero"), f.at("chosen.json"));
         },
         refuses("not a regular file"), refuses("not a regular file"), true},
        {"a FIFO at the path itself",
         [](const Folder& f) { return ::mkfifo(name(f.at("chosen.json")).constData(), 0600) == 0; },
         refuses("is not a regular file"), refuses("is not a regular file")},
        {"a link to a folder",
         [](const Folder& f) { return QDir().mkpath(f.at("folder")) && link(f.at("folder"), f.at("chosen.json")); },
         refuses("not a regular file"), refuses("not a regular file")},
        {"a dangling link: nothing is made where it points",
         [](const Folder& f) { return link(f.at("elsewhere.json"), f.at("chosen.json")); }, refuses("does not exist"),
         refuses("does not exist")},
        {"a loop of links", [](const Folder& f) { return link(f.at("chosen.json"), f.at("chosen.json")); },
         refuses("too many symbolic links"), refuses("too many symbolic links")},
        {"another user's link in a shared folder",
         [](const Folder& f) {
             // Mode 01777 makes a shared folder in the manner of /tmp: everybody may add entries,
             // and the sticky bit guards them. The first hop, chosen.json, is one's own link; only
             // the second, tmp/link, belongs to the other user. The check must therefore look at
             // each hop and not just at the first.
             return QDir().mkpath(f.at("tmp")) && ::chmod(name(f.at("tmp")).constData(), 01777) == 0
                 && writeFile(f.at("victim.json"), "victim's") && link(f.at("victim.json"), f.at("tmp/link"))
                 && ownedByOtherUser(f.at("tmp/link")) && link(f.at("tmp/link"), f.at("chosen.json"));
         },
         refuses("another user put in the shared folder"), refuses("another user put in the shared folder"), true},
        {"one's own link in a shared folder",
         [](const Folder& f) {
             // The same shared folder as in the row before, but the link inside it is one's own.
             // Ownership is thus what decides, not the mere passage through a shared folder.
             return QDir().mkpath(f.at("tmp")) && ::chmod(name(f.at("tmp")).constData(), 01777) == 0
                 && writeFile(f.at("mine.json"), "old") && link(f.at("mine.json"), f.at("tmp/chosen.json"))
                 && link(f.at("tmp/chosen.json"), f.at("chosen.json"));
         },
         writes("mine.json"), writes("mine.json")},
        {"another user's link in a folder that is not shared",
         [](const Folder& f) {
             // QTemporaryDir makes its folder with mode 0700, so nobody else can add entries
             // there. The foreign owner of the link then does not count against it, and the write
             // goes through to mine.json.
             return writeFile(f.at("mine.json"), "old") && link(f.at("mine.json"), f.at("chosen.json"))
                 && ownedByOtherUser(f.at("chosen.json"));
         },
         writes("mine.json"), writes("mine.json"), true},
    };
    const QByteArray data = "{\"new\":true}";
    for (const Row& row : rows) {
        if (row.needsRoot && ::geteuid() != 0)
            continue; // only root gives files away
        for (const WritePath rule : {WritePath::ownFile, WritePath::userChoice}) {
            const Outcome& expected = rule == WritePath::ownFile ? row.ownFile : row.userChoice;
            SCOPED_TRACE(std::string(row.name) + (rule == WritePath::ownFile ? " (own file)" : " (user's choice)"));
            Folder folder;
            ASSERT_TRUE(row.plant(folder));
            // Taken after planting, so the row's own entries belong to the state that must be
            // kept.
            Listing before = listing(folder.dir.path());

            const QString error = writeFileAtomically(folder.at("chosen.json"), data, 0640, rule);
            Listing after = listing(folder.dir.path());
            if (expected.written) {
                EXPECT_TRUE(error.isEmpty()) << error.toStdString();
                const QString written = folder.at(expected.written);
                EXPECT_EQ(readFile(written), data);
                struct stat info {};
                // lstat shows the entry itself: a link left in this place would fail the check for
                // a regular file, even if it led to the right bytes.
                ASSERT_EQ(::lstat(name(written).constData(), &info), 0);
                EXPECT_TRUE(S_ISREG(info.st_mode));
                EXPECT_EQ(info.st_mode & 07777, 0640u);
                // Everything else, links included, is as it was.
                before.erase(QString::fromLatin1(expected.written));
                // The written entry has new bytes and possibly a new owner, so it leaves both
                // listings. With "no file yet" it is only in the second one, and erasing an absent
                // key from the first does nothing.
                after.erase(QString::fromLatin1(expected.written));
            } else {
                EXPECT_TRUE(error.contains(QString::fromLatin1(expected.refusal))) << error.toStdString();
            }
            // After a refusal nothing was erased from the listings, so they are compared whole and
            // the link's target must be unchanged as well.
            EXPECT_EQ(after, before) << "no temporary file is left and nothing else changes";
        }
    }
}

TEST(AtomicFileTest, TheMachinesDevicesAreRefusedBeforeAnyOpen)
{
    // Only resolved, never written: the check alone must refuse them.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("session.json"));
    for (const char* device : {"/dev/zero", "/dev/null"}) {
        SCOPED_TRACE(device);
        // Takes away the link of the previous device. In the first round there is nothing to
        // remove, and the second condition lets that pass.
        ASSERT_TRUE(QFile::remove(path) || !QFileInfo::exists(path));
        ASSERT_TRUE(link(QString::fromLatin1(device), path));
        for (const WritePath rule : {WritePath::ownFile, WritePath::userChoice}) {
            const WriteTarget target = resolveWriteTarget(path, rule);
            EXPECT_TRUE(target.path.isEmpty());
            EXPECT_TRUE(target.refusal.contains(QStringLiteral("not a regular file"))) << target.refusal.toStdString();
        }
        // The device is now the path itself, with no link in between, so the type check must also
        // cover a path that needs no resolving.
        const WriteTarget direct = resolveWriteTarget(QString::fromLatin1(device), WritePath::userChoice);
        EXPECT_TRUE(direct.refusal.contains(QStringLiteral("is not a regular file")));
        QString refusal;
        EXPECT_EQ(openOwnFileForAppend(path, 0600, &refusal), -1);
        EXPECT_FALSE(refusal.isEmpty());
        // stat on the device's own name confirms that the node is still a character device and was
        // not replaced by a regular file.
        struct stat info {};
        ASSERT_EQ(::stat(device, &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
}

TEST(AtomicFileTest, ALogIsAppendedToOnlyInTheUsersOwnRegularFile)
{
    struct Row {
        const char* name;
        std::function<bool(const Folder&)> plant; // the path is "app.log"
        const char* refusal; // null: appended
        bool needsRoot = false;
    };
    const std::vector<Row> rows = {
        {"no log yet", [](const Folder&) { return true; }, nullptr},
        {"a log of one's own", [](const Folder& f) { return writeFile(f.at("app.log"), "old\n"); }, nullptr},
        {"a link to one's own file",
         [](const Folder& f) {
             return writeFile(f.at("real.log"), "old\n") && link(f.at("real.log"), f.at("app.log"));
         },
         nullptr},
        {"a link to a FIFO: refused without waiting for a reader",
         [](const Folder& f) {
             return ::mkfifo(name(f.at("pipe")).constData(), 0600) == 0 && link(f.at("pipe"), f.at("app.log"));
         },
         "not a regular file"},
        {"another user's log",
         [](const Folder& f) { return writeFile(f.at("app.log"), "theirs\n") && ownedByOtherUser(f.at("app.log")); },
         "belongs to another user", true},
        {"a link to another user's file",
         [](const Folder& f) {
             return writeFile(f.at("theirs"), "theirs\n") && ownedByOtherUser(f.at("theirs"))
                 && link(f.at("theirs"), f.at("app.log"));
         },
         "belongs to another user", true},
    };
    for (const Row& row : rows) {
        if (row.needsRoot && ::geteuid() != 0)
            continue;
        SCOPED_TRACE(row.name);
        Folder folder;
        ASSERT_TRUE(row.plant(folder));
        const Listing before = listing(folder.dir.path());
        QString refusal;
        const int fd = openOwnFileForAppend(folder.at("app.log"), 0600, &refusal);
        if (row.refusal) {
            EXPECT_EQ(fd, -1);
            EXPECT_TRUE(refusal.contains(QString::fromLatin1(row.refusal))) << refusal.toStdString();
            // A refused log must leave no trace: no new entry, and the same owners and bytes as
            // before.
            EXPECT_EQ(listing(folder.dir.path()), before);
            continue;
        }
        ASSERT_GE(fd, 0) << refusal.toStdString();
        EXPECT_EQ(::write(fd, "line\n", 5), 5);
        struct stat info {};
        ASSERT_EQ(::fstat(fd, &info), 0);
        // writeFile made the existing logs with the mode the umask allows, commonly 0644. Finding
        // 0600 here means that the call also narrows a log it did not create.
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        ::close(fd);
        // Follows the link to real.log in the linked row, so the bytes are read from the file that
        // had to receive them.
        const QString file = QFileInfo(folder.at("app.log")).canonicalFilePath();
        EXPECT_TRUE(readFile(file).endsWith("line\n"));
        // real.log exists only in the row that plants a link, so both sides are true there and
        // false in the other rows. The link must stay a link, and a plain log must stay a file.
        EXPECT_TRUE(QFileInfo(folder.at("app.log")).isSymLink() == QFileInfo::exists(folder.at("real.log")));
    }
}

} // namespace
} // namespace vantile
