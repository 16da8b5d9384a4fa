#pragma once

#include "emulation/GlyphWord.h"
#include "emulation/LineBatch.h"
#include "emulation/SGRStyle.h"
#include "emulation/SavedCursor.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantile {

struct EscapeToken;

struct ControlFunction;
enum class EscapeFunction : std::uint8_t;

// The normal screen's rows while a program redraws them in place without the
// alternate screen: prompts with live completion menus, pagers paging back,
// `top`, progress displays, shells without our integration. It is seeded
// with the rows the screen shows (seedScreen), so its row 0 is the screen's
// top. Output chunks go through process(), which interprets the VT sequences
// a normal screen takes (cursor moves, erases, inserts and deletes of
// characters and lines, scroll regions, index and reverse index, SGR, save
// and restore, reset) and hands back the rows that scrolled off the top of
// the whole screen, for the session to commit as lines. Rows come out as text
// with embedded SGR sequences (rawRow), ready for the line styler.
//
// Columns are terminal columns: a wide character takes its cell and a
// continuation cell, and a zero-width mark joins the cell before it, so a
// menu or progress line lands on the columns its program counted.
//
// Every member function takes the region's own lock, so the read queue can
// process output while the main thread copies the rows; rawRow and the other
// static functions touch no region.
class InlineRegion {
public:
    // One cell: its glyph word (GlyphWord: a scalar, or the index of a
    // character of several scalars in the region's cluster table, and the
    // columns it takes: 1, 2 for a wide character whose right half is the
    // next cell, 0 for that right half) and its style. A blank holds a space.
    struct Cell {
        std::uint32_t glyph = GlyphWord::kBlank;
        SGRStyle style;

        unsigned width() const { return GlyphWord::width(glyph); }
        bool isContinuation() const { return GlyphWord::isContinuation(glyph); }
        bool operator==(const Cell&) const = default;
    };
    using Row = std::vector<Cell>;
    // The texts of the characters of several scalars, by the index their
    // cells hold.
    using ClusterTexts = std::span<const std::string>;

    // The rows and the cursor as of one moment, taken in one locked step,
    // with the cluster texts their cells name: what the main thread needs
    // without touching the region again.
    struct Snapshot {
        std::vector<Row> rows;
        std::vector<std::string> clusters;
        int cursorRow = 0;
        int cursorCol = 0;
        std::int64_t processRevision = 0;

        // The character a cell shows; empty for a right half.
        std::string text(const Cell& cell) const;
    };

    // Sizes are held to 1..kMaxSize; the session's grid never exceeds 999.
    static constexpr int kMaxSize = 1000;
    // An unfinished sequence waits for the next chunk up to this many
    // scalars; an unfinished string (OSC, DCS, ...) keeps only its introducer
    // and the rest of it is skipped as it arrives.
    static constexpr std::size_t kMaxCarryScalars = 4096;
    // A character never holds more bytes than this: further marks piled on
    // one cell are dropped.
    static constexpr std::size_t kMaxCellBytes = 64;
    static constexpr int kMaxParameter = 10000;
    // A line wrapped over rows that scrolled off keeps this many bytes, as
    // a committed line does.
    static constexpr std::size_t kMaxLineBytes = 16384;

    InlineRegion(int rows, int cols);
    InlineRegion(const InlineRegion&) = delete;
    InlineRegion& operator=(const InlineRegion&) = delete;
    ~InlineRegion() = default;

    // A new width lays the lines out again (reflow): rows that wrapped join
    // and every line wraps at the new edge, the cursor staying on its
    // character; rows that adds scroll off the top into the scrollback
    // (handed out by the next process()), as tmux keeps the screen's bottom
    // where it was. Rows past a new height go: blank rows below the cursor
    // first, then rows from the top, scrolled off so, and last what still
    // stands below the cursor. True when rows wait to be handed out.
    bool resize(int rows, int cols);
    // Writes the escape-free text of the live line into row 0 from column 0
    // in the default style and puts the cursor at `cursorCol`, or after the
    // text when none is given.
    void seedCurrentRow(std::string_view text, std::optional<int> cursorCol);
    // Interprets one chunk of output. Returns the rows that scrolled off the
    // top during it, oldest first, as row text without cursor.
    std::vector<std::string> process(std::string_view chunk);
    // The same, the rows that scrolled off appended to `lines` with their
    // text stretches and pens (LineBatch::pieces), so that they are styled
    // without being read again.
    void process(std::string_view chunk, LineBatch& lines);
    // Every row as row text, without leading and trailing empty rows. The
    // region is not changed.
    std::vector<std::string> foldRows() const;

    // Writes the live line (row text with its SGR runs, ending in the pen
    // that output goes on with) from the top row, wrapping as a terminal
    // does, and puts the cursor at the live line's own cursor (row and
    // column within the wrapped line). Rows that scroll off are kept for the
    // next process() or end().
    void seedLine(std::string_view raw, int cursorRow, int cursorCol);

    // Writes the screen as it stood before the region: `lines` (committed
    // lines, each with its pen in front, as the line model keeps them) from
    // row `firstRow` down, then the live line as seedLine() writes it. A
    // line that does not fit scrolls its top rows off as output would.
    void seedScreen(std::span<const std::string> lines, int firstRow, std::string_view liveRaw, int liveCursorRow,
                    int liveCursorCol);
    // Whether ESC [ 3 J cleared the scrollback since the last call: the lines
    // scrolled off before it in that chunk are gone already, the session's
    // committed lines go too.
    bool takeScrollbackCleared();
    // How many lines scrolled off since the last process() that ESC [ 3 J
    // dropped before they were handed out (read once).
    std::size_t takeDroppedLines();
    // Whether the screen was erased into the scrollback (ED 2, a reset)
    // since the last call: its top now stands below lines that remain.
    bool takeScreenErased();
    // Rows that plain line feeds pushed off the top since the program last
    // moved the cursor up, erased above it, scrolled or set insert mode or
    // autowrap off (none count while either is set): a screenful means
    // nothing redrawn in place is left on the screen.
    int appendedRows() const;
    // How many lines end() would commit above the cursor's line, when no
    // text stands below it.
    int linesAboveCursorLine() const;

    // A region that holds only the rows from a prompt down (not the whole
    // screen) stops at the first operation that reaches the rows above it or
    // the whole screen (an absolute row, a move above its top, erasing the
    // screen or above, scroll regions, lines inserted, deleted or scrolled,
    // reverse index at its top, reset); takeScreenRest() hands the text from
    // there on to the region that takes the whole screen over.
    void setStopsAtScreenOperations(bool on);
    std::string takeScreenRest();
    // With a count above 0, process() stops after the line feed that brings
    // appendedRows() to it: nothing redrawn in place is left on the screen,
    // and the text after that line feed is the caller's (takeScrolledOff).
    // The place depends on the bytes alone, never on how they were cut.
    void setStopsWhenScrolledOff(int rows);
    // Whether process() stopped so, and the text it left; read once.
    bool takeScrolledOff(std::string& rest);
    // Where process() stopped so, the length of the start of `rest` that the
    // region may go on drawing instead of ending: plain lines (printable
    // ASCII in plain colours, each ended by CR LF, none over two rows) and
    // the start of one more,
    // up to a cursor home (ESC [ H). Ending the region there would hand those
    // lines to the line model and start a new region at the home, seeded
    // with them; going on ends in the same rows and the same committed
    // lines, for they all still stand on the screen at the home and every
    // cell, the pen and the rows scrolled off are plain. None when that does
    // not hold (or the home is not in `rest`): the region ends as before.
    std::optional<std::size_t> plainRunToHome(std::string_view rest) const;
    // That, and whether none was found only because `rest` ends first (what
    // came so far may still be a run once the text that follows it comes),
    // from one look. A run held back for a home still to come grows read by
    // read: `resume`, kept with it, lets the next look at the grown text go
    // on where this one stopped instead of reading it all again, which a
    // tall screen's run would make quadratic in its reads. A look at other
    // text starts from a fresh `resume`; one made before the region changed
    // (output, a resize) starts over by itself.
    struct PlainRun {
        bool reachesHome = false;
        std::size_t home = 0; // where the home starts, when reached
        bool unfinished = false; // no run yet, only because `rest` ended first
        bool operator==(const PlainRun&) const = default;
    };
    struct PlainRunResume {
        bool checked = false; // the screen, as the region stood at `changes`
        std::uint64_t changes = 0;
        std::size_t at = 0; // the text before it was read
        std::size_t rows = 0;
        std::size_t cells = 0;
        std::size_t bytes = 0;
    };
    PlainRun findPlainRun(std::string_view rest, PlainRunResume* resume = nullptr) const;
    // The cursor saved before the region began (by the line model), held
    // to the region's size; a restore without one goes home in the default
    // pen, as a terminal's does.
    void setSavedCursor(const SavedCursor& saved);
    std::optional<SavedCursor> savedCursor() const;
    // Rows that line feeds and wraps scroll in are blank, not in the pen's
    // background: as a region seeded with the lines drawn has them.
    void setScrollsInBlank(bool on);
    // The pen output goes on with.
    SGRStyle pen() const;
    // The screen row of row 0: a prompt's region may start below the
    // screen's top. A line feed on the screen's bottom row scrolls the
    // screen, which moves row 0 up, and a saved cursor keeps its screen row
    // (so it moves down in the region's rows), as on a terminal. At 0,
    // erasing down from the corner erases the screen into the scrollback.
    void setScreenTop(int row);
    int screenTop() const;
    // Whether the region is the whole screen (seeded with it), or only the
    // rows from a prompt down; the latter shows no blank rows below its cursor.
    void setHoldsScreen(bool on);
    bool holdsScreen() const;
    // Takes over the rows, cursor, pen and unfinished sequence of `from`,
    // a region whose row 0 stands at this one's row `top`.
    void adoptRows(const InlineRegion& from, int top);

    // What the region leaves when it ends: the lines above the cursor's
    // line, in order, and the cursor's line as the live line that output
    // goes on with, its cursor at `cursorColumn` of the wrapped line.
    struct Ending {
        std::vector<std::string> lines;
        // Each line's text stretches and pens (LineBatch::pieces).
        std::vector<std::vector<LinePiece>> linePieces;
        std::string liveLine;
        int cursorColumn = 0;
        SGRStyle pen;
        // The screen row (0-based) the live line starts on.
        int liveRow = 0;
    };
    // Wrapped rows join into one line, as the terminal reflows them. When
    // text stands below the cursor's line, every row is committed and the
    // live line starts empty: no row is lost. The region is not changed.
    Ending end() const;
    // The line the cursor left last: the one just above the cursor's line
    // (the command a shell echoed before its line break), as row text.
    std::string lineAboveCursor() const;
    // The cursor's line as row text (the prompt and what is typed so far).
    std::string cursorLine() const;
    // How many rows show something: the rows down to the last one drawn or
    // the cursor's, whichever is lower.
    int shownRowCount() const;
    // Whether the row continues on the next one (its text wrapped there).
    bool isWrapped(int row) const;

    int rowCount() const;
    int colCount() const;
    int cursorRow() const;
    int cursorCol() const;
    // Row and column together, for a cursor-position report.
    std::pair<int, int> cursorPosition() const;
    // Grows by one at every call of process().
    std::int64_t processRevision() const;
    Snapshot snapshot() const;
    // The same into a snapshot the caller keeps, reusing its memory.
    void snapshot(Snapshot& into) const;
    // The same, telling apart the rows that differ from what `into` held:
    // `changedRows[i]` is false for a row whose cells and their cluster
    // texts are as they were, which is then not copied again.
    void snapshot(Snapshot& into, std::vector<bool>& changedRows) const;
    bool wrapPending() const;
    // Bytes of the unfinished sequence held for the next chunk.
    std::size_t carryBytes() const;
    // Entries of the cluster table, those no cell shows any more included
    // until the next collection.
    std::size_t clusterTableSize() const;
    // What is wrong with the region's own bookkeeping, or empty; for the
    // fuzzer and the tests.
    std::string bookkeepingViolation() const;

    // One row as text with embedded SGR sequences: trailing blanks dropped
    // (unless they show a background, underline, reverse video or
    // strikethrough), each style change written as an SGR, and, with a
    // cursor column, that cell (the whole of a wide character) drawn in
    // reverse video. Empty for a blank row without cursor.
    // `clusters` resolves the cells' characters of several scalars.
    static std::string rawRow(std::span<const Cell> cells, ClusterTexts clusters, std::optional<int> cursorCol);
    static void appendRawRow(std::string& out, std::span<const Cell> cells, ClusterTexts clusters,
                             std::optional<int> cursorCol);
    // The same, with the row's text stretches and their pens appended to
    // `pieces`, as offsets from `lineStart` in `out`: the styler then takes
    // the row without reading its sequences again.
    static void appendRawRow(std::string& out, std::span<const Cell> cells, ClusterTexts clusters,
                             std::optional<int> cursorCol, std::vector<LinePiece>* pieces, std::size_t lineStart);
    // The character a cell shows, appended; nothing for a right half.
    static void appendCellText(std::string& out, const Cell& cell, ClusterTexts clusters);
    // Every row of a snapshot as row text, the cursor drawn when visible.
    static std::vector<std::string> rawRows(const Snapshot& snapshot, bool cursorVisible);

    // The sequences in a chunk of region output that change the session's
    // state rather than the screen, in order: terminated OSCs (titles, the
    // working directory, prompt marks), private modes (ESC [ ? ... h or l)
    // cursor styles (ESC [ ... SP q) and resets (ESC c). Colour queries, which
    // the session answers in order with the output, other sequences and text
    // are left out; an unfinished or broken control sequence ends the search.
    static std::string extractSessionSequences(std::string_view text);

private:
    bool screenMayGoOnAsPlainRun() const;
    void processLocked(std::string_view text);
    void writeText(std::string_view run);
    void putCluster(std::string_view cluster);
    void putAsciiRun(std::string_view text);
    void attach(std::string_view cluster);
    // Whether the cluster joined the cell's character.
    bool join(Cell& cell, std::string_view cluster);
    // The glyph word of a character of `width` columns, its text interned
    // in the cluster table when it has several scalars.
    std::uint32_t glyphOf(std::string_view character, unsigned width);
    std::uint32_t internCluster(std::string_view text);
    void collectClusters();
    // Drops the cluster table once no cell names an entry.
    void releaseClusters();
    int previousCellCol() const;
    void put(std::string_view character, int width);
    // ICH, and a character written in insert mode: the cells from the
    // cursor on move right, those pushed past the edge go.
    void insertCells(int n);
    // A blank as an erase leaves it: the pen's background alone.
    Cell erasedCell() const;
    // REP: the last character written, again.
    void repeatLast(int n);
    void control(char c);
    void apply(const ControlFunction& fn);
    void unwrapErasedRow(int selector);
    void embeddedControls(std::string_view body);
    // `wrap`: the text ran past the right edge onto the next row.
    void lineFeed(bool wrap = false);
    void escape(EscapeFunction op);
    // DECSC / DECRC (and CSI s / CSI u): the position and the pen.
    void saveCursor();
    void restoreCursor();
    bool needsScreen(const ControlFunction& fn) const;
    bool needsScreen(EscapeFunction op) const;
    void reverseIndex();
    // Scrolls rows [top, bottom] by `n`. Only rows scrolled off the top of
    // the screen go to the scrollback; deleted lines and a region below the
    // top drop them.
    void scrollUp(int top, int bottom, int n, bool intoScrollback);
    bool isWholeScreen() const;
    // Whether rows a line feed or SU scrolls off the region leave the screen
    // for the scrollback: a region from the top row keeps them, as xterm and
    // tmux do, so a program that holds its bottom rows for a progress bar
    // (apt) loses none of the output scrolling above it.
    bool scrollsIntoScrollback() const;
    void scrollDown(int top, int bottom, int n);
    // ED 2: the rows down to the last one drawn go to the scrollback, as
    // tmux and VTE keep them, and the screen is blank.
    void eraseScreenIntoScrollback();
    void resetScrollRegion();
    // Clamps [from, to] to row `row`; false when nothing of it is left.
    bool takeSpan(int& from, int& to, int row);
    void clearCells(int from, int to, int row);
    void breakWide(Row& row, int col);
    void sanitizeWide(Row& row);
    void blankRow(int row);
    // What the terminal's erases and scrolls blank: in the pen's background.
    void eraseCells(int from, int to, int row);
    void eraseRow(int row);
    void stashCarry(std::string_view sequence, bool isString);
    void resizeLocked(int rows, int cols);
    // The lines laid out again at `cols`; the grid may hold more or fewer
    // rows than before.
    void reflow(int cols);
    // Brings the grid to `rows` rows, as resize() describes.
    void fitRows(int rows);
    // Up to `n` rows from the top scroll off into the scrollback, never the
    // cursor's; how many did.
    int scrollOffTop(int n);
    // Hands a row that scrolled off to m_pushedOut, joined with the rows it
    // wrapped from.
    void pushOut(const Row& row, bool wrapped);
    // Commits the rows pushed out so far as a line of their own.
    void closePartialLine();
    // The rows [first, last] joined as one line.
    std::string joinedRows(int first, int last, std::vector<LinePiece>* pieces = nullptr) const;
    // The cursor's line, with the blanks up to the cursor.
    std::string lineToCursor() const;
    int lineStart(int row) const;
    int lineEnd(int row) const;
    void controlSequenceWithControls(const EscapeToken& token);
    static bool cancelsSequence(std::string_view body, std::size_t& at);

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    mutable std::mutex m_lock;
    // Stamped anew by whatever may change the screen (processing, seeding,
    // a resize): a look at a plain run made before is not gone on from.
    std::uint64_t m_changes = 0;
    int m_rows = 1;
    int m_cols = 1;
    std::vector<Row> m_grid;
    // Per row, the column from which every cell is blank (a default Cell).
    std::vector<int> m_extent;
    // Per row, whether its text wrapped onto the next row (autowrap); a
    // clear of the whole row or from the cursor down takes it back.
    std::vector<char> m_wrapped;
    // Rows scrolled off the top whose line goes on below (wrapped).
    std::string m_partial;
    std::vector<LinePiece> m_partialPieces;
    std::size_t m_partialRows = 0;
    std::int64_t m_scrolled = 0; // rows scrolled off the top, ever
    int m_appendedRows = 0;
    bool m_scrollbackCleared = false;
    std::size_t m_droppedLines = 0;
    bool m_screenErased = false;
    bool m_stopsAtScreenOperations = false;
    int m_screenTop = 0;
    bool m_holdsScreen = false;
    std::string m_screenRest;
    int m_scrollOffLimit = 0;
    bool m_scrolledOff = false;
    bool m_scrollsInBlank = false;
    std::string m_scrolledOffRest;
    // The scroll region (DECSTBM), inclusive rows.
    int m_scrollTop = 0;
    int m_scrollBottom = 0;
    int m_cursorRow = 0;
    int m_cursorCol = 0;
    bool m_wrapPending = false;
    std::optional<SavedCursor> m_savedCursor;
    bool m_insertMode = false; // IRM
    bool m_autowrap = true; // DECAWM
    std::string m_lastCharacter;
    int m_lastWidth = 1;
    // The last character was the last thing drawn: a mark that comes next
    // joins it in the character REP repeats too, as when both come in one
    // read.
    bool m_lastCharacterOpen = false;
    SGRStyle m_activeStyle;
    std::string m_carry;
    std::string m_joined;
    std::string m_scratch;
    // Characters of several scalars, named by cells' glyph words. Entries no
    // cell shows are collected once the table outgrows what the cells can
    // hold, so it never holds more than a fraction of the cells.
    std::vector<std::string> m_clusters;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> m_clusterIndex;
    std::size_t m_clusterCollectAt = 0;
    std::int64_t m_processRevision = 0;
    LineBatch m_pushedOut;
};

} // namespace vantile
