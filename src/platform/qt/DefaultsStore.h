#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vantile {

// The per-user defaults: one JSON file holding an object, one key per setting.
// Values keep their JSON type, so a caller can tell a stored bool from a stored
// string and fall back to its default on the wrong type.
//
// Every change is written at once and atomically (the old file stays whole if
// the write fails), as mode 0600 in a 0700 folder. A file that does not parse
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

    // The program's store, at Paths::configDirectory()/defaults.json; made on
    // first use and kept for the life of the process.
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

    // Each write returns false when the file could not be written; the new
    // values are kept in memory all the same, and the next write retries.
    // Undefined or null removes the key. A number that is not finite has no
    // JSON form and is refused.
    bool setValue(const QString& key, const QJsonValue& value);
    bool remove(const QString& key) { return setValue(key, QJsonValue::Undefined); }
    // Applies every entry (null removes) and writes the file once.
    bool setValues(const QJsonObject& changes);
    // Removes every key, writing the file once.
    bool clear();

    // How many times the file was written by this object; lets tests see that
    // a batch costs one write.
    int writeCount() const { return m_writeCount; }

signals:
    // Emitted once per key whose value really changed, after the write.
    void changed(const QString& key);

private:
    void load();
    QString moveAside(QString* error) const;
    bool save();

    QString m_path;
    WallClock m_wallClock;
    QJsonObject m_values;
    // Set when the file on disk could not be read or moved aside: writing
    // would destroy the user's data, so every write is refused.
    QString m_refusal;
    bool m_dirty = false;
    int m_writeCount = 0;
};

} // namespace vantile
