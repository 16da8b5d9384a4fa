#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

enum class LogLevel { Debug, Info, Error };

const char* toString(LogLevel level);
// "debug", "info" or "error" (any case); none for anything else.
std::optional<LogLevel> logLevelNamed(std::string_view name);

struct LogRecord {
    LogLevel level;
    std::string subsystem;
    std::string category;
    std::string message;
};

// The program's log. Records at or above the threshold go to syslog(3) under
// the ident "com.vantile" as "[category] message", to standard error as well
// when VANTILE_LOG_STDERR is set, and to every sink that is installed (tests
// read records through them); records below it are dropped before they are
// made. The threshold is info unless VANTILE_LOG_LEVEL names another level, so
// the debug lines of the busy paths (a flush, a read) never reach the journal
// of a user who did not ask for them. Callable from any thread.
namespace Log {
using Sink = std::function<void(const LogRecord&)>;
int addSink(Sink sink);
void removeSink(int token);
void write(const LogRecord& record);

LogLevel threshold();
void setThreshold(LogLevel level);
inline bool isEnabled(LogLevel level)
{
    return level >= threshold();
}
} // namespace Log

// A logger of one subsystem and category.
class Logger {
public:
    Logger(std::string subsystem, std::string category);

    void debug(std::string_view message) const;
    void info(std::string_view message) const;
    void error(std::string_view message) const;

    const std::string& subsystem() const { return m_subsystem; }
    const std::string& category() const { return m_category; }

private:
    void write(LogLevel level, std::string_view message) const;

    std::string m_subsystem;
    std::string m_category;
};

// A timed interval on a log: begins when made, ends (once) at end() or when
// destroyed, writing a debug line with the interval's name and elapsed time.
// Below the debug threshold it neither reads the time nor writes.
class SignpostInterval {
public:
    SignpostInterval(const Logger& log, std::string name);
    ~SignpostInterval();
    SignpostInterval(SignpostInterval&& other) noexcept;
    SignpostInterval(const SignpostInterval&) = delete;
    SignpostInterval& operator=(const SignpostInterval&) = delete;
    SignpostInterval& operator=(SignpostInterval&&) = delete;

    void end();

private:
    const Logger* m_log;
    std::string m_name;
    std::uint64_t m_id;
    std::chrono::steady_clock::time_point m_start;
};

// Collects the records written while it lives; for tests. Given a level, it
// also sets the log's threshold to it for its life.
class LogCapture {
public:
    explicit LogCapture(std::optional<LogLevel> threshold = std::nullopt);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const;
    std::vector<LogRecord> records(std::string_view category) const;
    // Messages of one category, in order.
    std::vector<std::string> messages(std::string_view category) const;
    void clear();

private:
    struct Store;
    Store* m_store;
    int m_token;
    std::optional<LogLevel> m_previousThreshold;
};

} // namespace vantile
