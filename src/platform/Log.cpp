/*
 * Filters log records by level and fans them out to syslog, standard error and a table of sinks.
 * Logger tests the level before building a record, then Log::write tests it again, since it can be
 * called directly. SignpostInterval sends its timing through a Logger, and LogCapture is a sink
 * that stores copies. The threshold and the sink table are shared by the whole process: the first
 * is atomic, the second guarded by a mutex that stays held while sinks run.
 */
#include "platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <syslog.h>

namespace vantile {

const char* toString(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enumerators.
    return "info";
}

std::optional<LogLevel> logLevelNamed(std::string_view name)
{
    std::string lower(name);
    // tolower is undefined for negative values, so bytes go in as unsigned char. "ERROR" becomes
    // "error" and matches; "warn" matches no level.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    for (LogLevel level : {LogLevel::Debug, LogLevel::Info, LogLevel::Error})
        if (lower == toString(level))
            return level;
    return std::nullopt;
}

namespace {

LogLevel thresholdFromEnvironment()
{
    const char* name = std::getenv("VANTILE_LOG_LEVEL");
    // An unset variable and an unknown name both give info.
    return name ? logLevelNamed(name).value_or(LogLevel::Info) : LogLevel::Info;
}

std::atomic<LogLevel>& thresholdStore()
{
    // The environment is read once, at first use; later changes come only through setThreshold.
    static std::atomic<LogLevel> level{thresholdFromEnvironment()};
    return level;
}

struct Sinks {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextToken = 1;
};

Sinks& sinks()
{
    // Never deleted, so logging from a static destructor still finds a live mutex and map.
    static Sinks* instance = new Sinks; // outlives every static logger
    return *instance;
}

bool mirrorsToStderr()
{
    static const bool mirror = std::getenv("VANTILE_LOG_STDERR") != nullptr;
    return mirror;
}

void openSyslogOnce()
{
    static std::once_flag once;
    // LOG_NDELAY opens the connection now instead of at the first message.
    std::call_once(once, [] { openlog("com.vantile", LOG_PID | LOG_NDELAY, LOG_USER); });
}

int syslogPriority(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return LOG_DEBUG;
    case LogLevel::Info: return LOG_INFO;
    case LogLevel::Error: return LOG_ERR;
    }
    return LOG_INFO;
}

} // namespace

namespace Log {

int addSink(Sink sink)
{
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    // Tokens only count up, so a removed sink's token is not handed out again.
    const int token = s.nextToken++;
    s.sinks.emplace(token, std::move(sink));
    return token;
}

void removeSink(int token)
{
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    // Waits for a write in progress, so once this returns the sink is not running and what it
    // captured may be freed. An unknown token does nothing.
    s.sinks.erase(token);
}

LogLevel threshold()
{
    // Relaxed order is enough, as no other data is published through the level.
    return thresholdStore().load(std::memory_order_relaxed);
}

void setThreshold(LogLevel level)
{
    thresholdStore().store(level, std::memory_order_relaxed);
}

void write(const LogRecord& record)
{
    if (!isEnabled(record.level))
        return;
    openSyslogOnce();
    // "%s" keeps the message from being read as a format.
    syslog(syslogPriority(record.level), "[%s] %s", record.category.c_str(), record.message.c_str());
    if (mirrorsToStderr())
        std::fprintf(stderr, "%s [%s] %s: %s\n", record.subsystem.c_str(), record.category.c_str(),
                     toString(record.level), record.message.c_str());
    auto& s = sinks();
    // Held through the calls, so sinks run one at a time, in token order. A sink must not log an
    // enabled record or add or remove sinks: the mutex is not recursive and would deadlock.
    std::lock_guard lock(s.mutex);
    for (auto& [token, sink] : s.sinks)
        sink(record);
}

} // namespace Log

Logger::Logger(std::string subsystem, std::string category)
    : m_subsystem(std::move(subsystem))
    , m_category(std::move(category))
{
}

void Logger::debug(std::string_view message) const
{
    write(LogLevel::Debug, message);
}
void Logger::info(std::string_view message) const
{
    write(LogLevel::Info, message);
}
void Logger::error(std::string_view message) const
{
    write(LogLevel::Error, message);
}

void Logger::write(LogLevel level, std::string_view message) const
{
    if (!Log::isEnabled(level))
        return;
    Log::write(LogRecord{level, m_subsystem, m_category, std::string(message)});
}

namespace {
std::atomic<std::uint64_t> gNextSignpostID{1};
}

// Keeps a pointer to the logger, which must outlive the interval. A null m_log marks an interval
// that is disabled, moved from or ended.
SignpostInterval::SignpostInterval(const Logger& log, std::string name)
    : m_log(Log::isEnabled(LogLevel::Debug) ? &log : nullptr)
    , m_id(0)
{
    if (!m_log)
        return;
    m_name = std::move(name);
    m_id = gNextSignpostID.fetch_add(1, std::memory_order_relaxed);
    m_start = std::chrono::steady_clock::now();
}

SignpostInterval::SignpostInterval(SignpostInterval&& other) noexcept
    : m_log(other.m_log)
    , m_name(std::move(other.m_name))
    , m_id(other.m_id)
    , m_start(other.m_start)
{
    // Leaves the source nothing to end, so one line is written for the pair.
    other.m_log = nullptr;
}

SignpostInterval::~SignpostInterval()
{
    end();
}

void SignpostInterval::end()
{
    if (!m_log)
        return;
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start);
    char text[64];
    std::snprintf(text, sizeof text, ": %.3f ms (signpost %llu)", elapsed.count(),
                  static_cast<unsigned long long>(m_id));
    // An interval "flush" of 12.3456 ms with id 7 gives "flush: 12.346 ms (signpost 7)".
    m_log->debug(m_name + text);
    m_log = nullptr;
}

struct LogCapture::Store {
    mutable std::mutex mutex;
    std::vector<LogRecord> records;
};

LogCapture::LogCapture(std::optional<LogLevel> threshold)
    : m_store(new Store)
{
    if (threshold) {
        m_previousThreshold = Log::threshold();
        Log::setThreshold(*threshold);
    }
    Store* store = m_store;
    // Captures the heap store rather than the capture object, and locks it because records may
    // come from several threads.
    m_token = Log::addSink([store](const LogRecord& record) {
        std::lock_guard lock(store->mutex);
        store->records.push_back(record);
    });
}

LogCapture::~LogCapture()
{
    // Captures that set a threshold must end in reverse order of creation, or an older level
    // overwrites a newer one.
    if (m_previousThreshold)
        Log::setThreshold(*m_previousThreshold);
    Log::removeSink(m_token);
    // Safe only after removeSink, which lets a running sink call finish first.
    delete m_store;
}

std::vector<LogRecord> LogCapture::records() const
{
    std::lock_guard lock(m_store->mutex);
    return m_store->records;
}

std::vector<LogRecord> LogCapture::records(std::string_view category) const
{
    std::vector<LogRecord> result;
    // Filters a copy taken under the lock, so logging threads are not held up meanwhile.
    for (auto& record : records())
        if (record.category == category)
            result.push_back(record);
    return result;
}

std::vector<std::string> LogCapture::messages(std::string_view category) const
{
    std::vector<std::string> result;
    for (auto& record : records(category))
        result.push_back(record.message);
    return result;
}

void LogCapture::clear()
{
    std::lock_guard lock(m_store->mutex);
    m_store->records.clear();
}

} // namespace vantile
