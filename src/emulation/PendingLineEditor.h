#pragma once

#include "emulation/GlyphWord.h"
#include "emulation/LineBatch.h"
#include "emulation/PenTable.h"
#include "emulation/SequenceFramer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantile {

struct ControlFunction;

// The live (unterminated) line of the normal screen as a terminal shows it:
// shells and their line editors redraw the prompt and the command being typed
// with backspaces, carriage returns, cursor moves, erases, inserts and
// colours, and this replays those edits onto one logical line of cells that
// wraps at the terminal's width. Text goes in through feed(), the edited line
// comes out of rendered() as characters and SGR runs, ending in the pen the
// next output continues with.
//
// Positions count terminal columns: a wide character takes its cell and a
// continuation cell, a zero-width mark joins the cell before it, so a shell's
// column arithmetic lands where the shell meant. A plain value with no
// threads: the session keeps one on its read queue.
class PendingLineEditor {
public:
    // A control sequence longer than this many scalars is dropped at its
    // final; an unfinished one keeps only its parameters until then.
    static constexpr std::size_t kMaxCarryScalars = 4096;
    // The pen is kept as the SGR text received; past this it restarts (and
    // a single sequence longer than this is ignored).
    static constexpr std::size_t kMaxStyleBytes = 512;
    // Counts of cursor moves, inserts and erases are capped here.
    static constexpr int kMaxCount = 10000;
    // The line never holds more cells than this (the live line's bound);
    // past it the oldest whole rows are dropped, down to kMaxCells -
    // kDropCells at most, so that the front of the line moves once in a
    // while, not on every read.
    static constexpr std::size_t kMaxCells = 256000;
    static constexpr std::size_t kDropCells = kMaxCells / 16;

    // Wrap width in columns (at least 1 once set; 0 in a new editor) and the
    // terminal's rows, which bound downward moves (0: only the line's own
    // bound does). Both are capped at 32767.
    void setWidth(int columns);
    int width() const { return m_width; }
    void setRows(int rows);
    int rows() const { return m_rows; }

    // Applies UTF-8 text to the line, framed by the rules every screen model
    // shares (SequenceFramer). Broken
    // UTF-8 shows as U+FFFD per maximal ill-formed subpart; a character cut
    // off at the end waits for the next feed like an unfinished sequence.
    void feed(std::string_view text);

    // The edited line: characters and SGR runs, then the current pen.
    std::string rendered() const;
    // The same with every cell, also blanks after the cursor: the line as
    // it stays once its terminator has come.
    std::string renderedLine() const;
    // Brings `rendering`, which holds what the previous call left (empty for
    // a new editor), up to rendered(). When only the end of the line changed
    // since then (output appended, the common case) the work is proportional
    // to the change, not to the line: a live line at its bound costs the same
    // per read as a short one.
    void updateRendering(std::string& rendering);
    // Keeps `rendering`, as updateRendering() left it, within `maxBytes` by
    // dropping the oldest cells, as few as it takes, with no byte handled
    // again; a cursor among them goes to the line's start. Returns false
    // when that cannot bring it within the bound.
    bool boundRendering(std::string& rendering, std::size_t maxBytes);
    // The text stretches of `rendering`, as the last updateRendering() left
    // it, with their pens decoded (each pen once): the line's styling
    // without reading its sequences again. False, and `pieces` empty, when
    // `rendering` is not that rendering or holds what the pieces cannot
    // say as the line styler reads it (a control, a mark after a pen
    // change); the text is then styled from its sequences.
    bool renderedPieces(std::string_view rendering, std::vector<LinePiece>& pieces) const;

    // Linear position of the next write, in columns; may lie past the last
    // cell. While a wrap is pending it already points at the next row.
    int cursor() const { return m_cursor; }
    bool wrapPending() const { return m_wrapPending; }
    // The cursor as a terminal shows it, 0-based inside the wrapped line: on
    // the last column of the row while a wrap is pending.
    int cursorColumn() const;
    int cursorRow() const;
    // The line's last row, 0-based: the one its last cell is on, or the
    // cursor's when that is lower.
    int lastRow() const;

    // The current pen as received ("" for the default pen).
    const std::string& style() const;
    std::size_t cellCount() const;
    bool hasCarry() const;
    // Bytes held per cell, for the benchmarks.
    static constexpr std::size_t cellSize();

    // Whether an SGR pen text sets a background.
    static bool styleHasBackground(std::string_view pen);

private:
    friend struct PendingLineEditorInspector;
    friend class SequenceFramer;

    // Controls inside a sequence act and the sequence goes on, C1 ST ends a
    // string: as on the alternate screen and in the in-place region.
    static constexpr SequenceFramer::Options kFraming{
        .controlsActInSequences = true, .c1StringTerminator = true, .maxSequenceLength = kMaxCarryScalars};

    // One column of the line: its glyph word (a scalar, or an index into
    // m_clusters for a character that had marks joined to it, with its
    // width: 2 the first half of a wide character, 0 the second) and the
    // index of its interned pen.
    struct Cell {
        std::uint32_t glyph = GlyphWord::kBlank;
        std::uint32_t style = 0;
    };
    // A TAB keeps its character: a TAB where it starts, a continuation
    // holding a TAB in each further cell up to its stop, so that the
    // rendering holds one TAB that the view widens to the same stop. A tab
    // is only ever kept whole and where its stop is the one its column gives.
    static constexpr std::uint32_t kTab = GlyphWord::of(U'\t', 1);
    static constexpr std::uint32_t kTabFill = GlyphWord::of(U'\t', 0);
    // Marks joined to one character past this are dropped: a stream of
    // combining marks must not grow one cell without bound.
    static constexpr std::size_t kMaxClusterBytes = 64;

    // The cells as a vector whose front can be dropped in constant time: a
    // line at its bound loses rows on every read, and moving all of it each
    // time would cost more than the read. The dropped space is reclaimed
    // once it outweighs the line.
    class CellStore {
    public:
        using iterator = std::vector<Cell>::iterator;
        using const_iterator = std::vector<Cell>::const_iterator;

        std::size_t size() const { return m_store.size() - m_front; }
        bool empty() const { return size() == 0; }
        Cell& operator[](std::size_t i) { return m_store[m_front + i]; }
        const Cell& operator[](std::size_t i) const { return m_store[m_front + i]; }
        Cell* data() { return m_store.data() + m_front; }
        const Cell* data() const { return m_store.data() + m_front; }
        iterator begin() { return m_store.begin() + static_cast<std::ptrdiff_t>(m_front); }
        iterator end() { return m_store.end(); }
        const_iterator begin() const { return m_store.begin() + static_cast<std::ptrdiff_t>(m_front); }
        const_iterator end() const { return m_store.end(); }
        const Cell& back() const { return m_store.back(); }
        void pop_back() { m_store.pop_back(); }
        void resize(std::size_t count) { m_store.resize(m_front + count); }
        void clear()
        {
            m_store.clear();
            m_front = 0;
        }
        void insert(iterator at, std::size_t count, Cell cell) { m_store.insert(at, count, cell); }
        void erase(iterator first, iterator last) { m_store.erase(first, last); }
        void dropFront(std::size_t count)
        {
            m_front += count;
            if (m_front >= 65536 && m_front >= size()) {
                m_store.erase(m_store.begin(), begin());
                m_front = 0;
            }
        }

    private:
        std::vector<Cell> m_store;
        std::size_t m_front = 0;
    };

    // What the caller's string holds after the last updateRendering(), so
    // the next one can keep the front and render only what changed.
    struct RenderState {
        bool valid = false;
        std::size_t callerBytes = 0;
        int end = 0;
        // Where the pen after the cells begins.
        std::size_t cellBytes = 0;
        // Resume points after cell 0 (which starts at byte 0), a few hundred
        // cells apart: (cell + cellShift, offset of its first byte -
        // byteShift), so that rows dropped from the front move them all at
        // once.
        std::deque<std::pair<long long, long long>> checkpoints;
        long long cellShift = 0;
        long long byteShift = 0;
        // Rows dropped from the front since: the caller's first eraseFront
        // bytes become insertFront.
        bool frontEdit = false;
        std::size_t eraseFront = 0;
        std::string insertFront;
    };

    int size() const { return static_cast<int>(m_cells.size()); }
    int effectiveCursor() const;
    int rowStart() const;
    int rowEnd() const;
    // The pen an erase leaves in the cells (its background alone); 0 when
    // that is the default pen.
    std::uint32_t erasePen();
    // Cells `first` to `last` blank in `pen`, the line grown to reach them.
    void eraseRange(int first, int last, std::uint32_t pen);
    int column() const;

    void writeScalar(char32_t scalar);
    void putAscii(std::string_view run);
    void put(char32_t scalar, int columns);
    void join(char32_t scalar);
    void backspace();
    void tab();
    int tabEnd(int head) const;
    void breakTab(int index);
    void settleTabs(int first, int last);
    void carriageReturn();
    void frame(std::string_view text);
    // What the framer hands on.
    void printAscii(const unsigned char* p, std::size_t n);
    const unsigned char* printNonAscii(const unsigned char* p, const unsigned char* end);
    void executeControl(unsigned char c);
    void handleEscape(std::string_view, unsigned char) {} // charsets, saves and resets are not the line's
    void dispatchControlSequence(const FramedControlSequence& sequence);
    void apply(const ControlFunction& fn);
    void applySGR(std::string_view params);
    void moveToColumn(int column);
    void cursorDown(int count);

    void makeRoom(int end);
    void dropFront(int count);
    void fillTo(int end);
    void blank(int index);
    void blankRange(int first, int last);
    void breakPairAt(int index);
    void removeFrom(int index);
    void trimTrailingBlanks();
    void markDirty(int index);
    bool isTrimmable(Cell cell) const;
    int renderEnd() const;

    std::uint32_t penStyle();
    std::uint32_t intern(const std::string& pen);
    // Takes from the pen the sequences a new one assigning `slots` makes moot.
    void dropSupersededPen(std::uint32_t slots);
    void collectStyles();
    std::uint32_t newCluster(std::string text);
    void collectClusters();

    void appendGlyph(std::string& out, std::uint32_t glyph) const;
    std::size_t glyphBytes(std::uint32_t glyph) const;
    // The last resume point at or before `cell`: (cell, offset).
    std::pair<int, std::size_t> resumePoint(int cell) const;
    // The first cell whose rendering starts at or past byte `offset` of the
    // last updateRendering().
    int cellAtOffset(std::size_t offset) const;
    void renderCells(std::string& out, int from, int to, RenderState* marks) const;
    void appendPen(std::string& out, int end) const;
    void noteFrontDrop(int count);

    CellStore m_cells;
    int m_width = 0;
    int m_rows = 0;
    int m_cursor = 0;
    bool m_wrapPending = false;
    std::string m_pen;
    // m_pen's index once a cell was written with it.
    std::uint32_t m_penStyle = UINT32_MAX;
    SequenceFramer m_framer;
    // A character cut by the end of a feed, held back for the next.
    std::string m_carry;

    // Pens shared by the cells; index 0 is the default pen.
    PenTable m_pens;
    std::size_t m_styleCollectAt = 64;
    std::size_t m_styleBytesCollectAt = std::size_t{1} << 20;
    std::vector<std::string> m_clusters;
    std::size_t m_clusterCollectAt = 64;

    // The lowest cell changed since the last updateRendering().
    int m_dirtyFrom = 0;
    RenderState m_render;
};

constexpr std::size_t PendingLineEditor::cellSize()
{
    return sizeof(Cell);
}

} // namespace vantile
