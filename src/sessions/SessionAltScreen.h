#pragma once

#include "emulation/ColorQuery.h"
#include "emulation/ScreenBuffer.h"
#include "emulation/StyledText.h"
#include "platform/qt/Clock.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

class PTYSession;

// The alternate screen of one session: a grid for full-screen programs, fed
// on the read queue, interpreted there in batches and published on the main
// thread, with the normal screen's lines put aside while it is on and
// brought back after. Part of its PTYSession, which routes output here and
// outlives it; each function keeps the thread it is marked with.
class SessionAltScreen : public QObject {
    Q_OBJECT
public:
    explicit SessionAltScreen(PTYSession& session);

    // Output for the grid is interpreted and published in batches at most
    // this far apart (at once after a quiet interval while shown); the raw
    // text waiting meanwhile is bounded.
    static constexpr auto kAltScreenFlushDelay = std::chrono::milliseconds(16);
    // How long output after a pause waits for the rest of its screen.
    static constexpr auto kAltScreenSettleDelay = std::chrono::milliseconds(1);
    static constexpr int kMaxAltScreenScrollback = ScreenBuffer::kMaxScrollbackLimit;
    static constexpr int kMaxAltRawBufferBytes = 512000;

    // The grid's scrollback limit for a session keeping `maxLines` lines.
    static int altScreenScrollbackLimit(int maxLines);

    bool isAlternateScreen() const { return m_isAlternateScreen; }
    // What the alternate screen keeps for the session (a restored record's).
    const std::deque<StyledText>& altLines() const { return m_altLines; }
    const std::deque<std::string>& altRawLines() const { return m_altRawLines; }
    const StyledText& altCurrentLine() const { return m_altCurrentLine; }
    const std::string& altRawCurrentLine() const { return m_altRawCurrentLine; }

    // Published while isAlternateScreen (main thread): one styled line per
    // grid row, the rows that scrolled off its top (oldest first), and the
    // grid's scrollback revision those reflect (0 without a grid).
    const std::vector<StyledText>& screenBufferLines() const { return m_altFrame.lines; }
    const std::vector<StyledText>& screenBufferScrollbackLines() const { return m_altFrame.scrollbackLines; }
    std::uint64_t screenBufferScrollbackRevision() const { return m_screenBufferScrollbackRevision; }
    struct ScreenCursor {
        int row = 0;
        int col = 0;
        bool visible = true;
        bool operator==(const ScreenCursor&) const = default;
    };
    // The grid's cursor as of the last publication.
    const ScreenCursor& screenBufferCursor() const { return m_screenCursor; }
    // True from output reaching the grid until the main thread published it.
    bool isAltScreenPublicationPending() const;
    // Bytes of output waiting for the grid (tests).
    std::size_t altScreenRawBufferBytes() const;
    // The grid while the alternate screen is on, else null (tests, tools).
    std::shared_ptr<ScreenBuffer> screenBuffer() const;

    Q_SIGNAL void isAlternateScreenChanged();
    Q_SIGNAL void screenBufferLinesChanged();
    Q_SIGNAL void screenBufferScrollbackLinesChanged();
    Q_SIGNAL void screenBufferScrollbackRevisionChanged();

private:
    friend class PTYSession;
    friend class SessionShell;
    friend class SessionOutputRoad;
    friend class SessionInlineRegion;
    friend class SessionRestorer;

    bool usesScreenBuffer() const { return m_useScreenBuffer.load(std::memory_order_relaxed); } // any thread
    void enterScreenBuffer(); // read queue
    void feedAltScreen(std::string_view text); // read queue
    void screenBufferExitAltScreen(); // read queue
    void interpretForGrid(const std::string& text); // read queue
    void scheduleAltScreenFlush(); // any thread
    // An ended session publishes no more of its alternate screen.
    void cancelPendingAltScreenFlush(); // main
    void startAltScreenFlushTimer(std::uint64_t generation); // main
    void runAltScreenFlush(std::uint64_t generation); // read queue
    void finishAltScreenFlush(std::uint64_t generation); // main
    void publishAltScreenOutput(); // main
    void finishEnteringScreenBuffer(std::shared_ptr<ScreenBuffer> grid, std::vector<std::string> drained,
                                    std::int64_t firstID); // main
    // `cursorVisible`: as the program left it on the grid, when it left
    // the grid.
    void finishLeavingScreenBuffer(std::optional<bool> cursorVisible = std::nullopt); // main
    void leaveAltScreenFromLiveLine(); // main
    void dropScreenBuffer(); // any thread
    void restoreNormalScreenFromSnapshot(); // main
    void resizeScreenBuffer(int rows, int cols); // main
    void updateGridSettings(); // main
    // The default colours the normal or the alternate screen is painted
    // with now, for programs that ask (any thread).
    TerminalColors paintedColors(bool alternate) const;
    void clearAltScreenScrollback(); // main

    PTYSession& m_session;

    bool m_isAlternateScreen = false; // main
    std::deque<StyledText> m_altLines;
    std::deque<std::string> m_altRawLines;
    StyledText m_altCurrentLine;
    std::string m_altRawCurrentLine;
    std::atomic<bool> m_useScreenBuffer{false}; // written on the read queue

    // The grid and what a new one is made with (read on the read queue,
    // written on the main thread).
    mutable std::mutex m_screenBufferLock;
    std::shared_ptr<ScreenBuffer> m_screenBufferStore;
    std::string m_gridFontName;
    std::string m_gridTextColorHex = "#FFFFFF";
    double m_gridFontSize = 12.0;
    int m_gridScrollbackLimit = 0;
    // Output not yet interpreted, and the one publication under way.
    mutable std::mutex m_altBufferLock;
    std::string m_altScreenRawBufferStore;
    bool m_altFlushPending = false;
    bool m_altGridTouched = false; // interpreted at once (a position query) and not yet published
    std::uint64_t m_altGeneration = 0; // bumped by entering and leaving: older flushes do nothing
    std::string m_altSequenceCarry; // read queue: a sequence cut by the end of the last read
    // Read queue: the cursor shown or hidden as the program last set it on
    // either screen, carried from one to the other as a terminal does.
    bool m_cursorVisibleOnReadQueue = true;
    // Main thread.
    TaskHandle m_altScreenFlushTask;
    std::optional<Clock::TimePoint> m_lastAltScreenFlush; // when the last batch was taken
    std::shared_ptr<ScreenBuffer> m_publishedGrid; // the grid m_altFrame shows
    ScreenBuffer::Frame m_altFrame;
    std::uint64_t m_screenBufferScrollbackRevision = 0;
    ScreenCursor m_screenCursor;
    // The normal screen put aside while the alternate one is up.
    std::vector<std::string> m_savedRawLines;
    std::vector<std::int64_t> m_savedLineIDs;
    std::string m_savedRawCurrentLine;
};

} // namespace vantile
