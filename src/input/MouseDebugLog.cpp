/*
 * Turns mouse events into single text lines and appends them to a private log file on a serial
 * queue. The calling thread formats the whole line, then submit() sets up one shared Writer on
 * first use and hands the string to the queue, where the file is opened, written and flushed. A
 * flag read from the environment gates the path from note() and log() to the file. The shared
 * Writer has no lock of its own, so submit(), flush() and the reset belong on one thread.
 */
#include "input/MouseDebugLog.h"

#include "platform/Log.h"
#include "platform/SerialQueue.h"
#include "platform/qt/AppIdentity.h"
#include "platform/qt/AtomicFile.h"
#include "platform/qt/Clock.h"

#include <QFile>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace vantile {

namespace {

// The queue is declared last and so destroyed first, while the path and file that its jobs use
// still exist.
struct Writer {
    QString path;
    std::unique_ptr<QFile> file; // queue only
    bool refusalLogged = false; // by the first open, then the queue only
    std::unique_ptr<SerialQueue> queue;
};

// Null until the first submitted line and again after a reset. Being a function-local static, it
// is built on first call and does not depend on initialization order between source files.
std::unique_ptr<Writer>& writer()
{
    static std::unique_ptr<Writer> shared;
    return shared;
}

bool readEnvironment()
{
    return MouseDebugLog::isEnabledValue(std::getenv(MouseDebugLog::kEnvironmentVariable));
}

// As "%.1f" writes it in the C locale, whatever the process locale.
void appendReal(std::string& out, double value)
{
    // Room for any finite double: the largest has 309 digits before the point, so sign, point and
    // one decimal bring it to 312. The conversion therefore cannot run out of space.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
    out.append(digits, result.ptr);
}

void appendInt(std::string& out, long long value)
{
    out += std::to_string(value);
}

void appendGeometry(std::string& out, const TerminalGridGeometry& grid)
{
    out += " cellSize=(";
    appendReal(out, grid.cellWidth);
    out += 'x';
    appendReal(out, grid.cellHeight);
    out += ") grid=";
    appendInt(out, grid.cols);
    out += 'x';
    appendInt(out, grid.rows);
    out += " inset=";
    appendReal(out, grid.contentInset);
    out += " liveTop=";
    if (grid.liveTopY)
        appendReal(out, *grid.liveTopY);
    else
        out += "nil";
    out += " liveBottom=";
    if (grid.liveBottomY)
        appendReal(out, *grid.liveBottomY);
    else
        out += "nil";
}

void appendPoint(std::string& out, QPointF point)
{
    out += '(';
    appendReal(out, point.x());
    out += ',';
    appendReal(out, point.y());
    out += ')';
}

// The log holds where the user clicked and what was sent: the user's alone,
// also when an older version made the file readable by others. A refusal is
// logged once per writer, not once per mouse event.
int openPrivateLog(const QString& path, bool* refusalLogged)
{
    QString refusal;
    const int fd = openOwnFileForAppend(path, 0600, &refusal);
    if (fd < 0 && !*refusalLogged) {
        *refusalLogged = true;
        // Never deleted, so a job still running while statics are destroyed can use it.
        static const Logger* log = new Logger("com.vantile", "MouseDebug");
        log->error(QStringLiteral("Not writing the mouse log: %1").arg(refusal).toStdString());
    }
    return fd;
}

} // namespace

// Set during static initialization; a later change to the environment goes unnoticed until
// resetForTesting().
bool MouseDebugLog::s_enabled = readEnvironment();

bool MouseDebugLog::isEnabledValue(const char* value)
{
    // The order matters: value[1] is read only once value[0] is known to be '1', so an empty
    // string is not read past its end. "1" passes, "10" and "true" do not.
    return value && value[0] == '1' && value[1] == '\0';
}

std::string MouseDebugLog::timeStamp(WallTime time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    // The UTC conversion is what makes the literal +0000 below true. It fills a local struct
    // instead of the static buffer that gmtime shares. The epoch itself gives "1970-01-01 00:00:00
    // +0000".
    gmtime_r(&seconds, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc);
    return text;
}

std::string MouseDebugLog::noteLine(WallTime time, std::string_view event, bool tracking, bool sgr, QPointF pointer,
                                    double yFromTop, const TerminalGridGeometry& grid, std::optional<GridCell> cell)
{
    std::string out = timeStamp(time);
    out += " EVENT ";
    out += event;
    out += tracking ? " tracking=true" : " tracking=false";
    out += sgr ? " sgr=true" : " sgr=false";
    out += " pointer=";
    appendPoint(out, pointer);
    out += " yFromTop=";
    appendReal(out, yFromTop);
    out += " cell=";
    // The field is present either way: column 3, row 7 prints as cell=(3,7), and a point off the
    // grid as cell=MISS.
    if (cell) {
        out += '(';
        appendInt(out, cell->col);
        out += ',';
        appendInt(out, cell->row);
        out += ')';
    } else {
        out += "MISS";
    }
    appendGeometry(out, grid);
    out += '\n';
    return out;
}

std::string MouseDebugLog::logLine(WallTime time, std::string_view source, int button, bool pressed, bool motion,
                                   GridCell cell, QPointF pointer, const TerminalGridGeometry& grid,
                                   std::string_view bytes)
{
    std::string out = timeStamp(time);
    out += ' ';
    out += source;
    out += " btn=";
    appendInt(out, button);
    out += pressed ? " down" : " up";
    if (motion)
        out += " motion";
    out += " pointer=";
    appendPoint(out, pointer);
    out += " cell=(";
    appendInt(out, cell.col);
    out += ',';
    appendInt(out, cell.row);
    out += ')';
    appendGeometry(out, grid);
    out += " bytes=";
    // Only the escape byte is replaced, to keep it visible and stop a terminal showing the log
    // from obeying it: ESC, '[', 'A' is logged as <ESC>[A.
    for (const char c : bytes) {
        if (c == '\x1b')
            out += "<ESC>";
        else
            out += c;
    }
    out += '\n';
    return out;
}

void MouseDebugLog::note(std::string_view event, bool tracking, bool sgr, QPointF pointer, double yFromTop,
                         const TerminalGridGeometry& grid, std::optional<GridCell> cell)
{
    // Checked here as well, so a caller that did not ask isEnabled() still creates no folder, file
    // or queue.
    if (!s_enabled)
        return;
    submit(noteLine(Clock::shared().wallNow(), event, tracking, sgr, pointer, yFromTop, grid, cell));
}

void MouseDebugLog::log(std::string_view source, int button, bool pressed, bool motion, GridCell cell, QPointF pointer,
                        const TerminalGridGeometry& grid, std::string_view bytes)
{
    if (!s_enabled)
        return;
    submit(logLine(Clock::shared().wallNow(), source, button, pressed, motion, cell, pointer, grid, bytes));
}

void MouseDebugLog::submit(std::string line)
{
    std::unique_ptr<Writer>& shared = writer();
    if (!shared) {
        shared = std::make_unique<Writer>();
        const QString folder = Paths::logsDirectory();
        Paths::ensurePrivateDirectory(folder); // a failure shows at the open
        shared->path = folder + QLatin1Char('/') + QLatin1String(kFileName);
        // A trial open on the calling thread reports a refusal at the first event. The descriptor
        // is closed again because the queue opens its own.
        const int fd = openPrivateLog(shared->path, &shared->refusalLogged);
        if (fd >= 0)
            ::close(fd);
        // Created last: until now no job can exist, so the path and the refusal flag were written
        // without a second thread looking at them. From here on both are the queue's.
        shared->queue = std::make_unique<SerialQueue>(kQueueLabel);
    }
    Writer* target = shared.get();
    // The job holds a bare pointer, so the Writer must outlive every queued job; resetForTesting()
    // drains the queue before destroying it. The line is moved in and belongs to the job.
    target->queue->async([target, line = std::move(line)] {
        // Opened by the first job that succeeds and then kept open, so later lines go straight to
        // the write.
        if (!target->file) {
            const int fd = openPrivateLog(target->path, &target->refusalLogged);
            auto file = std::make_unique<QFile>();
            // A negative descriptor never reaches open(). After a successful open, AutoCloseHandle
            // makes the QFile close the descriptor; after a failed one it is closed by hand below.
            if (fd < 0 || !file->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
                if (fd >= 0)
                    ::close(fd);
                return; // dropped; the next line tries again
            }
            target->file = std::move(file);
        }
        target->file->write(line.data(), qint64(line.size()));
        // Empties QFile's buffer after each line, so the log can be followed live and loses little
        // in a crash.
        target->file->flush();
    });
}

void MouseDebugLog::flush()
{
    // An empty synchronous job on a serial queue returns only after the jobs before it have run.
    // With no queue there is nothing to wait for, and none is created.
    if (writer() && writer()->queue)
        writer()->queue->sync([] {});
}

QString MouseDebugLog::logPath()
{
    if (!s_enabled)
        return {};
    return Paths::logsDirectory() + QLatin1Char('/') + QLatin1String(kFileName);
}

void MouseDebugLog::resetForTesting()
{
    // Must come first: queued jobs still point at the Writer that the next line destroys.
    flush();
    writer().reset();
    s_enabled = readEnvironment();
}

bool MouseDebugLog::hasQueue()
{
    return writer() && writer()->queue;
}

} // namespace vantile
