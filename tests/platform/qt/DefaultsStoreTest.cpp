/*
 * Tests DefaultsStore, which keeps JSON values under keys in one file, on real files in a
 * temporary folder. A change shows in reads and in the changed signal at once, but normally
 * reaches the file later: when the event loop runs, on flush(), or when the store is destroyed.
 * Tests therefore open a second store on the path, or read its bytes, to see what landed. Files
 * that are corrupt, unreadable, linked or impossible to write are planted at the same path, and
 * LogCapture counts the errors they cause.
 */
#include "platform/qt/DefaultsStore.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <memory>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vantile;

// Readable failure messages; found by argument-dependent lookup on QString.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// An empty result can mean an empty file or one that cannot be opened, so a test that needs the
// difference checks the path as well.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT macros need that. A failure in here ends only this helper: it is
// recorded, but the calling test carries on.
void writeBytes(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(data), data.size());
}

// stat follows a link and so gives the mode of the file behind it. A path that cannot be looked up
// gives 0.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Counts errors only, so that records of other levels in the same category do not upset a test
// that expects exactly one.
std::vector<LogRecord> defaultsErrors(const LogCapture& capture)
{
    std::vector<LogRecord> errors;
    for (const LogRecord& record : capture.records("Defaults"))
        if (record.level == LogLevel::Error)
            errors.push_back(record);
    return errors;
}

class DefaultsStoreTest : public ::testing::Test {
protected:
    // The fixture names this folder but does not make it. A test that needs it there writes a
    // file, saves a store or makes it by hand.
    QString folder() const { return m_dir.path() + QStringLiteral("/config"); }
    QString path() const { return folder() + QStringLiteral("/defaults.json"); }
    QStringList folderEntries() const
    {
        // System: a FIFO or a link to a device counts too.
        return QDir(folder()).entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    QStringList corruptFiles() const
    {
        return QDir(folder()).entryList({QStringLiteral("defaults.json.corrupt-*")}, QDir::Files);
    }

    QTemporaryDir m_dir;
};

// Names the typed reads that give a value, e.g. "double,int".
QString readableAs(const DefaultsStore& store, const QString& key)
{
    QStringList kinds;
    // The condition asks whether a read gave a value, not what the value is: a stored false still
    // counts as "bool" and a stored 0 as "double,int". The order of these checks fixes the order
    // of the names in the result.
    if (store.boolValue(key))
        kinds << "bool";
    if (store.doubleValue(key))
        kinds << "double";
    if (store.intValue(key))
        kinds << "int";
    if (store.stringValue(key))
        kinds << "string";
    if (store.arrayValue(key))
        kinds << "array";
    if (store.objectValue(key))
        kinds << "object";
    return kinds.join(',');
}

TEST_F(DefaultsStoreTest, ValuesKeepTheirTypeAcrossAReload)
{
    struct Row {
        const char* key;
        QJsonValue value;
        const char* readableAs;
        // No value means that intValue must give none for this row, even if doubleValue does.
        std::optional<qint64> integer;
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the row fails if integers pass
    // through a double anywhere. 3.0 also reads as an integer because nothing is lost, while 0.5
    // and 1e300 do not. The text "12" stays text and gives no number.
    const std::vector<Row> rows = {
        {"on", true, "bool", {}},
        {"off", false, "bool", {}},
        {"count", 42, "double,int", 42},
        {"zero", 0, "double,int", 0},
        {"negative", -7, "double,int", -7},
        {"beyondDoublePrecision", qint64(9007199254740993), "double,int", qint64(9007199254740993)},
        {"wholeDouble", 3.0, "double,int", 3},
        {"fraction", 0.5, "double", {}},
        {"tooLargeForInt", 1e300, "double", {}},
        {"font", "SF Mono", "string", {}},
        {"emptyText", "", "string", {}},
        {"numericText", "12", "string", {}},
        {"list", QJsonArray{1, "a", QJsonObject{{"x", true}}}, "array", {}},
        {"record", QJsonObject{{"name", "Work"}, {"panes", QJsonArray{1, 2}}}, "object", {}},
    };

    {
        // Nothing calls flush() in this scope: the values reach the file when the store is
        // destroyed at its end, before the second store loads them.
        DefaultsStore store(path());
        for (const Row& row : rows)
            ASSERT_TRUE(store.setValue(row.key, row.value)) << row.key;
    }
    DefaultsStore reloaded(path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(readableAs(reloaded, row.key), row.readableAs);
        EXPECT_EQ(reloaded.value(row.key), row.value);
        EXPECT_EQ(reloaded.intValue(row.key), row.integer);
    }
    EXPECT_EQ(reloaded.boolValue("off"), false);
    EXPECT_EQ(reloaded.stringValue("font"), QString("SF Mono"));
    // 12 and 13 are the places of "list" and "record" in the table, counted from 0; a row put in
    // above them moves both.
    EXPECT_EQ(reloaded.arrayValue("list"), rows[12].value.toArray());
    EXPECT_EQ(reloaded.objectValue("record"), rows[13].value.toObject());

    EXPECT_EQ(readableAs(reloaded, "absent"), "");
    EXPECT_TRUE(reloaded.value("absent").isUndefined());
    EXPECT_FALSE(reloaded.contains("absent"));
    EXPECT_EQ(reloaded.keys().size(), qsizetype(rows.size()));
}

TEST_F(DefaultsStoreTest, NullRemovesAndNonFiniteNumbersAreRefused)
{
    DefaultsStore store(path());
    ASSERT_TRUE(store.setValue("a", 1));
    ASSERT_TRUE(store.setValue("b", 2));
    EXPECT_TRUE(store.setValue("a", QJsonValue::Null));
    EXPECT_TRUE(store.remove("b"));
    // JSON has no notation for infinity or NaN, so such a value could not be written. The refusal
    // leaves no key behind either, as the empty key list below shows.
    EXPECT_FALSE(store.setValue("c", std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(store.setValue("c", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_TRUE(DefaultsStore(path()).keys().isEmpty());
}

TEST_F(DefaultsStoreTest, MissingFileIsAnEmptyStoreAndCreatesNothingUntilAWrite)
{
    LogCapture capture;
    DefaultsStore store(folder() + "/deeper/defaults.json");
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_TRUE(capture.records("Defaults").empty());
    // The path names two missing folders. Not even the outer one may appear just because a store
    // was opened and read.
    EXPECT_FALSE(QFileInfo::exists(folder()));
}

TEST_F(DefaultsStoreTest, CorruptFileIsMovedAsideWholeAndTheStoreStartsEmpty)
{
    // Valid JSON counts as corrupt too when the top level is not an object. The binary row gives
    // its length of 7 because it begins with a zero byte, where a plain C string would end.
    const std::vector<std::pair<const char*, QByteArray>> rows = {
        {"unterminated object", "{"},
        {"array at the top", "[1,2]"},
        {"string at the top", "\"text\""},
        {"not json", "not json"},
        {"empty file", ""},
        {"trailing garbage", "{\"a\":1} x"},
        {"binary garbage", QByteArray("\x00\xff\xfe{\x01\"\x7f", 7)},
    };
    const QRegularExpression movedName(R"(^defaults\.json\.corrupt-\d{8}T\d{6}Z$)");
    for (const auto& [name, content] : rows) {
        SCOPED_TRACE(name);
        // Clears away the file moved aside in the previous row, so that exactly one is expected
        // each time.
        QDir(folder()).removeRecursively();
        writeBytes(path(), content);

        LogCapture capture;
        DefaultsStore store(path());
        EXPECT_TRUE(store.keys().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path()));
        const QStringList moved = corruptFiles();
        ASSERT_EQ(moved.size(), 1);
        EXPECT_TRUE(movedName.match(moved[0]).hasMatch()) << moved[0].toStdString();
        const QString movedPath = folder() + "/" + moved[0];
        EXPECT_EQ(readBytes(movedPath), content);

        const auto records = capture.records("Defaults");
        // One record for the whole event, and it names the new place of the file, so the user can
        // find the old content.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, LogLevel::Error);
        EXPECT_NE(records[0].message.find(movedPath.toStdString()), std::string::npos) << records[0].message;

        // The store must stay usable after the move: a new file appears at the old path, and the
        // moved one keeps its bytes.
        ASSERT_TRUE(store.setValue("k", 1));
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(QJsonDocument::fromJson(readBytes(path())).object(), (QJsonObject{{"k", 1}}));
        EXPECT_EQ(readBytes(movedPath), content);
    }
}

TEST_F(DefaultsStoreTest, CorruptFilesMovedAsideInTheSameSecondKeepEachOther)
{
    // 08:07:08 at +02:00: the name carries UTC.
    const QDateTime instant(QDate(2024, 3, 5), QTime(8, 7, 8), QTimeZone(2 * 3600));
    // Stops the time for the store, so the three moves ask for the same name and the suffix rule
    // has to act.
    const auto fixedClock = [instant] { return QDateTime(instant); };
    const QString base = path() + ".corrupt-20240305T060708Z";
    const std::vector<std::pair<QString, QByteArray>> expected = {
        {base, "{first"},
        {base + "-2", "[second]"},
        {base + "-3", "third"},
    };
    // Each round plants another broken file and opens a new store. The second finds the plain name
    // taken and uses -2, the third -3. Replacing an earlier file would lose its content, which the
    // checks afterwards would show.
    for (const auto& [movedPath, content] : expected) {
        writeBytes(path(), content);
        DefaultsStore store(path(), fixedClock);
        EXPECT_TRUE(store.keys().isEmpty());
    }
    for (const auto& [movedPath, content] : expected)
        EXPECT_EQ(readBytes(movedPath), content) << movedPath.toStdString();
    EXPECT_EQ(corruptFiles().size(), 3);
}

TEST_F(DefaultsStoreTest, FileIsPrivateAndNoTemporaryFileIsLeft)
{
    {
        // None of these folders exists yet, so the store has to make the path down to the file
        // when it writes.
        const QString nested = m_dir.path() + "/nested/a/b";
        DefaultsStore store(nested + "/defaults.json");
        ASSERT_TRUE(store.setValue("k", true));
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(modeOf(nested), 0700u);
        EXPECT_EQ(modeOf(nested + "/defaults.json"), 0600u);
        EXPECT_EQ(QDir(nested).entryList(QDir::Files | QDir::Hidden), QStringList{"defaults.json"});
    }

    writeBytes(path(), R"({"kept": "yes"})");
    ::chmod(QFile::encodeName(path()).constData(), 0644);
    DefaultsStore store(path());
    ASSERT_TRUE(store.setValue("k", 2));
    ASSERT_TRUE(store.flush());
    // The file was widened to 0644 before the store opened it. A write must set 0600 afresh and
    // not carry over the mode it finds.
    EXPECT_EQ(modeOf(path()), 0600u);
    // The key was in the file before the store touched it, so writing another key must keep what
    // was loaded.
    EXPECT_EQ(DefaultsStore(path()).stringValue("kept"), QString("yes"));
    EXPECT_EQ(folderEntries(), QStringList{"defaults.json"});
}

// Stops this process from growing any file past a few bytes, as a full disk
// would; works for root too, unlike a read-only folder.
class FileSizeLimit {
public:
    // The limit holds for the whole process and not just for the store, so an object of this class
    // should live only around the write that has to fail.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        struct sigaction ignore {};
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the store can handle, so it has to be in place before the
        // limit is.
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &m_savedAction);
        rlimit limit = m_saved;
        // Only the soft limit goes down. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::sigaction(SIGXFSZ, &m_savedAction, nullptr);
    }

private:
    rlimit m_saved{};
    struct sigaction m_savedAction {};
};

enum class WriteFailure { FullDisk, ReadOnlyFolder };

class DefaultsStoreWriteFailureTest : public DefaultsStoreTest, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(DefaultsStoreWriteFailureTest, KeepsTheOldFileWholeAndTheNewValueInMemory)
{
    // Root ignores the missing write permission, so the write would succeed and the test would
    // fail for the wrong reason.
    if (GetParam() == WriteFailure::ReadOnlyFolder && ::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";

    DefaultsStore store(path());
    ASSERT_TRUE(store.setValue("theme", "old"));
    ASSERT_TRUE(store.flush());
    const QByteArray before = readBytes(path());
    // 4096 characters are far beyond the limit of 16 bytes, so the new content cannot fit in any
    // file.
    const QString longValue(4096, QChar('x'));

    LogCapture capture;
    bool saved = true;
    QSignalSpy spy(&store, &DefaultsStore::changed);
    if (GetParam() == WriteFailure::FullDisk) {
        FileSizeLimit limit(16);
        // True although the disk is full: setValue takes the value into memory and leaves the
        // writing for later. The failure shows in the result of flush().
        EXPECT_TRUE(store.setValue("theme", longValue));
        saved = store.flush();
    } else {
        ::chmod(QFile::encodeName(folder()).constData(), 0500);
        // Mode 0500 forbids new entries in the folder, so no temporary file can be made there,
        // though defaults.json itself is still writable. The mode is put back before the checks,
        // since the later write and the removal of the folder need it.
        EXPECT_TRUE(store.setValue("theme", longValue));
        saved = store.flush();
        ::chmod(QFile::encodeName(folder()).constData(), 0700);
    }

    EXPECT_FALSE(saved);
    // Byte for byte the old file: a failed write may leave neither a cut-off version nor a
    // temporary file beside it.
    EXPECT_EQ(readBytes(path()), before);
    EXPECT_EQ(folderEntries(), QStringList{"defaults.json"});
    EXPECT_EQ(store.stringValue("theme"), longValue);
    // The change is announced once because the value in memory did change; the failed write
    // neither takes that back nor repeats it.
    EXPECT_EQ(spy.count(), 1);
    const auto errors = defaultsErrors(capture);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find(path().toStdString()), std::string::npos) << errors[0].message;

    // The next write carries the change that failed to land.
    ASSERT_TRUE(store.setValue("other", 1));
    ASSERT_TRUE(store.flush());
    // Only "other" was set after the failure, yet the long value is in the file too, so a write
    // carries the whole store and not just the last change.
    EXPECT_EQ(DefaultsStore(path()).stringValue("theme"), longValue);
}

INSTANTIATE_TEST_SUITE_P(Failures, DefaultsStoreWriteFailureTest,
                         ::testing::Values(WriteFailure::FullDisk, WriteFailure::ReadOnlyFolder), [](const auto& test) {
                             // gtest builds the test names from this text and accepts only
                             // letters, digits and underscores in it.
                             return test.param == WriteFailure::FullDisk ? "FullDisk" : "ReadOnlyFolder";
                         });

// What is at the path, without following a link or reading a device: enough to
// tell that nothing there was touched.
std::string describePath(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat does not follow the last link, so a link is described as a link even when its target
    // is missing or is a device.
    if (::lstat(native.constData(), &info) != 0)
        return "nothing";
    std::string text = "mode " + std::to_string(info.st_mode) + ", size " + std::to_string(info.st_size);
    if (S_ISLNK(info.st_mode)) {
        char target[PATH_MAX] = {};
        // readlink adds no closing zero, so its result gives the length of the text. It returns -1
        // on failure, which the max turns into an empty text.
        text += ", link to "
            + std::string(target, std::max<ssize_t>(0, ::readlink(native.constData(), target, sizeof target)));
    } else if (S_ISREG(info.st_mode) && info.st_size < 4096) {
        // The size limit in the condition keeps the huge sparse file out of memory; its mode and
        // size still stand in the text. A file without read permission adds nothing here, so its
        // bytes need a check of their own.
        text += ", holding " + readBytes(path).toStdString();
    } else if (S_ISDIR(info.st_mode)) {
        text += ", entries "
            + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(',').toStdString();
    }
    return text;
}

TEST_F(DefaultsStoreTest, UnreadableFileIsNeitherMovedNorOverwritten)
{
    const QByteArray content = R"({"theme": "mine"})";
    struct Row {
        const char* name;
        // Plants the row's entry at the given path and tells whether that worked, so a failed
        // preparation is not taken for a fault of the store.
        std::function<bool(const QString&)> make;
    };
    const std::vector<Row> rows = {
        {"no permission",
         [&](const QString& at) {
             writeBytes(at, content);
             // Writable, so only the store can refuse.
             return ::chmod(QFile::encodeName(at).constData(), 0200) == 0;
         }},
        {"directory", [](const QString& at) { return QDir().mkpath(at); }},
        // Opening it for reading would wait for a writer that never comes.
        {"fifo", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
        // Reading it would never end.
        {"link to /dev/zero", [](const QString& at) { return QFile::link("/dev/zero", at); }},
        // Sparse, so it costs no disk and no time to make.
        {"file over the size cap",
         [](const QString& at) {
             // One byte is written and resize stretches the file to 67108865 bytes, one more than
             // 64 MiB. The rest is a hole that reads as zeros.
             QFile file(at);
             return file.open(QIODevice::WriteOnly) && file.write("{") == 1 && file.resize(64 * 1024 * 1024 + 1);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (std::string_view(row.name) == "no permission" && ::geteuid() == 0)
            continue; // root reads files without read permission
        QDir(folder()).removeRecursively();
        // mkfifo, the link and the sparse file need their parent folder, which the line above has
        // just removed.
        QDir().mkpath(folder());
        ASSERT_TRUE(row.make(path()));
        const std::string before = describePath(path());

        LogCapture capture;
        DefaultsStore store(path());
        EXPECT_TRUE(store.keys().isEmpty());
        auto errors = defaultsErrors(capture);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].message.find("Cannot read " + path().toStdString()), std::string::npos)
            << errors[0].message;
        // Nothing is moved aside: unlike corrupt content, content that could not be read may be
        // perfectly good.
        EXPECT_TRUE(corruptFiles().isEmpty());

        // Drops the error from opening, so that the count below is for the refused write alone.
        capture.clear();
        // Refused at once, whereas a full disk only shows at flush(): the store knows from loading
        // that it must not replace this file. The value still goes into memory, so reads in this
        // run see it.
        EXPECT_FALSE(store.setValue("theme", "other"));
        EXPECT_EQ(store.stringValue("theme"), QString("other"));
        EXPECT_EQ(defaultsErrors(capture).size(), 1u);

        EXPECT_EQ(describePath(path()), before);
        EXPECT_EQ(folderEntries(), QStringList{"defaults.json"});
        // describePath could not read the bytes of this file, so they are compared now, with read
        // permission given back.
        if (std::string_view(row.name) == "no permission") {
            ::chmod(QFile::encodeName(path()).constData(), 0600);
            EXPECT_EQ(readBytes(path()), content);
        }
    }
}

TEST_F(DefaultsStoreTest, ALinkedDefaultsFileIsWrittenOnlyWhenItLeadsToTheUsersOwnFile)
{
    struct Row {
        const char* name;
        bool theirs; // the linked file belongs to another user
    };
    for (const Row& row : {Row{"a dotfile of the user's own", false}, Row{"another user's file", true}}) {
        SCOPED_TRACE(row.name);
        if (row.theirs && ::geteuid() != 0)
            continue; // only root gives files away
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        // Lies beside the config folder and not in it, so removing that folder leaves it behind;
        // the end of the loop deletes it for the next row.
        const QString dotfile = folder() + "/../dotfiles-defaults.json";
        writeBytes(dotfile, R"({"theme": "mine"})");
        if (row.theirs) {
            ASSERT_EQ(::chown(QFile::encodeName(dotfile).constData(), 65534, 65534), 0);
        }
        ASSERT_TRUE(QFile::link(dotfile, path()));

        LogCapture capture;
        DefaultsStore store(path());
        // Reading through the link is allowed in both rows; the owner of the file matters only for
        // writing.
        EXPECT_EQ(store.stringValue("theme"), QString("mine"));
        store.setValue("theme", "other");
        // True only for the user's own file. With the other owner the refusal comes here, when the
        // write is due, and leaves one error in the log.
        EXPECT_EQ(store.flush(), !row.theirs);
        EXPECT_TRUE(QFileInfo(path()).isSymLink()) << "the link stays";
        const auto errors = defaultsErrors(capture);
        if (row.theirs) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].message.find("which belongs to another user; not writing through it"),
                      std::string::npos)
                << errors[0].message;
            EXPECT_EQ(readBytes(dotfile), R"({"theme": "mine"})");
        } else {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(DefaultsStore(path()).stringValue("theme"), QString("other"));
        }
        QFile::remove(dotfile);
    }
}

TEST_F(DefaultsStoreTest, ChangedFiresOncePerRealChange)
{
    DefaultsStore store(path());
    QSignalSpy spy(&store, &DefaultsStore::changed);
    struct Step {
        const char* what;
        std::function<void()> act;
        // Keys in alphabetical order, because the signals are sorted before the comparison; the
        // order in which they are sent is not laid down here.
        QStringList emitted;
    };
    // All steps act on one store in turn, so each builds on what the one before left. 1 and 1.0
    // are the same JSON number and stay silent, while the text "1" is another type and counts as a
    // change. Clearing sends one signal for each key it removes.
    const std::vector<Step> steps = {
        {"new key", [&] { store.setValue("a", 1); }, {"a"}},
        {"equal value", [&] { store.setValue("a", 1); }, {}},
        {"equal number written as a double", [&] { store.setValue("a", 1.0); }, {}},
        {"same text, other type", [&] { store.setValue("a", "1"); }, {"a"}},
        {"new list",
         [&] {
             store.setValue("list", QJsonArray{1, 2});
         },
         {"list"}},
        {"equal list",
         [&] {
             store.setValue("list", QJsonArray{1, 2});
         },
         {}},
        {"changed list element",
         [&] {
             store.setValue("list", QJsonArray{1, 3});
         },
         {"list"}},
        {"remove", [&] { store.remove("a"); }, {"a"}},
        {"remove absent", [&] { store.remove("a"); }, {}},
        {"batch",
         [&] {
             // Of the three entries only "b" changes anything: "list" already holds this value,
             // and null removes "c", which was never there.
             store.setValues({{"b", true}, {"list", QJsonArray{1, 3}}, {"c", QJsonValue::Null}});
         },
         {"b"}},
        {"clear", [&] { store.clear(); }, {"b", "list"}},
        {"clear when empty", [&] { store.clear(); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        spy.clear();
        step.act();
        QStringList emitted;
        for (const QList<QVariant>& call : std::as_const(spy))
            emitted << call.at(0).toString();
        emitted.sort();
        EXPECT_EQ(emitted, step.emitted);
    }
}

TEST_F(DefaultsStoreTest, BatchesWriteTheFileOnce)
{
    DefaultsStore store(path());
    const QJsonObject imported{{"a", 1}, {"b", "two"}, {"c", QJsonArray{3}}};
    ASSERT_TRUE(store.setValues(imported));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.writeCount(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(readBytes(path())).object(), imported);

    // Every value is already stored, so nothing becomes due. flush() still returns true, and the
    // count stays at 1.
    ASSERT_TRUE(store.setValues(imported));
    ASSERT_TRUE(store.setValue("a", 1));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.writeCount(), 1);

    // Two removals and a new key go out together in one write.
    ASSERT_TRUE(store.setValues({{"a", QJsonValue::Null}, {"b", QJsonValue::Null}, {"d", false}}));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.writeCount(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(readBytes(path())).object(), (QJsonObject{{"c", QJsonArray{3}}, {"d", false}}));

    ASSERT_TRUE(store.clear());
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.writeCount(), 3);
    // Clearing leaves a file with an empty object; it does not delete the file.
    EXPECT_EQ(QJsonDocument::fromJson(readBytes(path())).object(), QJsonObject());
}

TEST_F(DefaultsStoreTest, ChangesInOneTurnReachTheFileInOneWrite)
{
    DefaultsStore store(path());
    QSignalSpy spy(&store, &DefaultsStore::changed);
    QJsonObject expected;
    for (int i = 0; i < 100; ++i) {
        const QString key = QStringLiteral("key%1").arg(i);
        ASSERT_TRUE(store.setValue(key, i));
        expected.insert(key, i);
        // Read back in the same turn: the new value.
        EXPECT_EQ(store.intValue(key), i);
    }
    ASSERT_TRUE(store.setValue("key0", "last"));
    expected.insert("key0", "last");
    // 100 signals for the new keys and one more for key0, whose value changes from 0 to "last".
    // Signals are not gathered up, only writes are.
    EXPECT_EQ(spy.count(), 101);
    EXPECT_EQ(store.writeCount(), 0);
    EXPECT_TRUE(store.hasPendingWrite());
    EXPECT_FALSE(QFileInfo::exists(path()));

    // Runs the event loop once, as the end of a turn would, and with it the one write that the 101
    // changes left waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.writeCount(), 1);
    EXPECT_FALSE(store.hasPendingWrite());
    EXPECT_EQ(QJsonDocument::fromJson(readBytes(path())).object(), expected);

    // flush() writes at once, and nothing is left for the turn's end.
    ASSERT_TRUE(store.setValue("now", true));
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(store.writeCount(), 2);
    EXPECT_EQ(DefaultsStore(path()).boolValue("now"), true);
    // Another turn's end must find nothing to do; a write still queued after flush() would raise
    // the count to 3.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.writeCount(), 2);
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(store.writeCount(), 2);

    // A store dropped with a change pending writes it.
    {
        DefaultsStore other(path());
        // Neither a flush nor a turn of the event loop follows, so only the destructor can bring
        // this value to the file.
        ASSERT_TRUE(other.setValue("late", 1));
    }
    EXPECT_EQ(DefaultsStore(path()).intValue("late"), 1);
}

// A drag's steps come in turns of their own: held, they cost one write.
TEST_F(DefaultsStoreTest, HeldWritesLandOnceWhenTheLastHoldEnds)
{
    DefaultsStore store(path());
    // On the heap so that the test can end it by hand, after the inner hold has gone.
    auto outer = std::make_unique<DefaultsStore::WriteHold>(store);
    {
        DefaultsStore::WriteHold inner(store);
        for (int step = 8; step <= 24; ++step) {
            ASSERT_TRUE(store.setValue("terminalFontSize", step));
            EXPECT_EQ(store.intValue("terminalFontSize"), step);
            // Ends a turn after each of the 17 steps. Without a hold each step could cause a write
            // of its own.
            QCoreApplication::processEvents();
        }
    }
    // The inner hold is gone but the outer one still counts, so this turn must not write either.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.writeCount(), 0);
    EXPECT_TRUE(store.hasPendingWrite());
    outer.reset();
    EXPECT_FALSE(store.isHoldingWrites());
    QCoreApplication::processEvents();
    EXPECT_EQ(store.writeCount(), 1);
    // The write takes the values as they are when it runs, so the last step, 24, is what lands.
    EXPECT_EQ(DefaultsStore(path()).intValue("terminalFontSize"), 24);

    // flush() writes through a hold, and a hold without changes writes nothing.
    {
        DefaultsStore::WriteHold hold(store);
        ASSERT_TRUE(store.setValue("now", true));
        ASSERT_TRUE(store.flush());
        EXPECT_EQ(store.writeCount(), 2);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(store.writeCount(), 2);
    // A hold that outlives its store is harmless.
    auto* late = new DefaultsStore(path());
    DefaultsStore::WriteHold orphan(*late);
    ASSERT_TRUE(late->setValue("late", 1));
    // The destructor writes the pending change in spite of the hold. The hold itself ends only
    // with the test, when its store no longer exists, and must not reach for it then.
    delete late;
    EXPECT_EQ(DefaultsStore(path()).intValue("late"), 1);
}

TEST_F(DefaultsStoreTest, FailedDeferredWriteIsLoggedAndRetriedWithTheNext)
{
    DefaultsStore store(path());
    ASSERT_TRUE(store.setValue("theme", "old"));
    ASSERT_TRUE(store.flush());
    const QByteArray before = readBytes(path());

    LogCapture capture;
    {
        FileSizeLimit limit(16);
        // Succeeds because it only changes memory; the write that breaks the limit comes with the
        // next line, while the limit still stands.
        ASSERT_TRUE(store.setValue("theme", QString(4096, QChar('x'))));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(defaultsErrors(capture).size(), 1u);
    EXPECT_EQ(readBytes(path()), before);
    // The failed change stays marked as pending, so it is not forgotten. It goes out with the
    // write that the next setValue brings about.
    EXPECT_TRUE(store.hasPendingWrite());

    ASSERT_TRUE(store.setValue("other", 1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(store.hasPendingWrite());
    const DefaultsStore reloaded(path());
    EXPECT_EQ(reloaded.stringValue("theme"), QString(4096, QChar('x')));
    EXPECT_EQ(reloaded.intValue("other"), 1);
}

TEST_F(DefaultsStoreTest, ConvertingReads)
{
    struct Row {
        const char* what;
        QJsonValue stored; // undefined: absent
        bool asBool;
        qint64 asInteger;
    };
    // The two conversions judge the stored value apart from each other: 0.5 is true because it is
    // not zero, yet its integer is 0. Numbers lose their fraction, 2.9 to 2, and what is too large
    // stops at the qint64 maximum. Text gives the number it starts with, so "12abc" is 12, while
    // "YES" is true but has no digits and gives 0. Lists and objects give false and 0.
    const std::vector<Row> rows = {
        {"absent", QJsonValue::Undefined, false, 0},
        {"true", true, true, 1},
        {"false", false, false, 0},
        {"one", 1, true, 1},
        {"zero", 0, false, 0},
        {"negative", -3, true, -3},
        {"fraction", 0.5, true, 0},
        {"truncated", 2.9, true, 2},
        {"huge", 1e300, true, std::numeric_limits<qint64>::max()},
        {"text true", "true", true, 0},
        {"text YES", "YES", true, 0},
        {"text yes", " yes", true, 0},
        {"text 1", "1", true, 1},
        {"text 007", "007", true, 7},
        {"text 12abc", "12abc", true, 12},
        {"text -4", "-4", true, -4},
        {"text 0", "0", false, 0},
        {"text 000", "000", false, 0},
        {"text no", "no", false, 0},
        {"text false", "false", false, 0},
        {"text empty", "", false, 0},
        {"text huge", "99999999999999999999", true, std::numeric_limits<qint64>::max()},
        {"array", QJsonArray{1}, false, 0},
        {"object", QJsonObject{{"a", 1}}, false, 0},
    };
    DefaultsStore store(path());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // All rows use the same key, each replacing the value of the one before. The undefined
        // value of the first row leaves the key absent.
        store.setValue("k", row.stored);
        EXPECT_EQ(store.boolConverting("k"), row.asBool);
        EXPECT_EQ(store.integerConverting("k"), row.asInteger);
    }
}

TEST_F(DefaultsStoreTest, UndecodableValueIsKeptAsideOnce)
{
    const QDateTime instant(QDate(2024, 3, 5), QTime(8, 7, 8), QTimeZone(2 * 3600));
    // With the time fixed the file names can be compared in full, and two copies made in a row
    // have to compete for the same name.
    DefaultsStore store(path(), [instant] { return instant; });
    ASSERT_TRUE(store.setValue("savedGridPresets", QJsonObject{{"not", "a list"}}));
    ASSERT_TRUE(store.setValue("odd/key", "raw text"));
    ASSERT_TRUE(store.setValue("count", 7));

    LogCapture capture;
    const QString presets = store.keepAsideUndecodable("savedGridPresets");
    EXPECT_EQ(presets, folder() + "/savedGridPresets.undecodable-20240305T060708Z.json");
    EXPECT_EQ(QJsonDocument::fromJson(readBytes(presets)).object(), (QJsonObject{{"not", "a list"}}));
    EXPECT_EQ(modeOf(presets), 0600u);
    auto errors = defaultsErrors(capture);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find(presets.toStdString()), std::string::npos) << errors[0].message;

    // The same value again: no second copy, no second line.
    EXPECT_EQ(store.keepAsideUndecodable("savedGridPresets"), presets);
    EXPECT_EQ(defaultsErrors(capture).size(), 1u);

    // Another value of the key in the same second gets its own file.
    ASSERT_TRUE(store.setValue("savedGridPresets", "[broken"));
    const QString second = store.keepAsideUndecodable("savedGridPresets");
    EXPECT_EQ(second, folder() + "/savedGridPresets.undecodable-20240305T060708Z-2.json");
    // A stored text is written as its bare characters, without JSON quotes, while the object above
    // was written as JSON.
    EXPECT_EQ(readBytes(second), "[broken");

    // The key cannot lead out of the folder.
    EXPECT_EQ(store.keepAsideUndecodable("odd/key"), folder() + "/odd_key.undecodable-20240305T060708Z.json");
    EXPECT_EQ(readBytes(store.keepAsideUndecodable("count")), "7");
    // An absent key has nothing to keep, so the path is empty and no error is logged.
    EXPECT_TRUE(store.keepAsideUndecodable("absent").isEmpty());
    // One error for each copy made: two for savedGridPresets, one for odd/key and one for count.
    // The repeated call and the absent key add none.
    EXPECT_EQ(defaultsErrors(capture).size(), 4u);
}

} // namespace
