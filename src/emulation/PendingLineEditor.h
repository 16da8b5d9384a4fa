#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantile {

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
    // An unfinished escape sequence waits for the next feed, up to this many
    // scalars; a longer one is dropped.
    static constexpr std::size_t kMaxCarryScalars = 4096;
    // The pen is kept as the SGR text received; past this it restarts.
    static constexpr std::size_t kMaxStyleBytes = 512;
    // Counts of cursor moves, inserts and erases are capped here.
    static constexpr int kMaxCount = 10000;
    // The line never holds more cells than this (the live line's bound);
    // past it the oldest whole rows are dropped.
    static constexpr std::size_t kMaxCells = 256000;

    // Wrap width in columns (at least 1 once set; 0 in a new editor) and the
    // terminal's rows, which bound downward moves.
    void setWidth(int columns);
    int width() const { return m_width; }
    void setRows(int rows);
    int rows() const { return m_rows; }

    // Applies UTF-8 text (and any carried sequence) to the line.
    void feed(std::string_view text);

    // The edited line: characters and SGR runs, then the current pen.
    std::string rendered() const;
    // Brings `rendering`, which holds what the previous call left (empty for
    // a new editor), up to rendered(). When only the end of the line changed
    // since then (output appended, the common case) the work is proportional
    // to the change, not to the line: a live line at its bound costs the same
    // per read as a short one.
    void updateRendering(std::string& rendering);

    // Linear position of the next write, in columns; may lie past the last
    // cell. While a wrap is pending it already points at the next row.
    int cursor() const { return m_cursor; }
    bool wrapPending() const { return m_wrapPending; }
    // The cursor as a terminal shows it, 0-based inside the wrapped line: on
    // the last column of the row while a wrap is pending.
    int cursorColumn() const;
    int cursorRow() const;

    // The current pen as received ("" for the default pen).
    const std::string& style() const;
    std::size_t cellCount() const;
    bool hasCarry() const;
    // Bytes held per cell, for the benchmarks.
    static constexpr std::size_t cellSize();

    // Whether an SGR pen text sets a background.
    static bool styleHasBackground(std::string_view pen);

private:
    // (private representation: the implementer's)
    int m_width = 0;
    int m_rows = 0;
    int m_cursor = 0;
    bool m_wrapPending = false;
};

} // namespace vantile
