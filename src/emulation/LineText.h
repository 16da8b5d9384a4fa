#pragma once

#include "emulation/SGRStyle.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Pure text helpers of the normal-screen line model: finding line
// terminators, folding carriage returns in a committed line, carrying the pen
// across lines and bounding lines by bytes. They run on every line of every
// pane, so each one returns its input untouched and quickly when there is
// nothing to do. Safe to call from any thread.
namespace vantile::LineText {

enum class TerminatorKind { CRLF, LF, CR };

// The byte range [lo, hi) of one terminator.
struct Terminator {
    std::size_t lo, hi;
    TerminatorKind kind;

    bool operator==(const Terminator&) const = default;
};

// First line terminator at or after `from` (byte offsets); CR LF beats CR and
// LF at the same start. A CR as the last byte is reported as CR: whether an LF
// follows in the next chunk is the caller's question.
std::optional<Terminator> earliestLineTerminator(std::string_view text, std::size_t from = 0);

// A committed line with its lone CRs folded the way a terminal shows them:
// each cell character (Unicode::CellIterator) takes its terminal columns (a
// wide character two, a mark none: it joins the character before it), a CR
// returns to column 0 and what follows overwrites from there, overwriting half of a wide character
// blanks its other half; TAB moves to the next multiple of 8 and cursor
// forward (CSI C) moves right without writing; erase in line (CSI K, 1 K,
// 2 K) blanks cells.
// Escape sequences take no cell: SGR sequences become the pens of the cells
// written under them (the pen goes on across a CR), every other well-formed
// sequence is kept, in its order, before the cell where it occurred, and
// fragments cut by a CR or by the end are dropped. The cells are written back
// with an absolute SGR wherever the pen changes, relative to `startPen`, the
// pen in effect where the line begins (the carried pen, whose serialization
// the caller puts in front); scanning the result from there ends with the pen
// the terminal ends with. A line without CR comes back byte for byte; one
// without ESC gets exactly the column overwrite.
std::string resolveCarriageReturns(std::string_view line, const SGRStyle& startPen = SGRStyle());

// The same fold writing every cell of every segment, also those a later
// segment overwrites: what the shortcut in resolveCarriageReturns is checked
// against.
std::string resolveCarriageReturnsCellByCell(std::string_view line, const SGRStyle& startPen = SGRStyle());

// Applies the line's SGR sequences to the pen, framed and read exactly as the
// line styler frames and reads them: the pen ends as the line was shown.
void scanStyle(std::string_view line, SGRStyle& pen);

// The line without its escape sequences longer than maxSequenceBytes: a
// terminal ignores such a sequence whole, so its body must not take the
// room of the line's text when the line is bounded.
std::string droppingLongSequences(std::string_view line, std::size_t maxSequenceBytes);

// How many rows of `columns` cells a committed line takes on screen: its
// characters by their widths, TABs to the next multiple of 8 (at most the
// row's last column), sequences none; at least one.
std::size_t rowCount(std::string_view line, int columns);

// At most maxUTF8Bytes of whole characters, then "…" (U+2026) when cut.
std::string truncateLine(std::string_view line, std::size_t maxUTF8Bytes);

// The text bounded from the front: drops whole characters until at most
// maxUTF8Bytes remain.
std::string keepTail(std::string_view text, std::size_t maxUTF8Bytes);

} // namespace vantile::LineText
