/*
 * Feeds a byte stream to a session that has no process and gathers the visible outcome into one
 * comparable value, so a test can show that different cuts of the same stream end alike. feedCut
 * builds a SessionRoad, passes it the pieces a ReadCuts describes, settles where asked and returns
 * the model; feedWhole is the uncut reference. Bytes enter on the session's read queue while the
 * caller waits, but their main-thread work stays queued until settle runs it, which is what lets a
 * test choose when the main thread catches up.
 */
#pragma once

#include "platform/BackgroundQueue.h"
#include "platform/SerialQueue.h"
#include "platform/qt/Clock.h"
#include "sessions/PTYSession.h"

#include <QCoreApplication>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace vantile::test {

// Everything a session shows or says about a byte stream: what must not
// depend on how reads cut the stream or when the main thread flushes.
struct RoadModel {
    std::vector<StyledText> lines;
    StyledText liveLine;
    std::vector<StyledText> regionRows;
    std::vector<StyledText> screenRows;
    std::vector<StyledText> screenScrollback;
    SessionAltScreen::ScreenCursor screenCursor{};
    bool alternateScreen = false;
    std::vector<int> promptMarkers;
    std::string title;
    std::string workingDirectory;
    // Six values in the fixed order model() fills them, booleans as 0 or 1. differences() prints
    // them without names, so that order is the key to reading a failure.
    std::vector<int> modes;
    std::string replies;

    // A field added to the struct must also be added here, in differences() and in
    // SessionRoad::model(); if it is missing here, a mismatch in it goes unnoticed.
    bool operator==(const RoadModel& other) const
    {
        return lines == other.lines && liveLine == other.liveLine && regionRows == other.regionRows
               && screenRows == other.screenRows && screenScrollback == other.screenScrollback
               && screenCursor.row == other.screenCursor.row && screenCursor.col == other.screenCursor.col
               && screenCursor.visible == other.screenCursor.visible && alternateScreen == other.alternateScreen
               && promptMarkers == other.promptMarkers && title == other.title
               && workingDirectory == other.workingDirectory && modes == other.modes && replies == other.replies;
    }

    // The parts that differ from `other`, as text, for a failure's message.
    std::string differences(const RoadModel& other) const
    {
        std::ostringstream out;
        // Compares by index up to the longer list and prints only rows that differ. A row that one
        // side lacks shows as a bare -, while an empty row shows as "". Rows with equal text get a
        // note about styles, as the two columns would otherwise look identical.
        const auto rows = [&](const char* what, const std::vector<StyledText>& a, const std::vector<StyledText>& b) {
            if (a == b)
                return;
            out << what << ": " << a.size() << " against " << b.size() << " rows\n";
            for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
                const bool same = i < a.size() && i < b.size() && a[i] == b[i];
                if (same)
                    continue;
                out << "  [" << i << "] " << (i < a.size() ? '"' + a[i].text() + '"' : std::string("-")) << " | "
                    << (i < b.size() ? '"' + b[i].text() + '"' : std::string("-"))
                    << (i < a.size() && i < b.size() && a[i].text() == b[i].text() ? " (styles differ)" : "")
                    << "\n";
            }
        };
        rows("lines", lines, other.lines);
        rows("live line", {liveLine}, {other.liveLine});
        rows("region", regionRows, other.regionRows);
        rows("screen", screenRows, other.screenRows);
        rows("screen scrollback", screenScrollback, other.screenScrollback);
        if (screenCursor.row != other.screenCursor.row || screenCursor.col != other.screenCursor.col
            || screenCursor.visible != other.screenCursor.visible)
            out << "screen cursor differs\n";
        if (alternateScreen != other.alternateScreen)
            out << "alternate screen: " << alternateScreen << " against " << other.alternateScreen << "\n";
        const auto numbers = [&](const char* what, const std::vector<int>& a, const std::vector<int>& b) {
            if (a == b)
                return;
            out << what << ":";
            for (int n : a)
                out << ' ' << n;
            out << " against";
            for (int n : b)
                out << ' ' << n;
            out << "\n";
        };
        numbers("prompt marks", promptMarkers, other.promptMarkers);
        numbers("modes", modes, other.modes);
        if (title != other.title)
            out << "title: \"" << title << "\" against \"" << other.title << "\"\n";
        if (workingDirectory != other.workingDirectory)
            out << "directory: \"" << workingDirectory << "\" against \"" << other.workingDirectory << "\"\n";
        // Only the sizes are printed, so equal counts on this line still mean that the bytes
        // differ.
        if (replies != other.replies)
            out << "replies: " << replies.size() << " bytes against " << other.replies.size() << "\n";
        return out.str();
    }
};

// A session without a process, fed as its read queue would be, on a clock
// that moves only when the road is told to settle.
class SessionRoad {
public:
    explicit SessionRoad(std::uint16_t cols = 80, std::uint16_t rows = 24)
    {
        PTYSession::Options options;
        options.autoSpawn = false;
        options.terminalCols = cols;
        options.terminalRows = rows;
        m_session = PTYSession::create(options);
        // Rows come first here, the reverse of this constructor's own order.
        m_session->outputRoad().setModelSize(rows, cols);
        // A hidden session puts off rendering until it is first shown, so it has to count as
        // displayed for the model to be filled.
        m_session->setDisplayed(true);
        // Collects what the session would write back to its shell. The lock is there because the
        // sink may run on another thread than model(), which reads the same string.
        m_session->shell().setWriteSink([this](std::string_view bytes, bool) {
            std::lock_guard guard(m_lock);
            m_replies.append(bytes);
        });
    }

    ~SessionRoad()
    {
        // An empty job on a serial queue is a barrier: once it returns, earlier reads are done.
        // Together with the event pass after it, this finishes pending work while the sink's
        // string and lock still exist.
        m_session->shell().readQueue().sync([] {});
        QCoreApplication::processEvents();
    }

    SessionRoad(const SessionRoad&) = delete;
    SessionRoad& operator=(const SessionRoad&) = delete;

    // One read. The main thread may run between reads, or not. With
    // `moreFollows`, the read says whether the next one follows at once, as
    // a shell's reads handed on in parts do.
    void read(std::string_view bytes, std::optional<bool> moreFollows = std::nullopt)
    {
        m_session->shell().readQueue().sync([&] {
            if (moreFollows)
                m_session->outputRoad().ingestOutput(bytes.data(), bytes.size(), *moreFollows);
            else
                m_session->outputRoad().ingestOutput(bytes.data(), bytes.size());
        });
    }

    // Lets everything under way finish: flushes, their follow-ups, the
    // alternate screen's batches.
    void settle()
    {
        // Each step can create work for the next: events start timers, the clock fires them,
        // background jobs post results, and those may queue reads. The round therefore repeats
        // until neither a flush nor an alternate-screen batch is pending. The limit of 16 keeps a
        // session that reschedules forever from hanging the test; the loop then just ends.
        for (int round = 0; round < 16; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            // Makes timers due without real waiting; a full second per round is manual time only.
            m_clock.advance(std::chrono::seconds(1));
            BackgroundQueue::waitUntilIdle();
            QCoreApplication::processEvents();
            m_session->shell().readQueue().sync([] {});
            QCoreApplication::processEvents();
            if (!m_session->outputRoad().isFlushScheduled() && !m_session->altScreen().isAltScreenPublicationPending())
                break;
        }
    }

    RoadModel model()
    {
        settle();
        const PTYSession& s = *m_session;
        RoadModel model;
        // Rendered here from the stored raw text and not taken from the session's own lines(), so
        // each model goes through the same rendering at the same point.
        for (const auto& raw : s.rawLines())
            model.lines.push_back(s.outputRoad().renderLine(raw));
        model.liveLine = s.outputRoad().parseLiveLine(s.rawCurrentLine());
        model.regionRows = s.inlineRegion().inlineRegionLines();
        model.screenRows = s.altScreen().screenBufferLines();
        model.screenScrollback = s.altScreen().screenBufferScrollbackLines();
        model.screenCursor = s.altScreen().screenBufferCursor();
        model.alternateScreen = s.isAlternateScreen();
        model.promptMarkers = s.outputRoad().promptMarkers();
        model.title = s.terminalTitle();
        model.workingDirectory = s.currentWorkingDirectory();
        model.modes = {s.isApplicationCursorKeysMode(), s.isBracketedPasteEnabled(), s.isCursorVisible(),
                       s.mouseTrackingLevel(), s.mouseSGREncoding(), s.cursorStyle()};
        std::lock_guard guard(m_lock);
        model.replies = m_replies;
        return model;
    }

    PTYSession& session() { return *m_session; }

private:
    // The order of these members matters. The clock must exist before the scope that refers to it,
    // and both come before the session, which is created in the constructor body; destruction runs
    // in reverse, so the session pointer is released before the manual clock goes.
    ManualClock m_clock;
    ScopedClock m_clockScope{m_clock};
    std::shared_ptr<PTYSession> m_session;
    std::mutex m_lock;
    std::string m_replies;
};

// A way to cut a stream into reads: the offsets the reads end at, and after
// which of them the main thread catches up before the next read.
struct ReadCuts {
    // Exclusive end offsets, expected in ascending order. One that does not pass the previous end
    // is skipped, and one beyond the stream is clamped to its size.
    std::vector<std::size_t> ends;
    // Matched to ends by index; a missing entry counts as false.
    std::vector<bool> settles;
    // Every read but the last says that more follows at once.
    bool followOn = false;
};

// For a 10-byte stream, ends {4, 4, 20} give the reads 0-4 and 4-10: the repeated 4 is skipped
// along with its settle, and 20 is clamped to 10. Ends {4} give the same reads, the second one
// coming from the tail after the loop.
inline RoadModel feedCut(std::string_view stream, const ReadCuts& cuts, std::uint16_t cols = 80,
                         std::uint16_t rows = 24)
{
    SessionRoad road(cols, rows);
    std::size_t from = 0;
    for (std::size_t i = 0; i < cuts.ends.size(); ++i) {
        const std::size_t end = std::min(cuts.ends[i], stream.size());
        if (end <= from)
            continue;
        const bool last = end == stream.size();
        // Without followOn the flag stays unset, and read() uses the ingestOutput form that says
        // nothing about a following read.
        road.read(stream.substr(from, end - from), cuts.followOn ? std::optional<bool>(!last) : std::nullopt);
        if (i < cuts.settles.size() && cuts.settles[i])
            road.settle();
        from = end;
    }
    if (from < stream.size())
        road.read(stream.substr(from), cuts.followOn ? std::optional<bool>(false) : std::nullopt);
    return road.model();
}

inline RoadModel feedWhole(std::string_view stream, std::uint16_t cols = 80, std::uint16_t rows = 24)
{
    // With no cuts the loop in feedCut does nothing and the tail read delivers the whole stream at
    // once; an empty stream causes no read at all.
    return feedCut(stream, {}, cols, rows);
}

// Cuts at every byte, the main thread catching up after each read or never.
inline ReadCuts everyByte(std::size_t size, bool settling)
{
    ReadCuts cuts;
    // Stops short of size because feedCut reads the remainder itself: size 3 gives ends 1 and 2,
    // and the third byte is the tail. Sizes 0 and 1 give no cuts.
    for (std::size_t at = 1; at < size; ++at) {
        cuts.ends.push_back(at);
        cuts.settles.push_back(settling);
    }
    return cuts;
}

} // namespace vantile::test
