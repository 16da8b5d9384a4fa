#pragma once

#include "emulation/CellAttributes.h"
#include "emulation/CharsetTranslator.h"
#include "emulation/Color.h"
#include "emulation/ColorQuery.h"
#include "emulation/SGR.h"
#include "emulation/SGRStyle.h"
#include "emulation/ScreenCell.h"
#include "emulation/SequenceFramer.h"
#include "emulation/StyledText.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantile {

struct ControlFunction;

// The alternate screen: a grid of cells with a cursor, a scroll region, a
// pen, two character sets and a bounded scrollback, drawn on by full-screen
// programs. Decoded output goes in through processOutput; rows come out as
// styled text, either all of them or only those changed since the last
// export, and the scrollback with absolute row numbers so that a consumer
// appends only the rows it has not seen.
//
// Every public member takes the buffer's own lock for its whole duration,
// so the session may feed it on one thread and render it on another; one
// processOutput call is interpreted under one hold of the lock.
class ScreenBuffer {
public:
    // Sizes beyond these are clamped: a pane never asks for more, and a
    // runaway request must not allocate gigabytes.
    static constexpr int kMaxRows = 1000;
    static constexpr int kMaxCols = 1000;
    static constexpr int kMaxScrollbackLimit = 500;
    // A control sequence longer than this (from its ESC on, in scalars) is
    // ignored when it ends; its parameters are not kept beyond it.
    static constexpr std::size_t kMaxSequenceLength = 4096;
    // Replies one processOutput call may produce; more are dropped.
    static constexpr std::size_t kMaxReplyBytes = 16384;
    // UTF-8 bytes of one cell's character; scalars that would make it
    // longer (an endless run of combining marks) are dropped.
    static constexpr std::size_t kMaxClusterBytes = 64;

    // Sizes below 1 become 1, a negative limit 0.
    ScreenBuffer(int rows, int cols, std::string_view fontName, double fontSize, int scrollbackLimit);
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;

    // Interprets decoded output. An escape sequence, control string or UTF-8
    // character cut by the end of the text is completed by the next call,
    // with the same result as one call with both texts. Answers to requests
    // (cursor position CSI 6 n, status CSI 5 n) are appended to `replies`,
    // when given, in the order of the requests and each as of the text
    // before it, so that the caller sends them once this call returns.
    void processOutput(std::string_view text, std::string* replies = nullptr);

    // Keeps the top-left block both sizes share; nothing is re-wrapped and
    // nothing goes to the scrollback. A size below 1 changes nothing.
    void resize(int rows, int cols);

    int rows() const;
    int cols() const;
    int cursorRow() const;
    int cursorCol() const;
    bool cursorVisible() const;
    // The cursor shown or hidden as the program left it on the other screen:
    // the mode belongs to the terminal, not to a screen.
    void setCursorVisible(bool visible);
    // Rows whose cells changed since they were last exported, ascending.
    std::vector<int> dirtyRows() const;

    // Scrollback numbering: the oldest kept row has the absolute number
    // scrollbackBase(), the newest scrollbackEnd() - 1. Numbers only grow,
    // also across clearing and trimming, so "the rows from number N on" is
    // always the rows that arrived after row N - 1 was seen. The revision
    // changes with every change of the scrollback.
    std::int64_t scrollbackBase() const;
    std::int64_t scrollbackEnd() const;
    std::size_t scrollbackSize() const;
    std::uint64_t scrollbackRevision() const;
    int scrollbackLimit() const;
    // The limit is clamped to 0 ... kMaxScrollbackLimit; the oldest rows
    // beyond it are dropped.
    void setScrollbackLimit(int limit);
    // The default colours the screen is painted with, for programs that
    // ask for them (OSC 10, 11); white on black until set.
    void setColors(const TerminalColors& colors);
    void clearScrollback();

    // One line per grid row, top to bottom, the cursor drawn when visible.
    std::vector<StyledText> getLines(const Color& defaultColor, const Color& defaultBackground) const;
    // Re-renders into `lines` the rows changed since the last export, plus
    // the rows the cursor left and entered since then, and forgets them.
    // Rows beyond the end of `lines` are skipped but still forgotten. Gives
    // every row number that was due, ascending. Meant for one consumer: a
    // second one would take rows the first has not seen.
    std::vector<int> exportDirtyRows(std::vector<StyledText>& lines, const Color& defaultColor,
                                     const Color& defaultBackground);
    // Every scrollback row, oldest first.
    std::vector<StyledText> getScrollbackLines(const Color& defaultColor, const Color& defaultBackground) const;
    // The scrollback rows numbered `from` and after (all of them for a
    // number below the base, none at or beyond the end).
    std::vector<StyledText> renderScrollback(std::int64_t from, const Color& defaultColor,
                                             const Color& defaultBackground) const;

    // What a consumer shows of the grid. A default Frame is the state
    // before the first publication.
    struct Frame {
        std::vector<StyledText> lines; // one per grid row
        std::vector<StyledText> scrollbackLines; // a window of the scrollback, oldest first
        std::int64_t scrollbackFirst = 0; // absolute number of scrollbackLines.front()
        std::uint64_t scrollbackRevision = 0; // the revision scrollbackLines reflects
        bool cursorVisible = true;
    };
    struct FrameChanges {
        bool linesReplaced = false; // every line rendered anew (first time, or the row count changed)
        std::vector<int> rows; // otherwise the rows re-rendered in place
        bool scrollbackChanged = false;
        bool cursorVisibilityChanged = false;
        bool any() const { return linesReplaced || !rows.empty() || scrollbackChanged || cursorVisibilityChanged; }
    };
    // Brings `frame` up to date under one hold of the lock: only the rows
    // due (see exportDirtyRows) are re-rendered, only scrollback rows the
    // frame has not seen are rendered, and rows that left the scrollback
    // are dropped from the front of its window.
    FrameChanges publish(Frame& frame, const Color& defaultColor, const Color& defaultBackground);

    // Inspection, for tests and tools.
    ScreenCell cell(int row, int col) const;
    // A cell's character as UTF-8 (a space for a continuation cell).
    std::string cellText(int row, int col) const;
    // The characters of a row, continuation cells left out.
    std::string rowText(int row) const;
    // Scrollback row `index` (0 the oldest kept).
    std::string scrollbackRowText(std::size_t index) const;
    std::vector<ScreenCell> scrollbackRow(std::size_t index) const;
    CellAttributes pen() const;
    int scrollTop() const;
    int scrollBottom() const;
    bool isWrapPending() const;
    bool isAutowrap() const;
    bool isInsertMode() const;
    // Bytes held by cells, the scrollback, the character table and the
    // parser, capacities included.
    std::size_t memoryUsage() const;
    // Multi-scalar characters in the table, live or not yet collected.
    std::size_t clusterTableSize() const;

private:
    using Row = std::vector<ScreenCell>;
    struct SavedCursor {
        int row = 0;
        int col = 0;
        SGRStyle pen;
        Charset g0 = Charset::ascii;
        Charset g1 = Charset::ascii;
        bool glIsG1 = false;
    };
    struct DrawnCursor {
        int row = -1; // -1: none drawn
        int col = -1;
        bool operator==(const DrawnCursor&) const = default;
    };

    // Interpreter. The shared framer calls the members below as its reader.
    friend class SequenceFramer;
    // The hot loops start on a cache line, so that their speed does not
    // depend on where the code before them happens to end.
    [[gnu::aligned(64)]] void interpret(const unsigned char* p, const unsigned char* end);
    const unsigned char* finishUtf8Tail(const unsigned char* p, const unsigned char* end);
    const unsigned char* printNonAscii(const unsigned char* p, const unsigned char* end);
    void executeControl(unsigned char c);
    // Out of line, as the rest of the sequence work: inlined, they would
    // crowd the loop that prints plain text.
    [[gnu::noinline]] void handleEscape(std::string_view intermediates, unsigned char c);
    [[gnu::noinline]] void dispatchControlSequence(const FramedControlSequence& sequence);
    [[gnu::noinline]] void handleOSC(std::string_view content, bool belTerminated);
    void apply(const ControlFunction& fn);
    [[gnu::aligned(64)]] bool applySGRQuickly(std::string_view parameters);
    void setPen(const SGRStyle& pen);
    void reply(std::string_view text);
    void saveCursor();
    void restoreCursor();
    void moveTo(int row, int col);
    void softReset();
    void fullReset();
    void screenAlignment();

    // Printing.
    [[gnu::aligned(64)]] void printAscii(const unsigned char* p, std::size_t n);
    void print(char32_t scalar);
    int previousCellCol() const;
    void attachToPreviousCell(char32_t scalar);

    // Grid editing.
    void lineFeed();
    void putGlyph(char32_t scalar, int width);
    void eraseCells(int row, int from, int to);
    void breakWide(Row& row, int col);
    void sanitizeWide(int row);
    void eraseInLine(int mode);
    void eraseInDisplay(int mode);
    void insertChars(int n);
    void deleteChars(int n);
    void insertLines(int n);
    void deleteLines(int n);
    void scrollUp(int n);
    void scrollDown(int n);
    void repeatLast(int n);
    void blankRow(Row& row) const;
    Row& rowAt(int row) { return m_rowStore[m_rowOrder[static_cast<std::size_t>(row)]]; }
    const Row& rowAt(int row) const { return m_rowStore[m_rowOrder[static_cast<std::size_t>(row)]]; }
    void markDirty(int row) { m_dirty[static_cast<std::size_t>(row)] = 1; }
    void markDirty(int first, int last);
    ScreenCell blankCell() const { return ScreenCell::blank(m_penAttributes.background); }

    // Scrollback and characters.
    void pushScrollback(Row& row);
    void clearScrollbackLocked();
    void setScrollbackLimitLocked(int limit);
    const Row& scrollbackAt(std::size_t index) const;
    std::uint32_t internCluster(const std::string& text);
    void compactClusters();
    void appendCellText(std::string& out, const ScreenCell& cell) const;

    // Rendering.
    StyledText renderRow(const Row& row, int cursorCol, const Color& defaultColor,
                         const Color& defaultBackground) const;
    DrawnCursor currentCursor() const;
    std::vector<int> exportDirtyRowsLocked(std::vector<StyledText>& lines, const Color& defaultColor,
                                           const Color& defaultBackground);
    std::vector<StyledText> getLinesLocked(const Color& defaultColor, const Color& defaultBackground) const;
    std::vector<StyledText> renderScrollbackLocked(std::int64_t from, const Color& defaultColor,
                                                   const Color& defaultBackground) const;
    void resizeLocked(int rows, int cols);

    mutable std::mutex m_lock;

    int m_rows = 1;
    int m_cols = 1;
    int m_cursorRow = 0;
    int m_cursorCol = 0;
    bool m_wrapPending = false;
    int m_scrollTop = 0;
    int m_scrollBottom = 0;
    bool m_autowrap = true;
    bool m_insertMode = false;
    bool m_cursorVisible = true;
    Charset m_g0 = Charset::ascii;
    Charset m_g1 = Charset::ascii;
    bool m_glIsG1 = false;
    SavedCursor m_saved;
    SGRStyle m_pen;
    CellAttributes::Packed m_penAttributes;
    char32_t m_lastPrinted = 0; // 0: nothing printed since creation or a full reset
    int m_lastPrintedWidth = 1;

    // Between texts: the sequence in progress, and the start of a UTF-8
    // character cut by the end.
    static constexpr SequenceFramer::Options kFraming{
        .controlsActInSequences = true, .c1StringTerminator = true, .maxSequenceLength = kMaxSequenceLength,
        .collectOSC = true};
    SequenceFramer m_framer;
    unsigned char m_utf8Tail[4] = {};
    std::size_t m_utf8TailSize = 0;
    std::string* m_replies = nullptr;
    std::size_t m_replyBytes = 0;
    TerminalColors m_colors;
    SGR::ParameterList m_scratch;

    // The rows, and which of them is shown at each screen row: scrolling
    // moves indices, not rows.
    std::vector<Row> m_rowStore;
    std::vector<std::uint32_t> m_rowOrder;
    std::vector<std::uint8_t> m_dirty;
    DrawnCursor m_drawnCursor; // as of the last export or publication

    // A ring of m_scrollbackLimit rows; row vectors are recycled between
    // the ring and the grid, so steady scrolling allocates nothing.
    std::vector<Row> m_scrollback;
    std::size_t m_scrollbackHead = 0;
    std::size_t m_scrollbackCount = 0;
    int m_scrollbackLimit = 0;
    std::int64_t m_scrollbackBase = 0;
    std::uint64_t m_scrollbackRevision = 0;

    // Characters of more than one scalar, shared by every cell that shows
    // them; collected when the table outgrows what the cells can use.
    std::vector<std::string> m_clusters;
    std::unordered_map<std::string, std::uint32_t> m_clusterIndex;
    std::size_t m_clusterCollectAt = 0;

    FontDescription m_font;
};

} // namespace vantile
