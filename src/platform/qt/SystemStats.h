#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct statvfs;

namespace vantile {

class SerialQueue;
class ReadSource;

// statvfs(3) as the disk figures call it; tests hand in one of their own.
using StatFileSystem = std::function<int(const char* path, struct statvfs* result)>;

// A volume's space in bytes as statvfs tells it: its size, what is free, and
// what is free to users other than root (less the blocks kept for root).
struct DiskSpace {
    double size = 0;
    double free = 0;
    double available = 0;
};

// A share of memory or disk in use, with its figures as shown.
struct UsageFigures {
    double fraction = 0;
    std::string usedGB;
    std::string totalGB;

    bool operator==(const UsageFigures&) const = default;
};

// Reads the host's figures from the kernel and the file system. Holds the
// previous CPU counters, so one instance belongs to one thread at a time.
class RealSystemStats {
public:
    // "" reads the real /proc and /sys; a folder reads its proc/ and sys/
    // (fixture files) instead, and its own file system for the disk unless
    // `diskPath` names another place (a missing one: an unreadable disk).
    // The disk is asked with `statFileSystem`, statvfs itself when empty.
    explicit RealSystemStats(std::string root = {}, std::string diskPath = {}, StatFileSystem statFileSystem = {});

    // The busy share of the CPU since the previous call, 0 to 0.99; 0 for
    // the first call and when the counters are unreadable or went down.
    double cpuUsage();
    UsageFigures ramUsage() const;
    UsageFigures diskUsage() const;
    // "Linux " and the first three numbers of the kernel release.
    std::string osVersionString() const;
    // The product name the firmware gives, else the device-tree model, else
    // the machine type.
    std::string machineName() const;

    // The parts of the above that need no system, visible for tests.
    struct CpuTicks {
        std::uint64_t busy = 0; // user, nice, system, irq, softirq, steal
        std::uint64_t idle = 0; // idle, iowait
    };
    static std::optional<CpuTicks> parseProcStat(std::string_view text);
    // MemTotal and MemAvailable in bytes, from /proc/meminfo's text.
    static std::optional<double> meminfoBytes(std::string_view text, std::string_view field);
    // Without the available figure half the memory counts as used.
    static UsageFigures ramUsageFrom(double totalBytes, std::optional<double> availableBytes);
    // As df counts them: used is the size less the free space, and the share
    // is used over used plus what users may still write, so the blocks kept
    // for root count neither as used nor as room; the total shown is the
    // size. Without figures the share is a half and the texts are "—".
    static UsageFigures diskUsageFrom(std::optional<DiskSpace> space);
    static std::string linuxVersionString(std::string_view release);
    // printf's "%.<decimals>f" in the C locale, whatever the process's locale.
    static std::string fixed(double value, int decimals);

private:
    std::string path(const char* absolute) const { return m_root + absolute; }

    std::string m_root;
    std::string m_diskPath;
    StatFileSystem m_statFileSystem;
    std::optional<CpuTicks> m_previousTicks;
};

// The host's CPU, memory and disk figures as the views show them: sampled
// on the queue "com.vantile.stats" every 3 seconds, published on the main
// thread. A field announces only when its value changes.
class SharedSystemStats final : public QObject, public std::enable_shared_from_this<SharedSystemStats> {
    Q_OBJECT
public:
    static constexpr const char* kPlaceholder = "\u2014";

    struct Options {
        std::string root;
        std::chrono::milliseconds interval{3000};
        // The volume of the disk figures; "" is "/" (or the root's own).
        std::string diskPath{};
        StatFileSystem statFileSystem{};
        // Samples only while a Watch is held (the program's sampler: no card
        // or strip showing figures, no ticks).
        bool onDemand = false;
    };
    // Held by a view while it shows the figures. The first one resumes an
    // on-demand sampler with a sample at once; the last one's end stops it.
    class Watch {
    public:
        explicit Watch(const SharedSystemStats& stats);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        std::weak_ptr<const SharedSystemStats> m_stats;
    };
    struct Sample {
        double cpuShare = 0;
        UsageFigures ram;
        UsageFigures disk;
    };

    // The program's sampler, made on first use (on the main thread) and kept
    // until the program ends.
    static SharedSystemStats& shared();
    // A sampler of its own (tests, benchmarks): samples once at once, then
    // on every interval. Main thread.
    static std::shared_ptr<SharedSystemStats> create(Options options);
    ~SharedSystemStats() override;
    SharedSystemStats(const SharedSystemStats&) = delete;
    SharedSystemStats& operator=(const SharedSystemStats&) = delete;

    int cpuPercent() const { return m_cpuPercent; }
    double ramFraction() const { return m_ramFraction; }
    const std::string& ramUsedGB() const { return m_ramUsedGB; }
    const std::string& ramTotalGB() const { return m_ramTotalGB; }
    double diskFraction() const { return m_diskFraction; }
    const std::string& diskUsedGB() const { return m_diskUsedGB; }
    const std::string& diskTotalGB() const { return m_diskTotalGB; }
    const std::string& osVersionString() const { return m_osVersionString; }
    const std::string& machineName() const { return m_machineName; }
    // "12.3 / 16 GB"
    std::string ramLabel() const { return m_ramUsedGB + " / " + m_ramTotalGB + " GB"; }
    std::string diskLabel() const { return m_diskUsedGB + " / " + m_diskTotalGB + " GB"; }

    // Assigns each field that differs from the sample. Main thread.
    void publish(const Sample& sample);
    // Whether some view holds a Watch (an on-demand sampler ticks then).
    bool isWatched() const { return m_watches > 0; }

signals:
    void cpuPercentChanged();
    void ramFractionChanged();
    void ramUsedGBChanged();
    void ramTotalGBChanged();
    void diskFractionChanged();
    void diskUsedGBChanged();
    void diskTotalGBChanged();
    // Once per publication that changed any field, after the fields' own
    // signals: a view of several figures shows them all in one go.
    void figuresChanged();

private:
    struct Sampler;
    explicit SharedSystemStats(const Options& options);
    void startTimer(std::chrono::milliseconds interval);
    // Arms the kernel timer (first expiry at once) or disarms it.
    void armTimer(bool armed) const;

    int m_cpuPercent = 0;
    double m_ramFraction = 0;
    std::string m_ramUsedGB = kPlaceholder;
    std::string m_ramTotalGB = kPlaceholder;
    double m_diskFraction = 0;
    std::string m_diskUsedGB = kPlaceholder;
    std::string m_diskTotalGB = kPlaceholder;
    std::string m_osVersionString;
    std::string m_machineName;
    std::shared_ptr<Sampler> m_sampler;
    std::unique_ptr<SerialQueue> m_queue;
    std::shared_ptr<ReadSource> m_timer;
    int m_timerFd = -1; // owned by m_timer
    std::chrono::milliseconds m_interval{0};
    bool m_onDemand = false;
    mutable int m_watches = 0;
};

} // namespace vantile
