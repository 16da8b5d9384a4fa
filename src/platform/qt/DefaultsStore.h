#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vantile {

// The per-user defaults: one JSON file holding an object, one key per setting.
// Values keep their JSON type, so a caller can tell a stored bool from a stored
// string and fall back to its default on the wrong type.
//
// A change takes effect in memory at once; the file follows with one atomic
// write (the old file stays whole if it fails) per event-loop turn for every
// key changed in it, as mode 0600 in a 0700 folder. A slider drag or a reset
// of many keys thus costs one write, not one per key. flush() writes at once. A file that does not parse
// is moved aside to "<file>.corrupt-<UTC time>" and the store starts empty; a
// file that cannot be read (anything but a regular file, or one past a sane
// size) is left alone and never overwritten.
//
// Main thread only.
class DefaultsStore : public QObject {
    Q_OBJECT

public:
    // Tells the time used to name a corrupt file moved aside; tests fix it.
    using WallClock = std::function<QDateTime()>;

    explicit DefaultsStore(QString filePath, QObject* parent = nullptr);
    DefaultsStore(QString filePath, WallClock wallClock, QObject* parent = nullptr);
    // Writes what is still pending.
    ~DefaultsStore() override;

    // The program's store, at Paths::configDirectory()/defaults.json; made on
    // first use and kept for the life of the process (its path too). Flushed
    // when the application is about to quit.
    static DefaultsStore& standard();

    const QString& filePath() const { return m_path; }

    // Undefined when the key is absent.
    QJsonValue value(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    // Each is nullopt when the key is absent or holds another JSON type.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    // Only a number that is integral and fits.
    std::optional<qint64> intValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QJsonArray> arrayValue(const QString& key) const;
    std::optional<QJsonObject> objectValue(const QString& key) const;

    // Converting reads for settings that may have been stored in another
    // form: true for JSON true, a non-zero number, or a string that starts
    // (after blanks, a sign and zeros) with Y, y, T, t or a digit 1 to 9, such
    // as "true", "YES" or "1"; false for anything else and when absent.
    bool boolConverting(const QString& key) const;
    // The leading integer of a number (truncated), a Boolean (0 or 1) or a
    // string ("12abc" gives 12); 0 for anything else and when absent.
    qint64 integerConverting(const QString& key) const;

    // Each write changes the value in memory at once and schedules the file
    // write for the end of this event-loop turn. False when the change cannot
    // reach the file: a number that is not finite has no JSON form and is
    // refused, and a store that refuses to overwrite an unreadable file keeps
    // the change in memory only. Undefined or null removes the key.
    bool setValue(const QString& key, const QJsonValue& value);
    bool remove(const QString& key) { return setValue(key, QJsonValue::Undefined); }
    // Applies every entry (null removes).
    bool setValues(const QJsonObject& changes);
    // Removes every key.
    bool clear();

    // Writes pending changes now; false when the file could not be written
    // (the values stay in memory and the next write retries). True when
    // nothing was pending.
    bool flush();
    bool hasPendingWrite() const { return m_dirty; }

    // Holds the file writes (never the values, which change at once) while
    // a control is dragged: each step of a drag comes in a turn of its own,
    // and a synced file write per step would stall the window. While any
    // hold lives, changes wait; the last one ending schedules one write for
    // all of them. flush() and the store's end still write at once.
    class WriteHold {
    public:
        explicit WriteHold(DefaultsStore& store);
        ~WriteHold();
        WriteHold(const WriteHold&) = delete;
        WriteHold& operator=(const WriteHold&) = delete;

    private:
        QPointer<DefaultsStore> m_store;
    };
    bool isHoldingWrites() const { return m_writeHolds > 0; }

    // How many times the file was written by this object; lets tests see that
    // a batch costs one write.
    int writeCount() const { return m_writeCount; }

    // For a loader that falls back to its default because the value under
    // `key` does not decode (and will overwrite it): copies the value once
    // into "<key>.undecodable-<UTC time>.json" beside the defaults file, mode
    // 0600, and logs one line naming that file. Returns the file's path; the
    // earlier copy's path when this value of this key was already kept aside;
    // empty when nothing could be written (also logged).
    QString keepAsideUndecodable(const QString& key);
    // The same copy, named "<key>.<tag>-<UTC time>.json", without the line
    // saying it does not decode: for a loader that cuts a value and logs why
    // itself. `fresh` tells whether this call made the copy.
    QString keepAside(const QString& key, const QString& tag, bool* fresh = nullptr);

signals:
    // Emitted once per key whose value really changed, after the write.
    void changed(const QString& key);

private:
    void load();
    QString moveAside(QString* error) const;
    bool save();
    void scheduleSave();

    QString m_path;
    WallClock m_wallClock;
    QJsonObject m_values;
    // Set when the file on disk could not be read or moved aside: writing
    // would destroy the user's data, so every write is refused.
    QString m_refusal;
    bool m_dirty = false;
    bool m_savePosted = false;
    int m_writeHolds = 0;
    int m_writeCount = 0;
    // What was kept aside in this run, by key, so one value is copied once.
    QHash<QString, std::pair<QJsonValue, QString>> m_keptAside;
};

} // namespace vantile
