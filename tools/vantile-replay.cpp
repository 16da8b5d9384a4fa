// Feeds a recorded byte stream through one session's output road, exactly as
// chunks read from a pseudo-terminal would go, and prints the resulting model
// as JSON (or, with --bench, the throughput).
//
//   vantile-replay [--cols N] [--rows N] [--chunk N] [--bench] [--styles] [--frames A,B,...] [--input EVENTS]
//                  [FILE]
//
// With --frames the model is also taken once the stream up to each offset has
// settled (reads end there), and the output is the list of those models, the
// model of the whole stream last.
// Without FILE (or with "-") the stream is read from standard input. With
// --input, after the stream one pane's input view over the session is fed
// the keys, text and other events of EVENTS (one JSON object per line), and
// what the session wrote is listed under "writes".

#include "ReplayInput.h"
#include "platform/BackgroundQueue.h"
#include "platform/SerialQueue.h"
#include "platform/qt/Clock.h"
#include "platform/qt/DefaultsStore.h"
#include "sessions/PTYSession.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace vantile;

namespace {

struct Arguments {
    int cols = 80;
    int rows = 24;
    std::size_t chunk = PTYSession::kReadBufferSize;
    bool bench = false;
    bool styles = false; // each line with its runs' styles, not its text alone
    std::vector<std::size_t> frames; // offsets at which the model is printed too
    std::string path = "-";
    std::string inputPath;
};

[[noreturn]] void usage(const char* message)
{
    std::fprintf(stderr,
                 "vantile-replay: %s\nusage: vantile-replay [--cols N] [--rows N] [--chunk N] [--bench] [--styles] "
                 "[--input EVENTS] [FILE]\n",
                 message);
    std::exit(2); // NOLINT(concurrency-mt-unsafe): before any thread starts
}

long number(const char* text, long low, long high, const char* what)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!text[0] || *end || value < low || value > high)
        usage((std::string(what) + " must be a number from " + std::to_string(low) + " to " + std::to_string(high))
                  .c_str());
    return value;
}

Arguments parseArguments(int argc, char** argv)
{
    Arguments arguments;
    bool havePath = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const auto value = [&](const char* what) {
            if (i + 1 >= argc)
                usage((std::string(what) + " needs a value").c_str());
            return argv[++i];
        };
        if (!std::strcmp(argument, "--cols"))
            arguments.cols = int(number(value("--cols"), 1, 9999, "--cols"));
        else if (!std::strcmp(argument, "--rows"))
            arguments.rows = int(number(value("--rows"), 1, 9999, "--rows"));
        else if (!std::strcmp(argument, "--chunk"))
            arguments.chunk = std::size_t(number(value("--chunk"), 1, 1 << 30, "--chunk"));
        else if (!std::strcmp(argument, "--bench"))
            arguments.bench = true;
        else if (!std::strcmp(argument, "--styles"))
            arguments.styles = true;
        else if (!std::strcmp(argument, "--frames")) {
            const std::string list = value("--frames");
            for (std::size_t at = 0; at <= list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                arguments.frames.push_back(
                    std::size_t(number(list.substr(at, comma - at).c_str(), 0, 1L << 40, "--frames")));
                at = comma + 1;
            }
        } else if (!std::strcmp(argument, "--input"))
            arguments.inputPath = value("--input");
        else if (argument[0] == '-' && argument[1] != '\0')
            usage((std::string("unknown option ") + argument).c_str());
        else if (havePath)
            usage("one input file at most");
        else {
            arguments.path = argument;
            havePath = true;
        }
    }
    return arguments;
}

// Reads everything from the descriptor, in large reads: a file in one read of
// its known size, standard input in big blocks.
bool readAll(int fd, std::string& out)
{
    struct stat info {};
    std::size_t capacity = 1 << 20;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        capacity = std::size_t(info.st_size) + 1; // one more byte to see the end in the same loop
    std::size_t used = 0;
    out.resize(capacity);
    for (;;) {
        if (used == out.size())
            out.resize(out.size() * 2);
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        used += std::size_t(n);
    }
    out.resize(used);
    return true;
}

std::string readInput(const std::string& path)
{
    std::string input;
    if (path == "-") {
        if (!readAll(STDIN_FILENO, input))
            usage("cannot read standard input");
        return input;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && readAll(fd, input);
    if (fd >= 0)
        ::close(fd);
    if (!read)
        usage(("cannot read " + path).c_str());
    return input;
}

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A run's style as one word: its colours as the view resolves them, then a
// letter for each attribute set.
QString styleKey(const TextStyle& style)
{
    std::string key = style.foreground.toHex().value_or("?");
    key += style.background ? style.background->toHex().value_or("?") : std::string("-");
    const std::pair<bool, char> flags[] = {{style.strong, 'b'},        {style.italic, 'i'},
                                           {style.underline, 'u'},     {style.doubleUnderline, 'U'},
                                           {style.overline, 'o'},      {style.strikethrough, 's'},
                                           {style.concealed, 'c'},     {style.foreground.alpha < 1, 'd'}};
    for (const auto& [set, letter] : flags)
        if (set)
            key += letter;
    return text(key);
}

// A line as its text, or with `styles` as {"text", "runs": [[byte offset,
// byte length, style key], ...]}.
QJsonValue line(const StyledText& styled, bool styles)
{
    if (!styles)
        return text(styled.text());
    QJsonArray runs;
    for (const StyledRun& run : styled.runs())
        runs.append(QJsonArray{qint64(run.offset), qint64(run.length), styleKey(run.style)});
    return QJsonObject{{"text", text(styled.text())}, {"runs", runs}};
}

} // namespace

int main(int argc, char** argv)
{
    const Arguments arguments = parseArguments(argc, argv);
    // Typing needs widgets: a window on no screen unless one is asked for.
    std::unique_ptr<QCoreApplication> app;
    if (!arguments.inputPath.empty()) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const std::string input = readInput(arguments.path);

    // Time stands still unless the replay moves it, so every flush happens
    // when the model would have had it, however fast the input arrives.
    ManualClock clock;
    ScopedClock clockScope(clock);

    PTYSession::Options options;
    options.autoSpawn = false;
    options.terminalCols = std::uint16_t(arguments.cols);
    options.terminalRows = std::uint16_t(arguments.rows);
    auto session = PTYSession::create(options);
    session->outputRoad().setModelSize(std::uint16_t(arguments.rows), std::uint16_t(arguments.cols));
    session->setDisplayed(true);
    // What the session writes back (replies to position queries), in order;
    // replies are written on the read queue.
    std::mutex writesLock;
    QJsonArray writes;
    session->shell().setWriteSink([&](std::string_view bytes, bool typed) {
        std::lock_guard guard(writesLock);
        writes.append(QJsonObject{
            {"hex", QString::fromLatin1(QByteArray(bytes.data(), qsizetype(bytes.size())).toHex())}, {"typed", typed}});
    });

    const auto modelJson = [&] {
        QJsonArray lines;
        for (const auto& raw : session->rawLines())
            lines.append(line(session->outputRoad().renderLine(raw), arguments.styles));
        QJsonArray regionRows;
        for (const auto& row : session->inlineRegion().inlineRegionLines())
            regionRows.append(line(row, arguments.styles));
        // The region's rows as lines, wrapped rows joined: what it would
        // commit were it to end now.
        QJsonArray regionLines;
        if (const auto ending = session->inlineRegion().inlineRegionEnding()) {
            for (const auto& regionLine : ending->lines)
                regionLines.append(line(session->outputRoad().renderLine(regionLine), arguments.styles));
            regionLines.append(line(session->outputRoad().renderLine(ending->liveLine), arguments.styles));
        }
        // A wide glyph reads once in its row's styled text: its continuation
        // cell is left out.
        QJsonArray screenRows;
        for (const auto& row : session->altScreen().screenBufferLines())
            screenRows.append(line(row, arguments.styles));
        QJsonArray screenScrollback;
        for (const auto& row : session->altScreen().screenBufferScrollbackLines())
            screenScrollback.append(line(row, arguments.styles));
        const SessionAltScreen::ScreenCursor screenCursor = session->altScreen().screenBufferCursor();
        QJsonArray markers;
        for (int marker : session->outputRoad().promptMarkers())
            markers.append(marker);
        QJsonObject model{
            {"lines", lines},
            {"liveLine", line(session->outputRoad().parseLiveLine(session->rawCurrentLine()), arguments.styles)},
            {"cursor",
             QJsonObject{{"row", session->outputRoad().pendingCursorRow()},
                         {"col", session->outputRoad().pendingCursorColumn()}}},
            {"title", text(session->terminalTitle())},
            {"workingDirectory", text(session->currentWorkingDirectory())},
            {"alternateScreen", session->isAlternateScreen()},
            {"screenRows", screenRows},
            {"screenCursor",
             QJsonObject{{"row", screenCursor.row}, {"col", screenCursor.col}, {"visible", screenCursor.visible}}},
            {"screenScrollback", screenScrollback},
            {"inlineRegion", regionRows},
            {"inlineRegionLines", regionLines},
            {"screenRowsAboveLiveLine", session->outputRoad().screenRowsAboveLiveLine()},
            {"promptMarkers", markers},
            {"modes",
             QJsonObject{
                 {"applicationCursorKeys", session->isApplicationCursorKeysMode()},
                 {"bracketedPaste", session->isBracketedPasteEnabled()},
                 {"cursorVisible", session->isCursorVisible()},
                 {"mouseTrackingLevel", session->mouseTrackingLevel()},
                 {"mouseSGREncoding", session->mouseSGREncoding()},
                 {"cursorStyle", session->cursorStyle()},
             }},
            {"writes", writes},
        };
        return model;
    };

    // Chunks go to the read queue as reads would, without waiting for the
    // main thread, which commits in parallel; as many may be in flight as
    // the session's reader reads ahead (128 KiB, at the default chunk).
    constexpr int kChunksInFlight = 8;
    QAbstractEventDispatcher* const mainDispatcher = QAbstractEventDispatcher::instance();
    std::atomic<int> inFlight{0};
    const auto settle = [&] {
        // A flush that found the live line stale asks the read queue for the
        // newer one, which schedules another flush.
        do {
            QCoreApplication::processEvents();
            clock.advance(std::chrono::seconds(1));
            BackgroundQueue::waitUntilIdle();
            QCoreApplication::processEvents();
            session->shell().readQueue().sync([] {});
            QCoreApplication::processEvents();
            // The alternate screen publishes in batches too: its delay passes,
            // the read queue interprets, the main thread publishes.
        } while (session->outputRoad().isFlushScheduled() || session->altScreen().isAltScreenPublicationPending());
    };
    QJsonArray frames;
    std::size_t nextFrame = 0;
    const auto started = std::chrono::steady_clock::now();
    auto lastAdvance = started;
    for (std::size_t offset = 0; offset < input.size();) {
        std::size_t length = std::min(arguments.chunk, input.size() - offset);
        while (nextFrame < arguments.frames.size() && arguments.frames[nextFrame] <= offset) {
            session->shell().readQueue().sync([] {});
            settle();
            frames.append(modelJson());
            ++nextFrame;
        }
        if (nextFrame < arguments.frames.size())
            length = std::min(length, arguments.frames[nextFrame] - offset);
        // Waits asleep for chunks to finish: a loop polling for them would
        // take a core from the read queue it waits for. Woken once half the
        // chunks are done rather than after each: a session's reader reads
        // on without waking the main thread, and waking it at every chunk
        // took the read queue a tenth of its time on coloured output.
        if (inFlight.load() >= kChunksInFlight) {
            while (inFlight.load() > kChunksInFlight / 2)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        ++inFlight;
        session->shell().readQueue().async([&, offset, length] {
            session->outputRoad().ingestOutput(input.data() + offset, length);
            if (--inFlight == kChunksInFlight / 2)
                mainDispatcher->wakeUp();
        });
        QCoreApplication::processEvents();
        if (arguments.bench) {
            // Timed, the flushes come when the application's would: after
            // the flush delay in real time, however many chunks came in it.
            const auto now = std::chrono::steady_clock::now();
            clock.advance(std::chrono::duration_cast<std::chrono::microseconds>(now - lastAdvance));
            lastAdvance = now;
        } else {
            clock.advance(PTYSession::kVisibleFlushDelay);
        }
        offset += length;
    }
    session->shell().readQueue().sync([] {});
    settle();
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (; nextFrame < arguments.frames.size(); ++nextFrame)
        frames.append(modelJson());

    QJsonObject inputState;
    if (!arguments.inputPath.empty()) {
        ReplayInput::Hooks hooks;
        hooks.clock = &clock;
        hooks.output = [&](const std::string& bytes) {
            session->shell().readQueue().sync([&] { session->outputRoad().ingestOutput(bytes.data(), bytes.size()); });
            settle();
        };
        ReplayInput typing(session, arguments.cols, arguments.rows, std::move(hooks));
        QString error;
        const bool ran = typing.run(QString::fromStdString(arguments.inputPath), &error);
        session->shell().readQueue().sync([] {});
        settle();
        DefaultsStore::standard().flush();
        if (!ran)
            usage(error.toLocal8Bit().constData());
        inputState = typing.state();
    }

    if (arguments.bench) {
        std::printf("%.1f MB/s (%zu bytes in %.3f s, %zu lines committed)\n",
                    elapsed > 0 ? double(input.size()) / 1e6 / elapsed : 0.0, input.size(), elapsed,
                    session->rawLines().size());
        return 0;
    }

    QJsonObject model = modelJson();
    if (!arguments.inputPath.empty())
        model.insert("input", inputState);
    if (!arguments.frames.empty())
        frames.append(model);
    const QByteArray json = arguments.frames.empty() ? QJsonDocument(model).toJson(QJsonDocument::Indented)
                                                     : QJsonDocument(frames).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, std::size_t(json.size()), stdout);
    return 0;
}
