#pragma once

#include <QObject>
#include <QString>

#include <optional>
#include <thread>

class QTimer;

namespace vantile {

// Reports system memory pressure on the main thread. Where the kernel offers
// pressure-stall information, a trigger on /proc/pressure/memory is watched
// with poll() on a thread of its own (no timer, no CPU while calm); elsewhere
// /proc/meminfo is checked every few seconds.
class MemoryPressureSource : public QObject {
    Q_OBJECT
public:
    enum class Level { Warning, Critical };
    enum class Mechanism { None, PressureStall, MemInfo };
    Q_ENUM(Level)
    Q_ENUM(Mechanism)

    explicit MemoryPressureSource(QObject* parent = nullptr);
    ~MemoryPressureSource() override;

    // Starts watching; call once, on the main thread. Returns the mechanism in use.
    Mechanism start();
    void stop();
    Mechanism mechanism() const { return m_mechanism; }

    // Raises an event as if the system had reported it (tests, diagnostics).
    void simulate(Level level);

    // The file the stall triggers are written to; tests may point it elsewhere.
    static QString pressureFilePath();
    static void setPressureFilePath(const QString& path);

    // Pure decision of the meminfo fallback, from a /proc/meminfo text:
    // critical below 5 % available, warning below 10 %, else none.
    static std::optional<Level> levelFromMemInfo(const QByteArray& meminfo);

signals:
    void pressure(vantile::MemoryPressureSource::Level level);

private slots:
    void deliver(int level);
    void checkMemInfo();

private:
    bool startPressureStall();
    void watch(int warningFd, int criticalFd);

    Mechanism m_mechanism = Mechanism::None;
    std::thread m_watcher;
    int m_wakeFd = -1;
    QTimer* m_memInfoTimer = nullptr;
    std::optional<Level> m_lastMemInfoLevel;
};

} // namespace vantile
