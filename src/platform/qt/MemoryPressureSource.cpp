/*
 * Turns kernel stall triggers, or a periodic reading of /proc/meminfo, into pressure signals.
 * Starting tries the triggers first: a thread blocks in poll() on them and queues each event to
 * the object's own thread, where it is emitted. If that setup fails, a timer samples the memory
 * figures instead and signals only when the level rises. Stopping wakes and joins the thread
 * before closing the descriptor they share, and the destructor relies on this.
 */
#include "platform/qt/MemoryPressureSource.h"

#include "platform/Log.h"
#include "platform/TextUtil.h"

#include <QFile>
#include <QMetaObject>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vantile {

namespace {

const Logger& logger()
{
    static const Logger log("com.vantile", "MemoryPressure");
    return log;
}

QString& pressurePath()
{
    static QString path = QStringLiteral("/proc/pressure/memory");
    return path;
}

// Some task stalled 150 ms, or every task 100 ms, within a 2 s window: the
// smallest window unprivileged processes may use.
constexpr const char* kWarningTrigger = "some 150000 2000000";
constexpr const char* kCriticalTrigger = "full 100000 2000000";
constexpr int kMemInfoIntervalMs = 5000;

int openTrigger(const QString& path, const char* trigger)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The length includes the terminating NUL. The trigger lasts only as long as this descriptor
    // stays open, so the caller must keep it.
    if (::write(fd, trigger, std::strlen(trigger) + 1) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

MemoryPressureSource::MemoryPressureSource(QObject* parent)
    : QObject(parent)
{
}

MemoryPressureSource::~MemoryPressureSource()
{
    stop();
}

QString MemoryPressureSource::pressureFilePath()
{
    return pressurePath();
}
void MemoryPressureSource::setPressureFilePath(const QString& path)
{
    pressurePath() = path;
}

MemoryPressureSource::Mechanism MemoryPressureSource::start()
{
    if (m_mechanism != Mechanism::None)
        return m_mechanism;
    if (startPressureStall()) {
        m_mechanism = Mechanism::PressureStall;
    } else if (QFile::exists(QStringLiteral("/proc/meminfo"))) {
        m_memInfoTimer = new QTimer(this);
        connect(m_memInfoTimer, &QTimer::timeout, this, &MemoryPressureSource::checkMemInfo);
        m_memInfoTimer->start(kMemInfoIntervalMs);
        m_mechanism = Mechanism::MemInfo;
        logger().info("pressure-stall triggers unavailable; watching /proc/meminfo");
    }
    return m_mechanism;
}

bool MemoryPressureSource::startPressureStall()
{
    const int warningFd = openTrigger(pressurePath(), kWarningTrigger);
    if (warningFd < 0)
        return false;
    // A failure here is tolerated: the watch then runs with the warning trigger alone.
    const int criticalFd = openTrigger(pressurePath(), kCriticalTrigger);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        ::close(warningFd);
        if (criticalFd >= 0)
            ::close(criticalFd);
        return false;
    }
    // The thread takes over both trigger descriptors and closes them when its loop ends. m_wakeFd
    // stays with the object and must be set before the thread starts.
    m_watcher = std::thread([this, warningFd, criticalFd] { watch(warningFd, criticalFd); });
    return true;
}

void MemoryPressureSource::watch(int warningFd, int criticalFd)
{
    pollfd fds[3] = {{m_wakeFd, POLLIN, 0}, {warningFd, POLLPRI, 0}, {criticalFd, POLLPRI, 0}};
    const nfds_t count = criticalFd >= 0 ? 3 : 2;
    for (;;) {
        const int ready = ::poll(fds, count, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            logger().error("pressure watch failed: " + systemErrorText(errno));
            break;
        }
        // Checked first, so a stop wins over pressure reported by the same poll().
        if (fds[0].revents)
            break;
        // One wake-up queues at most one event: if both triggers fired, only Critical is
        // delivered.
        if (count == 3 && (fds[2].revents & POLLPRI))
            QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection, Q_ARG(int, int(Level::Critical)));
        else if (fds[1].revents & POLLPRI)
            QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection, Q_ARG(int, int(Level::Warning)));
        if ((fds[1].revents | (count == 3 ? fds[2].revents : 0)) & (POLLERR | POLLNVAL)) {
            logger().error("pressure trigger closed by the kernel");
            break;
        }
    }
    ::close(warningFd);
    if (criticalFd >= 0)
        ::close(criticalFd);
}

void MemoryPressureSource::stop()
{
    if (m_watcher.joinable()) {
        const std::uint64_t one = 1;
        // poll() has no timeout, so this write is what ends a calm watch. The join must come
        // before the close below, since the thread still polls this descriptor.
        [[maybe_unused]] auto written = ::write(m_wakeFd, &one, sizeof one);
        m_watcher.join();
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    delete m_memInfoTimer;
    m_memInfoTimer = nullptr;
    m_mechanism = Mechanism::None;
}

void MemoryPressureSource::simulate(Level level)
{
    emit pressure(level);
}

void MemoryPressureSource::deliver(int level)
{
    emit pressure(static_cast<Level>(level));
}

std::optional<MemoryPressureSource::Level> MemoryPressureSource::levelFromMemInfo(const QByteArray& meminfo)
{
    qint64 total = -1;
    qint64 available = -1;
    for (const QByteArray& line : meminfo.split('\n')) {
        const auto field = [&](const char* name) -> qint64 {
            if (!line.startsWith(name))
                return -1;
            bool ok = false;
            // "MemTotal:  16000000 kB" gives 16000000: the padding is trimmed and the unit split
            // off. Text that is no number counts as a missing field.
            const qint64 value = line.mid(int(std::strlen(name))).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? value : -1;
        };
        if (const qint64 value = field("MemTotal:"); value >= 0)
            total = value;
        if (const qint64 value = field("MemAvailable:"); value >= 0)
            available = value;
    }
    if (total <= 0 || available < 0)
        return std::nullopt;
    // Multiplying avoids integer division. With a total of 16000000, 700000 available gives
    // 70000000 < 80000000, so Critical; 1200000 gives Warning; exactly 1600000 gives none.
    if (available * 100 < total * 5)
        return Level::Critical;
    if (available * 100 < total * 10)
        return Level::Warning;
    return std::nullopt;
}

void MemoryPressureSource::checkMemInfo()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const auto level = levelFromMemInfo(file.readAll());
    // Report on the way into pressure or when it worsens, not every tick.
    if (level && (!m_lastMemInfoLevel || *level > *m_lastMemInfoLevel))
        emit pressure(*level);
    // Stored even when there is no level, so a recovery lets the next Warning be reported again. A
    // drop from Critical to Warning is silent, but a later return to Critical is reported.
    m_lastMemInfoLevel = level;
}

} // namespace vantile
