/*
 * Keeps settings as one JSON object in memory and mirrors it to a file. The constructor loads the
 * file once; after that reads touch only m_values, while setValues() and clear() edit it, mark it
 * dirty and either post a save to the event loop or, for a refused file, fail at once. Three
 * members steer writing: m_dirty says memory is ahead of the file, m_savePosted keeps one queued
 * save at a time, and m_writeHolds postpones queued saves. m_refusal is set only during loading
 * and blocks each later save, so an original that could be neither read nor moved aside survives.
 */
#include "platform/qt/DefaultsStore.h"

#include "platform/Log.h"
#include "platform/TextUtil.h"
#include "platform/qt/AppIdentity.h"
#include "platform/qt/AtomicFile.h"
#include "platform/qt/RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <unistd.h>
#include <utility>

namespace vantile {

namespace {

// The logger is allocated once and never deleted, so it still works during static destruction,
// when the store from standard() may yet be written to.
const Logger& defaultsLog()
{
    static const Logger* logger = new Logger("com.vantile", "Defaults");
    return *logger;
}

void logError(const QString& message)
{
    defaultsLog().error(message.toStdString());
}

// Never replaces an existing file: a corrupt file moved aside earlier is the
// user's only copy of those settings.
bool renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these three errors lead to the link() route. Any other, such as EEXIST for a taken
    // name, is final and stays in errno, where moveAside() reads it to choose between trying the
    // next name and giving up. For the same reason nothing that could change errno may run between
    // the failing call and the return.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    // The file system knows no RENAME_NOREPLACE; link() refuses an existing name too.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

// Far beyond any real settings file; stops a runaway file from eating memory.
constexpr qint64 maxDefaultsFileSize = qint64(64) * 1024 * 1024;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(systemErrorText(error));
}

} // namespace

DefaultsStore::DefaultsStore(QString filePath, QObject* parent)
    : DefaultsStore(std::move(filePath), WallClock(), parent)
{
}

// An empty clock is replaced by the system's UTC time, because calling an empty std::function
// would throw when a copy is being named. The clock must be in place before load() runs, since
// load() may already need it in moveAside().
DefaultsStore::DefaultsStore(QString filePath, WallClock wallClock, QObject* parent)
    : QObject(parent)
    , m_path(std::move(filePath))
    , m_wallClock(wallClock ? std::move(wallClock) : WallClock([] { return QDateTime::currentDateTimeUtc(); }))
{
    load();
}

// A queued save is dropped along with its receiver, so pending changes have to be written here. A
// refused store skips this: save() would only log the refusal again.
DefaultsStore::~DefaultsStore()
{
    if (m_refusal.isEmpty())
        flush();
}

DefaultsStore& DefaultsStore::standard()
{
    // Never destroyed (other static objects may still write at exit); pending
    // changes reach the file when the application quits.
    static DefaultsStore* store = [] {
        // The first call has to come after the application object is made, because the quit hook
        // is connected only here and only if that object exists.
        auto* made = new DefaultsStore(Paths::configDirectory() + QStringLiteral("/defaults.json"));
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, made, [made] { made->flush(); });
        return made;
    }();
    return *store;
}

// Ends in one of three states: values loaded, empty and writable (no file, or a damaged one moved
// aside), or empty with m_refusal set. It runs from the constructor, before anyone can connect to
// changed(), and so emits nothing.
void DefaultsStore::load()
{
    FileReadError readError;
    const std::optional<QByteArray> data = readRegularFile(m_path, maxDefaultsFileSize, &readError);
    if (!data) {
        // A missing file is the normal first launch. m_refusal stays empty, so the first change
        // creates the file.
        if (readError.kind == FileReadError::Kind::missing)
            return;
        // The text is a sentence fragment that save() puts after "Not writing <path>:" and before
        // "at launch", so it must keep that grammar.
        m_refusal = QStringLiteral("it could not be read (%1)").arg(readError.text);
        logError(QStringLiteral("Cannot read %1 (%2); starting from defaults and leaving the file untouched")
                     .arg(m_path, readError.text));
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &parseError);
    if (parseError.error == QJsonParseError::NoError && document.isObject()) {
        m_values = document.object();
        return;
    }

    const QString reason = parseError.error != QJsonParseError::NoError
        ? QStringLiteral("not valid JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset)
        : QStringLiteral("valid JSON but not an object");
    QString moveError;
    // Once the damaged file has its new name, m_path is free and later saves may create it anew.
    // If the move fails, the damaged file still sits at m_path and a save would replace it, hence
    // the refusal.
    const QString movedTo = moveAside(&moveError);
    if (movedTo.isEmpty()) {
        m_refusal = QStringLiteral("it is damaged and could not be moved aside");
        logError(QStringLiteral(
                     "%1 is %2, and moving it aside failed (%3); starting from defaults and leaving the file untouched")
                     .arg(m_path, reason, moveError));
        return;
    }
    logError(QStringLiteral("%1 is %2; moved it to %3 and started from defaults").arg(m_path, reason, movedTo));
}

// Returns the new path, or an empty string with *error filled in. Only a taken name leads to
// another attempt: the first has no number, the next ends in "-2", then "-3", up to "-1000". Any
// other error would recur under each name, so it ends the loop.
QString DefaultsStore::moveAside(QString* error) const
{
    const QString base = m_path + QStringLiteral(".corrupt-")
        + m_wallClock().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        QString candidate = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        if (renameWithoutReplacing(m_path, candidate))
            return candidate;
        if (errno != EEXIST) {
            *error = errnoText(errno);
            return {};
        }
    }
    *error = QStringLiteral("every name for it is taken");
    return {};
}

// An absent key reads as an undefined QJsonValue, which fails the type test just as a wrong type
// does, so both end as nullopt. The other typed reads rely on the same thing.
std::optional<bool> DefaultsStore::boolValue(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    return v.isBool() ? std::optional(v.toBool()) : std::nullopt;
}

// JSON has a single number type, so a stored 3 is returned here as 3.0.
std::optional<double> DefaultsStore::doubleValue(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    return v.isDouble() ? std::optional(v.toDouble()) : std::nullopt;
}

std::optional<qint64> DefaultsStore::intValue(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (!v.isDouble())
        return std::nullopt;
    // toInteger() falls back to the default for a fraction or a number out of
    // range; a real zero is told apart by its double value.
    const qint64 integer = v.toInteger(0);
    // For 2.5, toInteger(0) gives 0 while the double is 2.5, so the answer is nullopt; for a
    // stored 0 both are zero and 0 is returned.
    if (integer == 0 && v.toDouble() != 0.0)
        return std::nullopt;
    return integer;
}

std::optional<QString> DefaultsStore::stringValue(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

std::optional<QJsonArray> DefaultsStore::arrayValue(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    return v.isArray() ? std::optional(v.toArray()) : std::nullopt;
}

std::optional<QJsonObject> DefaultsStore::objectValue(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    return v.isObject() ? std::optional(v.toObject()) : std::nullopt;
}

bool DefaultsStore::setValue(const QString& key, const QJsonValue& value)
{
    // A QJsonObject drops an undefined entry on insert, so removal goes in as null.
    QJsonObject change;
    change.insert(key, value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
    return setValues(change);
}

// Works in three passes: check, apply, announce. The check covers the whole batch before anything
// is touched, so one refused number leaves the other entries unapplied too.
bool DefaultsStore::setValues(const QJsonObject& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // It would be written as null and read back as absent next launch.
        if (it.value().isDouble() && !std::isfinite(it.value().toDouble())) {
            logError(QStringLiteral("Refusing to store %1 under \"%2\": JSON has no such number")
                         .arg(it.value().toDouble())
                         .arg(it.key()));
            return false;
        }
    }

    QStringList changedKeys;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const QJsonValue& value = it.value();
        if (value.isNull() || value.isUndefined()) {
            if (m_values.contains(it.key())) {
                m_values.remove(it.key());
                changedKeys << it.key();
            }
        } else if (m_values.value(it.key()) != value) {
            m_values.insert(it.key(), value);
            changedKeys << it.key();
        }
    }

    bool accepted = true;
    // m_dirty counts even when no value changed: after a failed write, setting the same value
    // again still schedules a retry.
    if (!changedKeys.isEmpty() || m_dirty) {
        m_dirty = true;
        // A refused file is reported at once: the change stays in memory only.
        accepted = m_refusal.isEmpty() ? (scheduleSave(), true) : save();
    }
    // Signals go out last, when m_values holds the whole batch and the save is arranged. A slot
    // may therefore read any key or call setValues() again; this loop walks its own local list.
    for (const QString& key : std::as_const(changedKeys))
        emit changed(key);
    return accepted;
}

bool DefaultsStore::clear()
{
    // An empty store that is still dirty goes on, because the file may yet hold keys that were
    // removed in memory.
    if (m_values.isEmpty() && !m_dirty)
        return true;
    // The keys are taken before the object is emptied; afterwards there would be nothing left to
    // name in changed().
    const QStringList removed = m_values.keys();
    m_values = QJsonObject();
    m_dirty = true;
    const bool accepted = m_refusal.isEmpty() ? (scheduleSave(), true) : save();
    for (const QString& key : removed)
        emit changed(key);
    return accepted;
}

// Holds are counted, so they may overlap: with two alive, ending one leaves the count at 1 and
// writes nothing, and ending the second posts the save.
DefaultsStore::WriteHold::WriteHold(DefaultsStore& store)
    : m_store(&store)
{
    ++store.m_writeHolds;
}

DefaultsStore::WriteHold::~WriteHold()
{
    // The QPointer turns null when the store is destroyed first, so a hold may outlive its store.
    if (m_store && --m_store->m_writeHolds == 0 && m_store->m_dirty)
        m_store->scheduleSave();
}

// Does nothing while a save is already queued or a hold is alive. Setting five keys in one turn
// thus posts one call, which writes all five.
void DefaultsStore::scheduleSave()
{
    if (m_savePosted || m_writeHolds > 0)
        return;
    m_savePosted = true;
    // The state is tested again when the call runs. flush() may have written everything by then,
    // and a hold may have begun after the call was posted; in that case the save is skipped and
    // the end of the last hold posts a new one. m_savePosted is cleared first so that this is
    // possible.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_savePosted = false;
            if (m_dirty && m_writeHolds == 0)
                save(); // a failure is logged; the next change retries
        },
        Qt::QueuedConnection);
}

// Ignores holds and any queued save. A save still queued then finds m_dirty false and does
// nothing, unless something changed in between.
bool DefaultsStore::flush()
{
    return m_dirty ? save() : true;
}

// Strings are judged by the first character after blanks, one sign and zeros: " +007" reaches 7
// and is true, "000" runs out and is false, "0.5" stops at the point and is false, and "on" is
// false as well.
bool DefaultsStore::boolConverting(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0.0;
    if (!v.isString())
        return false;
    const QString text = v.toString();
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < text.size() && text[i] == u'0')
        ++i;
    if (i == text.size())
        return false;
    const char16_t c = text[i].unicode();
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

qint64 DefaultsStore::integerConverting(const QString& key) const
{
    const QJsonValue v = m_values.value(key);
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (v.isDouble()) {
        // Converting a double outside the 64-bit range to qint64 is undefined, so the limits sit
        // slightly inside that range and anything at or past them saturates. The first test is
        // negated so that NaN, which fails each comparison, enters it too and gives 0.
        const double d = v.toDouble();
        // Out of range saturates rather than wrapping.
        if (!(d > -9.2e18))
            return d < 0 ? std::numeric_limits<qint64>::min() : 0;
        if (d >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        return qint64(d);
    }
    if (!v.isString())
        return 0;
    // Cuts the text to an optional sign and the digits after it, then parses that: "-12abc"
    // becomes "-12". When parsing fails, the last character kept tells why: "+" or an empty text
    // has no digit and gives 0, while twenty nines do and saturate to the maximum.
    const QString text = v.toString().trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text[end] == u'+' || text[end] == u'-'))
        ++end;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
        ++end;
    bool ok = false;
    const qint64 parsed = text.left(end).toLongLong(&ok);
    if (ok)
        return parsed;
    // Digits beyond the range of 64 bits saturate.
    const bool hasDigits = end > 0 && text[end - 1] >= u'0' && text[end - 1] <= u'9';
    if (!hasDigits)
        return 0;
    return text.startsWith(u'-') ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

// fresh stays false when the copy was made earlier and when none could be made, so the line is
// logged once per copy and not at each load of the same bad value.
QString DefaultsStore::keepAsideUndecodable(const QString& key)
{
    bool fresh = false;
    const QString kept = keepAside(key, QStringLiteral("undecodable"), &fresh);
    if (fresh)
        logError(QStringLiteral("The value of \"%1\" does not decode and is replaced by its default; kept a copy in %2")
                     .arg(key, kept));
    return kept;
}

QString DefaultsStore::keepAside(const QString& key, const QString& tag, bool* fresh)
{
    const QJsonValue value = m_values.value(key);
    if (value.isUndefined())
        return {};
    // The cached path counts only while the value is the same; a different value under the same
    // key gets a file of its own.
    const auto kept = m_keptAside.constFind(key);
    if (kept != m_keptAside.constEnd() && kept->first == value)
        return kept->second;

    // A string is kept as its text, anything else as its JSON.
    QByteArray data;
    if (value.isString()) {
        data = value.toString().toUtf8();
    } else if (value.isObject()) {
        data = QJsonDocument(value.toObject()).toJson(QJsonDocument::Indented);
    } else if (value.isArray()) {
        data = QJsonDocument(value.toArray()).toJson(QJsonDocument::Indented);
    } else {
        // QJsonDocument takes only an array or an object at its top, so a plain value is wrapped
        // and the brackets are cut off again: 12.5 becomes "[12.5]", then "12.5".
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        data = wrapped.mid(1, wrapped.size() - 2);
    }

    // The key goes into a file name: nothing that leaves the folder or hides the file.
    QString safeKey;
    // Dots and slashes become underscores, so "a/b.c" gives "a_b_c". Different keys can end up
    // with the same name; the numbered attempts below keep their files apart.
    for (const QChar c : key)
        safeKey += (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u' ') ? c : QChar(u'_');
    if (safeKey.isEmpty())
        safeKey = QStringLiteral("_");
    const QString folder = QFileInfo(m_path).absolutePath();
    const QString base = folder + QLatin1Char('/') + safeKey + QLatin1Char('.') + tag + QLatin1Char('-')
        + m_wallClock().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    if (!QFileInfo::exists(folder) && !Paths::ensurePrivateDirectory(folder)) {
        logError(QStringLiteral("Cannot keep aside the value of \"%1\": creating %2 failed").arg(key, folder));
        return {};
    }
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString candidate = (attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt))
            + QStringLiteral(".json");
        // A dangling link is taken too: nothing is written through it.
        if (QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink())
            continue;
        const QString error = writeFileAtomically(candidate, data, 0600);
        if (!error.isEmpty()) {
            logError(QStringLiteral("Cannot keep aside the value of \"%1\" in %2: %3").arg(key, candidate, error));
            return {};
        }
        // Recorded only after the write succeeded, so a failed copy is tried again on the next
        // call.
        m_keptAside.insert(key, {value, candidate});
        if (fresh)
            *fresh = true;
        return candidate;
    }
    logError(QStringLiteral("Cannot keep aside the value of \"%1\": every name for it is taken").arg(key));
    return {};
}

// Every write of the settings file passes through here. m_dirty is cleared only after success, so
// after any failure the values count as pending and a later change or flush() tries again. Holds
// are not looked at; the callers decide about those.
bool DefaultsStore::save()
{
    m_dirty = true;
    if (!m_refusal.isEmpty()) {
        logError(QStringLiteral("Not writing %1: %2 at launch, and is kept as it was").arg(m_path, m_refusal));
        return false;
    }

    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QFileInfo::exists(folder) && !Paths::ensurePrivateDirectory(folder)) {
        logError(QStringLiteral("Cannot write %1: creating its folder failed").arg(m_path));
        return false;
    }

    const QString error = writeFileAtomically(m_path, QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    if (!error.isEmpty()) {
        logError(QStringLiteral("Cannot write %1: %2").arg(m_path, error));
        return false;
    }
    m_dirty = false;
    ++m_writeCount;
    return true;
}

} // namespace vantile
