/*
 * Samples CPU, memory and disk figures and publishes them as change signals. RealSystemStats reads
 * and parses the system's text and counters; SharedSystemStats owns a kernel timer whose expiries
 * are handled on a serial queue, where the sample is taken, and hands the result to the main
 * thread for publish(). The constructor takes and publishes one sample itself before the timer
 * exists. For an on-demand instance, the count of live Watch objects arms and disarms the timer.
 * Pending work holds the instance weakly, so it never keeps it alive.
 */
#include "platform/qt/SystemStats.h"

#include "platform/SerialQueue.h"
#include "platform/ThreadCheck.h"
#include "platform/qt/MainThread.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/timerfd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>

namespace vantile {

namespace {

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// A whole small file; /proc files tell no size, so read to the end. None
// when it cannot be read or is past any sane size.
std::optional<std::string> readSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    constexpr std::size_t kLimit = 1 << 20;
    std::string text;
    std::array<char, 8192> buffer;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        // The limit is checked before appending, so the text never grows past 1 MiB. A file over
        // it gives nothing rather than a cut-off text.
        if (n < 0 || text.size() + std::size_t(n) > kLimit) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer.data(), std::size_t(n));
    }
    ::close(fd);
    return text;
}

// Share figures never show as empty or full: a ring keeps a sliver either way.
double clampedShare(double share)
{
    return share >= 0.99 ? 0.99 : std::max(share, 0.01);
}

std::string firstLineTrimmed(std::string_view text)
{
    // Ends at a NUL as well as a newline, because device-tree strings carry a terminating NUL.
    // With neither present, find_first_of gives npos and the whole text is kept.
    text = text.substr(0, text.find_first_of(std::string_view("\n\0", 2)));
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r") - first + 1));
}

} // namespace

RealSystemStats::RealSystemStats(std::string root, std::string diskPath, StatFileSystem statFileSystem)
    : m_root(std::move(root))
    , m_diskPath(std::move(diskPath))
    , m_statFileSystem(std::move(statFileSystem))
{
    // A default is filled in here so that diskUsage() can call the function without checking it.
    if (!m_statFileSystem)
        m_statFileSystem = [](const char* path, struct statvfs* result) { return ::statvfs(path, result); };
    if (m_diskPath.empty())
        m_diskPath = m_root.empty() ? std::string("/") : m_root;
}

// Takes the summary line only, which must come first. "cpu 100 0 50 800 50 0 0 0" gives busy 150
// and idle 850.
std::optional<RealSystemStats::CpuTicks> RealSystemStats::parseProcStat(std::string_view text)
{
    const std::string_view line = text.substr(0, text.find('\n'));
    // The blank after "cpu" tells the total from the per-core lines such as "cpu0".
    if (!line.starts_with("cpu ") && !line.starts_with("cpu\t"))
        return std::nullopt;
    // user nice system idle iowait irq softirq steal (guest time is in user)
    std::array<std::uint64_t, 8> fields{};
    std::size_t count = 0;
    const char* at = line.data() + 3;
    const char* end = line.data() + line.size();
    while (count < fields.size()) {
        while (at < end && (*at == ' ' || *at == '\t'))
            ++at;
        if (at == end)
            break;
        const auto [next, error] = std::from_chars(at, end, fields[count]);
        if (error != std::errc())
            return std::nullopt;
        at = next;
        ++count;
    }
    // The fourth number is idle, so fewer than four cannot give a share. Missing later ones stay
    // 0.
    if (count < 4)
        return std::nullopt;
    CpuTicks ticks;
    ticks.busy = fields[0] + fields[1] + fields[2] + fields[5] + fields[6] + fields[7];
    ticks.idle = fields[3] + fields[4];
    return ticks;
}

// Divides the growth of the busy ticks by the growth of both sums. From busy 150 and idle 850 to
// busy 180 and idle 920 is 30 of 100 ticks, so 0.3.
double RealSystemStats::cpuUsage()
{
    const std::optional<std::string> text = readSmallFile(path("/proc/stat"));
    const std::optional<CpuTicks> ticks = text ? parseProcStat(*text) : std::nullopt;
    if (!ticks)
        return 0;
    // The sums, not each counter: the kernel lets iowait step back a little,
    // which alone would make every such sample a fresh start.
    const std::optional<CpuTicks> previous = m_previousTicks;
    // Stored before the checks below, so after counters that went down the next call compares with
    // the new, lower values. An unreadable sample returns earlier and leaves the last good one in
    // place.
    m_previousTicks = ticks;
    if (!previous || ticks->busy < previous->busy || ticks->idle < previous->idle)
        return 0;
    const double busy = double(ticks->busy - previous->busy);
    const double total = busy + double(ticks->idle - previous->idle);
    // Two reads within the same tick show no growth, and this avoids dividing by zero.
    if (!(total > 0))
        return 0;
    return std::clamp(busy / total, 0.0, 0.99);
}

// Scans line by line for the field name followed directly by a colon. The number is in KiB:
// "MemTotal: 16384 kB" gives 16777216 bytes.
std::optional<double> RealSystemStats::meminfoBytes(std::string_view text, std::string_view field)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // The colon check keeps a longer name that merely begins with the field from matching.
        if (!line.starts_with(field) || line.size() <= field.size() || line[field.size()] != ':')
            continue;
        std::size_t digits = line.find_first_not_of(" \t", field.size() + 1);
        if (digits == std::string_view::npos)
            return std::nullopt;
        std::uint64_t kib = 0;
        const auto [next, error] = std::from_chars(line.data() + digits, line.data() + line.size(), kib);
        if (error != std::errc())
            return std::nullopt;
        return double(kib) * 1024.0;
    }
    return std::nullopt;
}

// With 16 GiB in total and 12 GiB available, the result is 0.25, "4.0" and "16". An available
// figure that is negative or above the total is treated like a missing one.
UsageFigures RealSystemStats::ramUsageFrom(double totalBytes, std::optional<double> availableBytes)
{
    const double total = totalBytes / kGiB;
    double used = total * 0.5;
    double fraction = 0.5;
    if (availableBytes && *availableBytes >= 0 && *availableBytes <= totalBytes) {
        used = (totalBytes - *availableBytes) / kGiB;
        fraction = total > 0 ? clampedShare(used / total) : 0.5;
    }
    return {fraction, fixed(used, 1), fixed(total, 0)};
}

UsageFigures RealSystemStats::ramUsage() const
{
    const std::optional<std::string> text = readSmallFile(path("/proc/meminfo"));
    std::optional<double> total = text ? meminfoBytes(*text, "MemTotal") : std::nullopt;
    // Only the total has a fallback, from sysconf. If meminfo was unreadable, the available figure
    // is missing too and half the memory shows as used.
    if (!total) {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        total = pages > 0 && pageSize > 0 ? double(pages) * double(pageSize) : 0.0;
    }
    return ramUsageFrom(*total, text ? meminfoBytes(*text, "MemAvailable") : std::nullopt);
}

// A volume of 100 GiB with 30 free and 25 available has 70 used and 95 of room, so the share is
// about 0.74 while the total still reads "100".
UsageFigures RealSystemStats::diskUsageFrom(std::optional<DiskSpace> space)
{
    if (!space)
        return {0.5, SharedSystemStats::kPlaceholder, SharedSystemStats::kPlaceholder};
    const double used = std::max(space->size - space->free, 0.0);
    const double room = used + std::max(space->available, 0.0);
    const double fraction = room > 0 ? clampedShare(used / room) : 0.5;
    return {fraction, fixed(used / kGiB, 0), fixed(space->size / kGiB, 0)};
}

UsageFigures RealSystemStats::diskUsage() const
{
    struct statvfs fs {};
    if (m_statFileSystem(m_diskPath.c_str(), &fs) != 0)
        return diskUsageFrom(std::nullopt);
    // statvfs counts blocks in units of f_frsize; f_bsize stands in when that is 0.
    const double unit = double(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    return diskUsageFrom(DiskSpace{double(fs.f_blocks) * unit, double(fs.f_bfree) * unit, double(fs.f_bavail) * unit});
}

// Reads up to three numbers separated by dots and stops at the first other character; numbers not
// reached stay 0. "6.8.0-45-generic" gives "Linux 6.8.0", and an empty release gives "Linux
// 0.0.0".
std::string RealSystemStats::linuxVersionString(std::string_view release)
{
    std::array<std::uint64_t, 3> numbers{};
    const char* at = release.data();
    const char* end = release.data() + release.size();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const auto [next, error] = std::from_chars(at, end, numbers[i]);
        if (error != std::errc()) {
            // A number too large for 64 bits also lands here and becomes 0.
            numbers[i] = 0;
            break;
        }
        at = next;
        if (at == end || *at != '.')
            break;
        ++at;
    }
    return "Linux " + std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." + std::to_string(numbers[2]);
}

std::string RealSystemStats::osVersionString() const
{
    struct utsname names {};
    return linuxVersionString(::uname(&names) == 0 ? std::string_view(names.release) : std::string_view());
}

std::string RealSystemStats::machineName() const
{
    // A file that is unreadable or has a blank first line passes the turn to the next source. Both
    // paths go through path(), so a fixture root applies to them, but not to uname below.
    for (const char* file : {"/sys/devices/virtual/dmi/id/product_name", "/proc/device-tree/model"}) {
        if (const std::optional<std::string> text = readSmallFile(path(file))) {
            std::string name = firstLineTrimmed(*text);
            if (!name.empty())
                return name;
        }
    }
    struct utsname names {};
    return ::uname(&names) == 0 ? std::string(names.machine) : std::string();
}

// Infinite and NaN values, and numbers too long for the 64-character buffer, come out as the
// placeholder.
std::string RealSystemStats::fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return SharedSystemStats::kPlaceholder;
    std::array<char, 64> buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc())
        return SharedSystemStats::kPlaceholder;
    return std::string(buffer.data(), end);
}

// The sampling side: lives on the queue once the timer runs.
struct SharedSystemStats::Sampler {
    RealSystemStats stats;

    // cpuUsage() changes the stored counters without a lock. That holds because the constructor
    // samples before the timer exists, and afterwards only the timer's handler on the serial queue
    // does.
    Sample sample()
    {
        Sample result;
        result.cpuShare = stats.cpuUsage();
        result.ram = stats.ramUsage();
        result.disk = stats.diskUsage();
        return result;
    }
};

SharedSystemStats& SharedSystemStats::shared()
{
    static const std::shared_ptr<SharedSystemStats> instance = [] {
        Options options;
        options.onDemand = true;
        return create(options);
    }();
    return *instance;
}

// Construction takes two steps because startTimer() needs weak_from_this(), which gives an empty
// pointer until a shared_ptr owns the object. m_onDemand must be set before the timer starts,
// since it decides whether the timer is armed.
std::shared_ptr<SharedSystemStats> SharedSystemStats::create(Options options)
{
    std::shared_ptr<SharedSystemStats> stats(new SharedSystemStats(options));
    stats->m_onDemand = options.onDemand;
    stats->startTimer(options.interval);
    return stats;
}

SharedSystemStats::SharedSystemStats(const Options& options)
    : m_sampler(std::make_shared<Sampler>(Sampler{RealSystemStats(options.root, options.diskPath, options.statFileSystem)}))
{
    m_osVersionString = m_sampler->stats.osVersionString();
    m_machineName = m_sampler->stats.machineName();
    // The first figures at once; the CPU's needs a second sample, so it
    // stays 0 until the first tick.
    publish(m_sampler->sample());
}

SharedSystemStats::~SharedSystemStats()
{
    if (m_timer)
        m_timer->cancel();
    // Finishes the tick under way and closes the timer; its hand-off finds
    // no instance.
    m_queue.reset();
}

void SharedSystemStats::startTimer(std::chrono::milliseconds interval)
{
    m_queue = std::make_unique<SerialQueue>("com.vantile.stats");
    // A periodic kernel timer: its deadlines do not drift with the time a
    // sample takes.
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    // Without a timer the figures from the constructor simply stay; m_timerFd remains -1, which
    // makes armTimer() do nothing.
    if (fd < 0)
        return;
    m_timerFd = fd;
    m_interval = interval;
    armTimer(!m_onDemand);
    // The handler holds the instance weakly, so the timer does not keep it alive, but shares the
    // sampler, which therefore outlives any tick under way.
    std::weak_ptr<SharedSystemStats> weak = weak_from_this();
    std::shared_ptr<Sampler> sampler = m_sampler;
    m_timer = m_queue->makeReadSource(
        fd,
        [fd, weak, sampler] {
            std::uint64_t expirations = 0;
            // The read clears the expiry, without which the descriptor would stay readable.
            // Several missed expiries arrive as one count and cause one sample. If the timer was
            // disarmed in the meantime there is nothing to read, and the tick is dropped.
            if (::read(fd, &expirations, sizeof expirations) != ssize_t(sizeof expirations))
                return;
            // The sample is taken here on the queue, as the capture is initialised; only the
            // finished figures cross to the main thread.
            MainThread::async(weak, [sample = sampler->sample()](SharedSystemStats& stats) { stats.publish(sample); });
        },
        [fd] { ::close(fd); });
    m_timer->resume();
}

// Const because a Watch holds a const reference; only the kernel timer's state changes.
void SharedSystemStats::armTimer(bool armed) const
{
    if (m_timerFd < 0)
        return;
    // An all-zero spec disarms the timer, so the unarmed case needs nothing more.
    itimerspec spec{};
    if (armed) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_interval);
        // The remainder below a second: 1500 ms splits into 1 s and 500000000 ns.
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(m_interval - seconds);
        spec.it_interval.tv_sec = time_t(seconds.count());
        spec.it_interval.tv_nsec = long(nanoseconds.count());
        // A zero interval would disarm the timer instead of ticking fast, so it becomes 1 ms.
        if (spec.it_interval.tv_sec == 0 && spec.it_interval.tv_nsec == 0)
            spec.it_interval.tv_nsec = 1000000;
        // An always-on sampler has its first figures from the constructor; a
        // resumed one shows figures that may be old, so it samples at once.
        spec.it_value = spec.it_interval;
        // One nanosecond is the shortest first expiry, as zero would disarm the timer.
        if (m_onDemand)
            spec.it_value = timespec{0, 1};
    }
    ::timerfd_settime(m_timerFd, 0, &spec, nullptr);
}

SharedSystemStats::Watch::Watch(const SharedSystemStats& stats)
    : m_stats(stats.weak_from_this())
{
    VANTILE_ASSERT_THREAD(MainThread::isMainThread());
    // The count goes up for an always-on sampler too, so that isWatched() is right for both kinds.
    // Only the step from 0 to 1 arms the timer.
    if (stats.m_watches++ == 0 && stats.m_onDemand)
        stats.armTimer(true);
}

SharedSystemStats::Watch::~Watch()
{
    // A Watch may outlive its sampler; lock() then gives null and nothing is counted. The
    // decrement stands before the m_onDemand test so that it happens for both kinds.
    if (const auto stats = m_stats.lock(); stats && --stats->m_watches == 0 && stats->m_onDemand)
        stats->armTimer(false);
}

void SharedSystemStats::publish(const Sample& sample)
{
    // The constructor publishes before m_timer is set, which is why the check lets that call
    // through on any thread.
    VANTILE_ASSERT_THREAD(MainThread::isMainThread() || !m_timer);
    bool changed = false;
    // Each signal goes out as soon as its field is set, so a slot on one field's signal may still
    // see old values in the fields below it. figuresChanged comes after all of them.
    auto update = [this, &changed](auto& field, auto value, void (SharedSystemStats::*signal)()) {
        if (field == value)
            return;
        field = std::move(value);
        changed = true;
        emit(this->*signal)();
    };
    // Compared as a whole percent, so a move from 0.301 to 0.304 stays 30 and announces nothing.
    update(m_cpuPercent, int(std::lround(sample.cpuShare * 100)), &SharedSystemStats::cpuPercentChanged);
    update(m_ramFraction, sample.ram.fraction, &SharedSystemStats::ramFractionChanged);
    update(m_ramUsedGB, sample.ram.usedGB, &SharedSystemStats::ramUsedGBChanged);
    update(m_ramTotalGB, sample.ram.totalGB, &SharedSystemStats::ramTotalGBChanged);
    update(m_diskFraction, sample.disk.fraction, &SharedSystemStats::diskFractionChanged);
    update(m_diskUsedGB, sample.disk.usedGB, &SharedSystemStats::diskUsedGBChanged);
    update(m_diskTotalGB, sample.disk.totalGB, &SharedSystemStats::diskTotalGBChanged);
    if (changed)
        emit figuresChanged();
}

} // namespace vantile
